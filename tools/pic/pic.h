// bvpic: the picture writer of the project. It makes the console font, the
// palette picture and pictures described in a small text language, and writes
// them as 8-bit PCX (through the game palette), 32-bit TGA or PNG.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int PIC_MAX_SIDE = 4096;
constexpr int FONT_GLYPH = 8;                       // glyphs are 8 x 8
constexpr int FONT_SIDE = 16 * FONT_GLYPH;          // 16 x 16 glyphs
constexpr int PALETTE_TRANSPARENT = 255;            // index left see-through in PCX pictures
constexpr int FONT_FIRST_COLOUR = 15;               // palette index of the plain text
constexpr int FONT_SECOND_COLOUR = 6 * 16 + 13;     // palette index of highlighted text

using Palette = std::array<uint8_t, 768>;

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;   // rows top to bottom
    void Resize(int w, int h);
    void Put(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
};

// The game palette: 16 ramps of 16 shades (ramp 0 is the grey ramp, index 0
// black, index 15 white); index 255 is the transparent key.
const Palette& Pic_GamePalette();
// Nearest palette index of a colour (never the transparent key).
int Pic_NearestIndex(const Palette& palette, uint8_t r, uint8_t g, uint8_t b);

// Rows of a glyph: bit 7 is the left-most pixel.
std::array<uint8_t, FONT_GLYPH> Font_Glyph(int c);
// The console font picture: colour indices (FONT_SIDE x FONT_SIDE).
std::vector<uint8_t> Font_Indices();

// Files, written field by field.
std::vector<uint8_t> Pic_EncodePcx(int width, int height, const std::vector<uint8_t>& indices,
                                   const Palette& palette);
std::vector<uint8_t> Pic_EncodeTga(const Canvas& canvas);
// PNG: RGB when every pixel is opaque, else RGBA. Each row takes the filter
// (0..4) that codes it best, or forced_filter for every row when it is 0..4.
std::vector<uint8_t> Pic_EncodePng(const Canvas& canvas, int forced_filter = -1);
// Canvas through the palette (alpha below 128 becomes the transparent key).
std::vector<uint8_t> Pic_Quantise(const Canvas& canvas, const Palette& palette);

// Runs a picture description; false with a message in *error.
bool Pic_RunDescription(const std::string& text, Canvas* canvas, std::string* error);
