// The character types' common spawn: the per-type rows and the steps every
// type's spawn function shares.
#include "game/characters/cast_types.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/services/cast_routines.h"
#include "game/characters/cast_local.h"
#include "game/services/character_services.h"
#include "shared/render_flags.h"

namespace {

// A box 32 units wide and 72 tall whose bottom lies 24 below the origin. The dog's row keeps these
// mins but has a lower top of 26, and the bum_sit row has a wider box of its own.
constexpr Vector3 BODY_MINS = {-16, -16, -24};
constexpr Vector3 BODY_MAXS = {16, 16, 48};
constexpr int32_t SPAWNFLAG_HIDDEN = 0x2;
// Read by Cast_ParseArtSkins as head, body and legs, in that order. Given only to types whose row
// asks for a default and only when the entity brought no codes.
constexpr const char* DEFAULT_ART_SKINS = "001 001 001";
constexpr int MODEL_PATH_MAX = 96;
// skin x 3 - 3 + 2 must fit a byte.
constexpr int32_t SKIN_MAX = 85;
// The seated characters' cigars have no bounds of their own.
constexpr const char* SEATED_CIGAR = "models/actors/runt/cigar.mdx";

//                  type              name        folder                          mins       maxs       health range  mass gender aiflags    yaw  plain                bald             second          weld             extras cigar         art    clear  mark
constexpr CastTypeRow ROWS[CAST_TYPE_COUNT] = {
    {CastType::Bitch,   "bitch",    "models/actors/bitch/",     BODY_MINS, BODY_MAXS, 100, 2000, 200, 2, 0,         0,  "head.mdx",          "bald_head.mdx", "pony_head.mdx", nullptr,         false, nullptr, false, false, true},
    {CastType::BumSit,  "bum_sit",  "models/actors/bum_sit/",   {-24, -24, -24}, {24, 24, 48}, 100, 64, 200, 1, 0x1, 0, "head.mdx",          nullptr,         nullptr,         nullptr,         true, SEATED_CIGAR,  true,  false, false},
    {CastType::Dog,     "dog",      "models/actors/enemy_dog/", BODY_MINS, {16, 16, 26}, 200, 128, 100, 0, 0x1800044, 20, "enemy_dog.mdx", nullptr,       nullptr,         nullptr,         false, nullptr, false, true,  false},
    {CastType::Punk,    "punk",     "models/actors/punk/",      BODY_MINS, BODY_MAXS, 100, 2000, 200, 1, 0,         0,  "head.mdx",          "bald_head.mdx", "ski_head.mdx",  "weld_head.mdx", true, nullptr,  true,  false, false},
    {CastType::Runt,    "runt",     "models/actors/runt/",      BODY_MINS, BODY_MAXS, 100, 2000, 200, 1, 0,         0,  "head.mdx",          nullptr,         nullptr,         nullptr,         true, nullptr,  true,  false, true},
    {CastType::Shorty,  "shorty",   "models/actors/shorty/",    BODY_MINS, BODY_MAXS, 100, 2000, 200, 1, 0,         0,  "head.mdx",          "bald_head.mdx", "ski_head.mdx",  "weld_head.mdx", false, nullptr, true,  false, false},
    {CastType::Thug,    "thug",     "models/actors/thug/",      BODY_MINS, BODY_MAXS, 100, 2000, 200, 1, 0,         0,  "head.mdx",          "bald_head.mdx", "ski_head.mdx",  "weld_head.mdx", true, nullptr,  true,  false, true},
    {CastType::ThugSit, "thug_sit", "models/actors/thug_sit/",  BODY_MINS, BODY_MAXS, 100, 2000, 200, 1, 0,         0,  "head.mdx",          "bald_head.mdx", "ski_head.mdx",  "weld_head.mdx", true, SEATED_CIGAR,  false, false, true},
    {CastType::Whore,   "whore",    "models/actors/whore/",     BODY_MINS, BODY_MAXS, 100, 2000, 200, 2, 0,         0,  "head.mdx",          "bald_head.mdx", "pony_head.mdx", nullptr,         false, nullptr, true,  false, false},
};

// Cast_TypeRow indexes ROWS by the type's number, so a row out of place would give a character
// another type's models, health and bounds. This stops the build instead.
static_assert([] {
    for (int i = 0; i < CAST_TYPE_COUNT; ++i) {
        if (static_cast<int>(ROWS[i].type) != i) {
            return false;
        }
    }
    return true;
}(), "the rows are in type order");

// Returned by value, so a caller can hold several paths at once, as AddBody does with head, legs
// and body. A pointer to the text lasts only as long as the struct.
struct ModelPath {
    char text[MODEL_PATH_MAX];
};

// Joins without adding a separator, so the row's folder must end in a slash: "models/actors/thug/"
// and "legs.mdx" give "models/actors/thug/legs.mdx". A result over 95 characters is cut short but
// still terminated.
ModelPath PathOf(const CastTypeRow& row, const char* file) {
    ModelPath path{};
    std::snprintf(path.text, sizeof(path.text), "%s%s", row.folder, file);
    return path;
}

const char* HeadFile(const CastTypeRow& row, int head) {
    const char* file = nullptr;
    switch (head) {
    case CAST_HEAD_BALD: file = row.head_bald; break;
    case CAST_HEAD_SECOND: file = row.head_second; break;
    case CAST_HEAD_WELD: file = row.head_weld; break;
    default: break;
    }
    // A type that lacks the asked-for head falls back to its plain one: a runt asking for the bald
    // head gets head.mdx, since his row has nullptr there.
    return file ? file : row.head_plain;
}

void SetMoves(Edict* ent, const CastMoveFields& m) {
    ent->move_stand = m.stand;
    ent->move_crstand = m.crstand;
    ent->move_run = m.run;
    ent->move_runwalk = m.runwalk;
    ent->move_crwalk = m.crwalk;
    ent->move_jump = m.jump;
    ent->move_crouch_down = m.crouch_down;
    ent->move_stand_up = m.stand_up;
    ent->move_avoid_walk = m.avoid_walk;
    ent->move_avoid_run = m.avoid_run;
    ent->move_avoid_reverse_walk = m.avoid_reverse_walk;
    ent->move_avoid_reverse_run = m.avoid_reverse_run;
    ent->move_avoid_crwalk = m.avoid_crwalk;
    ent->move_lside_step = m.lside_step;
    ent->move_rside_step = m.rside_step;
    ent->move_start_climb = m.start_climb;
    ent->move_end_climb = m.end_climb;
    ent->move_evade = m.evade;
    ent->move_stand_evade = m.stand_evade;
}

// Overwrites all nine callbacks, so one left null in the table also clears whatever the entity
// held.
void SetCallbacks(Edict* ent, const CastCallbacks& c) {
    ent->pain = c.pain;
    ent->die = c.die;
    ent->checkattack = c.checkattack;
    ent->attack = c.attack;
    ent->long_attack = c.long_attack;
    ent->talk = c.talk;
    ent->avoid = c.avoid;
    ent->backoff = c.backoff;
    ent->catch_fire = c.catch_fire;
}

// A null model means an empty slot, as with the second pistol of a pipe carrier. Weapons take no
// skin code and use skin 0.
void AddWeapon(Edict* ent, const CastTypeRow& row, int slot, const CastWeaponPart& weapon) {
    if (!weapon.model) {
        return;
    }
    // A bare file name lies in the type's folder.
    if (std::strchr(weapon.model, '/')) {
        Cast_AddPart(ent, slot, weapon.model, nullptr, 0, weapon.flags);
    } else {
        const ModelPath path = PathOf(row, weapon.model);
        Cast_AddPart(ent, slot, path.text, nullptr, 0, weapon.flags);
    }
}

void AddBody(Edict* ent, const CastTypeRow& row, const CastSpawn& spawn, const CastArtSkins& skins) {
    // Cast_AddPart only ever adds to the count, so slots and count must both start from zero here.
    std::memset(static_cast<void*>(ent->s.parts), 0, sizeof(ent->s.parts));
    ent->s.part_count = 0;
    // The state's skin number, which Cast_SpawnType must have set before this call. It colours
    // only the parts that have no art code.
    const int skin = ent->s.skin;
    const ModelPath head = PathOf(row, HeadFile(row, ent->head));
    Cast_AddPart(ent, CAST_PART_HEAD, head.text, skins.code[0].data(), skin, 0);
    // The dog is a single model: his row names enemy_dog.mdx as the plain head, so the head slot
    // already holds all of him.
    if (row.type != CastType::Dog) {
        const ModelPath legs = PathOf(row, "legs.mdx");
        const ModelPath body = PathOf(row, "body.mdx");
        Cast_AddPart(ent, CAST_PART_LEGS, legs.text, skins.code[2].data(), skin, 0);
        Cast_AddPart(ent, CAST_PART_BODY, body.text, skins.code[1].data(), skin, 0);
    }
    AddWeapon(ent, row, CAST_PART_WEAPON, spawn.weapon);
    AddWeapon(ent, row, CAST_PART_SECOND_PISTOL, spawn.second_pistol);
    if (!row.extras) {
        return;
    }
    Cast_AddExtras(ent, row, row.cigar_bounds);
}

}  // namespace

void Cast_AddExtras(Edict* ent, const CastTypeRow& row, const char* cigar_bounds) {
    if (ent->count & CAST_COUNT_CIGAR) {
        const ModelPath cigar = PathOf(row, "cigar.mdx");
        Cast_AddPart(ent, CAST_PART_CIGAR, cigar.text, nullptr, 0, 0, cigar_bounds);
    }
    static constexpr struct {
        int32_t bit;
        const char* file;
    } HATS[] = {{CAST_COUNT_FEDORA, "fedora.mdx"}, {CAST_COUNT_STETSON, "stetson.mdx"}, {CAST_COUNT_CAP, "cap.mdx"}};
    // The hats share one slot, so the first match in table order wins: with both the fedora and
    // cap bits set he wears the fedora. Going on would overwrite the slot and count the part
    // twice.
    for (const auto& hat : HATS) {
        if (ent->count & hat.bit) {
            const ModelPath path = PathOf(row, hat.file);
            Cast_AddPart(ent, CAST_PART_HAT, path.text, nullptr, 0, 0);
            break;
        }
    }
}

const CastTypeRow& Cast_TypeRow(CastType type) {
    const auto i = static_cast<size_t>(type);
    // The cast to an unsigned type turns a negative number into a huge one, so a single comparison
    // catches both ends. An unknown type gets the thug's row.
    return ROWS[i < static_cast<size_t>(CAST_TYPE_COUNT) ? i : static_cast<size_t>(CastType::Thug)];
}

// Each code stands alone: "001 abc 003" gives the head 001 and the legs 003, while the body's code
// stays empty and Cast_AddPart falls back to the skin number. Null text leaves all three empty.
CastArtSkins Cast_ParseArtSkins(const char* text) {
    CastArtSkins skins{};
    if (!text) {
        return skins;
    }
    // Codes at offsets 0, 4 and 8, each exactly three digits ended by a blank
    // or the text's end.
    const size_t length = strnlen(text, 12);
    for (size_t c = 0; c < 3; ++c) {
        const size_t at = c * 4;
        // The later codes start further on still, so nothing more can fit.
        if (at + 3 > length) {
            break;
        }
        const char* code = text + at;
        const bool digits = std::isdigit(static_cast<unsigned char>(code[0])) &&
                            std::isdigit(static_cast<unsigned char>(code[1])) &&
                            std::isdigit(static_cast<unsigned char>(code[2]));
        // The limit of 12 characters leaves room for the one after the third code, at offset 11,
        // so a fourth digit there is noticed and that code is dropped.
        const char after = at + 3 < length ? code[3] : '\0';
        if (!digits || (after != '\0' && after != ' ')) {
            continue;
        }
        std::memcpy(skins.code[c].data(), code, 3);
        skins.code[c][3] = '\0';
    }
    return skins;
}

int Cast_StateSkin(int32_t skin) {
    // Gives each skin key a block of three numbers: 1 becomes 0, 2 becomes 3 and 85 becomes 252.
    // Zero and negative keys count as 1.
    return std::clamp(skin, 1, SKIN_MAX) * 3 - 3;
}

int Cast_AccShift(const Edict* ent) {
    return std::clamp(ent->acc, 0, CAST_ACC_MAX);
}

// Fills one slot of the entity's part table. A slot out of range or a null model changes nothing,
// not even the count. The count grows with each successful call, so filling the same slot twice
// would count it twice.
void Cast_AddPart(Edict* ent, int slot, const char* model, const char* skin_code, int skin, uint8_t flags,
                  const char* bounds_file) {
    if (slot < 0 || slot >= MAX_MODEL_PARTS || !model) {
        return;
    }
    ModelPart& part = ent->s.parts[slot];
    // The model is registered first because a skin code is registered under the model's index.
    part.model_index = g_engine.register_model(model);
    part.flags = flags;
    int number = skin;
    if (skin_code && skin_code[0]) {
        number = g_engine.register_skin(part.model_index, skin_code);
    }
    // Limited before narrowing: a bare cast would wrap 300 round to 44.
    const auto byte = static_cast<uint8_t>(std::clamp(number, 0, 255));
    std::memset(part.skins, byte, sizeof(part.skins));
    part.base_skin = byte;
    g_engine.get_object_bounds(bounds_file ? bounds_file : model, &part);
    ent->s.part_count += 1;
}

// The file names are bare, so AddWeapon takes them from the type's own folder. Only the two
// pointers are kept, so the callback and move tables must outlive the Cast_SpawnType call that
// reads them.
CastSpawn Cast_PipeOrPistols(CastType type, const Edict* ent, const CastCallbacks* callbacks,
                             const CastMoveFields* moves) {
    CastSpawn spawn{type, callbacks, moves, {}, {}, false};
    if (ent->spawnflags & CAST_SPAWNFLAG_PIPE) {
        spawn.weapon = {"pipe.mdx", CAST_WEAPON_DRAWN};
        spawn.melee = true;
    } else {
        spawn.weapon = {"r_pstl.mdx", CAST_WEAPON_HOLSTERED};
        spawn.second_pistol = {"l_pstl.mdx", CAST_WEAPON_HOLSTERED};
    }
    return spawn;
}

// Returns false when the entity was freed for deathmatch or when Cast_Start refused it; a caller
// should set up nothing more on it then. The order matters: skin before parts, moves before the
// current move, bounds before linking.
bool Cast_SpawnType(Edict* ent, const CastSpawn& spawn) {
    if (G_IsDeathmatch()) {
        ED_Free(ent);
        return false;
    }
    const CastTypeRow& row = Cast_TypeRow(spawn.type);
    ent->mins = row.mins;
    ent->maxs = row.maxs;
    ent->movetype = MOVETYPE_STEP;
    ent->solid = SOLID_BBOX;
    ent->s.skin = Cast_StateSkin(ent->skin);

    if (row.clears_art_skins) {
        ent->art_skins = nullptr;
    } else if (!ent->art_skins && row.art_skins_default) {
        ent->art_skins = DEFAULT_ART_SKINS;
    }
    const CastArtSkins skins = Cast_ParseArtSkins(ent->art_skins);
    AddBody(ent, row, spawn, skins);
    // Drawn from its parts (model index 255 would draw a player model).
    ent->s.model_index = 0;
    ent->s.render_flags |= (ERF_SPIN | ERF_TRANSLUCENT);

    // Zero counts as unset; any other health placed on the entity is kept.
    if (ent->health == 0) {
        ent->health = row.health;
    }
    ent->attack_range = row.attack_range;
    ent->gib_threshold = CAST_GIB_HEALTH;
    ent->mass = row.mass;
    ent->gender = row.gender;
    ent->aiflags |= row.aiflags;
    if (spawn.melee) {
        ent->aiflags |= AIFLAG_MELEE;
    }
    // Only the dog's row sets a turn speed, 20; the others keep what the entity has.
    if (row.yaw_speed != 0.0f) {
        ent->turn_speed = row.yaw_speed;
    }
    if (spawn.callbacks) {
        SetCallbacks(ent, *spawn.callbacks);
    }
    if (spawn.moves) {
        SetMoves(ent, *spawn.moves);
    }
    // Read from the entity, so it must follow SetMoves. With no move table given, it takes
    // whatever stand move was already there.
    ent->currentmove = ent->move_stand;
    ent->ideal_yaw = Cast_AngleMod(ent->s.angles[1]);
    if (!std::isfinite(ent->scale) || ent->scale == 0.0f) {
        ent->scale = 1.0f;
    }
    // The state holds the difference from normal size: a scale of 1 is sent as 0 and 1.5 as 0.5.
    // Zero, infinite or NaN scales were made 1 just above.
    ent->s.scale = ent->scale - 1.0f;
    ent->aiflags |= AIFLAG_MAY_TALK;
    g_engine.link_entity(ent);
    // Set on the floor at once: a box placed touching the floor would count
    // as stuck at the first ground check and be shoved aside.
    if (!(ent->spawnflags & SPAWNFLAG_HIDDEN)) {
        Cast_DropToFloor(ent);
    }
    if (!Cast_Start(ent)) {
        return false;
    }
    // The start-up copies the raw skin key; the parts were skinned by the
    // state's number.
    ent->s.skin = Cast_StateSkin(ent->skin);
    // The default replaces only an exact zero and is then limited like any other value. A negative
    // setting skips it and ends up as 0.
    if (ent->acc == 0) {
        ent->acc = CAST_DEFAULT_ACC;
    }
    ent->acc = Cast_AccShift(ent);
    if (row.marks_render && (ent->spawnflags & CAST_SPAWNFLAG_MARKED)) {
        ent->s.render_flags |= ERF_NO_SHADOW;
    }
    return true;
}
