// The runt (cast_runt): a pipe or two pistols, fighting as the thug does with
// a burst of 20, its own shot damage and, for two name indexes, its own
// fighting lines; name index 50 carries a special pair of pistols.
#pragma once

#include "game/characters/cast_thug.h"

// The runt's moves: name, first frame, last frame, end function, then the
// frame routine, distance, thinks and their frame offsets. The move array is
// CAST_RUNT_MOVES in this order. The last four are a light carrier's: its
// runs cast the beam, and ducking down or standing up hands it straight back
// to its crouched walk or its run.
#define RUNT_MOVE_LIST(X)                                                                                          \
    X(STAND, 0, 19, Cast_Runt_StandEnd, AI_FrameStand, 0.0f, Cast_Runt_TalkThink, EVERY_FRAME)                     \
    X(TALK1, 20, 33, Cast_Runt_StandEnd, AI_FrameStand, 0.0f, Cast_Runt_TalkThink, EVERY_FRAME)                    \
    X(TALK2, 34, 55, Cast_Runt_StandEnd, AI_FrameStand, 0.0f, Cast_Runt_TalkThink, EVERY_FRAME)                    \
    X(TALK3, 56, 69, Cast_Runt_StandEnd, AI_FrameStand, 0.0f, Cast_Runt_TalkThink, EVERY_FRAME)                    \
    X(TALK4, 70, 92, Cast_Runt_StandEnd, AI_FrameStand, 0.0f, Cast_Runt_TalkThink, EVERY_FRAME)                    \
    X(TALK5, 93, 115, Cast_Runt_StandEnd, AI_FrameStand, 0.0f, Cast_Runt_TalkThink, EVERY_FRAME)                   \
    X(TALK6, 116, 137, Cast_Runt_StandEnd, AI_FrameStand, 0.0f, Cast_Runt_TalkThink, EVERY_FRAME)                  \
    X(TALK7, 138, 173, Cast_Runt_StandEnd, AI_FrameStand, 0.0f, Cast_Runt_TalkThink, EVERY_FRAME)                  \
    X(TALK8, 174, 207, Cast_Runt_StandEnd, AI_FrameStand, 0.0f, Cast_Runt_TalkThink, EVERY_FRAME)                  \
    X(CRSTAND, 708, 734, nullptr, AI_FrameStand, 0.0f)                                                             \
    X(STAND_EVADE_SHY, 814, 825, Cast_Runt_StandEnd, AI_FrameStand, 0.0f)                                          \
    X(STAND_EVADE, 339, 355, Cast_Runt_StandEnd, AI_FrameStand, 0.0f)                                              \
    X(AVOID_WALK, 845, 850, AI_EndMove, AI_FrameWalk, 8.0f)                                                        \
    X(AVOID_REVERSE_WALK, 854, 849, AI_EndMove, AI_FrameWalk, -8.0f)                                               \
    X(AVOID_RUN, 865, 870, AI_EndMove, AI_FrameWalk, 16.0f)                                                        \
    X(AVOID_REVERSE_RUN, 870, 865, AI_EndMove, AI_FrameWalk, -16.0f)                                               \
    X(AVOID_CRWALK, 744, 749, AI_EndMove, AI_FrameWalk, 5.0f)                                                      \
    X(LSIDE_STEP, 826, 835, AI_EndMove, AI_FrameStrafe, -6.0f)                                                     \
    X(RSIDE_STEP, 836, 844, AI_EndMove, AI_FrameStrafe, 6.0f)                                                      \
    X(EVADE, 804, 813, Cast_Runt_EvadeEnd, AI_FrameWalk, 8.0f)                                                     \
    X(EVADE_TURN, 810, 813, Cast_Runt_EvadeEnd, AI_FrameWalk, 0.0f, Cast_Runt_FaceEnemy, EVERY_FRAME)              \
    X(RUN, 865, 870, nullptr, AI_FrameRun, 20.0f)                                                                  \
    X(RUNWALK, 845, 854, nullptr, AI_FrameRun, 9.0f)                                                               \
    X(CRWALK, 744, 751, nullptr, AI_FrameRun, 6.0f)                                                                \
    X(DRAW, 208, 215, AI_EndMove, AI_FrameWalk, 0.0f, Cast_Runt_DrawWeapons, FrameSet(2))                          \
    X(STAND_FIRE, 216, 219, AI_EndMove, AI_FrameWalk, 0.0f, Cast_Runt_FireBack, FrameSet(0), Cast_Runt_FireForward, \
      FrameSet(2))                                                                                                  \
    X(RUN_FIRE, 855, 860, AI_EndMove, AI_FrameRun, 22.0f, Cast_Runt_FireForward, FrameSet(0, 3), Cast_Runt_FireBack, \
      FrameSet(1, 5))                                                                                               \
    X(BACK_RUN_FIRE, 860, 855, AI_EndMove, AI_FrameFaceAndStep, -16.0f, Cast_Runt_FireBack, FrameSet(0, 4),        \
      Cast_Runt_FireForward, FrameSet(2, 5))                                                                        \
    X(BACK_WALK_FIRE, 242, 233, AI_EndMove, AI_FrameFaceAndStep, -6.0f, Cast_Runt_FireBack, FrameSet(3),           \
      Cast_Runt_FireForward, FrameSet(7))                                                                           \
    X(CROUCHED_FIRE, 243, 248, Cast_Runt_CrouchAttackEnd, nullptr, 0.0f, Cast_Runt_FireForward, FrameSet(0),       \
      Cast_Runt_FireBack, FrameSet(3))                                                                              \
    X(CROUCH_PISTOL_FIRE, 735, 739, AI_EndMove, AI_FrameWalk, 0.0f, Cast_Runt_FireForward, FrameSet(0),            \
      Cast_Runt_FireBack, FrameSet(2))                                                                              \
    X(DUCK_DRAW, 740, 743, Cast_Runt_CrouchDownEnd, AI_FrameFaceAndStep, 0.0f, Cast_Runt_DrawWeapons, FrameSet(2)) \
    X(STRAFE_LEFT, 871, 876, nullptr, AI_FrameStrafe, -10.0f, Cast_Runt_StrafeFireRight, FrameSet(0, 3))           \
    X(STRAFE_RIGHT, 877, 882, nullptr, AI_FrameStrafe, 10.0f, Cast_Runt_StrafeFireLeft, FrameSet(0, 4))            \
    X(SWING1, 256, 263, AI_EndMove, AI_FrameCharge, 2.0f, Cast_Runt_MeleeRangeCheck, FrameSet(0, 1, 2, 4),          \
      Cast_Runt_MeleeHit, FrameSet(3, 5))                                                                           \
    X(SWING2, 264, 272, AI_EndMove, AI_FrameCharge, 2.0f, Cast_Runt_MeleeRangeCheck, FrameSet(0, 1, 2, 4, 5),       \
      Cast_Runt_MeleeHit, FrameSet(3, 6))                                                                           \
    X(SWING3, 273, 279, AI_EndMove, AI_FrameCharge, 2.0f, Cast_Runt_MeleeRangeCheck, FrameSet(0, 1, 2),             \
      Cast_Runt_MeleeHit, FrameSet(3))                                                                              \
    X(SWING4, 280, 285, AI_EndMove, AI_FrameCharge, 2.0f, Cast_Runt_MeleeRangeCheck, FrameSet(0, 1, 2),             \
      Cast_Runt_MeleeHit, FrameSet(3))                                                                              \
    X(HEAVY_SWING, 286, 292, AI_EndMove, AI_FrameCharge, 2.0f, Cast_Runt_MeleeRangeCheck, FrameSet(0, 1, 2, 3),     \
      Cast_Runt_MeleeHit, FrameSet(4))                                                                              \
    X(LOW_SWING, 293, 302, AI_EndMove, AI_FrameFaceAndStep, 1.0f, Cast_Runt_MeleeRangeCheck, FrameSet(0, 1, 2, 3), \
      Cast_Runt_MeleeHit, FrameSet(4))                                                                              \
    X(LUNGE, 303, 308, AI_EndMove, AI_FrameFaceAndStep, 12.0f, Cast_Runt_MeleeHit, FrameSet(3))                     \
    X(JUMP, 418, 421, AI_EndClimb, nullptr, 0.0f, AI_JumpThink, FrameSet(2))                                       \
    X(START_CLIMB, 949, 958, AI_EndToStand, nullptr, 0.0f)                                                         \
    X(END_CLIMB, 959, 967, AI_EndClimb, nullptr, 0.0f, AI_JumpThink, FrameSet(7))                                  \
    X(CROUCH_DOWN, 701, 704, AI_EndMove, nullptr, 0.0f)                                                            \
    X(STAND_UP, 704, 701, AI_EndMove, nullptr, 0.0f)                                                               \
    X(RELOAD, 220, 232, AI_EndMove, nullptr, 0.0f)                                                                 \
    X(RISE_FROM_CROUCH, 255, 249, AI_EndMove, nullptr, 0.0f)                                                       \
    X(EVADE_FACING, 814, 825, AI_EndEvade, nullptr, 0.0f, Cast_Runt_EvadeFaceCheck, EVERY_FRAME)                   \
    X(CRPAIN_FRONT, 681, 685, AI_EndMove, AI_FrameNudge, 0.0f)                                                     \
    X(CRPAIN_LEFT, 686, 690, AI_EndMove, AI_FrameNudge, 0.0f)                                                      \
    X(CRPAIN_RIGHT, 691, 695, AI_EndMove, AI_FrameNudge, 0.0f)                                                     \
    X(CRPAIN_HEAD, 696, 700, AI_EndMove, AI_FrameNudge, 0.0f)                                                      \
    X(PAIN_BODY_RIGHT, 356, 364, AI_EndMove, AI_FrameNudge, -1.0f)                                                 \
    X(PAIN_BODY_LEFT, 365, 373, AI_EndMove, AI_FrameNudge, -1.0f)                                                  \
    X(PAIN_BODY_FRONT, 374, 382, AI_EndMove, AI_FrameNudge, -1.0f)                                                 \
    X(PAIN_HEAD, 383, 391, AI_EndMove, AI_FrameNudge, -1.0f)                                                       \
    X(PAIN_LEG_RIGHT, 392, 399, AI_EndMove, AI_FrameNudge, 0.0f)                                                   \
    X(PAIN_LEG_LEFT, 400, 407, AI_EndMove, AI_FrameNudge, 0.0f)                                                    \
    X(PAIN_LEG_FRONT, 408, 412, AI_EndMove, AI_FrameNudge, -1.0f)                                                  \
    X(PAIN_LEG_BACK, 413, 417, AI_EndMove, AI_FrameNudge, 1.0f)                                                    \
    X(DEATH_HEAD, 662, 680, AI_EndDeath, AI_FrameNudge, -1.0f)                                                     \
    X(DEATH_CROUCHED, 920, 930, AI_EndDeath, AI_FrameNudge, 0.0f)                                                  \
    X(DEATH0, 590, 611, AI_EndDeath, AI_FrameNudge, -1.0f)                                                         \
    X(DEATH1, 612, 625, AI_EndDeath, AI_FrameNudge, -1.0f)                                                         \
    X(DEATH2, 626, 644, AI_EndDeath, AI_FrameNudge, -1.0f)                                                         \
    X(DEATH3, 645, 661, AI_EndDeath, AI_FrameNudge, -1.0f)                                                         \
    X(DEATH_FLYING, 901, 919, AI_EndDeath, AI_FrameNudge, 0.0f)                                                    \
    X(BURNING, 883, 888, nullptr, AI_FrameBurning, 24.0f)                                                          \
    X(SPECIAL_WALK, 845, 854, EP_SpecialMoveThink, AI_FrameGoal, 9.0f, EP_SpecialMoveThink, EVERY_FRAME)           \
    X(SPECIAL_STAND, 708, 734, EP_SpecialMoveEnd, AI_FrameStand, 0.0f)                                            \
    X(LIGHT_RUN, 865, 870, nullptr, AI_FrameRunSpot, 20.0f)                                                        \
    X(LIGHT_RUNWALK, 845, 854, nullptr, AI_FrameRunSpot, 9.0f)                                                     \
    X(LIGHT_CROUCH_DOWN, 701, 704, AI_EndToCrouchWalk, nullptr, 0.0f)                                              \
    X(LIGHT_STAND_UP, 704, 701, AI_EndToRun, nullptr, 0.0f)

// Keeps only the name from each row and lets the dots swallow the rest, so the enum can stand
// above the Cast_Runt_ routines that the rows mention. Code that expands the list into move
// records needs those declarations first.
#define RUNT_ENUM(name, ...) RUNT_##name,
// A row's place is its number: RUNT_STAND is 0, RUNT_TALK1 to RUNT_TALK8 are 1 to 8 and
// RUNT_CRSTAND is 9. A row put in the middle renumbers those after it. RUNT_MOVES_LISTED follows
// the last row and so equals the number of rows.
enum RUNT_MOVE : int { RUNT_MOVE_LIST(RUNT_ENUM) RUNT_MOVES_LISTED };
#undef RUNT_ENUM
// Stops the build when a row is added or removed without changing RUNT_MOVE_COUNT. It compares
// counts only: two swapped rows or a wrong frame range still compile.
static_assert(RUNT_MOVES_LISTED == RUNT_MOVE_COUNT);

// A const at namespace scope is private to its source file by default in C++. The defining file
// must see this declaration, or say extern itself, for other files to link to the record.
extern const PistolFighter RUNT_FIGHTER;

void Spawn_cast_runt(Edict* ent);

// The list has two groups of pain rows: the CRPAIN_ rows on frames 681 to 700 and the PAIN_ rows
// on frames 356 to 417. Both use AI_FrameNudge and finish in AI_EndMove, so pain needs no end
// routine here.
void Cast_Runt_Pain(Edict* self, Edict* other, float knockback, int damage, int part, int object);
// The DEATH rows end in AI_EndDeath, unlike the pain rows, so a new death row must name that end
// function too. DEATH_CROUCHED and DEATH_FLYING have distance 0, the other deaths -1.
void Cast_Runt_Die(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                   int object);
int Cast_Runt_Attack(Edict* self);
int Cast_Runt_LongAttack(Edict* self);
void Cast_Runt_Talk(Edict* self);
// Among the AVOID_ rows, the reverse ones run their frames from high to low with a negative
// distance: AVOID_REVERSE_RUN goes from 870 to 865 at -16 where AVOID_RUN goes from 865 to 870 at
// 16. Change the order and the sign together, or the legs step against the movement.
void Cast_Runt_Avoid(Edict* self, Edict* other, int face);
void Cast_Runt_Backoff(Edict* self, Edict* other);
// The BURNING row (883 to 888, distance 24) names no end function, so nothing in the row itself
// hands over to another move.
void Cast_Runt_CatchFire(Edict* self, Edict* other);
// End function of STAND, the eight TALK rows, STAND_EVADE_SHY and STAND_EVADE. It is reached from
// idling and from evading alike, so it must not assume that a talk move has just finished.
void Cast_Runt_StandEnd(Edict* self);
// Runs on every frame of STAND and the TALK rows, 20 times in one pass of STAND (0 to 19), so its
// work must bear repeating within a move. CRSTAND uses AI_FrameStand too but has no think.
void Cast_Runt_TalkThink(Edict* self);
// Closes both EVADE (804 to 813, distance 8) and EVADE_TURN, which plays just the last four of
// those frames at distance 0. It therefore follows a moving evade as well as a turn on the spot.
void Cast_Runt_EvadeEnd(Edict* self);
// Runs on each of the twelve frames of EVADE_FACING (814 to 825). STAND_EVADE_SHY plays the same
// frames without a think and ends in Cast_Runt_StandEnd instead of AI_EndEvade, so the frame
// number alone does not tell the two moves apart.
void Cast_Runt_EvadeFaceCheck(Edict* self);
// Called on all four frames of EVADE_TURN, where AI_FrameWalk is given distance 0, so the row asks
// for no step while he turns.
void Cast_Runt_FaceEnemy(Edict* self);
// Offsets count from 0 at the move's first frame. STAND_FIRE starts at 216, so Cast_Runt_FireBack
// at offset 0 falls on 216 and this routine at offset 2 on 218. In RUN_FIRE this one runs on 855
// and 858, the other on 856 and 860.
void Cast_Runt_FireForward(Edict* self);
// Takes turns with Cast_Runt_FireForward in six moves. Their offsets must not meet within a move,
// because a CastFrame is filled with one frame routine, one distance and one think. BACK_RUN_FIRE,
// for instance, has 0 and 4 here against 2 and 5 there.
void Cast_Runt_FireBack(Edict* self);
// Wired to STRAFE_RIGHT, not STRAFE_LEFT, at offsets 0 and 4, which are frames 877 and 881. The
// crossing is easy to undo by mistake when the rows are edited.
void Cast_Runt_StrafeFireLeft(Edict* self);
// The other half of the crossing: STRAFE_LEFT, distance -10, calls it at offsets 0 and 3, frames
// 871 and 874. The strafe rows name no end function, so they do not say when the firing stops.
void Cast_Runt_StrafeFireRight(Edict* self);
// Called once in a pass of most swings but twice in SWING1 (frames 259 and 261) and SWING2 (267
// and 270), so it must cope with a second call in the same move.
void Cast_Runt_MeleeHit(Edict* self);
// Runs on the frames before a blow and again between two blows: SWING1 checks on 256 to 258, hits
// on 259, checks on 260 and hits on 261. LUNGE has no such check ahead of its hit on frame 306.
void Cast_Runt_MeleeRangeCheck(Edict* self);
// Called at offset 2 of DRAW and of DUCK_DRAW, frames 210 and 742. A draw that is cut short before
// that frame never gets here, so starting the move does not mean that the weapons are out.
void Cast_Runt_DrawWeapons(Edict* self);
// Ends DUCK_DRAW only. CROUCH_DOWN (701 to 704) finishes in AI_EndMove and does not pass through
// here.
void Cast_Runt_CrouchDownEnd(Edict* self);
// Ends CROUCHED_FIRE (243 to 248), while CROUCH_PISTOL_FIRE ends in AI_EndMove. CROUCHED_FIRE has
// no frame routine either, so its row asks for no turning or stepping between the shots.
void Cast_Runt_CrouchAttackEnd(Edict* self);
