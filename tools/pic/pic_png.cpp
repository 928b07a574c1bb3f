// The PNG encoder: 8-bit RGB (every pixel opaque) or RGBA, not interlaced,
// each row with the filter that leaves the smallest sum of its bytes taken
// as signed values (the usual rule of thumb), all image data deflated into
// one IDAT chunk.
#include <zlib.h>

#include <cstdlib>

#include "tools/pic/pic.h"

namespace {

// Turns a Canvas into a complete PNG held in memory. Pic_EncodePng packs the pixels to three or
// four bytes each, lets FilterRow replace each byte by its difference from a prediction made from
// neighbouring bytes, and deflates the filtered rows as one stream. Chunk then frames header, data
// and end marker in that order, with Put32 writing numbers high byte first as PNG requires. A
// failed compression gives an empty vector instead of a file.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    Put32(out, uint32_t(body.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    // The checksum covers type and body but not the length, so start is taken after the length is
    // written.
    Put32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

int Paeth(int a, int b, int c) {
    // With a = 10, b = 20, c = 15, p is 15 and the distances are 5, 5 and 0, so c wins. Ties must
    // go to a, then b, because the decoder repeats the same choice.
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// One row under one filter (0 none, 1 Sub, 2 Up, 3 Average, 4 Paeth).
void FilterRow(const uint8_t* row, const uint8_t* up, size_t bytes, int bpp, int filter, uint8_t* out) {
    for (size_t i = 0; i < bytes; ++i) {
        const int a = i >= size_t(bpp) ? row[i - size_t(bpp)] : 0;
        const int b = up[i];
        const int c = i >= size_t(bpp) ? up[i - size_t(bpp)] : 0;
        int predict = 0;
        switch (filter) {
            case 1: predict = a; break;
            case 2: predict = b; break;
            case 3: predict = (a + b) >> 1; break;
            case 4: predict = Paeth(a, b, c); break;
            default: break;
        }
        // Wraps modulo 256: 3 minus a prediction of 250 stores 9, and the decoder's 250 + 9 wraps
        // back to 3.
        out[i] = uint8_t(row[i] - predict);
    }
}

}  // namespace

std::vector<uint8_t> Pic_EncodePng(const Canvas& canvas, int forced_filter) {
    bool alpha = false;
    // A single pixel below 255 switches the whole picture to RGBA.
    for (size_t i = 3; i < canvas.rgba.size() && !alpha; i += 4) alpha = canvas.rgba[i] != 255;
    const int channels = alpha ? 4 : 3;
    const size_t row_bytes = size_t(canvas.width) * size_t(channels);
    std::vector<uint8_t> pixels(row_bytes * size_t(canvas.height));
    for (size_t p = 0, q = 0; p < canvas.rgba.size(); p += 4)
        for (int k = 0; k < channels; ++k) pixels[q++] = canvas.rgba[p + size_t(k)];

    std::vector<uint8_t> raw;
    raw.reserve((row_bytes + 1) * size_t(canvas.height));
    const std::vector<uint8_t> zero(row_bytes, 0);
    std::vector<uint8_t> best(row_bytes), trial(row_bytes);
    for (int y = 0; y < canvas.height; ++y) {
        const uint8_t* row = &pixels[size_t(y) * row_bytes];
        const uint8_t* up = y ? row - row_bytes : zero.data();
        int chosen = 0;
        long best_cost = -1;
        for (int f = 0; f <= 4; ++f) {
            if (forced_filter >= 0 && f != forced_filter) continue;
            FilterRow(row, up, row_bytes, channels, f, trial.data());
            long cost = 0;
            for (uint8_t v : trial) cost += std::abs(int(int8_t(v)));
            // The strict comparison gives ties to the lower filter number.
            if (best_cost < 0 || cost < best_cost) {
                best_cost = cost;
                chosen = f;
                // The swap avoids a copy; FilterRow overwrites all of trial next time.
                best.swap(trial);
            }
        }
        raw.push_back(uint8_t(chosen));
        raw.insert(raw.end(), best.begin(), best.end());
    }
    uLongf packed_size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), 9) != Z_OK) return {};
    packed.resize(packed_size);

    std::vector<uint8_t> out = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    Put32(header, uint32_t(canvas.width));
    Put32(header, uint32_t(canvas.height));
    for (int v : {8, alpha ? 6 : 2, 0, 0, 0}) header.push_back(uint8_t(v));
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    return out;
}
