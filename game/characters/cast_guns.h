// The gun carriers (punk, shorty, whore): one gun chosen by spawnflag, the
// moves each gun plays, the shot routine, the heavy machine gun's bursts, the
// follow-through and dodge after a shot, and their pain and death. The three
// types share this code through one record each (GunCarrier) and keep their
// own named routines as thin wrappers.
#pragma once

#include <array>
#include <cstdint>

#include "game/base/ai_flags.h"
#include "game/base/records.h"
#include "game/characters/cast_pain.h"
#include "game/characters/cast_types.h"

// --- the guns ------------------------------------------------------------------
enum GUN : int {
    GUN_NONE = -1,
    GUN_TOMMYGUN = 0,
    GUN_SHOTGUN,
    GUN_HMG,
    GUN_BAZOOKA,
    GUN_FLAMETHROWER,
    GUN_GRENADE,
    GUN_COUNT
};
// Spawnflag of each gun; the first one set wins, in GUN order.
inline constexpr std::array<int32_t, GUN_COUNT> GUN_SPAWNFLAGS = {0x40, 0x2000, 0x10, 0x8, 0x4, 0x80};
// Without any of these the spawn adds the shotgun's bit.
constexpr int32_t GUN_CHOICE_BITS = 0xdc;
// The gun the character carries (GUN_NONE when no bit is set).
GUN Gun_Carried(const Edict* self);

// --- the moves every gun carrier has, in its move table's order ----------------
enum GUN_MOVE : int {
    GM_STAND,
    GM_CRSTAND,
    GM_RUN,
    GM_RUNWALK,
    GM_RUNWALK2,
    GM_CRWALK,
    GM_AVOID_WALK,
    GM_AVOID_RUN,
    GM_AVOID_REVERSE_WALK,
    GM_AVOID_REVERSE_RUN,
    GM_AVOID_CRWALK,
    GM_RELOAD,
    GM_COOL_DOWN,
    GM_JUMP,
    GM_CROUCH_DOWN,
    GM_STAND_UP,
    GM_START_CLIMB,
    GM_END_CLIMB,
    GM_LSIDE_STEP,
    GM_TOMMY_STAND,
    GM_TOMMY_WALK,
    GM_TOMMY_LONG,
    GM_TOMMY_LEFT,
    GM_TOMMY_RIGHT,
    GM_TOMMY_BACK,
    GM_SHOTGUN_STAND,
    GM_SHOTGUN_LONG_WALK,
    GM_SHOTGUN_LONG,
    GM_SHOTGUN_LEFT,
    GM_SHOTGUN_RIGHT,
    GM_HMG_BURST,
    GM_HMG_WALK_BURST,
    GM_HMG_LONG_BURST,
    GM_BAZOOKA_STAND,
    GM_BAZOOKA_WALK,
    GM_BAZOOKA_LONG,
    GM_BAZOOKA_LEFT,
    GM_BAZOOKA_RIGHT,
    GM_FLAME_STAND,
    GM_FLAME_WALK,
    GM_FLAME_LONG,
    GM_FLAME_LEFT,
    GM_FLAME_RIGHT,
    GM_GRENADE_STAND,
    GM_GRENADE_WALK,
    GM_GRENADE_LONG,
    GM_GRENADE_LEFT,
    GM_GRENADE_RIGHT,
    GM_CROUCH_FIRE,
    GM_FOLLOW_STAND,        // follow-through after the stand fire
    GM_FOLLOW_WALK,         // after the walking fire
    GM_FOLLOW_OTHER,        // after any other fire move
    GM_DODGE_STAND,
    GM_DODGE_OTHER,
    GM_BURNING,
    GM_PAIN_BODY_RIGHT,
    GM_PAIN_BODY_LEFT,
    GM_PAIN_BODY_FRONT,
    GM_PAIN_HEAD,
    GM_PAIN_LEG_RIGHT,
    GM_PAIN_LEG_LEFT,
    GM_PAIN_LEG_FRONT,
    GM_PAIN_LEG_BACK,
    GM_PAIN_CROUCHED_FRONT,
    GM_PAIN_CROUCHED_LEFT,
    GM_PAIN_CROUCHED_RIGHT,
    GM_COMMON_COUNT
};

// What one gun plays in each situation.
struct GunMoves {
    GUN_MOVE stand_fire;
    GUN_MOVE walk_fire;     // the shotgun's long walking fire
    GUN_MOVE long_fire;
    GUN_MOVE strafe_left;
    GUN_MOVE strafe_right;
};
inline constexpr std::array<GunMoves, GUN_COUNT> GUN_MOVES = {{
    {GM_TOMMY_STAND, GM_TOMMY_WALK, GM_TOMMY_LONG, GM_TOMMY_LEFT, GM_TOMMY_RIGHT},
    {GM_SHOTGUN_STAND, GM_SHOTGUN_LONG_WALK, GM_SHOTGUN_LONG, GM_SHOTGUN_LEFT, GM_SHOTGUN_RIGHT},
    {GM_HMG_BURST, GM_HMG_WALK_BURST, GM_HMG_LONG_BURST, GM_HMG_BURST, GM_HMG_BURST},
    {GM_BAZOOKA_STAND, GM_BAZOOKA_WALK, GM_BAZOOKA_LONG, GM_BAZOOKA_LEFT, GM_BAZOOKA_RIGHT},
    {GM_FLAME_STAND, GM_FLAME_WALK, GM_FLAME_LONG, GM_FLAME_LEFT, GM_FLAME_RIGHT},
    {GM_GRENADE_STAND, GM_GRENADE_WALK, GM_GRENADE_LONG, GM_GRENADE_LEFT, GM_GRENADE_RIGHT},
}};

// How the shot routine treats the heavy machine gun (its burst moves fire it
// through the burst think in every type).
enum GUN_HMG_SHOT : int {
    GUN_HMG_SILENT,     // fired, without a sound
    GUN_HMG_NONE,       // not fired
    GUN_HMG_BURSTS,     // fired in bursts of four with a pause of six frames
};

struct GunDeath {
    int move;           // index in the type's move table
    float first;        // body-fall delays in seconds (0: none)
    float second;
};

constexpr int GUN_CARRIER_TYPES = 3;

// One gun-carrier type.
struct GunCarrier {
    CastType cast_type;
    int slot;                           // 0 .. GUN_CARRIER_TYPES - 1
    const CastCallbacks* callbacks;
    const CastMove* moves;              // the type's move table
    int move_count;
    int gender;                         // 1 male, 2 female
    int stand_fire_last;                // frame numbers the follow-through tests
    int walk_fire_last;
    int special_name;                   // 86: never starts the dodging follow-through
    int draw_name;                      // 80: draws its gun in the shot routine
    GUN_HMG_SHOT hmg_shot;
    bool flame_model_own;               // the flamethrower bit wears flamethrower.mdx
    std::array<int, 4> named;           // name indexes with own voice tables (0: unused)
    int hmg_named;                      // the one whose own lines the burst says
    // Talk gestures: the common carrier's and the shotgun carrier's, by slot.
    const int* gestures;
    int gesture_slots;
    const int* shotgun_gestures;
    int shotgun_gesture_slots;
    int shotgun_stand;                  // the shotgun carrier's idle
    int rside_step;                     // move_rside_step
    int weapon_check;                   // the tommygun carrier's idle gesture (-1: none)
    // Deaths: head hit, crouched (two, the second on rand() % 100 >= 51),
    // and the four of the random choice.
    GunDeath head_death;
    GunDeath crouched_death[2];
    std::array<GunDeath, 4> deaths;
};

// Frames of one move in the type's move table.
const CastMove* Guns_Move(const GunCarrier& type, int move);
bool Guns_Playing(const Edict* self, const GunCarrier& type, int move);

// --- the shared bodies of each type's named routines ---------------------------
void Guns_Spawn(Edict* ent, const GunCarrier& type);
int Guns_Attack(Edict* self, const GunCarrier& type);
int Guns_LongAttack(Edict* self, const GunCarrier& type);
void Guns_Fire(Edict* self, const GunCarrier& type);
void Guns_FireIfTommygun(Edict* self, const GunCarrier& type);
void Guns_HmgBurst(Edict* self, const GunCarrier& type);
void Guns_ShotgunPump(Edict* self);
void Guns_ReloadSound(Edict* self);
void Guns_AttackFollow(Edict* self, const GunCarrier& type, bool dodge);
void Guns_DodgeThink(Edict* self, const GunCarrier& type);
void Guns_StrafeFire(Edict* self, const GunCarrier& type, float turn);
void Guns_Talk(Edict* self, const GunCarrier& type);
void Guns_StandEnd(Edict* self, const GunCarrier& type);
void Guns_CatchFire(Edict* self, const GunCarrier& type, Edict* other);
void Guns_Pain(Edict* self, const GunCarrier& type, Edict* other, float knockback, int damage, int part);
void Guns_Die(Edict* self, const GunCarrier& type, Edict* inflictor, Edict* attacker, int damage,
              const Vector3& point, int part);

// A uniform draw over n slots: 0 .. n - 1 (a draw of exactly 1.0 stays in
// the last slot).
int Guns_UniformSlot(int n);

// Registers the carriers' sounds for the running level (every spawn calls it:
// a new map numbers its sounds afresh). The shots name their sounds each time.
void Guns_RegisterSounds();
