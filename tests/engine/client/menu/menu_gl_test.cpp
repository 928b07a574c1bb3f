// The options screen on a real screen: the program runs the sample level
// through the OpenGL renderer under a virtual X display, opens the options
// and dumps the next frame it shows; the test finds a label in the picture
// glyph by glyph, in the font's second colour, against the console font of
// the sample game's pack. The program is stopped once the frame is written,
// however many frames it drew before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/console_font.h"
#include "support/environment.h"
#include "support/layout.h"
#include "support/program.h"
#include "support/xvfb_program.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGlyph = kFontGlyph;
constexpr int kSeeThrough = kFontSeeThrough;
using Font = ConsoleFont;

// The share of the text's drawn font pixels found in their colour with the
// first character cell at (x, y); the weakest glyph's share when `weakest`.
double MatchAt(const Picture& pic, const Font& font, const std::string& text, int x, int y, bool weakest) {
    int good_all = 0, total_all = 0;
    double worst = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const int c = uint8_t(text[i]);
        int good = 0, total = 0;
        for (int gy = 0; gy < kGlyph; ++gy)
            for (int gx = 0; gx < kGlyph; ++gx) {
                const int index = font.Index(c, gx, gy);
                if (index == kSeeThrough) continue;
                const int px = x + int(i) * kGlyph + gx, py = y + gy;
                if (px >= pic.width || py >= pic.height) return 0;
                const uint8_t* got = &pic.rgb[(size_t(py) * size_t(pic.width) + size_t(px)) * 3];
                const uint8_t* want = &font.palette[index * 3];
                bool same = true;
                for (int k = 0; k < 3; ++k) same = same && std::abs(int(got[k]) - int(want[k])) <= 40;
                good += same;
                ++total;
            }
        if (total) worst = std::min(worst, double(good) / total);
        good_all += good;
        total_all += total;
    }
    if (weakest) return worst;
    return total_all ? double(good_all) / total_all : 0;
}

struct Found {
    double match = 0;
    int x = -1, y = -1;
};

// The best place for the text anywhere in the picture (places where more
// than a tenth of the pixels are wrong are given up early).
Found Search(const Picture& pic, const Font& font, const std::string& text) {
    struct Pixel {
        int dx, dy;
        const uint8_t* want;
    };
    std::vector<Pixel> drawn;
    for (size_t i = 0; i < text.size(); ++i)
        for (int gy = 0; gy < kGlyph; ++gy)
            for (int gx = 0; gx < kGlyph; ++gx) {
                const int index = font.Index(uint8_t(text[i]), gx, gy);
                if (index != kSeeThrough) drawn.push_back({int(i) * kGlyph + gx, gy, &font.palette[index * 3]});
            }
    Found best;
    if (drawn.empty()) return best;
    const int allowed = int(drawn.size()) / 10;
    for (int y = 0; y + kGlyph <= pic.height; ++y)
        for (int x = 0; x + kGlyph * int(text.size()) <= pic.width; ++x) {
            int wrong = 0;
            for (const Pixel& d : drawn) {
                const uint8_t* got = &pic.rgb[(size_t(y + d.dy) * size_t(pic.width) + size_t(x + d.dx)) * 3];
                for (int k = 0; k < 3; ++k)
                    if (std::abs(int(got[k]) - int(d.want[k])) > 40) {
                        ++wrong;
                        break;
                    }
                if (wrong > allowed) break;
            }
            const double m = 1.0 - double(wrong) / double(drawn.size());
            if (wrong <= allowed && m > best.match) best = {m, x, y};
        }
    return best;
}

// Menu labels are drawn in the font's second colour.
std::string Highlighted(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = char(uint8_t(c) | 128);
    return out;
}

TEST(MenuGl, AnOptionsLabelIsDrawnGlyphByGlyph) {
    if (!HaveXvfb()) BV_SKIP_FOR_MACHINE("xvfb-run is not installed (scripts/setup-deps installs xvfb and xauth)");
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
    // The engine's own menu font: the patch library draws menu text in its
    // own letters, which its tests show.
    PlaceProgram(base.root, PatchMode::Without);

    // The console font from the sample game's pack, through the file system.
    Font font;
    ASSERT_TRUE(LoadConsoleFont(base.root, &font)) << "the sample game has no readable console font";
    ASSERT_TRUE(font.has_palette);

    // The map command holds the rest of the script until the level has begun;
    // the first frames after it may still show the loading plaque, so the
    // frame is dumped again every few frames until the options are in it.
    base.Write("main/options.cfg",
               "map sample\nmenu_options\nalias dump \"framedump optshot; wait; wait; wait; wait; wait; dump\"\ndump\n");
    const fs::path shot = base.Main() / "optshot.tga";
    const std::string label = Highlighted("mouse speed");
    const std::string output = RunUnderXvfbUntilDump(
        base.root,
        {"+set", "vid_ref", "gl", "+set", "gl_mode", "3", "+set", "vid_fullscreen", "0", "+set", "vid_gamma", "0.6",
         "+set", "developer", "0", "+exec", "options.cfg"},
        shot, 120, [&](const Picture& p) { return p.width == 640 && Search(p, font, label).match > 0.95; });
    ASSERT_NE(output.find("GL_RENDERER"), std::string::npos) << "the OpenGL renderer did not start:\n" << output;
    Picture pic;
    ASSERT_TRUE(ReadDump(shot, pic)) << "no frame was written to " << shot << "; output:\n" << output;
    ASSERT_EQ(pic.width, 640);
    ASSERT_EQ(pic.height, 480);

    // A label of the screen, every glyph in place and in the second colour.
    const Found found = Search(pic, font, label);
    EXPECT_GT(found.match, 0.95) << "best at " << found.x << "," << found.y << "; output:\n" << output;
    EXPECT_GT(MatchAt(pic, font, label, found.x, found.y, true), 0.9);
    // Not a uniform picture: one row lower or one cell to the side the label
    // is not there, and the row that developer 0 leaves out is not drawn.
    EXPECT_LT(MatchAt(pic, font, label, found.x, found.y + kGlyph, false), 0.8);
    EXPECT_LT(MatchAt(pic, font, label, found.x + kGlyph, found.y, false), 0.8);
    EXPECT_LT(Search(pic, font, Highlighted("abrir consola")).match, 0.8);
}

}  // namespace

namespace {

// The main menu on a real screen at 640 x 480: every title is drawn, the
// four at rest as well as the one under the cursor, and each lies inside
// the panel's frame.
struct Rgb {
    int r, g, b;
};

bool Near(const Picture& p, int x, int y, Rgb c, int tolerance) {
    const uint8_t* got = &p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
    return std::abs(got[0] - c.r) <= tolerance && std::abs(got[1] - c.g) <= tolerance &&
           std::abs(got[2] - c.b) <= tolerance;
}

// The title colours: at rest and the two glow steps of the lit title.
constexpr Rgb kTitleColours[] = {{140, 110, 70}, {200, 160, 90}, {255, 220, 120}};
constexpr Rgb kFrameColour = {150, 110, 60};

bool TitleAt(const Picture& p, int x, int y) {
    for (const Rgb& c : kTitleColours)
        if (Near(p, x, y, c, 24)) return true;
    return false;
}

// The right edge of the panel's frame: the rightmost column in frame colour
// on a row between the frame's top and the first title.
int FrameRight(const Picture& p) {
    for (int x = p.width - 1; x >= 0; --x)
        if (Near(p, x, 55, kFrameColour, 24) && Near(p, x, 300 - 30, kFrameColour, 24)) return x;
    return -1;
}

TEST(MenuGl, TheMainMenuDrawsEveryTitleInsideItsPanel) {
    if (!HaveXvfb()) BV_SKIP_FOR_MACHINE("xvfb-run is not installed (scripts/setup-deps installs xvfb and xauth)");
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
    PlaceProgram(base.root, PatchMode::Default);
    base.Write("main/mainmenu.cfg",
               "menu_main\nalias dump \"framedump mainshot; wait; wait; wait; wait; wait; dump\"\ndump\n");
    const fs::path shot = base.Main() / "mainshot.tga";
    // The dump the run stopped on is kept: the program may write another
    // while it quits.
    Picture pic;
    const std::string output = RunUnderXvfbUntilDump(
        base.root,
        {"+set", "vid_ref", "gl", "+set", "gl_mode", "3", "+set", "vid_fullscreen", "0", "+set", "developer", "0",
         "+exec", "mainmenu.cfg"},
        shot, 120, [&](const Picture& p) {
            pic = p;
            return p.width == 640 && p.height == 480 && FrameRight(p) > 0;
        });
    ASSERT_NE(output.find("GL_RENDERER"), std::string::npos) << "the OpenGL renderer did not start:\n" << output;
    ASSERT_GT(pic.width, 0) << "no frame was written to " << shot << "; output:\n" << output;
    ASSERT_EQ(pic.width, 640);
    ASSERT_EQ(pic.height, 480);
    const int frame_right = FrameRight(pic);
    ASSERT_GT(frame_right, 0) << "the panel's frame is not drawn";

    // Each title's place (640 x 480 units) and its letters: every title is
    // drawn 24 pixels tall, three pixels a font pixel.
    struct Title {
        const char* name;
        int x, y, letters;
    };
    static const Title kTitles[] = {
        {"GAME", 108, 65, 4}, {"MULTIPLAYER", 64, 105, 11}, {"OPTIONS", 56, 155, 7}, {"VIDEO", 100, 201, 5},
        {"QUIT", 98, 237, 4},
    };
    for (const Title& t : kTitles) {
        // Inside the frame (its line is three pixels wide) and past it.
        int drawn = 0, rightmost = -1, outside = 0;
        for (int y = t.y + 2; y < t.y + 30; ++y)
            for (int x = t.x; x < std::min(pic.width, t.x + 300); ++x) {
                if (!TitleAt(pic, x, y)) continue;
                if (x > frame_right) {
                    ++outside;
                } else if (x < frame_right - 3) {
                    ++drawn;
                    rightmost = std::max(rightmost, x);
                }
            }
        // A letter of the font lights at least a dozen of its 64 cells, each
        // nine pixels here.
        EXPECT_GT(drawn, t.letters * 12 * 9) << t.name << " is not drawn";
        EXPECT_GE(rightmost, t.x + t.letters * 24 - 12) << t.name << " is cut short by the frame at " << frame_right;
        EXPECT_EQ(outside, 0) << t.name << " runs past the panel's frame at " << frame_right;
    }
}

}  // namespace
