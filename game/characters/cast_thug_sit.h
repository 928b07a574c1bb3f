// The seated thug: idles in his chair until the AI wants anything else of
// him, then rises once and goes on as a standing thug, fighting with the
// thug's pistols or pipe.
#pragma once

#include "game/base/records.h"
#include "game/characters/cast_thug.h"
#include "game/services/cast_routines.h"

// His moves, in the order saved games number them.
enum THUG_SIT_MOVE : int {
    // the sixteen seated idles, in order
    TS_SEATED1,
    TS_SEATED2,
    TS_SEATED3,
    TS_SEATED4,
    TS_SEATED5,
    TS_SEATED6,
    TS_SEATED7,
    TS_SEATED8,
    TS_SEATED9,
    TS_SEATED10,
    TS_SEATED11,
    TS_SEATED12,
    TS_SEATED13,
    TS_SEATED14,
    TS_SEATED15,
    TS_SEATED16,
    TS_RISE,
    TS_STAND,
    TS_CRSTAND,
    TS_RUN,
    TS_RUNWALK,
    TS_CRWALK,
    TS_JUMP,
    TS_CROUCH_DOWN,
    TS_STAND_UP,
    TS_AVOID_WALK,
    TS_AVOID_RUN,
    TS_AVOID_REVERSE_WALK,
    TS_AVOID_REVERSE_RUN,
    TS_AVOID_CRWALK,
    TS_LSIDE_STEP,
    TS_RSIDE_STEP,
    TS_START_CLIMB,
    TS_END_CLIMB,
    TS_EVADE,
    TS_STAND_EVADE,
    TS_EVADE_FACING,
    TS_EVADE_TURN,
    TS_DRAW,
    TS_STAND_FIRE,
    TS_RELOAD,
    TS_RUN_FIRE,
    TS_BACK_RUN_FIRE,
    TS_CROUCH_FIRE,
    TS_CROUCH_PISTOL_FIRE,
    TS_STRAFE_LEFT,
    TS_STRAFE_RIGHT,
    TS_SWING1,
    TS_SWING2,
    TS_SWING3,
    TS_SWING4,
    TS_HEAVY_SWING,
    TS_LOW_SWING,
    TS_LUNGE,
    TS_BURNING,
    TS_PAIN_BODY_RIGHT,
    TS_PAIN_BODY_LEFT,
    TS_PAIN_BODY_FRONT,
    TS_PAIN_HEAD,
    TS_PAIN_LEGS,
    TS_PAIN_CROUCHED,
    TS_DEATH_HEAD,
    TS_DEATH_CROUCHED,
    TS_DEATH1,
    TS_DEATH2,
    TS_DEATH3,
    TS_DEATH4,
    TS_DUCK_DRAW,
    TS_BACK_WALK_FIRE,
    TS_MOVE_COUNT
};

static_assert(TS_MOVE_COUNT == THUG_SIT_MOVE_COUNT, "the saved move table counts these moves");

// 0x40: a pipe instead of pistols; 0x80: placed (or since) risen.
constexpr int32_t THUG_SIT_SPAWNFLAG_PIPE = 0x40;
constexpr int32_t THUG_SIT_SPAWNFLAG_RISEN = 0x80;

// The seated thug's moves and fighting rules for the fighters' routines.
extern const PistolFighter THUG_SIT_FIGHTER;

void Spawn_cast_thug_sit(Edict* ent);

// Callbacks.
void Cast_ThugSit_Pain(Edict* self, Edict* other, float knockback, int damage, int part, int object);
void Cast_ThugSit_Die(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                      int object);
int Cast_ThugSit_Attack(Edict* self);
int Cast_ThugSit_LongAttack(Edict* self);
void Cast_ThugSit_Talk(Edict* self);
// The seated thug's avoid callback; it also marks the character as seated.
void Cast_ThugSit_Avoid(Edict* self, Edict* other, int face);
void Cast_ThugSit_CatchFire(Edict* self, Edict* other);
// End functions and frame thinks.
void Cast_ThugSit_StandEnd(Edict* self);
void Cast_ThugSit_TalkThink(Edict* self);
void Cast_ThugSit_EvadeEnd(Edict* self);
void Cast_ThugSit_EvadeFaceCheck(Edict* self);
void Cast_ThugSit_FaceEnemy(Edict* self);
void Cast_ThugSit_CrouchAttackEnd(Edict* self);
void Cast_ThugSit_CrouchDownEnd(Edict* self);
// Shots, swings and the draw: the fighters' routines over the seated thug's
// own record (THUG_SIT_FIGHTER).
void Cast_ThugSit_FireForward(Edict* self);
void Cast_ThugSit_FireBack(Edict* self);
void Cast_ThugSit_StrafeFireLeft(Edict* self);
void Cast_ThugSit_StrafeFireRight(Edict* self);
void Cast_ThugSit_MeleeHit(Edict* self);
void Cast_ThugSit_MeleeRangeCheck(Edict* self);
void Cast_ThugSit_DrawWeapons(Edict* self);

// Whether the think must rise the character now: alive, seated, and playing
// a move that is not a seated one.
bool Cast_ThugSit_WantsToRise(const Edict* self);
// Puts the chosen move aside, plays the rise and draws the pistols.
void Cast_ThugSit_StandUp(Edict* self);
// End of the rise: the move that was chosen plays.
void Cast_ThugSit_ResumeMove(Edict* self);
