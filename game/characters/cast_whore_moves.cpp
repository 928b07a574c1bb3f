// The whore's move table: the carriers' shared moves on the whore's frames,
// then her gestures and deaths.
#include "game/characters/cast_guns_moves.h"
#include "game/characters/cast_whore.h"

namespace {

// A range whose first number is the larger names its frames in descending order: back_fire, 694 to
// 685, is walk_fire reversed. Several moves share frames, such as avoid_run with the start of run,
// so changing a range in the model can affect more than one entry.
constexpr GunFramePlan PLAN = {
    .stand = {0, 27}, .crstand = {471, 500}, .run = {744, 750}, .runwalk = {707, 716}, .runwalk2 = {717, 726},
    .crwalk = {386, 399}, .avoid_walk = {707, 712}, .avoid_run = {744, 749}, .avoid_reverse_walk = {712, 707},
    .avoid_reverse_run = {749, 746}, .avoid_crwalk = {386, 392}, .reload = {400, 411}, .cool_down = {412, 421},
    .jump = {278, 281}, .crouch = {463, 466}, .start_climb = {633, 643}, .end_climb = {645, 653},
    .lside_step = {659, 665}, .stand_fire = {36, 41}, .walk_fire = {685, 694}, .long_fire = {727, 738},
    .strafe_left = {666, 671}, .strafe_right = {672, 677}, .back_fire = {694, 685}, .long_walk_fire = {685, 694},
    .crouch_fire = {467, 470}, .follow_stand = {42, 50}, .follow_walk = {51, 59}, .follow_other = {60, 68},
    .dodge_stand = {41, 48}, .dodge_other = {678, 684}, .burning = {739, 743},
    .pains = {{{212, 220}, {221, 229}, {230, 238}, {239, 247}, {248, 256}, {257, 264}, {265, 272}, {353, 361},
               {362, 366}, {367, 371}, {372, 376}}},
};

// A gesture stands in place, runs her talk think on every frame and hands over to her stand end
// routine when it is done.
constexpr MoveRow Gesture(int first, int last) {
    return {first, last, AI_FrameStand, 0.0f, Cast_Whore_TalkThink, EVERY_FRAME, nullptr, Cast_Whore_StandEnd};
}
// The standing deaths use the default distance of -1 per frame; the crouched ones pass 0 and stay
// where they are.
constexpr MoveRow Death(int first, int last, float distance = -1.0f) {
    return {first, last, AI_FrameNudge, distance, nullptr, 0, nullptr, AI_EndDeath};
}

// Built at compile time and indexed by WHORE_MOVE. The shared rows fill the front and her own
// begin at GM_COMMON_COUNT. A move added to the enum without a row here would be left zeroed.
constexpr std::array<MoveRow, WHORE_MOVE_COUNT> ROWS = [] {
    std::array<MoveRow, WHORE_MOVE_COUNT> rows{};
    const auto common = CommonRows(PLAN, GUN_CARRIER_THINKS(Whore));
    for (size_t i = 0; i < common.size(); ++i) {
        rows[i] = common[i];
    }
    constexpr FrameRange GESTURES[5] = {{115, 131}, {132, 158}, {159, 166}, {167, 190}, {191, 211}};
    constexpr FrameRange SHOTGUN_GESTURES[7] = {{792, 808}, {809, 846}, {847, 884}, {885, 907},
                                                {908, 923}, {944, 964}, {965, 983}};
    // Both loops count on the gestures being consecutive in the enum.
    for (int i = 0; i < 5; ++i) {
        rows[WHORE_GESTURE_1 + i] = Gesture(GESTURES[i].first, GESTURES[i].last);
    }
    for (int i = 0; i < 7; ++i) {
        rows[WHORE_SHOTGUN_GESTURE_1 + i] = Gesture(SHOTGUN_GESTURES[i].first, SHOTGUN_GESTURES[i].last);
    }
    rows[WHORE_DEATH_1] = Death(284, 298);
    rows[WHORE_DEATH_2] = Death(299, 314);
    rows[WHORE_DEATH_3] = Death(315, 330);
    rows[WHORE_DEATH_4] = Death(331, 352);
    rows[WHORE_DEATH_CROUCHED_1] = Death(517, 539, 0.0f);
    rows[WHORE_DEATH_CROUCHED_2] = Death(501, 516, 0.0f);
    return rows;
}();

// The size is summed from the rows, so the frame storage follows any change of a range.
constexpr auto FRAMES = BuildFrames<FrameTotal(ROWS)>(ROWS);

}  // namespace

constexpr std::array<CastMove, WHORE_MOVE_COUNT> CAST_WHORE_MOVES = BuildMoves(ROWS, FRAMES);
