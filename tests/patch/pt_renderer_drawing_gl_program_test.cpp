// The drawing level in the real program, with the OpenGL renderer under a
// virtual display, with and without the patch library: frame dumps from the
// player's start once the view has settled. The plant hung 100 up under the
// hall's first lamp throws a shadow on the floor only with the library; the
// windows mix the hall behind them either way, the 66 one more than the 33.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/layout.h"
#include "support/program.h"
#include "support/xvfb_program.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 480;

// Mean brightness (R + G + B) of a box of the picture.
double Mean(const Picture& p, int x0, int y0, int x1, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t k = (size_t(y) * size_t(p.width) + size_t(x)) * 3;
            sum += p.rgb[k] + p.rgb[k + 1] + p.rgb[k + 2];
            n++;
        }
    return n ? sum / n : 0;
}

// Pixels that differ between two dumps of one size.
int Changed(const Picture& a, const Picture& b) {
    int n = 0;
    for (size_t k = 0; k + 2 < a.rgb.size(); k += 3)
        n += std::abs(a.rgb[k] - b.rgb[k]) + std::abs(a.rgb[k + 1] - b.rgb[k + 1]) + std::abs(a.rgb[k + 2] - b.rgb[k + 2]) > 6;
    return n;
}

// The view from the player's start: the hall's floor lit (the level is
// drawn, not the loading screen or the console).
bool LevelShown(const Picture& p) {
    return p.width == kWidth && p.height == kHeight && Mean(p, 0, 300, kWidth, 420) > 60;
}

// Dumps the view again and again from the start of the level until two
// dumps in a row show the same settled view; that one is read back.
std::string DumpDrawingLevel(PatchMode mode, Picture* view) {
    ScratchBase base;
    PlaceProgram(base.root, mode);
    PlaceGameLibrary(base);
    base.Write("main/drawing.cfg", "con_notifytime 0\nmap drawing\n"
                                   "alias d \"framedump view;wait;wait;wait;d\"\nd\n");
    Picture last;
    Picture settled;
    const std::string out = RunUnderXvfbUntilDump(
        base.root,
        {"+set", "vid_ref", "gl", "+set", "gl_mode", "3", "+set", "vid_fullscreen", "0", "+set", "vid_gamma", "1",
         "+set", "crosshair", "0", "+exec", "drawing.cfg"},
        base.Main() / "view.tga", 150, [&](const Picture& p) {
            const bool same = LevelShown(p) && last.rgb.size() == p.rgb.size() && Changed(last, p) < 50;
            last = p;
            if (same) settled = p;
            return same;
        });
    if (const char* keep = std::getenv("BV_KEEP_FRAMES"))
        fs::copy_file(base.Main() / "view.tga",
                      fs::path(keep) / (mode == PatchMode::With ? "drawing_with.tga" : "drawing_without.tga"),
                      fs::copy_options::overwrite_existing);
    *view = settled;
    return out;
}

struct Regions {
    double shadow, floor;   // under the plant; the floor beside it
    double glass66, glass33, open;   // the windows and the air beside them
};

Regions Measure(const Picture& p) {
    return Regions{Mean(p, 300, 370, 340, 390), Mean(p, 60, 370, 100, 390), Mean(p, 330, 250, 350, 260),
                   Mean(p, 330, 200, 350, 210), Mean(p, 300, 250, 310, 260)};
}

TEST(DrawingLevelGlProgram, ShadowsOnlyWithTheLibraryWindowsBothWays) {
    ASSERT_TRUE(HaveXvfb()) << "xvfb-run is not installed";
    Picture with, without;
    const std::string out_with = DumpDrawingLevel(PatchMode::With, &with);
    ASSERT_TRUE(LevelShown(with)) << out_with;
    const std::string out_without = DumpDrawingLevel(PatchMode::Without, &without);
    ASSERT_TRUE(LevelShown(without)) << out_without;
    const Regions w = Measure(with), o = Measure(without);
    // The shadow: the floor under the plant against the floor beside it.
    EXPECT_LT(w.shadow / w.floor, 0.85 * (o.shadow / o.floor))
        << "with " << w.shadow << "/" << w.floor << ", without " << o.shadow << "/" << o.floor;
    EXPECT_GT(o.shadow / o.floor, 0.85) << "a shadow without the library";
    for (const Regions& r : {w, o}) {
        EXPECT_NE(r.glass66, r.glass33);
    }
}

}  // namespace
