// PCX and TGA encoders, written byte by byte in little-endian order.
#include <unordered_map>

#include "tools/pic/pic.h"

namespace {

// Holds the Canvas pixel store and turns pictures into PCX and TGA files in memory. For PCX,
// Pic_Quantise first maps the canvas to one palette index per pixel, and Pic_EncodePcx packs those
// indices row by row and appends the palette. Pic_EncodeTga reads the canvas directly and keeps
// its full colour and alpha. Both encoders end their runs at the row's edge, and Put16 fills
// header fields already allocated.
void Put16(std::vector<uint8_t>& out, size_t at, int v) {
    out[at] = uint8_t(v & 255);
    out[at + 1] = uint8_t((v >> 8) & 255);
}

}  // namespace

void Canvas::Resize(int w, int h) {
    width = w;
    height = h;
    // Clears every byte, so old contents are lost even when the size stays the same.
    rgba.assign(size_t(w) * size_t(h) * 4, 0);
}

void Canvas::Put(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Pixels outside the canvas are dropped; those inside are overwritten without blending.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

std::vector<uint8_t> Pic_Quantise(const Canvas& canvas, const Palette& palette) {
    std::vector<uint8_t> out(size_t(canvas.width) * size_t(canvas.height));
    // Remembers the match for each colour, since Pic_NearestIndex scans the whole palette.
    std::unordered_map<uint32_t, uint8_t> seen;
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* p = &canvas.rgba[i * 4];
        // Alpha 127 becomes transparent and 128 counts as opaque. Pic_NearestIndex skips the
        // transparent index, so an opaque pixel never turns into a hole.
        if (p[3] < 128) {
            out[i] = PALETTE_TRANSPARENT;
            continue;
        }
        const uint32_t key = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        auto it = seen.find(key);
        if (it == seen.end()) it = seen.emplace(key, uint8_t(Pic_NearestIndex(palette, p[0], p[1], p[2]))).first;
        out[i] = it->second;
    }
    return out;
}

std::vector<uint8_t> Pic_EncodePcx(int width, int height, const std::vector<uint8_t>& indices,
                                   const Palette& palette) {
    const int bytes_per_line = width + (width & 1);   // lines hold an even count
    std::vector<uint8_t> out(128, 0);
    out[0] = 0x0A;   // manufacturer
    out[1] = 5;      // version
    out[2] = 1;      // run-length coding
    out[3] = 8;      // bits per pixel
    // PCX stores the last column and row, not the size: width 320 is written as 319.
    Put16(out, 8, width - 1);
    Put16(out, 10, height - 1);
    Put16(out, 12, 72);
    Put16(out, 14, 72);
    out[65] = 1;     // one plane
    Put16(out, 66, bytes_per_line);
    Put16(out, 68, 1);   // colour palette
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = &indices[size_t(y) * size_t(width)];
        int x = 0;
        while (x < bytes_per_line) {
            const uint8_t v = x < width ? row[x] : 0;
            // The count has six bits, hence the limit of 63. The padding byte counts as 0 and may
            // join a run of zeros.
            int run = 1;
            while (x + run < bytes_per_line && run < 63 && (x + run < width ? row[x + run] : 0) == v) ++run;
            // A byte with both top bits set would read as a count, so even a single 0xC5 is
            // written as C1 C5.
            if (run > 1 || (v & 0xC0) == 0xC0) out.push_back(uint8_t(0xC0 | run));
            out.push_back(v);
            x += run;
        }
    }
    // This marker byte must stand directly before the 768 palette bytes that end the file.
    out.push_back(12);
    out.insert(out.end(), palette.begin(), palette.end());
    return out;
}

std::vector<uint8_t> Pic_EncodeTga(const Canvas& canvas) {
    std::vector<uint8_t> out(18, 0);
    out[2] = 10;                 // run-length coded true colour
    Put16(out, 12, canvas.width);
    Put16(out, 14, canvas.height);
    out[16] = 32;
    out[17] = 0x20 | 8;          // top-left origin, 8 alpha bits
    auto pixel = [&](int x, int y) { return &canvas.rgba[(size_t(y) * size_t(canvas.width) + size_t(x)) * 4]; };
    auto same = [&](int y, int a, int b) {
        const uint8_t *p = pixel(a, y), *q = pixel(b, y);
        return p[0] == q[0] && p[1] == q[1] && p[2] == q[2] && p[3] == q[3];
    };
    auto put_pixel = [&](const uint8_t* p) {
        out.push_back(p[2]);
        out.push_back(p[1]);
        out.push_back(p[0]);
        out.push_back(p[3]);
    };
    for (int y = 0; y < canvas.height; ++y) {
        int x = 0;
        while (x < canvas.width) {
            int run = 1;
            while (x + run < canvas.width && run < 128 && same(y, x, x + run)) ++run;
            if (run > 1) {
                // The low seven bits hold the count less one: a run of 5 gives 0x84.
                out.push_back(uint8_t(0x80 | (run - 1)));
                put_pixel(pixel(x, y));
                x += run;
                continue;
            }
            // Raw packet: up to the next pair of equal pixels.
            int n = 1;
            while (x + n < canvas.width && n < 128 && !(x + n + 1 < canvas.width && same(y, x + n, x + n + 1))) ++n;
            // A clear top bit marks raw pixels. A row A B C C gives 01 A B here, then 81 C as a
            // run.
            out.push_back(uint8_t(n - 1));
            for (int k = 0; k < n; ++k) put_pixel(pixel(x + k, y));
            x += n;
        }
    }
    return out;
}
