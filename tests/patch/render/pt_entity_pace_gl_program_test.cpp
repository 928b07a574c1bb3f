// The story's first street, full of characters, drawn with the patch
// library by the OpenGL renderer under a virtual display (software GL):
// standing still, no frame may take long. Each frame echoes a line, so the
// gaps between lines of output are the frame times. Drawn with anisotropic
// filtering on the characters' skins, this software driver stalled for
// seconds (later minutes) on single frames: 5 s and more in this build. A
// quiet machine draws every frame well within a second; the limit leaves room
// for a test machine busy with other programs, whose own pauses reach 2 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "support/environment.h"
#include "support/layout.h"
#include "support/program.h"
#include "support/xvfb_program.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(PtEntityPaceGlProgram, TheFirstStreetDrawsEveryFrameWithoutAStall) {
    if (!HaveXvfb()) BV_SKIP_FOR_MACHINE("xvfb-run is not installed (scripts/setup-deps installs xvfb and xauth)");
    ScratchBase base;
    PlaceProgram(base.root, PatchMode::With);
    PlaceGameLibrary(base);
    // One line per frame once the level's first frame has been drawn.
    base.Write("main/pace.cfg", "alias t \"echo frame drawn;wait;t\"\nt\n");
    constexpr auto kWatch = std::chrono::seconds(120);
    Clock::time_point first{}, last{};
    Clock::duration worst{};
    int frames = 0;
    const std::string out = RunUnderXvfbUntilOutput(
        base.root, {"+set", "vid_ref", "gl", "+set", "vid_fullscreen", "0", "+map", "sr1", "+exec", "pace.cfg"},
        kWatch.count() + 150, [&](const std::string& text) {
            const int now_frames = CountOf(text, "frame drawn");
            if (now_frames == frames) return false;
            const auto now = Clock::now();
            if (frames == 0) first = now;
            else worst = std::max(worst, now - last);
            frames = now_frames;
            last = now;
            return now - first >= kWatch;
        });
    ASSERT_GT(frames, 0) << out;
    EXPECT_GE(last - first, kWatch) << "the level stopped drawing after " << frames << " frames\n" << out;
    constexpr double kStall = 3.0;   // seconds
    EXPECT_LT(std::chrono::duration<double>(worst).count(), kStall) << frames << " frames";
}

}  // namespace
