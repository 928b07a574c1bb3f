// The pistol and pipe fighters: the thug (cast_thug, cast_punk2, misc_grunt)
// and the routines it shares with the runt, the bitch and the seated thug.
//
// A fighter carries a pipe (spawnflag 0x40, melee flag) or holstered pistols.
// Its attack decision, shots, strafe shots, melee hits and crouch handling
// are one set of routines over a per-type record of moves and rules
// (PistolFighter); each type's frame thinks and callbacks are thin entries
// that pass their own record, so every one keeps its own registry name.
#pragma once

#include <array>
#include <cstdint>

#include "game/base/ai_flags.h"
#include "game/base/records.h"
#include "game/characters/cast_frames.h"
#include "game/characters/cast_types.h"
#include "game/characters/cast_pain.h"
#include "game/services/cast_routines.h"

constexpr int32_t THUG_SPAWNFLAG_PIPE = CAST_SPAWNFLAG_PIPE;

// The thug's moves, by role. The move array is CAST_THUG_MOVES (saved games
// number the moves in this order).
enum THUG_MOVE : int {
    THUG_STAND,
    THUG_TALK1,
    THUG_TALK2,
    THUG_TALK3,
    THUG_TALK4,
    THUG_DRAW,
    THUG_STAND_FIRE,
    THUG_RELOAD,
    THUG_RISE_FROM_CROUCH,
    THUG_CROUCHED_FIRE,
    THUG_SWING1,
    THUG_SWING2,
    THUG_SWING3,
    THUG_SWING4,
    THUG_HEAVY_SWING,
    THUG_LUNGE,
    THUG_JUMP,
    THUG_BACK_WALK_FIRE,
    THUG_RUNWALK,
    THUG_AVOID_WALK,
    THUG_AVOID_REVERSE_WALK,
    THUG_AVOID_RUN,
    THUG_AVOID_REVERSE_RUN,
    THUG_RUN_FIRE,
    THUG_BACK_RUN_FIRE,
    THUG_RUN,
    THUG_BURNING,
    THUG_STRAFE_LEFT,
    THUG_STRAFE_RIGHT,
    THUG_LSIDE_STEP,
    THUG_RSIDE_STEP,
    THUG_EVADE,
    THUG_EVADE_FACING,
    THUG_STAND_EVADE,
    THUG_EVADE_TURN,
    THUG_START_CLIMB,
    THUG_END_CLIMB,
    THUG_DEATH_FLYING,
    THUG_CROUCH_DOWN,
    THUG_STAND_UP,
    THUG_CRSTAND,
    THUG_CROUCH_PISTOL_FIRE,
    THUG_AVOID_CRWALK,
    THUG_CRWALK,
    THUG_CRPAIN_FRONT,
    THUG_CRPAIN_LEFT,
    THUG_CRPAIN_RIGHT,
    THUG_LOW_SWING,
    THUG_PAIN_BODY_RIGHT,
    THUG_PAIN_BODY_LEFT,
    THUG_PAIN_BODY_FRONT,
    THUG_PAIN_HEAD,
    THUG_PAIN_LEG_RIGHT,
    THUG_PAIN_LEG_LEFT,
    THUG_PAIN_LEG_FRONT,
    THUG_PAIN_LEG_BACK,
    THUG_DEATH0,
    THUG_DEATH1,
    THUG_DEATH2,
    THUG_DEATH3,
    THUG_DEATH4,
    THUG_SPECIAL_WALK,
    THUG_SPECIAL_STAND,
    THUG_MOVES_LISTED
};
static_assert(THUG_MOVES_LISTED == THUG_MOVE_COUNT);

// Which fighter a record describes; the few rules that differ by more than
// a number branch on it.
enum FIGHTER_KIND : int {
    FIGHTER_THUG,
    FIGHTER_RUNT,
    FIGHTER_THUG_SIT,
    FIGHTER_BITCH,
};

// One fighter type's moves and rules. A null move: the type has none.
struct PistolFighter {
    FIGHTER_KIND kind;
    int voice_gender;                   // 0 female, 1 male (talk think)
    // talk gestures by slot; the draw is over `gesture_slots`
    const CastMove* gestures[10];
    int gesture_slots;
    bool gesture_uniform;               // uniform draw (else rand() % n)
    // fighting
    const CastMove* draw;
    const CastMove* stand_fire;
    const CastMove* short_fire;         // the bitch's short fire
    const CastMove* reload;             // played past the burst limit
    const CastMove* running_fire;
    const CastMove* backing_run_fire;
    const CastMove* backing_walk_fire;
    const CastMove* crouch_pistol_fire;  // crouched shots of a crouching fighter
    const CastMove* duck_draw;           // duck-and-draw (ends in the crouched fire)
    const CastMove* crouched_fire;       // the crouched fire of the duck-and-draw chain
    const CastMove* rise_from_crouch;
    const CastMove* strafe_left;        // negative side
    const CastMove* strafe_right;       // positive side
    const CastMove* swings[7];          // by slot of rand() % swing_draw; null keeps the move
    int swing_draw;
    const CastMove* heavy_swing;
    const CastMove* low_swing;
    const CastMove* lunge;
    const CastMove* burning;
    const CastMove* evade_facing;       // evade stand that checks the facing
    const CastMove* evade_turn;
    float contact_range;
    float lunge_range;
    int melee_damage;
    int heavy_damage;                   // the heavy swing's (bitch: low swing's)
    bool moral_scaling;
    bool lowered_low_swing;             // the low swing aims down from lower
    int burst_limit;
    float strafe_probe;
    int pistols;                        // 1 or 2
    const CastMove* dodge_strafe;       // set by a dodge while strafing
};

extern const PistolFighter THUG_FIGHTER;

// --- the shared fighting routines (per-type record) -------------------------
int Fighter_Attack(Edict* self, const PistolFighter& f);
int Fighter_LongAttack(Edict* self, const PistolFighter& f);
// One pistol shot from the muzzle offset (forward, right, up).
void Fighter_Fire(Edict* self, const PistolFighter& f, const Vector3& offset);
// Strafe shot: side -1 left, 1 right.
void Fighter_StrafeFire(Edict* self, const PistolFighter& f, int side);
void Fighter_MeleeHit(Edict* self, const PistolFighter& f);
void Fighter_MeleeRangeCheck(Edict* self, const PistolFighter& f);
void Fighter_DrawWeapons(Edict* self, const PistolFighter& f);
void Fighter_CrouchDownEnd(Edict* self, const PistolFighter& f);
void Fighter_CrouchAttackEnd(Edict* self, const PistolFighter& f);
void Fighter_Talk(Edict* self, const PistolFighter& f);
void Fighter_StandEnd(Edict* self, const PistolFighter& f);
void Fighter_EvadeEnd(Edict* self, const PistolFighter& f);
void Fighter_EvadeFaceCheck(Edict* self, const PistolFighter& f);
void Fighter_FaceEnemy(Edict* self);
void Fighter_CatchFire(Edict* self, const PistolFighter& f, Edict* other);
// True while the pistols (part 3) are holstered; a pipe is never holstered.
bool Fighter_Holstered(const Edict* self);
bool Fighter_PipeCarrier(const Edict* self);
// A uniform draw over n slots: 0..n-1 (a draw of 1.0 stays in the last slot).
int Fighter_UniformSlot(int n);

// --- the thug ---------------------------------------------------------------
void Spawn_cast_thug(Edict* ent);

// Callbacks.
void Cast_Thug_Pain(Edict* self, Edict* other, float knockback, int damage, int part, int object);
void Cast_Thug_Die(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                   int object);
int Cast_Thug_Attack(Edict* self);
int Cast_Thug_LongAttack(Edict* self);
void Cast_Thug_Talk(Edict* self);
void Cast_Thug_Avoid(Edict* self, Edict* other, int face);
void Cast_Thug_Backoff(Edict* self, Edict* other);
void Cast_Thug_CatchFire(Edict* self, Edict* other);
// End functions and frame thinks.
void Cast_Thug_StandEnd(Edict* self);
void Cast_Thug_TalkThink(Edict* self);
void Cast_Thug_EvadeEnd(Edict* self);
void Cast_Thug_EvadeFaceCheck(Edict* self);
void Cast_Thug_FaceEnemy(Edict* self);
void Cast_Thug_FireForward(Edict* self);
void Cast_Thug_FireBack(Edict* self);
void Cast_Thug_StrafeFireLeft(Edict* self);
void Cast_Thug_StrafeFireRight(Edict* self);
void Cast_Thug_MeleeHit(Edict* self);
void Cast_Thug_MeleeRangeCheck(Edict* self);
void Cast_Thug_DrawWeapons(Edict* self);
void Cast_Thug_CrouchAttackEnd(Edict* self);
