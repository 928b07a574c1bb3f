// Building a character type's move tables: the frames of one move, each with
// its frame routine, distance and (on chosen frames) a think.
#pragma once

#include <array>
#include <cstdint>

#include "game/base/records.h"

// Frame offsets within a move as a bit set (offset 0 is bit 0).
template <class... I>
constexpr uint64_t FrameSet(I... offsets) {
    return ((uint64_t{1} << offsets) | ... | uint64_t{0});
}
constexpr uint64_t EVERY_FRAME = ~uint64_t{0};

// Frames in a move, which may run backwards (last below first).
constexpr int MoveLength(int first, int last) {
    return (last > first ? last - first : first - last) + 1;
}

// One move's frames: the routine and distance on every frame (or the
// distances of `distances` by frame), `think` on the frames of `at`, and
// `think2` on those of `at2`.
template <int N>
constexpr std::array<CastFrame, N> CastFrames(CastFrameAiFn ai, float distance, SelfFn think = nullptr,
                                              uint64_t at = 0, SelfFn think2 = nullptr, uint64_t at2 = 0,
                                              const float* distances = nullptr) {
    std::array<CastFrame, N> frames{};
    for (int i = 0; i < N; ++i) {
        const uint64_t bit = uint64_t{1} << (i < 64 ? i : 63);
        SelfFn t = (at & bit) ? think : ((at2 & bit) ? think2 : nullptr);
        frames[static_cast<size_t>(i)] = {ai, distances ? distances[i] : distance, t};
    }
    return frames;
}
