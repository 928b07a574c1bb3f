// The car test lot on a real screen: with the driven car (g_vehicle_test 4)
// the driver sees the car's bonnet and dashboard before the eyes and the
// dashboard's gauges, drawn through the OpenGL renderer under a virtual X
// display. The program dumps its frames until the lot is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "support/environment.h"
#include "support/layout.h"
#include "support/program.h"
#include "support/xvfb_program.h"

namespace {

namespace fs = std::filesystem;

// Brightness spread over a band of rows (every second pixel each way).
double Spread(const Picture& p, int y0, int y1) {
    double sum = 0, squares = 0;
    int n = 0;
    for (int y = y0; y < y1; y += 2)
        for (int x = 0; x < p.width; x += 2) {
            const uint8_t* c = &p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
            const double v = (c[0] + c[1] + c[2]) / 3.0;
            sum += v;
            squares += v * v;
            ++n;
        }
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

struct Counts {
    int paint = 0;   // the car's red paint
    int dial = 0;    // the gauges' white faces
    int total = 0;
};

Counts CountLowerRows(const Picture& p) {
    Counts c;
    for (int y = p.height * 2 / 3; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = &p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
            ++c.total;
            if (px[0] > 40 && px[0] > 2 * px[1] && px[0] > 2 * px[2]) ++c.paint;
            if (px[0] > 140 && px[1] > 140 && px[2] > 140) ++c.dial;
        }
    return c;
}

TEST(CartestGl, TheDriverSeesTheCarAndItsGauges) {
    if (!HaveXvfb()) BV_SKIP_FOR_MACHINE("xvfb-run is not installed (scripts/setup-deps installs xvfb and xauth)");
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
    PlaceProgram(base.root, PatchMode::Default);
    base.Write("main/car.cfg", "map cartest\n"
                               "alias dump \"framedump carshot; wait; wait; wait; wait; wait; dump\"\ndump\n");
    const fs::path shot = base.Main() / "carshot.tga";
    // The lot is drawn once the far wall's bricks show in the middle rows
    // (the loading plaque is flat there). The driver's entity takes the
    // car's body a few frames after the level starts: the dumps go on until
    // the car shows, or the time is up.
    auto lot_drawn = [](const Picture& p) { return p.width == 640 && p.height == 480 && Spread(p, 200, 260) > 4; };
    // The dump the run stopped on is kept: the program may write another
    // while it quits.
    Picture pic;
    auto car_shown = [&](const Picture& p) {
        pic = p;
        if (!lot_drawn(p)) return false;
        const Counts c = CountLowerRows(p);
        return c.paint > c.total / 4 && c.dial > 400;
    };
    const std::string output = RunUnderXvfbUntilDump(
        base.root,
        {"+set", "vid_ref", "gl", "+set", "gl_mode", "3", "+set", "vid_fullscreen", "0", "+set", "developer", "0",
         "+set", "g_vehicle_test", "4", "+exec", "car.cfg"},
        shot, 60, car_shown);
    ASSERT_NE(output.find("GL_RENDERER"), std::string::npos) << "the OpenGL renderer did not start:\n" << output;
    ASSERT_GT(pic.width, 0) << "no frame was written to " << shot << "; output:\n" << output;
    ASSERT_TRUE(lot_drawn(pic)) << "the lot was not drawn; output:\n" << output;
    const Counts c = CountLowerRows(pic);
    // The bonnet and the dashboard fill much of the view's lower third; the
    // two dials stand out white on it.
    EXPECT_GT(c.paint, c.total / 4) << "the car's body is not drawn";
    EXPECT_GT(c.dial, 400) << "the gauges are not drawn";
}

}  // namespace
