// The status bar on a real screen: the program draws the sample level
// through the OpenGL renderer under a virtual X display and dumps two frames,
// one with the HUD and one after "scr_hud 0". The health digits (100 at the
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

TEST(HudGl, HealthDigitsAreInTheReadBackFrame) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    const fs::path library = fs::path(BV_OUT_DIR) / "playrules.so";
    ASSERT_TRUE(fs::exists(library)) << "the game library is not built";
    fs::create_symlink(library, base.root / "playrules.so");
    std::string waits;
    for (int i = 0; i < 300; ++i) waits += "wait\n";
    base.Write("main/hud.cfg", "map sample\n" + waits + "framedump hud\n" + waits + "scr_hud 0\n" + waits +
                                   "framedump nohud\n" + waits + "quit\n");
    const std::string out = RunUnderXvfb(base.root, {"+set", "vid_ref", "gl", "+set", "gl_mode", "3", "+set",
                                                     "vid_fullscreen", "0", "+exec", "hud.cfg"});
    Picture hud, nohud;
    ASSERT_TRUE(ReadDump(base.Main() / "hud.tga", hud)) << "no frame dump; the program said:\n" << out;
    ASSERT_TRUE(ReadDump(base.Main() / "nohud.tga", nohud)) << "no second dump; the program said:\n" << out;
    ASSERT_EQ(hud.width, 640);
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
