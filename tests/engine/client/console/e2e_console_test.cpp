// End to end: the real program under a virtual X display with the OpenGL
// renderer on the software driver. It loads the sample map, opens the
// console, prints a known line and dumps its frames to a file until the test
// finds that line in the picture, glyph by glyph, against the console font
// from the sample game's pack.
//
// Skipped (with the reason) where xvfb-run is missing, except under CI; a
// program that starts without the client's console fails it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/console_font.h"
#include "support/environment.h"
#include "support/program.h"
#include "support/xvfb_program.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kMarker = "E2E marker 7319: console OK";
constexpr int kGlyph = kFontGlyph;

// A light pixel of the frame (the console text: white, or with the patch
// library the ordinary text's light beige, 198 178 159).
bool Bright(const Picture& pic, int x, int y) {
    const uint8_t* p = &pic.rgb[size_t((y * pic.width + x) * 3)];
    return p[0] > 160 && p[1] > 150 && p[2] > 140;
}

// How well the text matches the picture with its first character cell at
// (x, y): the share of font pixels that are bright and of blank pixels that
// are not, over the whole text.
double MatchAt(const Picture& pic, const ConsoleFont& font, const std::string& text, int x, int y) {
    int good = 0, total = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int c = uint8_t(text[i]);
        for (int gy = 0; gy < kGlyph; ++gy)
            for (int gx = 0; gx < kGlyph; ++gx) {
                const int px = x + int(i) * kGlyph + gx, py = y + gy;
                if (px >= pic.width || py >= pic.height) return 0;
                good += font.Drawn(c, gx, gy) == Bright(pic, px, py);
                ++total;
            }
    }
    return total ? double(good) / total : 0;
}

struct Found {
    double match = 0;
    int y = -1;
};

// The console draws its text from column 1 (x = 8) on rows 8 pixels apart:
// the row that best holds the text.
Found FindLine(const Picture& pic, const ConsoleFont& font, const std::string& text) {
    Found best;
    for (int y = 0; y + kGlyph <= pic.height; ++y) {
        const double m = MatchAt(pic, font, text, kGlyph, y);
        if (m > best.match) best = {m, y};
    }
    return best;
}

TEST(EndToEnd, ConsoleLineIsDrawnInTheFrame) {
    if (!HaveXvfb()) BV_SKIP_FOR_MACHINE("xvfb-run is not installed (scripts/setup-deps installs xvfb and xauth)");
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    // The game library is found beside the working folder.
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
    ConsoleFont font;
    ASSERT_TRUE(LoadConsoleFont(base.root, &font)) << "the sample game has no readable console font";

    // The script runs once the level has begun (the map command holds the
    // rest of the command text until then). The console drops and the frame
    // is dumped again every few frames until the marker line is in it.
    base.Write("main/e2e.cfg", "set scr_conspeed 100\nmap sample\ntoggleconsole\necho " + std::string(kMarker) +
                                   "\nalias dump \"framedump e2eshot; wait; wait; wait; dump\"\ndump\n");
    const fs::path shot = base.Main() / "e2eshot.tga";
    const std::string output = RunUnderXvfbUntilDump(
        base.root,
        {"+set", "vid_ref", "gl", "+set", "gl_mode", "3", "+set", "developer", "1", "+set", "vid_gamma", "1",
         "+exec", "e2e.cfg"},
        shot, 120, [&](const Picture& p) { return p.width == 640 && FindLine(p, font, kMarker).match > 0.97; });
    ASSERT_NE(output.find("Console initialized."), std::string::npos)
        << "the program starts without the client's console; its output:\n" << output;
    ASSERT_NE(output.find("GL_RENDERER"), std::string::npos) << "the OpenGL renderer did not start:\n" << output;

    Picture pic;
    ASSERT_TRUE(ReadDump(shot, pic)) << "no frame was written to " << shot << "; output:\n" << output;
    EXPECT_EQ(pic.width, 640);
    EXPECT_EQ(pic.height, 480);

    const Found found = FindLine(pic, font, kMarker);
    const int best_y = found.y;
    EXPECT_GT(found.match, 0.97) << "the marker line is not in the frame (best match " << found.match << " at y "
                                 << best_y << "); output:\n"
                                 << output;

    // Not a blank or uniform frame: the same text is not found elsewhere, and
    // the row just above the marker does not match it.
    if (best_y >= kGlyph) {
        EXPECT_LT(MatchAt(pic, font, kMarker, kGlyph, best_y - kGlyph), 0.9);
    }
    int bright = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) bright += Bright(pic, x, y);
    EXPECT_LT(bright, pic.width * pic.height / 4);
}

}  // namespace
