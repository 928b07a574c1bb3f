// The runt: spawn, moves, pain and death, and its entries into the pistol
// and pipe fighters' routines.
#include "game/characters/cast_runt.h"

#include "game/base/game.h"
#include "game/base/voice_tables.h"
#include "game/characters/ai_local.h"
#include "game/items/items.h"
#include "game/characters/cast_fighter_routines.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "game/services/memory_services.h"

namespace {

// RUNT_MOVE_LIST is expanded into frame arrays and then into CAST_RUNT_MOVES, and R() hands out
// pointers into that table for the callbacks' companion records: the move fields, the pain scheme
// and the fighter record. Spawn_cast_runt passes the first of these to the shared spawn and then
// replaces single moves or weapon parts for special runts. Pain and death go to the shared
// routines with RuntPain()'s scheme, fighting to the fighter routines with RUNT_FIGHTER.
constexpr int SPECIAL_PISTOLS_NAME_INDEX = 50;
constexpr int SHY_MORAL = 2;          // up to this moral the runt cowers in its evade stand
constexpr const char* LIGHT_ITEM = "item_flashlight";

// First pass over the list: one frame array for each move, sized from its first and last frame. It
// must precede the second pass, which takes the arrays' addresses.
#define RUNT_FRAMES(name, first, last, end, ...) \
    constexpr auto name##_FRAMES = CastFrames<MoveLength(first, last)>(__VA_ARGS__);
RUNT_MOVE_LIST(RUNT_FRAMES)
#undef RUNT_FRAMES

}  // namespace

// Second pass over the same list. An entry's place in the list becomes its index, so the list has
// to keep the order of RUNT_MOVE or R() returns the wrong move.
#define RUNT_ENTRY(name, first, last, end, ...) {first, last, name##_FRAMES.data(), end},
const CastMove CAST_RUNT_MOVES[RUNT_MOVE_COUNT] = {RUNT_MOVE_LIST(RUNT_ENTRY)};
#undef RUNT_ENTRY

namespace {

constexpr const CastMove* R(RUNT_MOVE m) {
    return &CAST_RUNT_MOVES[m];
}

// Filled by position, so the order must follow CastCallbacks. Only the attack check is the general
// AI routine; the others are the runt's own.
const CastCallbacks RUNT_CALLBACKS = {
    Cast_Runt_Pain, Cast_Runt_Die,   AI_CheckAttack,    Cast_Runt_Attack,   Cast_Runt_LongAttack,
    Cast_Runt_Talk, Cast_Runt_Avoid, Cast_Runt_Backoff, Cast_Runt_CatchFire,
};

// Also filled by position: two swapped entries would still compile, since they are all move
// pointers, but play the wrong animation.
const CastMoveFields RUNT_MOVE_FIELDS = {R(RUNT_STAND),        R(RUNT_CRSTAND),     R(RUNT_RUN),          R(RUNT_RUNWALK),
            R(RUNT_CRWALK),       R(RUNT_JUMP),        R(RUNT_CROUCH_DOWN),  R(RUNT_STAND_UP),
            R(RUNT_AVOID_WALK),   R(RUNT_AVOID_RUN),   R(RUNT_AVOID_REVERSE_WALK), R(RUNT_AVOID_REVERSE_RUN),
            R(RUNT_AVOID_CRWALK), R(RUNT_LSIDE_STEP),  R(RUNT_RSIDE_STEP),   R(RUNT_START_CLIMB),
            R(RUNT_END_CLIMB),    R(RUNT_EVADE),       R(RUNT_STAND_EVADE)};

// Built on first use: the named voices come from another table.
const CastPainScheme& RuntPain() {
    static const CastPainScheme scheme = [] {
    // Starts zeroed, so what is not set below stays off: no drawn flinch or death, no gun carrier
    // rules, and the usual retaliation and skill effects.
    CastPainScheme s{};
    s.body[CAST_SIDE_FRONT] = {R(RUNT_PAIN_BODY_FRONT), nullptr};
    s.body[CAST_SIDE_LEFT] = {R(RUNT_PAIN_BODY_LEFT), nullptr};
    s.body[CAST_SIDE_RIGHT] = {R(RUNT_PAIN_BODY_RIGHT), nullptr};
    s.head = {R(RUNT_PAIN_HEAD), nullptr};
    s.legs_left = {R(RUNT_PAIN_LEG_LEFT), nullptr};
    s.legs_right = {R(RUNT_PAIN_LEG_RIGHT), nullptr};
    s.legs_front = {R(RUNT_PAIN_LEG_FRONT), nullptr};
    s.legs_back = {R(RUNT_PAIN_LEG_BACK), nullptr};
    s.crouched[CAST_SIDE_FRONT] = R(RUNT_CRPAIN_FRONT);
    s.crouched[CAST_SIDE_LEFT] = R(RUNT_CRPAIN_LEFT);
    s.crouched[CAST_SIDE_RIGHT] = R(RUNT_CRPAIN_RIGHT);
    s.crouched_head = R(RUNT_CRPAIN_HEAD);
    s.no_flinch = R(RUNT_CROUCHED_FIRE);
    s.pain_cry = CastPainCry::Sexed;
    s.death_cry = CastDeathCry::Sexed;
    int n = 0;
    // Names without voices are skipped and the rest packed from slot 0: if 50 has none, 35 and 57
    // take slots 0 and 1 and the count is 2. Three names fill CAST_NAMED_VOICES_MAX, so a fourth
    // needs a larger array. A null line table gets count 0.
    for (int name_index : {35, 50, 57}) {
        if (const NamedVoices* own = Voice_Named(name_index)) {
            s.named[n++] = {name_index, own->pain, own->pain ? own->pain_count : 0, own->death,
                            own->death ? own->death_count : 0};
        }
    }
    s.named_count = n;
    s.head_death = {R(RUNT_DEATH_HEAD), 0.7f, 1.1f};
    s.crouched_death[0] = {R(RUNT_DEATH_CROUCHED), 0.6f, 0.9f};
    s.crouched_count = 1;
    s.choices[0] = {R(RUNT_DEATH0), 0.7f, 1.4f};
    s.choices[1] = {R(RUNT_DEATH1), 0.6f, 0.8f};
    s.choices[2] = {R(RUNT_DEATH2), 0.8f, 1.2f};
    s.choices[3] = {R(RUNT_DEATH3), 0.7f, 1.0f};
    // The head death is also the fifth ordinary choice, so a draw of rand() % 5 == 4 plays it
    // without a head hit.
    s.choices[4] = {R(RUNT_DEATH_HEAD), 0.7f, 1.1f};
    s.choice_count = 5;
    s.rocket_death = {R(RUNT_DEATH_FLYING), 0.6f, 1.3f};
    return s;
    }();
    return scheme;
}

}  // namespace

// The slot counts must match their lists. The nine gestures end with RUNT_TALK8 twice, and
// swing_draw 5 covers the four plain swings and the heavy one. dodge_strafe reuses the standing
// fire move.
const PistolFighter RUNT_FIGHTER = {
    .kind = FIGHTER_RUNT,
    .voice_gender = 1,
    .gestures = {R(RUNT_TALK1), R(RUNT_TALK2), R(RUNT_TALK3), R(RUNT_TALK4), R(RUNT_TALK5), R(RUNT_TALK6),
                 R(RUNT_TALK7), R(RUNT_TALK8), R(RUNT_TALK8)},
    .gesture_slots = 9,
    .gesture_uniform = false,
    .draw = R(RUNT_DRAW),
    .stand_fire = R(RUNT_STAND_FIRE),
    .short_fire = nullptr,
    .reload = R(RUNT_RELOAD),
    .running_fire = R(RUNT_RUN_FIRE),
    .backing_run_fire = R(RUNT_BACK_RUN_FIRE),
    .backing_walk_fire = R(RUNT_BACK_WALK_FIRE),
    .crouch_pistol_fire = R(RUNT_CROUCH_PISTOL_FIRE),
    .duck_draw = R(RUNT_DUCK_DRAW),
    .crouched_fire = R(RUNT_CROUCHED_FIRE),
    .rise_from_crouch = R(RUNT_RISE_FROM_CROUCH),
    .strafe_left = R(RUNT_STRAFE_LEFT),
    .strafe_right = R(RUNT_STRAFE_RIGHT),
    .swings = {R(RUNT_SWING1), R(RUNT_SWING2), R(RUNT_SWING3), R(RUNT_SWING4), R(RUNT_HEAVY_SWING)},
    .swing_draw = 5,
    .heavy_swing = R(RUNT_HEAVY_SWING),
    .low_swing = R(RUNT_LOW_SWING),
    .lunge = R(RUNT_LUNGE),
    .burning = R(RUNT_BURNING),
    .evade_facing = R(RUNT_EVADE_FACING),
    .evade_turn = R(RUNT_EVADE_TURN),
    .contact_range = 64.0f,
    .lunge_range = 128.0f,
    .melee_damage = 8,
    .heavy_damage = 16,
    .moral_scaling = true,
    .lowered_low_swing = true,
    .burst_limit = 20,
    .strafe_probe = 128.0f,
    .pistols = 2,
    .dodge_strafe = R(RUNT_STAND_FIRE),
};

void Spawn_cast_runt(Edict* ent) {
    CastSpawn spawn = Cast_PipeOrPistols(CastType::Runt, ent, &RUNT_CALLBACKS, &RUNT_MOVE_FIELDS);
    // A runt set up for melee does not get the special pistols even with name index 50.
    const bool special = !spawn.melee && ent->name_index == SPECIAL_PISTOLS_NAME_INDEX;
    // The replacements below have to follow this call, which receives the default moves through
    // the spawn record. If it fails, the entity is left alone from here on.
    if (!Cast_SpawnType(ent, spawn)) {
        return;
    }
    // The start-up settles the moral: a timid runt cowers in its evade stand.
    if (ent->moral <= SHY_MORAL) {
        ent->move_stand_evade = R(RUNT_STAND_EVADE_SHY);
    }
    // A runt given the flashlight to carry (its item, dropped at death) runs
    // with the beam, and does not stop when it ducks or stands up on the way.
    if (ent->item && ent->item == Item_FindByClassname(LIGHT_ITEM)) {
        ent->move_run = R(RUNT_LIGHT_RUN);
        ent->move_runwalk = R(RUNT_LIGHT_RUNWALK);
        ent->move_crouch_down = R(RUNT_LIGHT_CROUCH_DOWN);
        ent->move_stand_up = R(RUNT_LIGHT_STAND_UP);
    }
    // Both hands change together: the right pistol goes in the weapon part and the left in the
    // second-pistol part, both starting holstered.
    if (special) {
        // The special pair keeps the plain pistols' object bounds.
        Cast_AddPart(ent, CAST_PART_WEAPON, "models/actors/runt/R_bram_Pstl.mdx", nullptr, 0, CAST_WEAPON_HOLSTERED,
                     "models/actors/runt/R_pstl.mdx");
        Cast_AddPart(ent, CAST_PART_SECOND_PISTOL, "models/actors/runt/L_bram_Pstl.mdx", nullptr, 0,
                     CAST_WEAPON_HOLSTERED, "models/actors/runt/L_pstl.mdx");
    }
}

void Cast_Runt_Pain(Edict* self, Edict* other, float knockback, int damage, int part, int /*object*/) {
    Cast_PainCommon(self, other, knockback, damage, part, RuntPain());
}

void Cast_Runt_Die(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                   int /*object*/) {
    // The pistol pickup is named whatever the runt carries; Cast_DieCommon settles whether it is
    // dropped.
    Cast_DieCommon(self, inflictor, attacker, damage, point, part, RuntPain(), "weapon_pistol_e");
}

// These macros bind the runt's routine names to RUNT_FIGHTER, so a change to that record reaches
// all of them.
FIGHTER_SHARED_ROUTINES(Runt, RUNT_FIGHTER, 1)
FIGHTER_STANDING_ROUTINES(Runt, RUNT_FIGHTER)
FIGHTER_PISTOL_ROUTINES(Runt, RUNT_FIGHTER)

void Cast_Runt_CrouchDownEnd(Edict* self) { Fighter_CrouchDownEnd(self, RUNT_FIGHTER); }

// Despite the name nothing moves or changes state here: the runt only speaks one of the male
// drop-weapon lines to the other.
void Cast_Runt_Backoff(Edict* self, Edict* other) {
    Voice_Random(self, other, VOICE_MALE_DROP_WEAPON, 3);
}
