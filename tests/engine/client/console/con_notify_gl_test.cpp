// Chat lines on a real screen: the program says a line on the sample level
// through the OpenGL renderer under a virtual X display, at sizes the video
// menu offers, and dumps frames in pairs, one with the chat line and one
// with con_notifytime 0 (the same view without it). The pixels that differ
// must spell the line letter by letter in the console font, each letter a
// whole glyph of the font stretched over a square cell, without the patch
// library and with it (which draws chat its own way).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/console_font.h"
#include "support/environment.h"
#include "support/layout.h"
#include "support/program.h"
#include "support/xvfb_program.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLine = "<Ann> jumpy fox 4729";
constexpr int kChangedSum = 60;        // summed channel difference of a drawn pixel
constexpr double kWholeLetters = 0.95;

// The pixels the chat line changed, left of the middle (the weapon in hand
// is right of it); 1 where the two frames differ.
std::vector<uint8_t> Changed(const Picture& with, const Picture& without) {
    std::vector<uint8_t> out(size_t(with.width) * size_t(with.height), 0);
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width / 2; ++x) {
            const size_t at = size_t(y) * size_t(with.width) + size_t(x);
            int sum = 0;
            for (int k = 0; k < 3; ++k) sum += std::abs(with.rgb[at * 3 + k] - without.rgb[at * 3 + k]);
            out[at] = sum > kChangedSum;
        }
    return out;
}

struct Placing {
    double match = 0;
    int x0 = 0, y = 0;
    double advance = 0;
};

// The font pixels (one, or two where the centre falls on their border) a
// screen pixel may show at `at` font pixels into its letter.
void FontPixels(double at, int* first, int* last) {
    constexpr double kBorder = 0.02;
    *first = std::max(0, int(std::floor(at - kBorder)));
    *last = std::min(kFontGlyph - 1, int(std::floor(at + kBorder)));
}

// How well the first `letters` letters of the line match the changed pixels
// when letter i covers a square of side `advance` at whole pixel
// (int(x0 + i x advance), y) and each pixel shows the font pixel under its
// centre. `high` takes the font's second half (chat kept in it).
double MatchAt(const std::vector<uint8_t>& changed, int width, int height, const ConsoleFont& font, bool high,
               int x0, double advance, int y, size_t letters) {
    int good = 0, total = 0;
    for (size_t i = 0; i < letters; ++i) {
        const int c = uint8_t(kLine[i]) | (high ? 0x80 : 0);
        const int qx = int(x0 + double(i) * advance);
        for (int py = y; py + 0.5 < y + advance; ++py)
            for (int px = qx; px + 0.5 < qx + advance; ++px) {
                if (px >= width / 2 || py >= height) return 0;
                int x_first, x_last, y_first, y_last;
                FontPixels((px + 0.5 - qx) * kFontGlyph / advance, &x_first, &x_last);
                FontPixels((py + 0.5 - y) * kFontGlyph / advance, &y_first, &y_last);
                const bool shown = changed[size_t(py) * size_t(width) + size_t(px)] != 0;
                bool fits = false;
                for (int gy = y_first; gy <= y_last; ++gy)
                    for (int gx = x_first; gx <= x_last; ++gx)
                        fits = fits || (kLine[i] != ' ' && font.Drawn(c, gx, gy)) == shown;
                good += fits;
                ++total;
            }
    }
    return total ? double(good) / total : 0;
}

// The leftmost and rightmost font columns letter c draws in.
void DrawnColumns(const ConsoleFont& font, int c, int* left, int* right) {
    *left = kFontGlyph;
    *right = -1;
    for (int gy = 0; gy < kFontGlyph; ++gy)
        for (int gx = 0; gx < kFontGlyph; ++gx)
            if (font.Drawn(c, gx, gy)) {
                *left = std::min(*left, gx);
                *right = std::max(*right, gx);
            }
}

// Whether placing a is better than b. Anything else that moved between the
// two frames of a pair leaves a small band of changed pixels, which a line
// of tiny letters, mostly blank, matches well: a placing of whole letters
// of at least the font's size goes first, then the closer match.
bool Whole(const Placing& p) { return p.match >= kWholeLetters && p.advance >= kFontGlyph; }

bool Better(const Placing& a, const Placing& b) {
    if (Whole(a) != Whole(b)) return Whole(a);
    return a.match > b.match;
}

// The best placing of the whole line on a band of changed rows below the
// top third: its letter size first estimated from the band's changed width
// (the first letter's left edge to the last letter's right edge), then
// tried in sixteenths of a pixel around that, with the line's start at the
// band's left edge less the first letter's blank columns, and its top on the
// band's first row or up to 3 rows above (for blank top rows).
Placing FindLine(const Picture& with, const Picture& without, const ConsoleFont& font) {
    Placing best;
    if (with.width != without.width || with.height != without.height || with.width < 2) return best;
    const std::vector<uint8_t> changed = Changed(with, without);
    const int n = int(std::char_traits<char>::length(kLine));
    int top = -1, x_left = with.width, x_right = -1;
    for (int y = with.height / 3; y <= with.height; ++y) {
        int row_left = with.width, row_right = -1;
        for (int x = 0; y < with.height && x < with.width / 2; ++x)
            if (changed[size_t(y) * size_t(with.width) + size_t(x)]) {
                row_left = std::min(row_left, x);
                row_right = x;
            }
        if (row_right >= 0) {
            if (top < 0) top = y;
            x_left = std::min(x_left, row_left);
            x_right = std::max(x_right, row_right);
            continue;
        }
        if (top < 0) continue;
        // The band ended: try it, then look for the next one.
        for (bool high : {false, true}) {
            const int mark = high ? 0x80 : 0;
            int l0, r0, l1, r1;
            DrawnColumns(font, uint8_t(kLine[0]) | mark, &l0, &r0);
            DrawnColumns(font, uint8_t(kLine[n - 1]) | mark, &l1, &r1);
            const double estimate = (x_right + 1 - x_left) / (n - 1 + (r1 + 1 - l0) / double(kFontGlyph));
            const int middle = int(std::lround(estimate * 16));
            for (int sixteenths = std::max(middle - 8, 32); sixteenths <= middle + 8; ++sixteenths) {
                const double advance = sixteenths / 16.0;
                const int start = x_left - int(l0 * advance / kFontGlyph);
                for (int x0 = std::max(start - 1, 0); x0 <= start + 1; ++x0)
                    for (int y0 = std::max(top - 3, 0); y0 <= top; ++y0) {
                        const double m = MatchAt(changed, with.width, with.height, font, high, x0, advance, y0,
                                                 size_t(n));
                        const Placing here{m, x0, y0, advance};
                        if (Better(here, best)) best = here;
                    }
            }
        }
        top = -1;
        x_left = with.width;
        x_right = -1;
    }
    return best;
}

struct Size {
    bool library;
    int mode, width, height;
};

void PrintTo(const Size& size, std::ostream* out) {
    *out << (size.library ? "library, " : "engine, ") << size.width << "x" << size.height;
}

class ChatGl : public ::testing::TestWithParam<Size> {};

TEST_P(ChatGl, TheChatLineShowsWholeLetters) {
    const Size size = GetParam();
    if (!HaveXvfb()) BV_SKIP_FOR_MACHINE("xvfb-run is not installed (scripts/setup-deps installs xvfb and xauth)");
    ScratchBase base;
    PlaceProgram(base.root, size.library ? PatchMode::With : PatchMode::Without);
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
    ConsoleFont font;
    ASSERT_TRUE(LoadConsoleFont(base.root, &font)) << "the sample game has no readable console font";

    // Once the level has begun the line is said; then frames are dumped in
    // pairs, without and with the chat area, until a pair shows the line.
    base.Write("main/chat.cfg",
               "set con_notifytime 60\nmap sample\nsay jumpy fox 4729\n"
               "alias dump \"set con_notifytime 0; framedump nochat; wait; wait; wait; set con_notifytime 60; "
               "framedump chat; wait; wait; wait; dump\"\ndump\n");
    Picture with, without;
    Placing found;
    const std::string out = RunUnderXvfbUntilDump(
        base.root,
        {"+set", "vid_ref", "gl", "+set", "gl_mode", std::to_string(size.mode), "+set", "vid_fullscreen", "0", "+set",
         "name", "Ann", "+exec", "chat.cfg"},
        base.Main() / "chat.tga", 100, [&](const Picture& p) {
            Picture plain;
            if (p.width != size.width || !ReadDump(base.Main() / "nochat.tga", plain)) return false;
            const Placing f = FindLine(p, plain, font);
            if (Better(f, found)) {
                found = f;
                with = p;
                without = plain;
            }
            return Whole(found);
        });
    ASSERT_EQ(with.width, size.width) << "no frame of the level at the mode's size; the program said:\n" << out;
    ASSERT_EQ(with.height, size.height);
    EXPECT_GE(found.match, kWholeLetters) << "best placing: letters " << found.advance << " pixels from x "
                                           << found.x0 << " on row " << found.y;
    // The letters are at least the font's own size: smaller, rows or columns
    // of them are lost.
    EXPECT_GE(found.advance, double(kFontGlyph));
}

// The smallest sizes, the wide one chat was unreadable at, the largest.
INSTANTIATE_TEST_SUITE_P(VideoMenuSizes, ChatGl,
                         ::testing::Values(Size{false, 3, 640, 480}, Size{false, 4, 800, 600},
                                           Size{false, 0, 1280, 720}, Size{false, 2, 1920, 1080},
                                           Size{true, 3, 640, 480}, Size{true, 4, 800, 600},
                                           Size{true, 0, 1280, 720}),
                         [](const ::testing::TestParamInfo<Size>& size) {
                             return std::string(size.param.library ? "Library" : "Engine") +
                                    std::to_string(size.param.width) + "x" + std::to_string(size.param.height);
                         });

}  // namespace
