// Chat lines on a real screen: the program says a line on the sample level
// through the OpenGL renderer under a virtual X display, at sizes the video
// menu offers, and dumps frames in pairs, one with the chat line and one
// with con_notifytime 0 (the same view without it). The pixels that differ
// must spell the line letter by letter in the console font, each letter a
// whole glyph of the font stretched over a square cell. It runs in the
// layout the environment chooses, so with and without the patch library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/console_font.h"
#include "support/environment.h"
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

// The best placing of the whole line: letter sizes from 6 to 24 pixels in
// sixteenths, the line starting within 40 pixels of the left edge, on a row
// where changed pixels begin (or up to 3 rows above, for a blank top row).
Placing FindLine(const Picture& with, const Picture& without, const ConsoleFont& font) {
    Placing best;
    if (with.width != without.width || with.height != without.height || with.width < 2) return best;
    const std::vector<uint8_t> changed = Changed(with, without);
    std::vector<int> tops;
    bool above = false;
    for (int y = with.height / 3; y < with.height; ++y) {
        bool any = false;
        for (int x = 0; x < with.width / 2 && !any; ++x) any = changed[size_t(y) * size_t(with.width) + size_t(x)];
        if (any && !above)
            for (int d = 0; d <= 3; ++d) tops.push_back(y - d);
        above = any;
    }
    const size_t whole = std::char_traits<char>::length(kLine);
    for (bool high : {false, true})
        for (int y : tops)
            for (int sixteenths = 6 * 16; sixteenths <= 24 * 16; ++sixteenths) {
                const double advance = sixteenths / 16.0;
                for (int x0 = 0; x0 <= 40; ++x0) {
                    // The first letters sort the placings out cheaply.
                    if (MatchAt(changed, with.width, with.height, font, high, x0, advance, y, 2) < 0.85) continue;
                    const double m = MatchAt(changed, with.width, with.height, font, high, x0, advance, y, whole);
                    if (m > best.match) best = {m, x0, y, advance};
                }
            }
    return best;
}

struct Size {
    int mode, width, height;
};

class ChatGl : public ::testing::TestWithParam<Size> {};

TEST_P(ChatGl, TheChatLineShowsWholeLetters) {
    const Size size = GetParam();
    if (!HaveXvfb()) BV_SKIP_FOR_MACHINE("xvfb-run is not installed (scripts/setup-deps installs xvfb and xauth)");
    ScratchBase base;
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
            if (f.match > found.match) {
                found = f;
                with = p;
                without = plain;
            }
            return found.match >= kWholeLetters;
        });
    ASSERT_EQ(with.width, size.width) << "no frame of the level at the mode's size; the program said:\n" << out;
    ASSERT_EQ(with.height, size.height);
    EXPECT_GE(found.match, kWholeLetters) << "best placing: letters " << found.advance << " pixels from x "
                                           << found.x0 << " on row " << found.y;
    // The letters are at least the font's own size: smaller, rows or columns
    // of them are lost.
    EXPECT_GE(found.advance, double(kFontGlyph));
}

INSTANTIATE_TEST_SUITE_P(VideoMenuSizes, ChatGl,
                         ::testing::Values(Size{3, 640, 480}, Size{4, 800, 600}, Size{0, 1280, 720},
                                           Size{2, 1920, 1080}),
                         [](const ::testing::TestParamInfo<Size>& size) {
                             return std::to_string(size.param.width) + "x" + std::to_string(size.param.height);
                         });

}  // namespace
