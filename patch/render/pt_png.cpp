#include "patch/render/pt_png.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "patch/render/pt_hires_budget.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool Type(const uint8_t* p, const char* name) { return std::memcmp(p, name, 4) == 0; }

// The predictor of the nearest of left, up and corner to left + up - corner
// (ties to left, then up).
inline int Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// Undoes one row's filter against the row above (zeros above the first),
// BPP bytes a pixel. The first pixel has no left neighbour: its bytes are
// done apart, so the loops over the rest carry no test.
template <int BPP>
void Unfilter(uint8_t* row, const uint8_t* up, size_t bytes, int filter) {
    switch (filter) {
        case 1:
            for (size_t i = BPP; i < bytes; ++i) row[i] = uint8_t(row[i] + row[i - BPP]);
            break;
        case 2:
            for (size_t i = 0; i < bytes; ++i) row[i] = uint8_t(row[i] + up[i]);
            break;
        case 3:
            for (size_t i = 0; i < BPP; ++i) row[i] = uint8_t(row[i] + (up[i] >> 1));
            for (size_t i = BPP; i < bytes; ++i) row[i] = uint8_t(row[i] + ((row[i - BPP] + up[i]) >> 1));
            break;
        case 4: {
            for (size_t i = 0; i < BPP; ++i) row[i] = uint8_t(row[i] + up[i]);   // Paeth(0, up, 0) is up
            // Left and corner carried in registers pixel by pixel.
            int left[BPP], corner[BPP];
            for (int k = 0; k < BPP; ++k) {
                left[k] = row[k];
                corner[k] = up[k];
            }
            for (size_t i = BPP; i < bytes; i += BPP)
                for (int k = 0; k < BPP; ++k) {
                    const int above = up[i + size_t(k)];
                    const int value = uint8_t(row[i + size_t(k)] + Paeth(left[k], above, corner[k]));
                    row[i + size_t(k)] = uint8_t(value);
                    left[k] = value;
                    corner[k] = above;
                }
            break;
        }
        default:   // 0, and unknown filters: the row stays
            break;
    }
}

// The image data: one inflate stream over the IDAT chunks, read as it is
// needed, so that each row goes straight from the stream to its place in
// the pixels. Every chunk is checked to lie inside the file before it is
// used; other chunks are skipped.
struct Stream {
    const uint8_t* data;
    size_t size;
    size_t at = PNG_HEADER_BYTES;   // the next chunk
    z_stream z{};
    bool started = false;
    bool ended = false;   // the stream's end was read
    bool iend = false;    // IEND was reached

    Stream(const uint8_t* file, size_t length) : data(file), size(length) {}
    ~Stream() {
        if (started) inflateEnd(&z);
    }
    // Moves to the next IDAT chunk's data; false at IEND or a broken chunk.
    bool NextData() {
        for (;;) {
            if (size - at < 12) return false;   // no room for a chunk: IEND missing
            const uint32_t length = Be32(data + at);
            if (length > size - at - 12) return false;
            const uint8_t* type = data + at + 4;
            const uint8_t* body = data + at + 8;
            at += size_t(length) + 12;
            if (Type(type, "IEND")) {
                iend = true;
                return false;
            }
            if (Type(type, "IDAT") && length > 0) {
                z.next_in = const_cast<uint8_t*>(body);
                z.avail_in = length;
                return true;
            }
        }
    }
    // Exactly n bytes of the inflated data into out; false when the stream
    // ends before them or is damaged.
    bool Read(uint8_t* out, size_t n) {
        if (!started) {
            if (inflateInit(&z) != Z_OK) return false;
            started = true;
        }
        if (ended) return n == 0;
        z.next_out = out;
        z.avail_out = uInt(n);
        while (z.avail_out > 0) {
            if (z.avail_in == 0 && !NextData()) return false;
            const int result = inflate(&z, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                ended = true;
                return z.avail_out == 0 && z.avail_in == 0;
            }
            if (result != Z_OK && !(result == Z_BUF_ERROR && z.avail_in == 0)) return false;
        }
        return true;
    }
    // After the last row: the stream ends there, no IDAT data follows it,
    // and IEND comes before the end of the file.
    bool End() {
        uint8_t spare = 0;
        while (!ended) {
            z.next_out = &spare;
            z.avail_out = 1;
            if (z.avail_in == 0 && !NextData()) return false;
            const int result = inflate(&z, Z_NO_FLUSH);
            if (z.avail_out == 0) return false;   // more rows than the header says
            if (result == Z_STREAM_END) ended = true;
            else if (result != Z_OK && !(result == Z_BUF_ERROR && z.avail_in == 0)) return false;
        }
        if (z.avail_in != 0) return false;
        if (NextData()) return false;   // image data after the stream's end
        return iend;
    }
};

// Reads, unfilters and spreads every row into R, G, B, A pixels. RGBA rows
// are inflated straight into their place and unfiltered there; RGB rows go
// through two rows of scratch (this one and the one above).
template <int BPP>
bool DecodeRows(Stream& stream, uint8_t* pixels, uint32_t w, uint32_t h) {
    const size_t bytes = size_t(w) * BPP;
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[bytes * (BPP == 4 ? 1 : 2)]());
    if (!scratch) return false;
    const uint8_t* up = scratch.get();   // zeros above the first row
    uint8_t* rows[2] = {scratch.get(), scratch.get() + (BPP == 4 ? 0 : bytes)};
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t filter = 0;
        uint8_t* dst = pixels + size_t(y) * size_t(w) * 4;
        uint8_t* row = BPP == 4 ? dst : rows[(y + 1) & 1];
        if (!stream.Read(&filter, 1) || !stream.Read(row, bytes)) return false;
        Unfilter<BPP>(row, up, bytes, filter);
        if (BPP == 3) {
            const uint8_t* src = row;
            for (uint32_t x = 0; x < w; ++x, src += 3, dst += 4) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
                dst[3] = 255;
            }
        }
        up = row;
    }
    return stream.End();
}

}  // namespace

uint8_t* Patch_Png_Decode(const uint8_t* data, int length, int* width, int* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    if (!data || length < PNG_HEADER_BYTES) return nullptr;
    if (std::memcmp(data, kSignature, 8) != 0 || Be32(data + 8) != 13 || !Type(data + 12, "IHDR")) return nullptr;
    const uint32_t w = Be32(data + 16), h = Be32(data + 20);
    const int depth = data[24], colour = data[25];
    if (w < 1 || h < 1) return nullptr;
    if (depth != 8 || (colour != 2 && colour != 6) || data[26] != 0 || data[27] != 0 || data[28] != 0) return nullptr;
    if (w > uint32_t(PNG_MAX_SIDE) || h > uint32_t(PNG_MAX_SIDE)) {
        // A picture of a kind this reader takes, only too large: its sides
        // tell the caller why it gets none.
        if (width) *width = int(std::min(w, uint32_t(INT32_MAX)));
        if (height) *height = int(std::min(h, uint32_t(INT32_MAX)));
        return nullptr;
    }
    const int channels = colour == 6 ? 4 : 3;
    auto* pixels = static_cast<uint8_t*>(std::malloc(size_t(w) * size_t(h) * 4));
    if (!pixels) return nullptr;
    Stream stream(data, size_t(length));
    if (!(channels == 4 ? DecodeRows<4>(stream, pixels, w, h) : DecodeRows<3>(stream, pixels, w, h))) {
        std::free(pixels);
        return nullptr;
    }
    Patch_HiresBudget_Decoded(size_t(w) * size_t(h) * 4);
    if (width) *width = int(w);
    if (height) *height = int(h);
    return pixels;
}

void Patch_Png_Free(uint8_t* pixels) { std::free(pixels); }
