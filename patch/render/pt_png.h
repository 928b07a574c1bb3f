// The library's PNG reader for high-resolution replacement pictures: 8-bit
// RGB and RGBA only (colour types 2 and 6), not interlaced. The files come
// from downloads, so every size and chunk is checked before it is used.
#pragma once

#include <cstdint>

// A side larger than this is refused from the header, before anything is
// allocated or inflated: no renderer's texture is larger, and a small file
// of a huge picture would otherwise cost gigabytes and minutes to decode.
constexpr int PNG_MAX_SIDE = 4096;
constexpr int PNG_HEADER_BYTES = 33;   // signature and the whole IHDR chunk

// Decodes a whole file into width x height R, G, B, A pixels (alpha 255 for
// RGB), rows top to bottom, in a block freed with Patch_Png_Free. A picture
// this reader takes but with a side above PNG_MAX_SIDE gives null with the
// header's sizes (too large, not damaged). Null (and zero sizes) for
// anything else: other depths or colour types, interlacing, a side of 0,
// a chunk reaching past the file, image data
// that inflates to more or less than height x (1 + channels x width) bytes,
// or no IEND. Checksums are not read; a row filter above 4 leaves the row
// as it is.
uint8_t* Patch_Png_Decode(const uint8_t* data, int length, int* width, int* height);
void Patch_Png_Free(uint8_t* pixels);
