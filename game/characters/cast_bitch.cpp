// The bitch: spawn, moves, pain and death, and her entries into the pistol
// and pipe fighters' routines.
#include "game/characters/cast_bitch.h"

#include <strings.h>

#include "game/base/game.h"
#include "game/base/voice_tables.h"
#include "game/characters/ai_local.h"
#include "game/characters/cast_fighter_routines.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "game/services/memory_services.h"

namespace {

constexpr int DEFAULT_CAL = 3;

constexpr float BITCH_WALK_FIRE_STEPS[11] = {-0.39f, 14.34f, 3.75f, -2.94f, 12.97f, 8.81f,
                                             5.4f,   3.62f,  7.75f, 5.05f,  7.72f};
constexpr float BITCH_STRAFE_STEPS[7] = {-5.67f, -8.05f, -10.43f, -12.8f, -15.17f, -17.55f, -19.92f};

// Each move in the list gets its own constexpr frame array, sized at compile time from its first
// and last frame. The arrays live at namespace scope, so the pointers taken from them below stay
// valid for the whole run.
#define BITCH_FRAMES(name, first, last, end, ...) \
    constexpr auto name##_FRAMES = CastFrames<MoveLength(first, last)>(__VA_ARGS__);
BITCH_MOVE_LIST(BITCH_FRAMES)
#undef BITCH_FRAMES

}  // namespace

// The same list is expanded a second time, now dropping the frame arguments and finding each array
// by its pasted name. A move added to the list therefore gets both its frames and its table row.
#define BITCH_ENTRY(name, first, last, end, ...) {first, last, name##_FRAMES.data(), end},
// Rows stand in list order and are looked up by BITCH_MOVE value, so the enum and the list must
// keep the same order. Too many rows fail to compile, while too few would leave zeroed rows at the
// end.
const CastMove CAST_BITCH_MOVES[BITCH_MOVE_COUNT] = {BITCH_MOVE_LIST(BITCH_ENTRY)};
#undef BITCH_ENTRY

namespace {

// Only an address is formed, so the tables below can use it in their initialisers. The index is
// not range-checked.
constexpr const CastMove* B(BITCH_MOVE m) {
    return &CAST_BITCH_MOVES[m];
}

// Filled by position: the order must follow the members of CastCallbacks.
const CastCallbacks BITCH_CALLBACKS = {
    Cast_Bitch_Pain, Cast_Bitch_Die,   AI_CheckAttack,     Cast_Bitch_Attack,   Cast_Bitch_LongAttack,
    Cast_Bitch_Talk, Cast_Bitch_Avoid, Cast_Bitch_Backoff, Cast_Bitch_CatchFire,
};

// The two field sets differ only in the avoid walk. Cast_Avoid plays that when the back is turned
// or the other is more than 72 units off; facing someone 50 units away, both sets give the reverse
// walk.
CastMoveFields MoveFields(const CastMove* avoid_walk) {
    // Also filled by position. The null keeps a place, so that the side-steps after it land in
    // their own fields.
    return {B(BITCH_STAND),      B(BITCH_CRSTAND),   B(BITCH_RUN),         B(BITCH_RUNWALK),
            B(BITCH_CRWALK),     B(BITCH_JUMP),      B(BITCH_CROUCH_DOWN), B(BITCH_STAND_UP),
            avoid_walk,          B(BITCH_AVOID_RUN), B(BITCH_AVOID_REVERSE_WALK), B(BITCH_AVOID_REVERSE_RUN),
            nullptr,             B(BITCH_LSIDE_STEP), B(BITCH_RSIDE_STEP), B(BITCH_START_CLIMB),
            B(BITCH_END_CLIMB),  B(BITCH_EVADE),     B(BITCH_STAND_EVADE)};
}
const CastMoveFields BITCH_MOVE_FIELDS = MoveFields(B(BITCH_AVOID_WALK));
// "Betty" walks out of the way with her evade move.
const CastMoveFields BETTY_MOVE_FIELDS = MoveFields(B(BITCH_EVADE));

// Built once at startup and shared by the pain and death callbacks. The scheme starts zeroed, so
// whatever is not set here stays null, zero or false.
const CastPainScheme BITCH_PAIN = [] {
    CastPainScheme s{};
    s.body[CAST_SIDE_FRONT] = {B(BITCH_PAIN_BODY_FRONT1), B(BITCH_PAIN_BODY_FRONT2)};
    s.body[CAST_SIDE_LEFT] = {B(BITCH_PAIN_BODY_LEFT1), B(BITCH_PAIN_BODY_LEFT2)};
    s.body[CAST_SIDE_RIGHT] = {B(BITCH_PAIN_BODY_RIGHT1), B(BITCH_PAIN_BODY_RIGHT2)};
    s.head = {B(BITCH_PAIN_HEAD1), B(BITCH_PAIN_HEAD2)};
    s.legs_left = {B(BITCH_PAIN_LEG_LEFT), nullptr};
    s.legs_right = {B(BITCH_PAIN_LEG_RIGHT), nullptr};
    s.legs_front = {B(BITCH_PAIN_LEG_FRONT1), B(BITCH_PAIN_LEG_FRONT2)};
    s.legs_back = {B(BITCH_PAIN_LEG_BACK), nullptr};
    // One crouched move serves all three sides.
    s.crouched[CAST_SIDE_FRONT] = B(BITCH_CRPAIN);
    s.crouched[CAST_SIDE_LEFT] = B(BITCH_CRPAIN);
    s.crouched[CAST_SIDE_RIGHT] = B(BITCH_CRPAIN);
    s.pain_cry = CastPainCry::FemaleTable;
    s.death_cry = CastDeathCry::FemaleTable;
    s.crouch_before_head = true;
    s.head_death = {B(BITCH_DEATH_HEAD), 0.7f, 1.8f};
    s.crouched_death[0] = {B(BITCH_DEATH_CROUCHED1), 0.6f, 0.9f};
    s.crouched_death[1] = {B(BITCH_DEATH_CROUCHED2), 0.6f, 2.0f};
    s.crouched_death[2] = {B(BITCH_DEATH_CROUCHED3), 0.7f, 1.1f};
    // Must match the number of crouched_death entries filled above.
    s.crouched_count = 3;
    s.choices[0] = {B(BITCH_DEATH0), 0.7f, 1.1f};
    s.choices[1] = {B(BITCH_DEATH1), 0.6f, 0.8f};
    s.choices[2] = {B(BITCH_DEATH2), 0.6f, 0.9f};
    s.choices[3] = {B(BITCH_DEATH3), 0.7f, 1.5f};
    // The head death doubles as the fifth general choice, with the same two numbers as in
    // head_death; change both together.
    s.choices[4] = {B(BITCH_DEATH_HEAD), 0.7f, 1.8f};
    s.choice_count = 5;
    return s;
}();

}  // namespace

// Designated initialisers must keep the order in which PistolFighter declares its members. The
// tenth gesture repeats the ninth to fill all ten slots, so an even pick over them lands on that
// one 2 times in 10.
const PistolFighter BITCH_FIGHTER = {
    .kind = FIGHTER_BITCH,
    .voice_gender = 0,
    .gestures = {B(BITCH_TALK1), B(BITCH_TALK2), B(BITCH_TALK3), B(BITCH_TALK4), B(BITCH_TALK5), B(BITCH_TALK6),
                 B(BITCH_TALK7), B(BITCH_TALK8), B(BITCH_TALK9), B(BITCH_TALK9)},
    .gesture_slots = 10,
    .gesture_uniform = true,
    .draw = B(BITCH_DRAW),
    .stand_fire = B(BITCH_STAND_FIRE),
    .short_fire = B(BITCH_SHORT_FIRE),
    .reload = B(BITCH_PAUSE),
    .running_fire = B(BITCH_RUN_FIRE),
    .backing_run_fire = B(BITCH_BACK_RUN_FIRE),
    .backing_walk_fire = B(BITCH_BACK_WALK_FIRE),
    .crouch_pistol_fire = B(BITCH_SHORT_FIRE),
    .duck_draw = nullptr,
    .crouched_fire = nullptr,
    .rise_from_crouch = nullptr,
    .strafe_left = B(BITCH_STRAFE_RIGHT),
    .strafe_right = B(BITCH_STRAFE_LEFT),
    .swings = {B(BITCH_SWING1), B(BITCH_SWING2), nullptr, nullptr},
    .swing_draw = 4,
    .heavy_swing = nullptr,
    .low_swing = B(BITCH_LOW_SWING),
    .lunge = B(BITCH_LUNGE),
    .burning = B(BITCH_BURNING),
    .evade_facing = B(BITCH_EVADE_FACING),
    .evade_turn = B(BITCH_EVADE_TURN),
    .contact_range = 64.0f,
    .lunge_range = 128.0f,
    .melee_damage = 10,
    .heavy_damage = 20,
    .moral_scaling = true,
    .lowered_low_swing = true,
    .burst_limit = 12,
    .strafe_probe = 96.0f,
    .pistols = 1,
    .dodge_strafe = B(BITCH_RUN_FIRE),
};

void Spawn_cast_bitch(Edict* ent) {
    // The name is tested for null first, since strcasecmp may not be given a null pointer. Case is
    // ignored, so "betty" matches too.
    const bool betty = ent->name && strcasecmp(ent->name, "Betty") == 0;
    CastSpawn spawn =
        Cast_PipeOrPistols(CastType::Bitch, ent, &BITCH_CALLBACKS, betty ? &BETTY_MOVE_FIELDS : &BITCH_MOVE_FIELDS);
    // Emptied before Cast_SpawnType gets the description, in keeping with the single pistol in
    // BITCH_FIGHTER.
    spawn.second_pistol = {};
    if (!Cast_SpawnType(ent, spawn)) {
        return;
    }
    // Reached only after a successful spawn. Only a zero is replaced: a cal of 5 stays 5.
    if (ent->cal == 0) {
        ent->cal = DEFAULT_CAL;
    }
}

void Cast_Bitch_Pain(Edict* self, Edict* other, float knockback, int damage, int part, int /*object*/) {
    Cast_PainCommon(self, other, knockback, damage, part, BITCH_PAIN);
}

void Cast_Bitch_Die(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                    int /*object*/) {
    Cast_DieCommon(self, inflictor, attacker, damage, point, part, BITCH_PAIN, "weapon_pistol_e");
}

// Both macros take the same BITCH_FIGHTER record, so a change to its ranges or moves reaches the
// standing routines as well as the shared ones.
FIGHTER_SHARED_ROUTINES(Bitch, BITCH_FIGHTER, 0)
FIGHTER_STANDING_ROUTINES(Bitch, BITCH_FIGHTER)

void Cast_Bitch_Backoff(Edict* self, Edict* other) {
    // Backing off is speech alone here: this body sets no move.
    Voice_Random(self, other, VOICE_FEMALE_PUT_AWAY, 4);
}

void Cast_Bitch_Fire(Edict* self) {
    // The vector is given here and not in BITCH_FIGHTER, so edits to the record leave it as it is.
    Fighter_Fire(self, BITCH_FIGHTER, {4.0f, 0.0f, 0.0f});
}

void Cast_Bitch_DrawWeapon(Edict* self) {
    Fighter_DrawWeapons(self, BITCH_FIGHTER);
}
