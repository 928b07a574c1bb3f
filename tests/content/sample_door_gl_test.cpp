// The sample level's shut door seen from the east room, on a real screen:
// the program starts the level at the east room's named start, facing the
// doorway while the door is shut (its area portal closed), and dumps the
// frames it draws; the doorway shows the lit, textured door rather than a
// flat fill of the rooms behind the closed portal.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "support/environment.h"
#include "support/layout.h"
#include "support/program.h"
#include "support/xvfb_program.h"

namespace {

namespace fs = std::filesystem;

struct Tone {
    double mean = 0, spread = 0;   // brightness 0..255 and its standard deviation
};

// Brightness of a box of the picture, every second pixel each way.
Tone ToneOf(const Picture& p, int x0, int y0, int x1, int y1) {
    double sum = 0, squares = 0;
    int n = 0;
    for (int y = y0; y < y1; y += 2)
        for (int x = x0; x < x1; x += 2) {
            const uint8_t* c = &p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
            const double v = (c[0] + c[1] + c[2]) / 3.0;
            sum += v;
            squares += v * v;
            ++n;
        }
    Tone t;
    t.mean = sum / n;
    t.spread = std::sqrt(std::max(0.0, squares / n - t.mean * t.mean));
    return t;
}

TEST(SampleLevelGl, TheShutDoorIsDrawnFromTheEastRoom) {
    if (!HaveXvfb()) BV_SKIP_FOR_MACHINE("xvfb-run is not installed (scripts/setup-deps installs xvfb and xauth)");
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
    PlaceProgram(base.root, PatchMode::Default);
    base.Write("main/door.cfg", "map \"sample$east_room\"\n"
                                "alias dump \"framedump doorshot; wait; wait; wait; wait; wait; dump\"\ndump\n");
    const fs::path shot = base.Main() / "doorshot.tga";
    // The level is drawn once the bricks left of the doorway show their
    // courses (the loading plaque is flat there).
    auto level_drawn = [](const Picture& p) {
        return p.width == 640 && p.height == 480 && ToneOf(p, 60, 180, 190, 320).spread > 4;
    };
    // The dump the run stopped on is kept: the program may write another
    // while it quits.
    Picture pic;
    auto keep = [&](const Picture& p) {
        pic = p;
        return level_drawn(p);
    };
    const std::string output = RunUnderXvfbUntilDump(
        base.root,
        {"+set", "vid_ref", "gl", "+set", "gl_mode", "3", "+set", "vid_fullscreen", "0", "+set", "developer", "0",
         "+exec", "door.cfg"},
        shot, 120, keep);
    ASSERT_NE(output.find("GL_RENDERER"), std::string::npos) << "the OpenGL renderer did not start:\n" << output;
    ASSERT_GT(pic.width, 0) << "no frame was written to " << shot << "; output:\n" << output;
    ASSERT_TRUE(level_drawn(pic)) << "the level was not drawn; output:\n" << output;
    // The doorway fills the middle of the view from this start: the door's
    // face there is lit and shows its panels.
    const Tone door = ToneOf(pic, 250, 170, 390, 330);
    EXPECT_GT(door.mean, 60) << "the doorway is dark";
    EXPECT_GT(door.spread, 4) << "the doorway is a flat fill, not the door";
}

}  // namespace
