// Picture files for the renderers: how a picture name becomes a game path,
// and the PCX (8-bit, run-length coded, with a palette) and TGA (true colour
// or grey, plain or run-length coded) formats. Every size, count and run is
// checked against the file: a bad file is refused, never read past its end.
#pragma once

#include <cstdint>
#include <vector>

constexpr int PIC_MAX_SIDE = 4096;     // widest and tallest picture accepted
constexpr int PIC_PATH_SIZE = 64;      // game paths of pictures (at most 63 characters)
constexpr int PCX_HEADER_SIZE = 128;
constexpr int PCX_PALETTE_TAIL = 769;  // marker byte 12 and 256 RGB triples at the end
constexpr int TGA_HEADER_SIZE = 18;

enum PIC_FORMAT : int { PIC_UNKNOWN = 0, PIC_PCX = 1, PIC_TGA = 2 };

// A decoded picture. PCX pictures keep their colour indices and palette;
// every picture has its RGBA form (rows top to bottom).
struct PicImage {
    int width = 0;
    int height = 0;
    PIC_FORMAT format = PIC_UNKNOWN;
    std::vector<uint8_t> indices;      // PCX only: width x height
    bool has_palette = false;
    uint8_t palette[768] = {};
    std::vector<uint8_t> rgba;         // width x height x 4
};

// Game path of a picture name. A name starting with '/' or '\\' is a path
// from the game folder's root ("/pics/conback.tga" is "pics/conback.tga");
// any other name lies in "pics/", with ".pcx" added when it has no extension
// (".tga" when alternate is set). false when the result would not fit.
bool Pic_GamePath(const char* name, char* out, int size, bool alternate);
bool Pic_HasExtension(const char* name);

PIC_FORMAT Pic_FormatOf(const uint8_t* data, int length);
// Size from the header alone; false for anything but a sound PCX or TGA header.
bool Pic_ReadSize(const uint8_t* data, int length, int* width, int* height);

// Full decoding. Index 255 of a PCX picture is transparent in its RGBA form.
bool Pic_DecodePcx(const uint8_t* data, int length, PicImage* out);
bool Pic_DecodeTga(const uint8_t* data, int length, PicImage* out);
bool Pic_Decode(const uint8_t* data, int length, PicImage* out);

// RGBA of colour indices through a palette; transparent_index < 0: none.
void Pic_IndicesToRgba(const uint8_t* indices, int count, const uint8_t* palette, int transparent_index,
                       uint8_t* rgba);
