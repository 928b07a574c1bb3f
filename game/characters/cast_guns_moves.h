// Building a gun carrier's move table at compile time: one row per move
// (frames, frame routine, distance, thinks, end), the frames of every move
// laid out in one array, and the rows every carrier shares made from the
// type's frame plan and routines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "game/characters/cast_guns.h"
#include "game/services/cast_routines.h"

// A carrier type supplies frame ranges and routines, CommonRows turns them into rows indexed by
// GUN_MOVE, and FrameTotal gives the size of the frame array that BuildFrames fills. BuildMoves
// then walks the rows again and points each move at its slice of that array. All these steps need
// the same rows in the same order, because a slice is found only by summing the lengths before it.
// Think masks count from a move's first played frame, not from the frame numbers in first and
// last.
struct MoveRow {
    int first;
    int last;
    CastFrameAiFn ai;
    float distance;
    SelfFn think;           // on the offsets in `at`
    uint64_t at;
    SelfFn last_think;      // on the move's last frame (overrides `think` there)
    SelfFn end;
    SelfFn think2 = nullptr;  // a second think on the offsets in `at2`
    uint64_t at2 = 0;
    // BuildFrames tests this flag and not the pointer, so last_think has no effect without it, and
    // a null last_think with it set clears the think of the last frame.
    bool has_last = false;    // last_think is set
};

// A mask covers offsets 0 to 63, so even with this one a frame past the 64th has no think unless
// it is the last frame and has_last is set.
inline constexpr uint64_t EVERY_FRAME = ~uint64_t{0};

// Each offset must lie in 0 to 63, since a wider shift is undefined. Offsets({0, 2, 4}) gives 1 +
// 4 + 16 = 21.
constexpr uint64_t Offsets(std::initializer_list<int> offsets) {
    uint64_t bits = 0;
    for (int o : offsets) {
        bits |= uint64_t{1} << o;
    }
    return bits;
}

// Both ends count and the range may run backwards: 10 to 14 and 14 to 10 are both 5 frames, and a
// range with equal ends is 1.
constexpr int MoveLength(const MoveRow& row) {
    return (row.last > row.first ? row.last - row.first : row.first - row.last) + 1;
}

template <size_t N>
constexpr size_t FrameTotal(const std::array<MoveRow, N>& rows) {
    size_t total = 0;
    for (const MoveRow& r : rows) {
        total += static_cast<size_t>(MoveLength(r));
    }
    return total;
}

// F should be FrameTotal of the same rows: a smaller array would be written past its end, a larger
// one keeps empty frames at its tail.
template <size_t F, size_t N>
constexpr std::array<CastFrame, F> BuildFrames(const std::array<MoveRow, N>& rows) {
    std::array<CastFrame, F> frames{};
    size_t at = 0;
    for (const MoveRow& r : rows) {
        const int length = MoveLength(r);
        for (int i = 0; i < length; ++i) {
            // The bound on i comes first because shifting a 64-bit mask by 64 or more is
            // undefined.
            SelfFn think = (i < 64 && (r.at >> i) & 1) ? r.think : nullptr;
            if (i < 64 && (r.at2 >> i) & 1) {
                think = r.think2;
            }
            // Tested last so that it wins over both masks. A five-frame move with EVERY_FRAME and
            // has_last runs think on offsets 0 to 3 and last_think on 4.
            if (i == length - 1 && r.has_last) {
                think = r.last_think;
            }
            frames[at + static_cast<size_t>(i)] = {r.ai, r.distance, think};
        }
        at += static_cast<size_t>(length);
    }
    return frames;
}

// The moves keep pointers into frames, so that array must outlive the table and, for a constexpr
// table, have static storage.
template <size_t N, size_t F>
constexpr std::array<CastMove, N> BuildMoves(const std::array<MoveRow, N>& rows,
                                             const std::array<CastFrame, F>& frames) {
    std::array<CastMove, N> moves{};
    size_t at = 0;
    for (size_t m = 0; m < N; ++m) {
        moves[m] = {rows[m].first, rows[m].last, frames.data() + at, rows[m].end};
        at += static_cast<size_t>(MoveLength(rows[m]));
    }
    return moves;
}

struct FrameRange {
    int first;
    int last;
};

// The frames of the moves every carrier shares.
struct GunFramePlan {
    FrameRange stand, crstand, run, runwalk, runwalk2, crwalk;
    FrameRange avoid_walk, avoid_run, avoid_reverse_walk, avoid_reverse_run, avoid_crwalk;
    // crouch is given in the crouching-down direction; standing up plays the same range reversed.
    FrameRange reload, cool_down, jump, crouch, start_climb, end_climb, lside_step;
    // These ranges are shared between guns: stand_fire serves all six, while the shotgun takes
    // long_walk_fire in place of walk_fire.
    FrameRange stand_fire, walk_fire, long_fire, strafe_left, strafe_right, back_fire, long_walk_fire;
    FrameRange crouch_fire, follow_stand, follow_walk, follow_other, dodge_stand, dodge_other, burning;
    std::array<FrameRange, 11> pains;     // in GM_PAIN_BODY_RIGHT order
};

// The type's routines the shared moves call.
struct GunThinks {
    SelfFn talk_think, stand_end, fire, fire_if_tommygun, hmg_burst, pump, reload_sound;
    SelfFn follow, follow_dodge, dodge_think, strafe_left, strafe_right;
};

// The rows of the shared moves, in GUN_MOVE order.
constexpr std::array<MoveRow, GM_COMMON_COUNT> CommonRows(const GunFramePlan& p, const GunThinks& t) {
    const auto row = [](FrameRange r, CastFrameAiFn ai, float distance, SelfFn think, uint64_t at, SelfFn last,
                        SelfFn end) { return MoveRow{r.first, r.last, ai, distance, think, at, last, end}; };
    const auto plain = [&](FrameRange r, CastFrameAiFn ai, float distance, SelfFn end) {
        return row(r, ai, distance, nullptr, 0, nullptr, end);
    };
    // A fire move of one gun: the shot think on the given offsets, the
    // follow-through on its last frame (the rapid-fire guns' stand fire and
    // every long fire end in the dodging one).
    const auto fire = [&](FrameRange r, CastFrameAiFn ai, float distance, SelfFn shot, uint64_t at,
                          bool dodge = false) {
        // The follow-through replaces whatever the masks put on the last frame, so a shot offset
        // must come before it. A two-frame move with its shot on offset 1 would never fire.
        MoveRow m = row(r, ai, distance, shot, at, dodge ? t.follow_dodge : t.follow, AI_EndMove);
        m.has_last = true;
        return m;
    };
    // Strafing fire has no follow-through and no end routine; the side routine runs on three
    // offsets whichever gun is carried.
    const auto strafe = [&](FrameRange r, float distance, SelfFn side) {
        return row(r, AI_FrameStrafe, distance, side, Offsets({0, 2, 4}), nullptr, nullptr);
    };
    // A GUN_MOVE left unassigned below would stay zeroed, which still counts as a one-frame move
    // (0 to 0) with no routines.
    std::array<MoveRow, GM_COMMON_COUNT> rows{};
    rows[GM_STAND] = row(p.stand, AI_FrameStand, 0.0f, t.talk_think, EVERY_FRAME, nullptr, t.stand_end);
    rows[GM_CRSTAND] = plain(p.crstand, AI_FrameStand, 0.0f, nullptr);
    rows[GM_RUN] = plain(p.run, AI_FrameRun, 20.0f, nullptr);
    rows[GM_RUNWALK] = plain(p.runwalk, AI_FrameRun, 9.0f, nullptr);
    rows[GM_RUNWALK2] = plain(p.runwalk2, AI_FrameRun, 8.0f, nullptr);
    rows[GM_CRWALK] = plain(p.crwalk, AI_FrameRun, 6.0f, nullptr);
    rows[GM_AVOID_WALK] = plain(p.avoid_walk, AI_FrameWalk, 8.0f, AI_EndMove);
    rows[GM_AVOID_RUN] = plain(p.avoid_run, AI_FrameWalk, 16.0f, AI_EndMove);
    rows[GM_AVOID_REVERSE_WALK] = plain(p.avoid_reverse_walk, AI_FrameWalk, -8.0f, AI_EndMove);
    rows[GM_AVOID_REVERSE_RUN] = plain(p.avoid_reverse_run, AI_FrameWalk, -16.0f, AI_EndMove);
    rows[GM_AVOID_CRWALK] = plain(p.avoid_crwalk, AI_FrameWalk, 5.0f, AI_EndMove);
    rows[GM_RELOAD] = row(p.reload, AI_FrameWalk, 0.0f, t.reload_sound, Offsets({1}), nullptr, AI_EndMove);
    rows[GM_COOL_DOWN] = row(p.cool_down, AI_FrameWalk, 0.0f, t.reload_sound, Offsets({1}), nullptr, AI_EndMove);
    rows[GM_JUMP] = row(p.jump, nullptr, 0.0f, AI_JumpThink, Offsets({2}), nullptr, AI_EndClimb);
    rows[GM_CROUCH_DOWN] = plain(p.crouch, nullptr, 0.0f, AI_EndMove);
    // Swapping the ends keeps the length, so this move gets as many frames as GM_CROUCH_DOWN.
    rows[GM_STAND_UP] = plain({p.crouch.last, p.crouch.first}, nullptr, 0.0f, AI_EndMove);
    rows[GM_START_CLIMB] = plain(p.start_climb, nullptr, 0.0f, AI_EndToStand);
    rows[GM_END_CLIMB] = row(p.end_climb, nullptr, 0.0f, AI_JumpThink, Offsets({7}), nullptr, AI_EndClimb);
    rows[GM_LSIDE_STEP] = plain(p.lside_step, AI_FrameStrafe, 8.0f, AI_EndMove);

    const uint64_t every = EVERY_FRAME;
    const uint64_t first_two = Offsets({0, 1});
    const uint64_t once = Offsets({1});
    rows[GM_TOMMY_STAND] = fire(p.stand_fire, AI_FrameFaceAndStep, 0.0f, t.fire, every, true);
    rows[GM_TOMMY_WALK] = fire(p.walk_fire, AI_FrameFaceAndStep, 6.0f, t.fire, every);
    rows[GM_TOMMY_LONG] = fire(p.long_fire, AI_FrameRun, 16.0f, t.fire, every, true);
    rows[GM_TOMMY_LEFT] = strafe(p.strafe_left, 10.0f, t.strafe_left);
    rows[GM_TOMMY_RIGHT] = strafe(p.strafe_right, 10.0f, t.strafe_right);
    rows[GM_TOMMY_BACK] = fire(p.back_fire, AI_FrameFaceAndStep, -6.0f, t.fire_if_tommygun, every);
    // The shotgun pumps on the frame after each shot.
    const auto shotgun = [&](FrameRange r, CastFrameAiFn ai, float distance, uint64_t shots, uint64_t pumps,
                             bool dodge = false) {
        // Shots and pumps use separate masks; an offset present in both would pump and not shoot,
        // since think2 overrides think.
        MoveRow m = fire(r, ai, distance, t.fire, shots, dodge);
        m.think2 = t.pump;
        m.at2 = pumps;
        return m;
    };
    rows[GM_SHOTGUN_STAND] = shotgun(p.stand_fire, AI_FrameFaceAndStep, 0.0f, Offsets({0, 2}), Offsets({1, 3}), true);
    rows[GM_SHOTGUN_LONG_WALK] =
        shotgun(p.long_walk_fire, AI_FrameFaceAndStep, 6.0f, Offsets({0, 3, 6}), Offsets({1, 4, 7}));
    // Here each pump comes two frames after its shot: 0 and 2, 4 and 6, 8 and 10.
    rows[GM_SHOTGUN_LONG] = shotgun(p.long_fire, AI_FrameRun, 16.0f, Offsets({0, 4, 8}), Offsets({2, 6, 10}), true);
    rows[GM_SHOTGUN_LEFT] = strafe(p.strafe_left, 10.0f, t.strafe_left);
    rows[GM_SHOTGUN_RIGHT] = strafe(p.strafe_right, 10.0f, t.strafe_right);
    // The burst routine runs on every frame but the last, so the pauses between bursts have to
    // come from that routine and not from the mask.
    rows[GM_HMG_BURST] = fire(p.stand_fire, AI_FrameFaceAndStep, 0.0f, t.hmg_burst, every, true);
    rows[GM_HMG_WALK_BURST] = fire(p.walk_fire, AI_FrameFaceAndStep, 4.0f, t.hmg_burst, every);
    rows[GM_HMG_LONG_BURST] = fire(p.long_fire, AI_FrameFaceAndStep, 6.0f, t.hmg_burst, every, true);
    rows[GM_BAZOOKA_STAND] = fire(p.stand_fire, AI_FrameFaceAndStep, 0.0f, t.fire, once);
    rows[GM_BAZOOKA_WALK] = fire(p.walk_fire, AI_FrameFaceAndStep, 5.0f, t.fire, once);
    rows[GM_BAZOOKA_LONG] = fire(p.long_fire, AI_FrameRun, 14.0f, t.fire, once, true);
    rows[GM_BAZOOKA_LEFT] = strafe(p.strafe_left, 8.0f, t.strafe_left);
    rows[GM_BAZOOKA_RIGHT] = strafe(p.strafe_right, 8.0f, t.strafe_right);
    rows[GM_FLAME_STAND] = fire(p.stand_fire, AI_FrameFaceAndStep, 0.0f, t.fire, every, true);
    rows[GM_FLAME_WALK] = fire(p.walk_fire, AI_FrameFaceAndStep, 6.0f, t.fire, every);
    rows[GM_FLAME_LONG] = fire(p.long_fire, AI_FrameRun, 16.0f, t.fire, every, true);
    rows[GM_FLAME_LEFT] = strafe(p.strafe_left, 10.0f, t.strafe_left);
    rows[GM_FLAME_RIGHT] = strafe(p.strafe_right, 10.0f, t.strafe_right);
    rows[GM_GRENADE_STAND] = fire(p.stand_fire, AI_FrameFaceAndStep, 0.0f, t.fire, once);
    rows[GM_GRENADE_WALK] = fire(p.walk_fire, AI_FrameFaceAndStep, 5.0f, t.fire, once);
    // Unlike the other grenade moves, which fire on offset 1 alone, this one calls the shot
    // routine on offsets 0 and 1.
    rows[GM_GRENADE_LONG] = fire(p.long_fire, AI_FrameRun, 14.0f, t.fire, first_two, true);
    rows[GM_GRENADE_LEFT] = strafe(p.strafe_left, 8.0f, t.strafe_left);
    rows[GM_GRENADE_RIGHT] = strafe(p.strafe_right, 8.0f, t.strafe_right);
    // Built with row and not fire, so crouched shots lead to no follow-through and the move simply
    // ends.
    rows[GM_CROUCH_FIRE] = row(p.crouch_fire, nullptr, 0.0f, t.fire, Offsets({0, 3}), nullptr, AI_EndMove);

    rows[GM_FOLLOW_STAND] = plain(p.follow_stand, AI_FrameFaceAndStep, 0.0f, AI_EndMove);
    rows[GM_FOLLOW_WALK] = plain(p.follow_walk, AI_FrameFaceAndStep, 3.0f, AI_EndMove);
    rows[GM_FOLLOW_OTHER] = plain(p.follow_other, AI_FrameFaceAndStep, 0.0f, AI_EndMove);
    rows[GM_DODGE_STAND] = row(p.dodge_stand, AI_FrameFaceAndStep, 0.0f, t.dodge_think, Offsets({0}), nullptr,
                               AI_EndMove);
    rows[GM_DODGE_OTHER] = row(p.dodge_other, AI_FrameFaceAndStep, 0.0f, t.dodge_think, Offsets({0}), nullptr,
                               AI_EndMove);
    rows[GM_BURNING] = plain(p.burning, AI_FrameBurning, 24.0f, nullptr);
    // Relies on the pain moves being consecutive in GUN_MOVE and in the plan's order. Indexes 0 to
    // 7, body right to leg back, use distance -1; 8 to 10, the crouched pains, use 0.
    for (size_t i = 0; i < p.pains.size(); ++i) {
        rows[GM_PAIN_BODY_RIGHT + i] = plain(p.pains[i], AI_FrameNudge, i < 8 ? -1.0f : 0.0f, AI_EndMove);
    }
    return rows;
}
