// The thug's moves: frame ranges, frame routines, thinks and end functions.
// Distances are the animations' own (stand and gesture moves stay in place).
#include "game/characters/cast_thug.h"
#include "game/services/episode_services.h"
#include "game/services/memory_services.h"

namespace {

// One travel distance for each of RUN_FIRE's six frames, 689 to 694, handed to CastFrames as its
// last argument. The move's plain distance is 0.0f; the other moves in the list give a single
// distance for the whole move. The steps add up to 182.15, about 30 a frame, against the flat 20
// of RUN. If the move's range changes length, this array has to change with it.
constexpr float RUN_FIRE_STEPS[6] = {27.96f, 27.01f, 35.88f, 35.91f, 30.15f, 25.24f};

// name, first, last, end, then the CastFrames arguments.
#define THUG_MOVE_LIST(X)                                                                                          \
    X(STAND, 0, 41, Cast_Thug_StandEnd, AI_FrameStand, 0.0f, Cast_Thug_TalkThink, EVERY_FRAME)                     \
    X(TALK1, 42, 58, Cast_Thug_StandEnd, AI_FrameStand, 0.0f, Cast_Thug_TalkThink, EVERY_FRAME)                    \
    X(TALK2, 59, 72, Cast_Thug_StandEnd, AI_FrameStand, 0.0f, Cast_Thug_TalkThink, EVERY_FRAME)                    \
    X(TALK3, 92, 101, Cast_Thug_StandEnd, AI_FrameStand, 0.0f, Cast_Thug_TalkThink, EVERY_FRAME)                   \
    X(TALK4, 102, 125, Cast_Thug_StandEnd, AI_FrameStand, 0.0f, Cast_Thug_TalkThink, EVERY_FRAME)                  \
    X(DRAW, 171, 178, AI_EndMove, AI_FrameWalk, 0.0f, Cast_Thug_DrawWeapons, FrameSet(2))                          \
    X(STAND_FIRE, 179, 182, AI_EndMove, AI_FrameWalk, 0.0f, Cast_Thug_FireBack, FrameSet(0), Cast_Thug_FireForward, \
      FrameSet(2))                                                                                                  \
    X(RELOAD, 183, 195, AI_EndMove, AI_FrameWalk, 0.0f)                                                            \
    X(RISE_FROM_CROUCH, 202, 196, AI_EndMove, nullptr, 0.0f)                                                       \
    X(CROUCHED_FIRE, 203, 208, Cast_Thug_CrouchAttackEnd, nullptr, 0.0f, Cast_Thug_FireForward, FrameSet(0),       \
      Cast_Thug_FireBack, FrameSet(3))                                                                              \
    X(SWING1, 209, 216, AI_EndMove, AI_FrameCharge, 2.0f, Cast_Thug_MeleeRangeCheck, FrameSet(0, 1, 2, 4),          \
      Cast_Thug_MeleeHit, FrameSet(3, 5))                                                                           \
    X(SWING2, 217, 225, AI_EndMove, AI_FrameCharge, 2.0f, Cast_Thug_MeleeRangeCheck, FrameSet(0, 1, 2, 4, 5),       \
      Cast_Thug_MeleeHit, FrameSet(3, 6))                                                                           \
    X(SWING3, 226, 232, AI_EndMove, AI_FrameCharge, 2.0f, Cast_Thug_MeleeRangeCheck, FrameSet(0, 1, 2),             \
      Cast_Thug_MeleeHit, FrameSet(3))                                                                              \
    X(SWING4, 233, 238, AI_EndMove, AI_FrameCharge, 2.0f, Cast_Thug_MeleeRangeCheck, FrameSet(0, 1, 2),             \
      Cast_Thug_MeleeHit, FrameSet(3))                                                                              \
    X(HEAVY_SWING, 239, 245, AI_EndMove, AI_FrameCharge, 2.0f, Cast_Thug_MeleeRangeCheck, FrameSet(0, 1, 2, 3),     \
      Cast_Thug_MeleeHit, FrameSet(4))                                                                              \
    X(LUNGE, 707, 712, AI_EndMove, AI_FrameFaceAndStep, 12.0f, Cast_Thug_MeleeHit, FrameSet(3))                     \
    X(JUMP, 261, 264, AI_EndClimb, nullptr, 0.0f, AI_JumpThink, FrameSet(2))                                       \
    X(BACK_WALK_FIRE, 678, 669, AI_EndMove, AI_FrameFaceAndStep, -6.0f, Cast_Thug_FireBack, FrameSet(3),           \
      Cast_Thug_FireForward, FrameSet(7))                                                                           \
    X(RUNWALK, 679, 688, nullptr, AI_FrameRun, 9.0f)                                                               \
    X(AVOID_WALK, 679, 684, AI_EndMove, AI_FrameWalk, 8.0f)                                                        \
    X(AVOID_REVERSE_WALK, 688, 683, AI_EndMove, AI_FrameWalk, -8.0f)                                               \
    X(AVOID_RUN, 695, 700, AI_EndMove, AI_FrameWalk, 16.0f)                                                        \
    X(AVOID_REVERSE_RUN, 700, 695, AI_EndMove, AI_FrameWalk, -16.0f)                                               \
    X(RUN_FIRE, 689, 694, AI_EndMove, AI_FrameRun, 0.0f, Cast_Thug_FireForward, FrameSet(0, 3), Cast_Thug_FireBack, \
      FrameSet(1, 5), RUN_FIRE_STEPS)                                                                               \
    X(BACK_RUN_FIRE, 694, 689, AI_EndMove, AI_FrameFaceAndStep, -16.0f, Cast_Thug_FireBack, FrameSet(0, 4),        \
      Cast_Thug_FireForward, FrameSet(2, 5))                                                                        \
    X(RUN, 695, 700, nullptr, AI_FrameRun, 20.0f)                                                                  \
    X(BURNING, 701, 706, nullptr, AI_FrameBurning, 24.0f)                                                          \
    X(STRAFE_LEFT, 713, 718, nullptr, AI_FrameStrafe, -10.0f, Cast_Thug_StrafeFireRight, FrameSet(0, 3))           \
    X(STRAFE_RIGHT, 719, 724, nullptr, AI_FrameStrafe, 10.0f, Cast_Thug_StrafeFireLeft, FrameSet(0, 4))            \
    X(LSIDE_STEP, 662, 668, AI_EndMove, AI_FrameStrafe, -8.0f)                                                     \
    X(RSIDE_STEP, 655, 661, AI_EndMove, AI_FrameStrafe, 8.0f)                                                      \
    X(EVADE, 635, 647, Cast_Thug_EvadeEnd, AI_FrameWalk, 8.0f)                                                     \
    X(EVADE_FACING, 648, 654, AI_EndEvade, nullptr, 0.0f, Cast_Thug_EvadeFaceCheck, EVERY_FRAME)                   \
    X(STAND_EVADE, 648, 654, Cast_Thug_StandEnd, AI_FrameStand, 0.0f)                                              \
    X(EVADE_TURN, 644, 647, Cast_Thug_EvadeEnd, AI_FrameWalk, 0.0f, Cast_Thug_FaceEnemy, EVERY_FRAME)              \
    X(START_CLIMB, 275, 283, AI_EndToStand, nullptr, 0.0f)                                                         \
    X(END_CLIMB, 284, 292, AI_EndClimb, nullptr, 0.0f, AI_JumpThink, FrameSet(7))                                  \
    X(DEATH_FLYING, 551, 569, AI_EndDeath, AI_FrameNudge, 0.0f)                                                    \
    X(CROUCH_DOWN, 570, 573, AI_EndMove, nullptr, 0.0f)                                                            \
    X(STAND_UP, 573, 570, AI_EndMove, nullptr, 0.0f)                                                               \
    X(CRSTAND, 574, 597, nullptr, AI_FrameStand, 0.0f)                                                             \
    X(CROUCH_PISTOL_FIRE, 598, 602, AI_EndMove, AI_FrameWalk, 0.0f, Cast_Thug_FireForward, FrameSet(0),            \
      Cast_Thug_FireBack, FrameSet(2))                                                                              \
    X(AVOID_CRWALK, 603, 608, AI_EndMove, AI_FrameWalk, 5.0f)                                                      \
    X(CRWALK, 609, 614, nullptr, AI_FrameRun, 6.0f)                                                                \
    X(CRPAIN_FRONT, 615, 622, AI_EndMove, AI_FrameNudge, 0.0f)                                                     \
    X(CRPAIN_LEFT, 623, 628, AI_EndMove, AI_FrameNudge, 0.0f)                                                      \
    X(CRPAIN_RIGHT, 629, 634, AI_EndMove, AI_FrameNudge, 0.0f)                                                     \
    X(LOW_SWING, 246, 255, AI_EndMove, AI_FrameFaceAndStep, 1.0f, Cast_Thug_MeleeRangeCheck, FrameSet(0, 1, 2, 3), \
      Cast_Thug_MeleeHit, FrameSet(4))                                                                              \
    X(PAIN_BODY_RIGHT, 299, 308, AI_EndMove, AI_FrameNudge, -1.0f)                                                 \
    X(PAIN_BODY_LEFT, 309, 317, AI_EndMove, AI_FrameNudge, -1.0f)                                                  \
    X(PAIN_BODY_FRONT, 318, 326, AI_EndMove, AI_FrameNudge, -1.0f)                                                 \
    X(PAIN_HEAD, 327, 336, AI_EndMove, AI_FrameNudge, -1.0f)                                                       \
    X(PAIN_LEG_RIGHT, 337, 346, AI_EndMove, AI_FrameNudge, 0.0f)                                                   \
    X(PAIN_LEG_LEFT, 347, 354, AI_EndMove, AI_FrameNudge, 0.0f)                                                    \
    X(PAIN_LEG_FRONT, 355, 365, AI_EndMove, AI_FrameNudge, -1.0f)                                                  \
    X(PAIN_LEG_BACK, 366, 374, AI_EndMove, AI_FrameNudge, 1.0f)                                                    \
    X(DEATH0, 469, 484, AI_EndDeath, AI_FrameNudge, -1.0f)                                                         \
    X(DEATH1, 485, 503, AI_EndDeath, AI_FrameNudge, -1.0f)                                                         \
    X(DEATH2, 504, 517, AI_EndDeath, AI_FrameNudge, -1.0f)                                                         \
    X(DEATH3, 518, 532, AI_EndDeath, AI_FrameNudge, -1.0f)                                                         \
    X(DEATH4, 533, 550, AI_EndDeath, AI_FrameNudge, -1.0f)                                                         \
    X(SPECIAL_WALK, 679, 688, EP_SpecialMoveThink, AI_FrameGoal, 9.0f, EP_SpecialMoveThink, EVERY_FRAME)           \
    X(SPECIAL_STAND, 574, 597, EP_SpecialMoveEnd, nullptr, 0.0f)   // the job's work: no stand decisions until it ends

// First pass over the list: each entry becomes a constexpr frame array named after it. The range
// serves only for its length here, and the end function is taken but left for the table below.
// RUN, for example, becomes RUN_FRAMES = CastFrames<MoveLength(695, 700)>(AI_FrameRun, 20.0f). A
// backward range such as 202 to 196 needs its seven frames just as a forward one does.
#define THUG_FRAMES(name, first, last, end, ...) \
    constexpr auto name##_FRAMES = CastFrames<MoveLength(first, last)>(__VA_ARGS__);
// The arrays have to come before the table, which stores pointers to their data; at namespace
// scope they last as long as the program, so those pointers stay valid. FrameSet numbers count
// from the move's first frame in playing order. RUN_FIRE shoots forward at 0 and 3, frames 689 and
// 692; BACK_RUN_FIRE runs from 694 down and shoots forward at 2 and 5, which are 692 and 689
// again. Reversing a move therefore means renumbering its sets.
THUG_MOVE_LIST(THUG_FRAMES)
#undef THUG_FRAMES

// The list is in the enum's order.
#define THUG_ORDER(name, ...) THUG_##name,
constexpr THUG_MOVE ORDER[] = {THUG_MOVE_LIST(THUG_ORDER)};
#undef THUG_ORDER
// Compares the list with the enum entry by entry, at compile time. If SWING1 and SWING2 changed
// places in the list, ORDER[10] would hold THUG_SWING2, which is 11, and the result would be
// false.
constexpr bool InOrder() {
    // A list shorter than the enum makes this loop read past the end of ORDER. That is not allowed
    // in a constant expression, so the build stops here instead of getting an answer.
    for (int i = 0; i < THUG_MOVE_COUNT; ++i) {
        // THUG_MOVE is an unscoped enum, so its value compares directly with the index.
        if (ORDER[i] != i) {
            return false;
        }
    }
    // The loop looks at the first THUG_MOVE_COUNT entries and no further. This size test catches
    // an entry added after the last of them.
    return sizeof(ORDER) / sizeof(ORDER[0]) == THUG_MOVE_COUNT;
}
// The table is filled by position in the list but read by enum name. Without this check a
// misplaced entry would still compile, and a role would play another role's frames. A new move
// must go into both the enum and the list at the same place, and since saved games hold the
// position, inserting one in the middle renumbers the moves after it.
static_assert(InOrder(), "the thug's move list and THUG_MOVE differ");

}  // namespace

// Second pass over the same list: the range and end function go into the table beside the array
// built by the first pass. Because both passes read one entry, the array's length and the stored
// range cannot drift apart. RUN gives {695, 700, RUN_FRAMES.data(), nullptr}; the nullptr means
// the move has no end function.
#define THUG_ENTRY(name, first, last, end, ...) {first, last, name##_FRAMES.data(), end},
// Moves may share animation frames without sharing an entry. RUN and AVOID_RUN both play 695 to
// 700, but each has its own frame array, routine, distance and end function, so one can be tuned
// without touching the other. The stated bound makes a surplus entry a compile error; a missing
// one would leave a zeroed move at the end, which InOrder rules out.
const CastMove CAST_THUG_MOVES[THUG_MOVE_COUNT] = {THUG_MOVE_LIST(THUG_ENTRY)};
#undef THUG_ENTRY
