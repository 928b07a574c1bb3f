// The JPEG writer of screenshots: a baseline JFIF encoder (8-bit samples,
// Huffman coding, one interleaved scan) without chroma subsampling, in two
// passes: the first counts the symbols, the second codes them with Huffman
// tables built for the picture. The transform is the factored DCT in
// single precision, its scale folded into the quantiser. The first
// pass keeps the quantised blocks (their non-zero values) when memory
// allows, so that the second codes them without transforming the picture
// again; otherwise only one row of 8x8 blocks is held at a time and the
// second pass repeats the work.
#pragma once

#include <cstdint>

#include "shared/ref_api.h"

constexpr int JPEG_MAX_SIDE = 65535;      // the frame header holds 16 bits
constexpr int JPEG_OUT_BUFFER = 2048;     // coded bytes gathered before a put

// Where the encoder writes. put takes all of the bytes (true) or none (false).
struct JpegOutputStream {
    bool (*put)(JpegOutputStream* stream, const uint8_t* data, int count);
};

// A stream into a caller's buffer. A put that does not fit appends nothing.
struct JpegMemoryStream {
    JpegOutputStream base;   // first: the encoder holds a pointer to it
    uint8_t* buffer;
    int32_t capacity;
    int32_t size;
};
void Jpeg_MemoryStreamInit(JpegMemoryStream* stream, uint8_t* buffer, int32_t capacity);

enum JPEG_PASS : uint8_t {
    JPEG_PASS_NONE = 0,       // not begun, or freed
    JPEG_PASS_COUNT = 1,      // counting symbols
    JPEG_PASS_CODE = 2,       // writing
    JPEG_PASS_FINISHED = 3,
};

// Huffman tables: 0 DC luminance, 1 DC chrominance, 2 AC luminance, 3 AC chrominance.
constexpr int JPEG_TABLES = 4;

struct JpegEncoder {
    JpegOutputStream* stream;
    JpegParams params;
    int width, height;
    int aligned_width;            // rounded up to whole 8x8 blocks
    int blocks_per_row;
    uint8_t* rows;                // 8 converted lines: planes of Y, Cb, Cr, aligned_width samples a line
    int lines_filled;
    int32_t quant[2][64];         // luminance, chrominance; zig-zag order
    float scale[2][64];           // 1 / (q x the DCT's scale), transposed (u * 8 + v)
    uint8_t* kept;                // quantised blocks of the first pass, packed (null: not kept)
    size_t kept_size;             // bytes stored
    size_t kept_capacity;
    size_t kept_read;             // next byte the second pass reads
    uint16_t codes[JPEG_TABLES][256];
    uint8_t code_sizes[JPEG_TABLES][256];
    uint8_t counts[JPEG_TABLES][17];    // codes per length 1..16
    uint8_t symbols[JPEG_TABLES][256];
    int symbol_count[JPEG_TABLES];
    uint32_t frequency[JPEG_TABLES][256];
    int32_t last_dc[3];
    uint64_t bit_buffer;          // the low bit_count bits are waiting
    int bit_count;
    uint8_t out[JPEG_OUT_BUFFER];
    int out_used;
    JPEG_PASS pass;
    bool ok;                      // once false, stays false
};

// Starts an encoder (any earlier row block is freed first: the encoder is
// zeroed, or freed, before its first begin). Refuses a null
// stream, sides outside 1..65535, quality outside 1..100, and what is not
// built: subsampling other than 1, one pass. Returns the ok flag.
bool Patch_Jpeg_Begin(JpegOutputStream* stream, JpegEncoder* encoder, int width, int height, const JpegParams& params);
// One row of width x 3 bytes (R, G, B), top row first; null ends the pass.
// Refused (false) outside the counting and coding passes.
bool Patch_Jpeg_ProcessScanline(JpegEncoder* encoder, const uint8_t* row);
// Frees the row block; the encoder may be begun again. Freeing twice is harmless.
void Patch_Jpeg_Free(JpegEncoder* encoder);

// The quantisation table of a quality (1..100) in zig-zag order, from the
// luminance (or chrominance) base table.
void Jpeg_QuantTable(int quality, bool chrominance, int32_t out[64]);

// A whole picture of 3-byte R, G, B pixels whose rows are stored bottom row
// first, into buffer. *size holds the capacity on entry and the bytes
// written on return (0 on any failure, a picture too big for the buffer
// included).
bool Patch_Shot_CompressJpeg(uint8_t* buffer, int height, int* size, int width, const uint8_t* pixels,
                             const JpegParams* params);
