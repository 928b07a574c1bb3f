// The story's first street, full of characters, drawn with the patch
// library by the OpenGL renderer under a virtual display (software GL):
// standing still, no frame may take long. Each frame echoes a line; what a
// frame costs is the processor time the program used between two of those
// lines (all its threads, the software driver's among them), which other
// programs sharing the machine do not stretch as they stretch wall time.
// Drawn with anisotropic filtering on the characters' skins, this software
// driver stalled for seconds (later minutes) on single frames: 5 s and more
// in this build (3 s of processor time on a busy one). A frame of the street
// costs well under half a second, however busy the machine; the first few,
// which load the characters' skins, up to two seconds, and are not counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/environment.h"
#include "support/layout.h"
#include "support/program.h"
#include "support/xvfb_program.h"

namespace {

TEST(PtEntityPaceGlProgram, TheFirstStreetDrawsEveryFrameWithoutAStall) {
    if (!HaveXvfb()) BV_SKIP_FOR_MACHINE("xvfb-run is not installed (scripts/setup-deps installs xvfb and xauth)");
    ScratchBase base;
    PlaceProgram(base.root, PatchMode::With);
    PlaceGameLibrary(base);
    // One line per frame once the level's first frame has been drawn.
    base.Write("main/pace.cfg", "alias t \"echo frame drawn;wait;t\"\nt\n");
    // The frames watched: what a quiet machine draws in a minute, after the
    // first few.
    constexpr int kFirst = 10, kFrames = 1000;
    int frames = 0;
    double last = -1, worst = 0;
    int worst_at = 0;
    // Only a hang meets the time limit: the watch ends with the frames.
    const std::string out = RunUnderXvfbWatchingCpu(
        base.root, {"+set", "vid_ref", "gl", "+set", "vid_fullscreen", "0", "+map", "sr1", "+exec", "pace.cfg"}, 600,
        [&](const std::string& text, double cpu) {
            const int now_frames = CountOf(text, "frame drawn");
            if (now_frames == frames || cpu < 0) return false;
            // The time since the last frame seen (or, when the test read
            // several frames at once, those frames together).
            if (frames >= kFirst && cpu - last > worst) {
                worst = cpu - last;
                worst_at = frames;
            }
            frames = now_frames;
            last = cpu;
            return frames >= kFrames;
        });
    ASSERT_GT(frames, 0) << out;
    EXPECT_GE(frames, kFrames) << "the level stopped drawing\n" << out;
    constexpr double kStall = 1.5;   // seconds of the program's processor time
    EXPECT_LT(worst, kStall) << "after frame " << worst_at << " of " << frames;
}

}  // namespace
