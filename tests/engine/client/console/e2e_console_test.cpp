// End to end: the real program under a virtual X display with the OpenGL
// renderer on the software driver. It loads the sample map, opens the
// console, prints a known line and writes the next frame to a file; the test
// then finds that line in the picture, glyph by glyph, against the console
// font from the sample game's pack.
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

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/zone.h"
#include "support/environment.h"
#include "support/program.h"
#include "support/xvfb_program.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kMarker = "E2E marker 7319: console OK";
constexpr int kGlyph = 8;
constexpr int kFontSide = 128;

// The console font's glyph masks (true = drawn pixel), from the 8-bit PCX in
// the sample game's pack.
struct Font {
    std::array<std::array<bool, kGlyph * kGlyph>, 256> glyphs{};
};

bool DecodeFont(const std::vector<uint8_t>& pcx, Font* font) {
    if (pcx.size() < 128 || pcx[0] != 0x0A || pcx[3] != 8) return false;
    const int width = (pcx[8] | pcx[9] << 8) - (pcx[4] | pcx[5] << 8) + 1;
    const int height = (pcx[10] | pcx[11] << 8) - (pcx[6] | pcx[7] << 8) + 1;
    const int stride = pcx[66] | pcx[67] << 8;
    if (width != kFontSide || height != kFontSide || stride < width) return false;
    std::vector<uint8_t> pixels(size_t(stride) * size_t(height));
    size_t in = 128, out = 0;
    while (out < pixels.size() && in < pcx.size()) {
        uint8_t b = pcx[in++];
        int run = 1;
        if ((b & 0xC0) == 0xC0) {
            run = b & 0x3F;
            if (in >= pcx.size()) return false;
            b = pcx[in++];
        }
        while (run-- > 0 && out < pixels.size()) pixels[out++] = b;
    }
    if (out != pixels.size()) return false;
    for (int c = 0; c < 256; ++c)
        for (int y = 0; y < kGlyph; ++y)
            for (int x = 0; x < kGlyph; ++x) {
                const uint8_t index = pixels[size_t(((c >> 4) * kGlyph + y) * stride + (c & 15) * kGlyph + x)];
                font->glyphs[size_t(c)][size_t(y * kGlyph + x)] = index != 255;   // 255: see-through
            }
    return true;
}

// A light grey or white pixel of the frame (the console text).
bool Bright(const Picture& pic, int x, int y) {
    const uint8_t* p = &pic.rgb[size_t((y * pic.width + x) * 3)];
    return p[0] > 160 && p[1] > 160 && p[2] > 160;
}

// How well the text matches the picture with its first character cell at
// (x, y): the share of font pixels that are bright and of blank pixels that
// are not, over the whole text.
double MatchAt(const Picture& pic, const Font& font, const std::string& text, int x, int y) {
    int good = 0, total = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto& glyph = font.glyphs[uint8_t(text[i])];
        for (int gy = 0; gy < kGlyph; ++gy)
            for (int gx = 0; gx < kGlyph; ++gx) {
                const int px = x + int(i) * kGlyph + gx, py = y + gy;
                if (px >= pic.width || py >= pic.height) return 0;
                good += glyph[size_t(gy * kGlyph + gx)] == Bright(pic, px, py);
                ++total;
            }
    }
    return total ? double(good) / total : 0;
}

class EndToEnd : public ::testing::Test {
protected:
    Font font;

    // The console font from the sample game's pack, through the file system.
    void LoadFont(const ScratchBase& base) {
        Z_Init();
        Cbuf_Create();
        Cmd_RegisterBuiltins();
        Cvar_RegisterCommands();
        Cvar_SetForced("basedir", base.root.c_str());
        FS_Init();
        void* data = nullptr;
        const int length = FS_ReadWhole("pics/confont.pcx", &data);
        ASSERT_GT(length, 0) << "the sample game has no console font";
        const std::vector<uint8_t> pcx(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
        FS_Release(data);
        ASSERT_TRUE(DecodeFont(pcx, &font));
    }
};

TEST_F(EndToEnd, ConsoleLineIsDrawnInTheFrame) {
    if (!HaveXvfb()) BV_SKIP_FOR_MACHINE("xvfb-run is not installed (scripts/setup-deps installs xvfb and xauth)");
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    // The game library is found beside the working folder.
    const fs::path library = fs::path(BV_OUT_DIR) / "playrules.so";
    ASSERT_TRUE(fs::exists(library)) << "the game library is not built";
    fs::create_symlink(library, base.root / "playrules.so");
    LoadFont(base);

    // The script runs once the level has begun (the map command holds the
    // rest of the command text until then). The waits give the console time
    // to drop and the renderer a frame to write after the dump is asked for.
    std::string waits;
    for (int i = 0; i < 10; ++i) waits += "wait;";
    std::string script = "set scr_conspeed 100\nalias w10 \"" + waits + "\"\nmap sample\n";
    script += "toggleconsole\n";
    script += "echo " + std::string(kMarker) + "\n";
    for (int i = 0; i < 10; ++i) script += "w10\n";
    script += "framedump e2eshot\n";
    for (int i = 0; i < 60; ++i) script += "w10\n";
    script += "quit\n";
    base.Write("main/e2e.cfg", script);

    const std::string output =
        RunUnderXvfb(base.root, {"+set", "vid_ref", "gl", "+set", "gl_mode", "3", "+set", "developer", "1",
                                 "+set", "vid_gamma", "1", "+exec", "e2e.cfg"},
                     120);
    ASSERT_NE(output.find("Console initialized."), std::string::npos)
        << "the program starts without the client's console; its output:\n" << output;
    ASSERT_NE(output.find("GL_RENDERER"), std::string::npos) << "the OpenGL renderer did not start:\n" << output;

    const fs::path shot = base.Main() / "e2eshot.tga";
    Picture pic;
    ASSERT_TRUE(ReadDump(shot, pic)) << "no frame was written to " << shot << "; output:\n" << output;
    EXPECT_EQ(pic.width, 640);
    EXPECT_EQ(pic.height, 480);

    // The console draws its text from column 1 (x = 8) on rows 8 pixels apart;
    // find the row that holds the marker.
    double best = 0;
    int best_y = -1;
    for (int y = 0; y + kGlyph <= pic.height; ++y) {
        const double m = MatchAt(pic, font, kMarker, kGlyph, y);
        if (m > best) {
            best = m;
            best_y = y;
        }
    }
    EXPECT_GT(best, 0.97) << "the marker line is not in the frame (best match " << best << " at y " << best_y
                          << "); output:\n"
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
