// The shorty's move table: the carriers' shared moves on the shorty's
// frames, then its side step, gestures and deaths.
#include "game/characters/cast_guns_moves.h"
#include "game/characters/cast_shorty.h"

namespace {

// Builds the shorty's whole move table at compile time. The frame plan goes through CommonRows to
// give the shared moves, the shorty's own rows are added behind them, and the finished rows become
// frames and then moves. A range with its first number above its last plays backwards: back_fire,
// 606 to 597, is walk_fire reversed.
constexpr GunFramePlan PLAN = {
    .stand = {0, 21}, .crstand = {495, 510}, .run = {645, 650}, .runwalk = {617, 626}, .runwalk2 = {607, 616},
    .crwalk = {404, 412}, .avoid_walk = {617, 626}, .avoid_run = {645, 650}, .avoid_reverse_walk = {622, 617},
    .avoid_reverse_run = {650, 647}, .avoid_crwalk = {404, 410}, .reload = {193, 204}, .cool_down = {205, 214},
    .jump = {270, 273}, .crouch = {482, 485}, .start_climb = {547, 555}, .end_climb = {557, 566},
    .lside_step = {569, 577}, .stand_fire = {22, 28}, .walk_fire = {597, 606}, .long_fire = {627, 638},
    .strafe_left = {367, 372}, .strafe_right = {373, 378}, .back_fire = {606, 597}, .long_walk_fire = {597, 606},
    .crouch_fire = {399, 403}, .follow_stand = {29, 36}, .follow_walk = {37, 44}, .follow_other = {45, 52},
    .dodge_stand = {28, 35}, .dodge_other = {413, 420}, .burning = {274, 280},
    .pains = {{{215, 222}, {223, 230}, {231, 238}, {239, 246}, {247, 254}, {255, 262}, {263, 269}, {421, 428},
               {355, 358}, {359, 362}, {363, 366}}},
};

constexpr MoveRow Gesture(int first, int last) {
    return {first, last, AI_FrameStand, 0.0f, Cast_Shorty_TalkThink, EVERY_FRAME, nullptr, Cast_Shorty_StandEnd};
}
// Standing deaths take the default distance of -1; the crouched ones pass 0.
constexpr MoveRow Death(int first, int last, float distance = -1.0f) {
    return {first, last, AI_FrameNudge, distance, nullptr, 0, nullptr, AI_EndDeath};
}

constexpr std::array<MoveRow, SHORTY_MOVE_COUNT> ROWS = [] {
    std::array<MoveRow, SHORTY_MOVE_COUNT> rows{};
    const auto common = CommonRows(PLAN, GUN_CARRIER_THINKS(Shorty));
    // The shared rows fill the front of the table. Their number must equal GM_COMMON_COUNT, where
    // the shorty's enum starts, or the rows set below would overwrite some or leave a gap.
    for (size_t i = 0; i < common.size(); ++i) {
        rows[i] = common[i];
    }
    rows[SHORTY_RSIDE_STEP] = {578, 586, AI_FrameStrafe, 8.0f, nullptr, 0, nullptr, AI_EndMove};
    constexpr FrameRange GESTURES[7] = {{53, 69}, {70, 86}, {87, 105}, {106, 125}, {126, 144}, {145, 175},
                                        {176, 192}};
    for (int i = 0; i < 7; ++i) {
        // Relies on the seven gesture enumerators being consecutive: i = 2 fills SHORTY_GESTURE_3
        // with frames 87 to 105.
        rows[SHORTY_GESTURE_1 + i] = Gesture(GESTURES[i].first, GESTURES[i].last);
    }
    rows[SHORTY_DEATH_1] = Death(281, 302);
    rows[SHORTY_DEATH_2] = Death(303, 321);
    rows[SHORTY_DEATH_3] = Death(322, 338);
    rows[SHORTY_DEATH_4] = Death(339, 354);
    // The numbering does not follow the frames here: the first crouched death plays 530 to 544,
    // the second the earlier 511 to 529.
    rows[SHORTY_DEATH_CROUCHED_1] = Death(530, 544, 0.0f);
    rows[SHORTY_DEATH_CROUCHED_2] = Death(511, 529, 0.0f);
    return rows;
}();

// The total is a template argument, so the rows must stay compile-time constants.
constexpr auto FRAMES = BuildFrames<FrameTotal(ROWS)>(ROWS);

}  // namespace

constexpr std::array<CastMove, SHORTY_MOVE_COUNT> CAST_SHORTY_MOVES = BuildMoves(ROWS, FRAMES);
