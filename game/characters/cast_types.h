// The skeleton every character type shares: one row of fixed values per type
// (box, model folder and parts, defaults, gender, which map keys it reads)
// and the common spawn that dresses a character from its row, the type's
// callbacks and the type's nineteen move fields.
//
// A type's spawn function fills a CastSpawn (its row, its callbacks, its
// moves and the weapon parts its spawnflags choose) and hands it to
// Cast_SpawnType, then adds what only it does.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "game/base/ai_flags.h"
#include "game/base/records.h"

enum class CastType : uint8_t { Bitch, BumSit, Dog, Punk, Runt, Shorty, Thug, ThugSit, Whore };
constexpr int CAST_TYPE_COUNT = 9;

// Model-part slots of a character's entity state.
enum CAST_PART : int {
    CAST_PART_HEAD = 0,
    CAST_PART_LEGS = 1,
    CAST_PART_BODY = 2,
    CAST_PART_WEAPON = 3,        // pipe, gun, or the first pistol
    CAST_PART_SECOND_PISTOL = 4,
    CAST_PART_CIGAR = 5,
    CAST_PART_HAT = 6,
};

// Flag byte of a weapon part.
constexpr uint8_t CAST_WEAPON_DRAWN = 0;
constexpr uint8_t CAST_WEAPON_HOLSTERED = 3;

// Spawnflags every type reads.
constexpr int32_t CAST_SPAWNFLAG_PIPE = 0x40;       // bitch, runt, thug, thug_sit: a pipe instead of pistols
constexpr int32_t CAST_SPAWNFLAG_MARKED = 0x80;     // render flag 0x2000 (thug_sit: risen mark)

constexpr int CAST_GIB_HEALTH = -200;
constexpr int CAST_DEFAULT_ACC = 2;
// Shots are spread by `spread >> acc`: the shift is held to this range.
constexpr int CAST_ACC_MAX = 31;

// Head variants by the `head` key.
enum CAST_HEAD : int {
    CAST_HEAD_PLAIN = 0,
    CAST_HEAD_BALD = 1,
    CAST_HEAD_SECOND = 2,     // ski mask or pony tail
    CAST_HEAD_WELD = 3,
};

// Bits of the `count` key: the cigar, then the first hat whose bit is set.
constexpr int32_t CAST_COUNT_CIGAR = 0x1;
constexpr int32_t CAST_COUNT_FEDORA = 0x2;
constexpr int32_t CAST_COUNT_STETSON = 0x4;
constexpr int32_t CAST_COUNT_CAP = 0x8;

// What one type sets when it spawns.
struct CastTypeRow {
    CastType type;
    std::string_view name;          // folder and log name: "thug"
    const char* folder;             // "models/actors/thug/"
    Vector3 mins;
    Vector3 maxs;
    int32_t health;                 // when the map gives none
    float attack_range;
    int32_t mass;
    int32_t gender;                 // 1 male, 2 female, 0 none
    int32_t aiflags;                // set at spawn besides melee and may-talk
    float yaw_speed;                // 0: the framework's default
    // Head model files by variant (null: the variant falls back to the plain head).
    const char* head_plain;         // null: a one-model type (the dog)
    const char* head_bald;
    const char* head_second;
    const char* head_weld;
    bool extras;                    // reads `count` for the cigar and a hat
    const char* cigar_bounds;       // null: the cigar's own object bounds
    bool art_skins_default;         // stores "001 001 001" when the key is missing
    bool clears_art_skins;          // the dog: the key is dropped
    bool marks_render;              // spawnflag 0x80 sets render flag 0x2000
};

// The fixed row of a type.
const CastTypeRow& Cast_TypeRow(CastType type);

// The nineteen move fields of a type, in record order (move_stand to
// move_stand_evade); null leaves a field empty.
struct CastMoveFields {
    const CastMove* stand;
    const CastMove* crstand;
    const CastMove* run;
    const CastMove* runwalk;
    const CastMove* crwalk;
    const CastMove* jump;
    const CastMove* crouch_down;
    const CastMove* stand_up;
    const CastMove* avoid_walk;
    const CastMove* avoid_run;
    const CastMove* avoid_reverse_walk;
    const CastMove* avoid_reverse_run;
    const CastMove* avoid_crwalk;
    const CastMove* lside_step;
    const CastMove* rside_step;
    const CastMove* start_climb;
    const CastMove* end_climb;
    const CastMove* evade;
    const CastMove* stand_evade;
};

// The callbacks a type installs (null: the slot stays empty).
struct CastCallbacks {
    PainFn pain;
    DieFn die;
    DecideFn checkattack;
    DecideFn attack;
    DecideFn long_attack;
    SelfFn talk;
    PairIntFn avoid;
    PairFn backoff;
    PairFn catch_fire;
};

// One weapon part: its model file and its flag byte.
struct CastWeaponPart {
    const char* model;              // null: no part
    uint8_t flags;                  // CAST_WEAPON_DRAWN or CAST_WEAPON_HOLSTERED
};

// Everything the common spawn needs of a type for one character.
struct CastSpawn {
    CastType type;
    const CastCallbacks* callbacks;
    const CastMoveFields* moves;
    CastWeaponPart weapon;          // slot 3
    CastWeaponPart second_pistol;   // slot 4
    bool melee;                     // aiflags 0x40
};

// The weapon parts a pipe-or-pistols fighter wears by its spawnflags: the
// pipe (melee), else the right and left pistols holstered. Model files lie in
// the type's folder ("pipe.mdx", "r_pstl.mdx", "l_pstl.mdx").
CastSpawn Cast_PipeOrPistols(CastType type, const Edict* ent, const CastCallbacks* callbacks,
                             const CastMoveFields* moves);

// The common spawn: in deathmatch the entity is freed and false returned;
// else box, movement, state skin, parts with their skins and object bounds,
// defaults (health, attack range, gib health, mass, gender, scale), aiflags,
// callbacks, the move fields, link, current move = stand, Cast_Start, acc
// default and the marked render flag. False when the character was freed.
bool Cast_SpawnType(Edict* ent, const CastSpawn& spawn);

// The three skin codes of an `art_skins` text ("001 002 003": head, body,
// legs), read without writing to the text. A code is exactly three digits;
// a missing or bad code is empty (the part takes the state's skin number).
struct CastArtSkins {
    std::array<std::array<char, 4>, 3> code;   // null-terminated, "" when absent
};
CastArtSkins Cast_ParseArtSkins(const char* text);

// The body skin number the state carries: `skin` x 3 - 3, with `skin` below
// 1 taken as 1 and the result held so that skin + 2 still fits a byte.
int Cast_StateSkin(int32_t skin);

// The accuracy shift of a character's shots, held to 0..31.
int Cast_AccShift(const Edict* ent);

// Adds one model part in `slot`: registers the model, sets its skins (the
// code, else `skin` for all eight objects; the undamaged-skin copy too), its
// flag byte and its object bounds from `bounds_file` (the model itself when
// null). Raises the part count to cover the slot.
void Cast_AddPart(Edict* ent, int slot, const char* model, const char* skin_code, int skin, uint8_t flags,
                  const char* bounds_file = nullptr);

// The cigar (`count` bit 1, bounds from `cigar_bounds` when given) and the
// first hat whose `count` bit is set, from the type's model folder.
void Cast_AddExtras(Edict* ent, const CastTypeRow& row, const char* cigar_bounds);
