// The status bar on a real screen: the program draws the sample level
// through the OpenGL renderer under a virtual X display and dumps frames in
// pairs, one with the HUD and one with "scr_hud 0", until a pair is ready. The health digits (100 at the
// start) must be in the first, in the plain row's colour, and not in the
// second.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/program.h"
#include "support/xvfb_program.h"

namespace {

namespace fs = std::filesystem;

// The plain digit row's colour, with room for filtering at scale 0.75.
bool DigitColoured(const uint8_t* c) {
    return std::abs(c[0] - 230) < 50 && std::abs(c[1] - 230) < 50 && std::abs(c[2] - 200) < 50;
}

int DigitPixels(const Picture& p, int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h && y < p.height; ++y)
        for (int x = x0; x < x0 + w && x < p.width; ++x) n += DigitColoured(&p.rgb[(size_t(y) * p.width + x) * 3]);
    return n;
}

// The upper part of the view, far from the HUD and the weapon in hand, is the
// same in both frames: both show the level from the same place.
bool SameView(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return false;
    int differing = 0, lit = 0;
    for (int y = a.height / 8; y < a.height / 3; ++y)
        for (int x = a.width / 8; x < 7 * a.width / 8; ++x) {
            const size_t at = (size_t(y) * size_t(a.width) + size_t(x)) * 3;
            for (int k = 0; k < 3; ++k) {
                if (std::abs(a.rgb[at + k] - b.rgb[at + k]) > 8) {
                    ++differing;
                    break;
                }
            }
            lit += a.rgb[at] + a.rgb[at + 1] + a.rgb[at + 2] > 30;
        }
    return differing == 0 && lit > 0;
}

TEST(HudGl, HealthDigitsAreInTheReadBackFrame) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
    // Once the level has begun the script dumps a frame with the HUD and one
    // without, again and again, until a pair shows the digits in the first
    // and the same view in both.
    base.Write("main/hud.cfg", "map sample\nalias dump \"scr_hud 1; framedump hud; wait; wait; scr_hud 0; "
                               "framedump nohud; wait; wait; dump\"\ndump\n");
    Picture hud, nohud;   // the first pair that is ready
    const auto pair_ready = [&](const Picture& with) {
        Picture without;
        if (with.width != 640 || !ReadDump(base.Main() / "nohud.tga", without) || without.width != 640) return false;
        for (int k = 0; k < 3; ++k)
            if (DigitPixels(with, 80 + 16 * k, 448 + 3 * k, 16, 24) < 20) return false;
        if (!SameView(with, without)) return false;
        hud = with;
        nohud = without;
        return true;
    };
    const std::string out = RunUnderXvfbUntilDump(
        base.root, {"+set", "vid_ref", "gl", "+set", "gl_mode", "3", "+set", "vid_fullscreen", "0", "+exec", "hud.cfg"},
        base.Main() / "hud.tga", 150, pair_ready);
    ASSERT_EQ(hud.width, 640) << "no pair of frames with the level drawn; the program said:\n" << out;
    ASSERT_EQ(hud.height, 480);
    if (std::getenv("BV_KEEP_HUD_FRAME")) fs::copy_file(base.Main() / "hud.tga", "/tmp/hud_frame.tga",
                                                        fs::copy_options::overwrite_existing);
    // Each digit of "100" sits 16 pixels after the last, 3 pixels lower.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const int x = 80 + 16 * k, y = 448 + 3 * k;
        const int with = DigitPixels(hud, x, y, 16, 24), without = DigitPixels(nohud, x, y, 16, 24);
        EXPECT_GE(with, 20);
        EXPECT_LT(without, with / 3);
    }
}

}  // namespace
