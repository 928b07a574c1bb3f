// The cinematic file: an 8-bit video with its own palette and interleaved
// raw sound, 14 frames per second. All integers are 32-bit little-endian.
//
//   header:  width, height, sound rate, sound width (bytes), sound channels
//   tables:  256 blocks of 256 bytes; block p counts how often each byte
//            value follows byte value p in the frames
//   frames:  command (0 frame, 1 palette of 768 bytes then frame, 2 end),
//            compressed size (1..131072), compressed data, sound chunk
//
// Compressed data: the decoded length, then a bit stream (lowest bit of each
// byte first) of Huffman codes, each byte coded with the tree of the byte
// before it (the first with the tree of byte 0).
//
// This file is plain code over buffers: the client plays the format, the
// project's encoder writes it with the same trees.
#pragma once

#include <cstdint>

constexpr int CIN_FPS = 14;
constexpr int CIN_HEADER_SIZE = 20;
constexpr int CIN_TABLE_SIZE = 256 * 256;
constexpr int CIN_PALETTE_SIZE = 768;
constexpr int CIN_MAX_SIDE = 1024;
constexpr int CIN_MAX_COMPRESSED = 131072;
constexpr int CIN_MIN_RATE = 8000;
constexpr int CIN_MAX_RATE = 48000;

enum CIN_COMMAND : int {
    CIN_COMMAND_FRAME = 0,
    CIN_COMMAND_PALETTE = 1,   // a palette, then the frame
    CIN_COMMAND_END = 2,
};

struct CinHeader {
    int width, height;
    int sound_rate;       // 0: no sound
    int sound_width;      // bytes per sample
    int sound_channels;
};

// The header as stored (no checks).
CinHeader Cin_ReadHeader(const uint8_t* bytes);
// Sizes 1..1024, sound width and channels 1..2, rate 0 or 8000..48000.
bool Cin_HeaderValid(const CinHeader& header);
// Sample frames of the sound chunk after video frame `frame`.
int64_t Cin_SoundSamples(int64_t frame, int rate);

// One Huffman tree per context (the byte before). Node numbers below 256 are
// leaves (byte values); node 256 + i has its children at nodes[p][i].
struct CinTrees {
    int32_t nodes[256][256][2];
    int32_t node_count[256];   // the root (last node); below 256: no tree
};
// Builds the trees from the 256 count blocks: repeatedly the two unused
// nodes with the smallest non-zero counts (the lowest number on ties) become
// the children of a new node.
void Cin_BuildTrees(const uint8_t* counts, CinTrees* trees);

struct CinDecodeResult {
    bool ok;              // false: a code led into a context that has no tree
    int written;          // bytes written to out
    int consumed;         // bytes of the compressed data read, the length included
};
// Decodes one frame's compressed data into out, writing at most `capacity`
// bytes (and never more than the declared length).
CinDecodeResult Cin_DecodeFrame(const CinTrees& trees, const uint8_t* data, int size, uint8_t* out, int capacity);
// The decoded length a frame's compressed data declares (-1 when too short).
int64_t Cin_DeclaredLength(const uint8_t* data, int size);
