/*
 * Counts the server frames a wait has seen and sets the wall-clock limit that ends it if they
 * stop.
 */
#include "support/game_time.h"

#include <algorithm>
#include <cstdlib>

namespace {

double Slowdown() {
    static const double factor = [] {
        const char* text = std::getenv("BRAMVEL_TEST_SLOWDOWN");
        const double f = text ? std::atof(text) : 1.0;
        return f >= 1.0 ? f : 1.0;
    }();
    return factor;
}

}  // namespace

int HangLimitMs(int game_ms) {
    // With no slowdown, 500 ms is raised to 1000 and gives 3000 ms.
    return static_cast<int>(std::max(1000, game_ms) * double(kHangFactor) * Slowdown());
}

GameWait::GameWait(int game_ms, int frame)
    : frames_(GameFrames(game_ms)),
      last_(frame),
      hang_at_(std::chrono::steady_clock::now() + std::chrono::milliseconds(HangLimitMs(game_ms))) {}

bool GameWait::Over(int frame) {
    // The first frame after -1 only sets the starting point.
    if (frame > last_ && last_ >= 0) passed_ += frame - last_;
    last_ = frame;
    return passed_ >= frames_ || Hung();
}
