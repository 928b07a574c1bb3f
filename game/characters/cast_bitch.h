// The bitch (cast_bitch, cast_rosie): a pipe or one pistol, fighting with the
// pistol and pipe fighters' routines: no ducking, a short fire while
// crouched, a pause after a burst, and her own strafe and dodge.
#pragma once

#include "game/characters/cast_thug.h"

// The bitch's moves (see the runt's list for the columns). The move array
// is CAST_BITCH_MOVES in this order.
#define BITCH_MOVE_LIST(X)                                                                                         \
    X(STAND, 0, 47, Cast_Bitch_StandEnd, AI_FrameStand, 0.0f, Cast_Bitch_TalkThink, EVERY_FRAME)                   \
    X(TALK1, 48, 86, Cast_Bitch_StandEnd, AI_FrameStand, 0.0f, Cast_Bitch_TalkThink, EVERY_FRAME)                  \
    X(TALK2, 120, 146, Cast_Bitch_StandEnd, AI_FrameStand, 0.0f, Cast_Bitch_TalkThink, EVERY_FRAME)                \
    X(TALK3, 147, 166, Cast_Bitch_StandEnd, AI_FrameStand, 0.0f, Cast_Bitch_TalkThink, EVERY_FRAME)                \
    X(TALK4, 167, 192, Cast_Bitch_StandEnd, AI_FrameStand, 0.0f, Cast_Bitch_TalkThink, EVERY_FRAME)                \
    X(TALK5, 193, 212, Cast_Bitch_StandEnd, AI_FrameStand, 0.0f, Cast_Bitch_TalkThink, EVERY_FRAME)                \
    X(TALK6, 213, 234, Cast_Bitch_StandEnd, AI_FrameStand, 0.0f, Cast_Bitch_TalkThink, EVERY_FRAME)                \
    X(TALK7, 235, 258, Cast_Bitch_StandEnd, AI_FrameStand, 0.0f, Cast_Bitch_TalkThink, EVERY_FRAME)                \
    X(TALK8, 259, 292, Cast_Bitch_StandEnd, AI_FrameStand, 0.0f, Cast_Bitch_TalkThink, EVERY_FRAME)                \
    X(TALK9, 293, 325, Cast_Bitch_StandEnd, AI_FrameStand, 0.0f, Cast_Bitch_TalkThink, EVERY_FRAME)                \
    X(CRSTAND, 851, 884, nullptr, AI_FrameStand, 0.0f)                                                             \
    X(STAND_EVADE, 396, 406, Cast_Bitch_StandEnd, AI_FrameStand, 0.0f)                                             \
    X(AVOID_WALK, 337, 347, AI_EndMove, AI_FrameWalk, 7.0f)                                                        \
    X(AVOID_REVERSE_WALK, 347, 337, AI_EndMove, AI_FrameWalk, -7.0f)                                               \
    X(AVOID_RUN, 355, 361, AI_EndMove, AI_FrameWalk, 16.0f)                                                        \
    X(AVOID_REVERSE_RUN, 361, 355, AI_EndMove, AI_FrameWalk, -16.0f)                                               \
    X(LSIDE_STEP, 731, 736, AI_EndMove, AI_FrameStrafe, -8.0f)                                                     \
    X(RSIDE_STEP, 737, 740, AI_EndMove, AI_FrameStrafe, 8.0f)                                                      \
    X(EVADE, 389, 395, Cast_Bitch_EvadeEnd, AI_FrameWalk, 8.0f)                                                    \
    X(EVADE_TURN, 392, 395, Cast_Bitch_EvadeEnd, AI_FrameWalk, 0.0f, Cast_Bitch_FaceEnemy, EVERY_FRAME)            \
    X(RUN, 355, 361, nullptr, AI_FrameRun, 20.0f)                                                                  \
    X(RUNWALK, 337, 347, nullptr, AI_FrameRun, 8.0f)                                                               \
    X(CRWALK, 923, 929, nullptr, AI_FrameRun, 6.0f)                                                                \
    X(STAND_FIRE, 407, 412, AI_EndMove, AI_FrameWalk, 0.0f, Cast_Bitch_Fire, FrameSet(0, 3))                       \
    X(SHORT_FIRE, 413, 416, AI_EndMove, AI_FrameWalk, 0.0f, Cast_Bitch_Fire, FrameSet(1))                          \
    X(WALK_FIRE, 326, 336, AI_EndMove, AI_FrameFaceAndStep, 0.0f, Cast_Bitch_Fire, FrameSet(2, 6, 10), nullptr, 0, \
      BITCH_WALK_FIRE_STEPS)                                                                                        \
    X(RUN_FIRE, 369, 374, AI_EndMove, AI_FrameRun, 20.0f, Cast_Bitch_Fire, FrameSet(0, 3))                         \
    X(BACK_RUN_FIRE, 374, 369, AI_EndMove, AI_FrameFaceAndStep, -16.0f, Cast_Bitch_Fire, FrameSet(0, 3))           \
    X(BACK_WALK_FIRE, 336, 326, AI_EndMove, AI_FrameFaceAndStep, -5.0f, Cast_Bitch_Fire, FrameSet(2, 6, 10))       \
    X(STRAFE_RIGHT, 362, 368, nullptr, AI_FrameStrafe, 0.0f, Cast_Bitch_StrafeFireRight, FrameSet(0, 3, 6),        \
      nullptr, 0, BITCH_STRAFE_STEPS)                                                                               \
    X(STRAFE_LEFT, 375, 381, nullptr, AI_FrameStrafe, 12.0f, Cast_Bitch_StrafeFireLeft, FrameSet(0, 3, 6))         \
    X(SWING1, 433, 441, AI_EndMove, AI_FrameCharge, 2.0f, Cast_Bitch_MeleeRangeCheck, FrameSet(0, 1, 2),            \
      Cast_Bitch_MeleeHit, FrameSet(4))                                                                             \
    X(SWING2, 442, 450, AI_EndMove, AI_FrameCharge, 2.0f, Cast_Bitch_MeleeRangeCheck, FrameSet(0, 1, 2),            \
      Cast_Bitch_MeleeHit, FrameSet(4))                                                                             \
    X(LOW_SWING, 451, 460, AI_EndMove, AI_FrameFaceAndStep, 1.0f, Cast_Bitch_MeleeRangeCheck, FrameSet(0, 1, 2, 3), \
      Cast_Bitch_MeleeHit, FrameSet(5))                                                                             \
    X(LUNGE, 461, 466, AI_EndMove, AI_FrameFaceAndStep, 12.0f, Cast_Bitch_MeleeHit, FrameSet(3))                    \
    X(CRPAIN, 885, 892, AI_EndMove, AI_FrameNudge, 0.0f)                                                           \
    X(PAIN_BODY_FRONT1, 467, 471, AI_EndMove, AI_FrameNudge, -1.0f)                                                \
    X(PAIN_BODY_FRONT2, 472, 476, AI_EndMove, AI_FrameNudge, -1.0f)                                                \
    X(PAIN_BODY_LEFT1, 477, 481, AI_EndMove, AI_FrameNudge, -1.0f)                                                 \
    X(PAIN_BODY_LEFT2, 482, 486, AI_EndMove, AI_FrameNudge, -1.0f)                                                 \
    X(PAIN_BODY_RIGHT1, 487, 491, AI_EndMove, AI_FrameNudge, -1.0f)                                                \
    X(PAIN_BODY_RIGHT2, 492, 496, AI_EndMove, AI_FrameNudge, -1.0f)                                                \
    X(PAIN_HEAD1, 497, 501, AI_EndMove, AI_FrameNudge, -1.0f)                                                      \
    X(PAIN_HEAD2, 502, 506, AI_EndMove, AI_FrameNudge, -1.0f)                                                      \
    X(PAIN_LEG_LEFT, 507, 511, AI_EndMove, AI_FrameNudge, 0.0f)                                                    \
    X(PAIN_LEG_RIGHT, 512, 516, AI_EndMove, AI_FrameNudge, 0.0f)                                                   \
    X(PAIN_LEG_FRONT1, 517, 522, AI_EndMove, AI_FrameNudge, -1.0f)                                                 \
    X(PAIN_LEG_BACK, 523, 528, AI_EndMove, AI_FrameNudge, 1.0f)                                                    \
    X(PAIN_LEG_FRONT2, 529, 534, AI_EndMove, AI_FrameNudge, -1.0f)                                                 \
    X(DEATH_HEAD, 612, 644, AI_EndDeath, AI_FrameNudge, -1.0f)                                                     \
    X(DEATH_CROUCHED1, 760, 777, AI_EndDeath, AI_FrameNudge, 0.0f)                                                 \
    X(DEATH_CROUCHED2, 815, 842, AI_EndDeath, AI_FrameNudge, 0.0f)                                                 \
    X(DEATH_CROUCHED3, 778, 797, AI_EndDeath, AI_FrameNudge, 0.0f)                                                 \
    X(DEATH0, 543, 557, AI_EndDeath, AI_FrameNudge, -1.0f)                                                         \
    X(DEATH1, 558, 573, AI_EndDeath, AI_FrameNudge, -1.0f)                                                         \
    X(DEATH2, 574, 589, AI_EndDeath, AI_FrameNudge, -1.0f)                                                         \
    X(DEATH3, 590, 611, AI_EndDeath, AI_FrameNudge, -1.0f)                                                         \
    X(BURNING, 893, 898, nullptr, AI_FrameBurning, 22.0f)                                                          \
    X(SPECIAL_WALK, 355, 361, EP_SpecialMoveThink, AI_FrameGoal, 9.0f, EP_SpecialMoveThink, EVERY_FRAME)           \
    X(JUMP, 725, 729, AI_EndClimb, nullptr, 0.0f, AI_JumpThink, FrameSet(2))                                       \
    X(START_CLIMB, 741, 751, AI_EndToStand, nullptr, 0.0f)                                                         \
    X(END_CLIMB, 754, 757, AI_EndClimb, nullptr, 0.0f, AI_JumpThink, FrameSet(3))                                  \
    X(CROUCH_DOWN, 846, 849, AI_EndMove, nullptr, 0.0f)                                                            \
    X(STAND_UP, 849, 846, AI_EndMove, nullptr, 0.0f)                                                               \
    X(PAUSE, 420, 432, AI_EndMove, nullptr, 0.0f)                                                                  \
    X(EVADE_FACING, 396, 406, AI_EndEvade, nullptr, 0.0f, Cast_Bitch_EvadeFaceCheck, EVERY_FRAME)                  \
    X(DRAW, 899, 906, AI_EndMove, AI_FrameFaceAndStep, 0.0f, Cast_Bitch_DrawWeapon, FrameSet(3))

// Keeps the first column and throws the rest away, so the list can be expanded here although the
// routines named in its other columns are declared further down or elsewhere.
#define BITCH_ENUM(name, ...) BITCH_##name,
// Numbers the moves from 0 in list order: STAND is 0, TALK1 is 1 and CRSTAND is 10. A row put in
// the middle shifts each later number, so the move array has to follow the same order. The closing
// enumerator lands one past the last row and so equals the number of rows.
enum BITCH_MOVE : int { BITCH_MOVE_LIST(BITCH_ENUM) BITCH_MOVES_LISTED };
#undef BITCH_ENUM
// Adding or dropping a row without changing the separate count stops the build here. Two rows that
// change places keep the count, so the order is not checked.
static_assert(BITCH_MOVES_LISTED == BITCH_MOVE_COUNT);

// A const object has internal linkage by default in C++; the extern gives the one definition
// external linkage, so that other sources can refer to it.
extern const PistolFighter BITCH_FIGHTER;

void Spawn_cast_bitch(Edict* ent);

// Takes the same parameters as the pain callbacks of the dog and the seated bum. The flinch rows
// end in AI_EndMove, and their small distances go to AI_FrameNudge: -1 for a body hit, 1 for a leg
// hit from behind.
void Cast_Bitch_Pain(Edict* self, Edict* other, float knockback, int damage, int part, int object);
// The eight death rows end in AI_EndDeath, which lays the corpse. That routine returns at once
// while she has no ground under her, so a body still falling gets its corpse box only after it
// lands.
void Cast_Bitch_Die(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                    int object);
// The dog's attack callback returns 1 when it has started an attack move and 0 when it leaves the
// current move running; the int here has the same shape.
int Cast_Bitch_Attack(Edict* self);
int Cast_Bitch_LongAttack(Edict* self);
// No row of the move list names this routine. Her standing moves end in Cast_Bitch_StandEnd and
// think with Cast_Bitch_TalkThink, so a change to how an idle is followed belongs there, not here.
void Cast_Bitch_Talk(Edict* self);
// The reverse avoid rows play the frames of the forward ones backwards with the distance negated:
// 337 to 347 at 7 becomes 347 to 337 at -7. Change the two rows of a pair together, or the feet no
// longer fit the travel.
void Cast_Bitch_Avoid(Edict* self, Edict* other, int face);
void Cast_Bitch_Backoff(Edict* self, Edict* other);
// The burning row has no end routine, so nothing in the row itself leads out of that move; a frame
// routine or another callback has to set the next one.
void Cast_Bitch_CatchFire(Edict* self, Edict* other);
// Runs at the end of the standing move, the nine talk moves and STAND_EVADE. The crouched stand
// has no end routine and does not come through here.
void Cast_Bitch_StandEnd(Edict* self);
// Called on every frame of the standing move and the nine talk moves, so whatever it does must
// bear being repeated frame after frame. The crouched stand and STAND_EVADE do not call it.
void Cast_Bitch_TalkThink(Edict* self);
// Ends both EVADE and EVADE_TURN. The second plays just the last four frames of the first, 392 to
// 395, so the two finish in the same pose and can share one ending.
void Cast_Bitch_EvadeEnd(Edict* self);
// Called on every frame of EVADE_FACING. That move shares frames 396 to 406 with STAND_EVADE but
// has no AI routine and ends in AI_EndEvade, so the two rows are not interchangeable.
void Cast_Bitch_EvadeFaceCheck(Edict* self);
// Called on every frame of EVADE_TURN, whose distance is 0, so she turns without covering ground.
void Cast_Bitch_FaceEnemy(Edict* self);
// The frame sets count from the start of the move and so fix the shots in it: STAND_FIRE calls
// this at 0 and 3, which are frames 407 and 410, SHORT_FIRE once at frame 414, and WALK_FIRE three
// times, at 328, 332 and 336. Moving a row's first frame moves its shots too.
void Cast_Bitch_Fire(Edict* self);
// Called at offsets 0, 3 and 6 of the seven-frame strafe, which are frames 375, 378 and 381. The
// left strafe moves by a constant 12.
void Cast_Bitch_StrafeFireLeft(Edict* self);
// Keeps the rhythm of the left strafe, on frames 362, 365 and 368, but its row gives a distance of
// 0 and a table of steps instead. Neither strafe has an end routine, so another routine must
// change the move.
void Cast_Bitch_StrafeFireRight(Edict* self);
// Called once in each swing: at offset 4 of SWING1 and SWING2 (frames 437 and 446), offset 5 of
// LOW_SWING (456) and offset 3 of LUNGE (464).
void Cast_Bitch_MeleeHit(Edict* self);
// Called on the opening frames of the three swings, before the hit: offsets 0 to 2 ahead of a hit
// at 4, or 0 to 3 ahead of a hit at 5. LUNGE has no such check and goes straight to its hit.
void Cast_Bitch_MeleeRangeCheck(Edict* self);
// Called at offset 3 of DRAW, frame 902. If another move replaces DRAW before that frame, this
// does not run.
void Cast_Bitch_DrawWeapon(Edict* self);
