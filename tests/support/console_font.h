// The console font of the sample game (pics/confont.pcx, 16 x 16 cells of
// 8 x 8 pixels) decoded for tests that look for text in a frame dump.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

constexpr int kFontGlyph = 8;
constexpr int kFontSide = 128;
constexpr int kFontSeeThrough = 255;   // palette index of the blank pixels

struct ConsoleFont {
    std::vector<uint8_t> pixels;   // kFontSide x kFontSide palette indices
    uint8_t palette[768] = {};
    bool has_palette = false;
    int Index(int c, int x, int y) const {
        return pixels[size_t(((c >> 4) * kFontGlyph + y) * kFontSide + (c & 15) * kFontGlyph + x)];
    }
    bool Drawn(int c, int x, int y) const { return Index(c, x, y) != kFontSeeThrough; }
};

// An 8-bit run-length PCX of the font's size; the palette when the file ends
// with one. False for anything else.
bool DecodeConsoleFont(const std::vector<uint8_t>& pcx, ConsoleFont* font);

// Reads the font through the file system from the game folders under `root`
// (its packs included) and decodes it. False when it is missing or bad.
bool LoadConsoleFont(const std::filesystem::path& root, ConsoleFont* font);
