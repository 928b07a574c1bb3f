// bvcin: the cinematic encoder. A small text describes the video (size,
// sound format, palettes, tones and runs of drawn frames); the encoder
// draws the frames, counts which byte follows which, builds the same
// Huffman trees the client builds from those counts and writes the file.
// The same text always gives the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/cin_format.h"

using CinPalette = std::array<uint8_t, CIN_PALETTE_SIZE>;

// One run of frames drawn the same way, with the palette and tone in force.
struct CinScene {
    int frames = 0;
    std::string pattern;          // "fill", "gradient" or "box"
    int colour = 0;               // fill and box
    bool new_palette = false;     // the first frame carries the palette
    CinPalette palette{};
    double tone = 0;              // Hz; 0 silence
    double amp = 0;               // 0..1 of full scale
};

struct CinDesc {
    CinHeader header{0, 0, 0, 1, 1};
    std::vector<CinScene> scenes;
};

// Parses the whole text; false with "<line>: <reason>" in *error (" <reason>"
// for what the whole text lacks).
bool CinDesc_Parse(const std::string& text, CinDesc* out, std::string* error);
// The palette indices of frame `t` of a scene (width x height).
std::vector<uint8_t> CinDesc_Draw(const CinDesc& desc, const CinScene& scene, int t);
// The whole file; false with a reason when a frame does not fit the format.
bool Cin_Encode(const CinDesc& desc, std::vector<uint8_t>* out, std::string* error);
