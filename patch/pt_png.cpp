/*
 * Decodes a PNG held in memory into a malloc'd block of four bytes per pixel. The header fixes the
 * exact size of the inflated data; the chunk walk then feeds each IDAT body to one Inflater, and
 * the rows are unfiltered in place and spread to R, G, B, A. Only 8-bit RGB and RGBA pictures
 * without interlacing are accepted. A failure at any step gives null with width and height left at
 * 0.
 */
#include "patch/pt_png.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr size_t kInflateStep = 256 * 1024;

// The first byte is widened before the shift, since shifting a value of 128 or more by 24 would
// not fit a signed int.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool Type(const uint8_t* p, const char* name) { return std::memcmp(p, name, 4) == 0; }

// Picks the neighbour closest to a + b - c, with ties going to a, then b. For a = 50, b = 60, c =
// 52 the estimate is 58, the distances are 8, 2 and 6, and b is returned.
int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Undoes one row's filter against the row above (zeros above the first).
void Unfilter(uint8_t* row, const uint8_t* up, size_t bytes, int bpp, int filter) {
    switch (filter) {
        case 1:
            // The first pixel has no left neighbour, so its bytes stay as they are.
            for (size_t i = size_t(bpp); i < bytes; ++i) row[i] = uint8_t(row[i] + row[i - size_t(bpp)]);
            break;
        case 2:
            for (size_t i = 0; i < bytes; ++i) row[i] = uint8_t(row[i] + up[i]);
            break;
        case 3:
            for (size_t i = 0; i < bytes; ++i) {
                const int left = i >= size_t(bpp) ? row[i - size_t(bpp)] : 0;
                // The sum is formed as an int, so it does not wrap at 256 before it is halved: 250
                // and 10 average to 130.
                row[i] = uint8_t(row[i] + ((left + up[i]) >> 1));
            }
            break;
        case 4:
            for (size_t i = 0; i < bytes; ++i) {
                const bool has_left = i >= size_t(bpp);
                const int left = has_left ? row[i - size_t(bpp)] : 0;
                const int corner = has_left ? up[i - size_t(bpp)] : 0;
                row[i] = uint8_t(row[i] + Paeth(left, up[i], corner));
            }
            break;
        default:   // 0, and unknown filters: the row stays
            break;
    }
}

// One inflate stream over the IDAT chunks into a buffer that grows with what
// comes out, never past the expected size (one byte more tells "too long").
struct Inflater {
    z_stream z{};
    bool started = false;
    bool ended = false;
    std::vector<uint8_t> out;
    size_t produced = 0;
    size_t expected = 0;

    ~Inflater() {
        // inflateEnd is due only after a successful inflateInit, and this covers every early
        // return of the decoder.
        if (started) inflateEnd(&z);
    }
    bool Feed(const uint8_t* data, uint32_t size) {
        if (!started) {
            if (inflateInit(&z) != Z_OK) return false;
            started = true;
        }
        if (ended) return size == 0;   // data after the stream's end
        z.next_in = const_cast<uint8_t*>(data);
        z.avail_in = size;
        while (z.avail_in > 0) {
            // The buffer stops at expected + 1 bytes. A 2 x 2 RGB picture expects 2 * (1 + 6) =
            // 14, so it gets 15, and output that reaches the 15th byte is rejected below.
            if (produced == out.size()) {
                if (out.size() > expected) return false;
                // Grown geometrically: a large picture is not copied over and
                // over while it comes out.
                const size_t grown = std::min(expected + 1, std::max(out.size() * 2, out.size() + kInflateStep));
                out.resize(grown);
            }
            // Set anew on every pass because the resize may have moved the buffer.
            z.next_out = out.data() + produced;
            z.avail_out = unsigned(out.size() - produced);
            const int result = inflate(&z, Z_NO_FLUSH);
            produced = out.size() - z.avail_out;
            if (produced > expected) return false;
            if (result == Z_STREAM_END) {
                ended = true;
                // Bytes left in the chunk after the end of the stream make the picture invalid.
                return z.avail_in == 0;
            }
            if (result != Z_OK && result != Z_BUF_ERROR) return false;
            // A buffer error with output space left means no progress is possible; with a full
            // buffer the next pass grows it and carries on.
            if (result == Z_BUF_ERROR && z.avail_out != 0) return false;
        }
        return true;
    }
};

}  // namespace

uint8_t* Patch_Png_Decode(const uint8_t* data, int length, int* width, int* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    if (!data || length < PNG_HEADER_BYTES) return nullptr;
    if (std::memcmp(data, kSignature, 8) != 0 || Be32(data + 8) != 13 || !Type(data + 12, "IHDR")) return nullptr;
    const uint32_t w = Be32(data + 16), h = Be32(data + 20);
    const int depth = data[24], colour = data[25];
    if (w < 1 || h < 1 || w > uint32_t(PNG_MAX_SIDE) || h > uint32_t(PNG_MAX_SIDE)) return nullptr;
    // The three zeros are the compression, filter and interlace methods. An interlaced picture
    // would not fit the plain top-to-bottom row layout used below.
    if (depth != 8 || (colour != 2 && colour != 6) || data[26] != 0 || data[27] != 0 || data[28] != 0) return nullptr;
    const int channels = colour == 6 ? 4 : 3;
    const uint64_t row_bytes = uint64_t(channels) * w;
    Inflater inflater;
    // Each row carries one filter byte ahead of its pixels.
    inflater.expected = size_t(uint64_t(h) * (1 + row_bytes));

    const size_t size = size_t(length);
    size_t at = PNG_HEADER_BYTES;
    bool found_end = false;
    while (!found_end) {
        // A chunk takes 12 bytes besides its body: length, type and CRC. This test comes first so
        // that the subtraction in the next one cannot wrap.
        if (size - at < 12) return nullptr;   // no room for a chunk: IEND missing
        const uint32_t chunk = Be32(data + at);
        if (chunk > size - at - 12) return nullptr;
        const uint8_t* type = data + at + 4;
        const uint8_t* body = data + at + 8;
        if (Type(type, "IDAT")) {
            if (!inflater.Feed(body, chunk)) return nullptr;
        } else if (Type(type, "IEND")) {
            found_end = true;
        }
        at += size_t(chunk) + 12;
    }
    // A stream that is cut short or unfinished is refused here, so the row loops can rely on h
    // full rows.
    if (!inflater.ended || inflater.produced != inflater.expected) return nullptr;

    // Rows unfiltered in place, then spread into R, G, B, A.
    const size_t stride = size_t(row_bytes) + 1;
    std::vector<uint8_t> zero(size_t(row_bytes), 0);
    uint8_t* raw = inflater.out.data();
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = raw + size_t(y) * stride;
        const uint8_t* up = y ? raw + size_t(y - 1) * stride + 1 : zero.data();
        // Rows must go from top to bottom, as each one is rebuilt from the already unfiltered row
        // above.
        Unfilter(row + 1, up, size_t(row_bytes), channels, row[0]);
    }
    // The caller owns this block and gives it back through Patch_Png_Free, hence malloc rather
    // than new.
    auto* pixels = static_cast<uint8_t*>(std::malloc(size_t(w) * size_t(h) * 4));
    if (!pixels) return nullptr;
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* src = raw + size_t(y) * stride + 1;
        uint8_t* dst = pixels + size_t(y) * size_t(w) * 4;
        if (channels == 4) {
            std::memcpy(dst, src, size_t(w) * 4);
            continue;
        }
        for (uint32_t x = 0; x < w; ++x, src += 3, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst[3] = 255;
        }
    }
    if (width) *width = int(w);
    if (height) *height = int(h);
    return pixels;
}

void Patch_Png_Free(uint8_t* pixels) { std::free(pixels); }
