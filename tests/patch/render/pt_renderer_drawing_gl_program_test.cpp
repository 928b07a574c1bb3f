// The drawing level in the real program, with the OpenGL renderer under a
// virtual display, with and without the patch library: frame dumps from the
// player's start once the view has settled. The plant hung 100 up under the
// hall's first lamp throws a shadow on the floor only with the library, the
// fence's top is clean only with it, and the windows tint the wall behind
// them either way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
// dumps in a row show the same settled view; that one is read back. `first`
// goes on the command line before the rest (the renderer asked for first),
// `setup` into the configuration before the level starts.
std::string DumpDrawingLevel(PatchMode mode, Picture* view, const std::vector<std::string>& first = {},
                             const std::string& setup = "") {
    ScratchBase base;
    PlaceProgram(base.root, mode);
    PlaceGameLibrary(base);
    base.Write("main/drawing.cfg", setup + "con_notifytime 0\nmap drawing\n"
                                   "alias d \"framedump view;wait;wait;wait;d\"\nd\n");
    // The view has settled (the player has landed and the level is lit)
    // when its picture stays the same for half a second of dumps: frames a
    // few apart differ little while the player still sinks to the floor.
    Picture still;
    auto still_since = std::chrono::steady_clock::now();
    Picture settled;
    std::vector<std::string> args = first.empty() ? std::vector<std::string>{"+set", "vid_ref", "gl"} : first;
    for (const char* a : {"+set", "gl_mode", "3", "+set", "vid_fullscreen", "0", "+set", "vid_gamma", "1", "+set",
                          "crosshair", "0", "+exec", "drawing.cfg"})
        args.push_back(a);
    const std::string out = RunUnderXvfbUntilDump(
        base.root, args, base.Main() / "view.tga", 150, [&](const Picture& p) {
            const auto now = std::chrono::steady_clock::now();
            if (!LevelShown(p) || still.rgb.size() != p.rgb.size() || Changed(still, p) >= 50) {
                still = p;
                still_since = now;
                return false;
            }
            if (now - still_since < std::chrono::milliseconds(500)) return false;
            settled = p;
            if (const char* keep = std::getenv("BV_KEEP_FRAMES"))
                fs::copy_file(base.Main() / "view.tga",
                              fs::path(keep) / (mode == PatchMode::With ? "drawing_with.tga" : "drawing_without.tga"),
                              fs::copy_options::overwrite_existing);
            return true;
        });
    *view = settled;
    return out;
}

// Blue over red in a box: the glass's tint (the walls behind are grey).
double Blueness(const Picture& p, int x0, int y0, int x1, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t k = (size_t(y) * size_t(p.width) + size_t(x)) * 3;
            sum += p.rgb[k + 2] - p.rgb[k];
            n++;
        }
    return n ? sum / n : 0;
}

// Rows of the band around the fence's top that are dark from end to end: the
// rail at the texture's foot, brought in along the top by wrapping.
int RailRows(const Picture& p) {
    int rows = 0;
    for (int y = 220; y < 260; ++y) rows += Mean(p, 220, y, 420, y + 1) < 30;
    return rows;
}

TEST(DrawingLevelGlProgram, ShadowsFenceAndWindowsWithAndWithoutTheLibrary) {
    ASSERT_TRUE(HaveXvfb()) << "xvfb-run is not installed";
    Picture with, without;
    const std::string out_with = DumpDrawingLevel(PatchMode::With, &with);
    ASSERT_TRUE(LevelShown(with)) << out_with;
    const std::string out_without = DumpDrawingLevel(PatchMode::Without, &without);
    ASSERT_TRUE(LevelShown(without)) << out_without;

    // The plant's shadow: the floor under it (the bottom middle of the view)
    // at 0.7 of its light with the library (alpha 0.3 at 100 units); the
    // floor to the right of it the same both ways.
    const double under = Mean(with, 260, 420, 380, 470) / Mean(without, 260, 420, 380, 470);
    const double beside = Mean(with, 480, 420, 560, 470) / Mean(without, 480, 420, 560, 470);
    EXPECT_NEAR(under, 0.7, 0.07) << "the floor under the plant";
    EXPECT_NEAR(beside, 1.0, 0.05) << "the floor beside the shadow";

    // The fence one texture high: its top edge clamped with the library,
    // where without it wrapping draws the rail along the top.
    EXPECT_EQ(RailRows(with), 0) << out_with;
    EXPECT_GE(RailRows(without), 2);

    // The windows behind it mix their pale blue glass over the grey wall
    // either way.
    for (const Picture* p : {&with, &without}) {
        SCOPED_TRACE(p == &with ? "with the library" : "without it");
        EXPECT_GT(Blueness(*p, 275, 184, 345, 212), Blueness(*p, 370, 190, 430, 230) + 10);
    }
}

// The first renderer start fails (a renderer that is not there), and the
// engine falls back to the default renderer naming the "3dfxgl" driver, as
// after a first start that found no display. The start that succeeds is
// bound as any other: with the library the fence's top is clean and the
// plant throws its shadow; without it the rail shows as before.
TEST(DrawingLevelGlProgram, TheStartAfterAFailedFirstStartDrawsAsAnyStart) {
    ASSERT_TRUE(HaveXvfb()) << "xvfb-run is not installed";
    // The fall-back also puts gl_mode back to 0: the window is brought back
    // to 640 x 480 by the library's vid_size, or by gl_mode 3 once started.
    Picture with, without;
    const std::string out_with =
        DumpDrawingLevel(PatchMode::With, &with, {"+set", "vid_ref", "nosuch", "+set", "vid_size", "640x480"});
    ASSERT_TRUE(LevelShown(with)) << out_with;
    const std::string out_without =
        DumpDrawingLevel(PatchMode::Without, &without, {"+set", "vid_ref", "nosuch"}, "gl_mode 3\n");
    ASSERT_TRUE(LevelShown(without)) << out_without;
    for (const std::string* out : {&out_with, &out_without}) {
        EXPECT_NE(out->find("LoadLibrary(\"ref_nosuch.so\") failed"), std::string::npos) << *out;
        EXPECT_NE(out->find("------- Loading ref_gl.so -------"), std::string::npos) << *out;
    }
    EXPECT_EQ(RailRows(with), 0) << out_with;
    EXPECT_GE(RailRows(without), 2);
    const double under = Mean(with, 260, 420, 380, 470) / Mean(without, 260, 420, 380, 470);
    EXPECT_NEAR(under, 0.7, 0.07) << "the floor under the plant";
}

}  // namespace
