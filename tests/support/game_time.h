// Waits measured in the game's time. A server steps its game in frames of
// 0.1 s, and a busy machine runs them late: a server that falls behind drops
// the time it lost, so a second of the wall clock may hold a few of the
// game's frames or none. A wait for something the game does is therefore
// bounded by the server's frames it sees pass; the wall clock only stops a
// hang (a server whose frames stopped, or a wait before they flow, such as a
// sign-on), at kHangFactor times the game time waited, times
// BRAMVEL_TEST_SLOWDOWN when that is set (a machine known to be slower
// still).
#pragma once

#include <chrono>

inline constexpr int kServerFrameMs = 100;
inline constexpr int kHangFactor = 3;

// The wall-clock limit that stops a hang in a wait of `game_ms` of the
// game's time (at least 1 s).
int HangLimitMs(int game_ms);

// The frames a wait of `game_ms` of the game's time lasts (rounded up).
constexpr int GameFrames(int game_ms) { return (game_ms + kServerFrameMs - 1) / kServerFrameMs; }

// One wait: over once the server's frames seen have advanced by its game
// time, or at its hang limit. Frame numbers count from where the wait began;
// a number lower than the last one (a new level) starts the count afresh
// from there without losing the frames already counted.
class GameWait {
public:
    // `frame`: the number of the newest frame received when the wait begins
    // (-1: none yet).
    GameWait(int game_ms, int frame);
    // Takes the newest frame's number; true once the wait is over.
    bool Over(int frame);
    // Whether the hang limit ended it (for failure messages).
    bool Hung() const { return std::chrono::steady_clock::now() >= hang_at_; }
    int FramesPassed() const { return passed_; }

private:
    int frames_;
    int passed_ = 0;
    int last_;
    std::chrono::steady_clock::time_point hang_at_;
};
