// The punk's move table: the carriers' shared moves on the punk's frames,
// then its side step, gestures, deaths and the episode scripts' moves.
#include "game/characters/cast_guns_moves.h"
#include "game/characters/cast_punk.h"
#include "game/services/episode_services.h"

namespace {

// The move table is built at compile time: CommonRows turns this plan into the shared rows, ROWS
// adds the punk's own, and BuildFrames and BuildMoves make the final table from them. Ranges may
// descend: avoid_reverse_walk is avoid_walk's frames from 604 back to 599.
constexpr GunFramePlan PLAN = {
    .stand = {0, 30}, .crstand = {497, 516}, .run = {627, 632}, .runwalk = {599, 608}, .runwalk2 = {609, 614},
    .crwalk = {439, 443}, .avoid_walk = {599, 604}, .avoid_run = {627, 632}, .avoid_reverse_walk = {604, 599},
    .avoid_reverse_run = {632, 629}, .avoid_crwalk = {444, 450}, .reload = {451, 462}, .cool_down = {463, 472},
    .jump = {356, 359}, .crouch = {493, 495}, .start_climb = {531, 539}, .end_climb = {540, 549},
    .lside_step = {555, 561}, .stand_fire = {31, 35}, .walk_fire = {579, 588}, .long_fire = {615, 626},
    .strafe_left = {569, 573}, .strafe_right = {574, 578}, .back_fire = {588, 579}, .long_walk_fire = {579, 588},
    .crouch_fire = {473, 478}, .follow_stand = {36, 44}, .follow_walk = {45, 52}, .follow_other = {53, 64},
    .dodge_stand = {35, 42}, .dodge_other = {486, 492}, .burning = {633, 638},
    .pains = {{{269, 277}, {278, 286}, {287, 295}, {296, 304}, {305, 313}, {314, 321}, {322, 330}, {331, 339},
               {340, 343}, {344, 347}, {348, 351}}},
};

// A gesture covers no ground, runs the talk think on every frame and hands over to the stand end
// routine.
constexpr MoveRow Gesture(int first, int last) {
    return {first, last, AI_FrameStand, 0.0f, Cast_Punk_TalkThink, EVERY_FRAME, nullptr, Cast_Punk_StandEnd};
}
constexpr MoveRow Death(int first, int last) {
    return {first, last, AI_FrameNudge, -1.0f, nullptr, 0, nullptr, AI_EndDeath};
}

// Rows are placed by PUNK_MOVE value, with the common ones first because the punk's own start at
// GM_COMMON_COUNT. A new enumerator needs a row here, or its entry stays zeroed.
constexpr std::array<MoveRow, PUNK_MOVE_COUNT> ROWS = [] {
    std::array<MoveRow, PUNK_MOVE_COUNT> rows{};
    const auto common = CommonRows(PLAN, GUN_CARRIER_THINKS(Punk));
    for (size_t i = 0; i < common.size(); ++i) {
        rows[i] = common[i];
    }
    rows[PUNK_RSIDE_STEP] = {562, 568, AI_FrameStrafe, 8.0f, nullptr, 0, nullptr, AI_EndMove};
    constexpr FrameRange GESTURES[7] = {{65, 90}, {91, 110}, {111, 131}, {132, 164}, {165, 193}, {194, 240},
                                        {241, 268}};
    constexpr FrameRange SHOTGUN_GESTURES[7] = {{663, 693}, {694, 719}, {720, 739}, {740, 760},
                                                {761, 793}, {794, 822}, {823, 869}};
    // Relies on both sets of seven gesture enumerators being consecutive: i = 6 fills
    // PUNK_GESTURE_7 with 241 to 268 and PUNK_SHOTGUN_GESTURE_7 with 823 to 869.
    for (int i = 0; i < 7; ++i) {
        rows[PUNK_GESTURE_1 + i] = Gesture(GESTURES[i].first, GESTURES[i].last);
        rows[PUNK_SHOTGUN_GESTURE_1 + i] = Gesture(SHOTGUN_GESTURES[i].first, SHOTGUN_GESTURES[i].last);
    }
    rows[PUNK_DEATH_1] = Death(363, 381);
    rows[PUNK_DEATH_2] = Death(382, 397);
    rows[PUNK_DEATH_3] = Death(398, 425);
    rows[PUNK_DEATH_4] = Death(426, 438);
    // Written out because Death() would give it a nudge of -1 where this one has 0.
    rows[PUNK_DEATH_CROUCHED] = {517, 528, AI_FrameNudge, 0.0f, nullptr, 0, nullptr, AI_EndDeath};
    // The same routine serves as frame think and as end routine; the special stand below, on the
    // crouched stand's frames, has only an end routine.
    rows[PUNK_SPECIAL_WALK] = {599, 608, AI_FrameGoal, 9.0f, EP_SpecialMoveThink, EVERY_FRAME, nullptr,
                               EP_SpecialMoveThink};
    rows[PUNK_SPECIAL_STAND] = {497, 516, AI_FrameStand, 0.0f, nullptr, 0, nullptr, EP_SpecialMoveEnd};
    return rows;
}();

// The frame total is a template argument, so ROWS has to remain a compile-time constant.
constexpr auto FRAMES = BuildFrames<FrameTotal(ROWS)>(ROWS);

}  // namespace

constexpr std::array<CastMove, PUNK_MOVE_COUNT> CAST_PUNK_MOVES = BuildMoves(ROWS, FRAMES);
