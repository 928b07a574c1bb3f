// The PNG reader against the system's PNG library on valid files (every row
// filter, RGB and RGBA, odd widths, many IDAT chunks, other chunks between)
// and against a table of hostile files that it must refuse without reading
// outside them.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "patch/render/pt_png.h"

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    Put32(out, uint32_t(body.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// The filter a writer applies to one row (the inverse of the reader's).
std::vector<uint8_t> Filter(const uint8_t* row, const uint8_t* up, size_t bytes, int bpp, int filter) {
    std::vector<uint8_t> out(bytes);
    for (size_t i = 0; i < bytes; ++i) {
        const int a = i >= size_t(bpp) ? row[i - size_t(bpp)] : 0;
        const int b = up[i];
        const int c = i >= size_t(bpp) ? up[i - size_t(bpp)] : 0;
        int predict = 0;
        if (filter == 1) predict = a;
        if (filter == 2) predict = b;
        if (filter == 3) predict = (a + b) >> 1;
        if (filter == 4) {
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            predict = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
        }
        out[i] = uint8_t(row[i] - predict);
    }
    return out;
}

struct PngSpec {
    int width = 5, height = 4;
    int depth = 8, colour = 6, interlace = 0;
    std::vector<int> filters = {0, 1, 2, 3, 4};   // row y uses filters[y % size]
    int idat_pieces = 1;
    bool extra_chunk = true;    // a text chunk before the image data
    bool iend = true;
    int raw_extra = 0;          // bytes added to (or, negative, cut from) the inflated rows
};

// Pixels of the described size: R, G, B(, A) rows top to bottom.
std::vector<uint8_t> Pixels(const PngSpec& s) {
    const int channels = s.colour == 6 ? 4 : 3;
    std::vector<uint8_t> px(size_t(s.width) * size_t(s.height) * size_t(channels));
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 37) ^ (i >> 3) * 11);
    return px;
}

std::vector<uint8_t> MakePng(const PngSpec& s, const std::vector<uint8_t>& pixels) {
    const int channels = s.colour == 6 ? 4 : 3;
    const size_t row = size_t(s.width) * size_t(channels);
    std::vector<uint8_t> raw;
    std::vector<uint8_t> zero(pixels.empty() ? 0 : row, 0);
    for (int y = 0; y < s.height && !pixels.empty(); ++y) {
        const int f = s.filters[size_t(y) % s.filters.size()];
        raw.push_back(uint8_t(f));
        const uint8_t* up = y ? &pixels[size_t(y - 1) * row] : zero.data();
        const std::vector<uint8_t> filtered = Filter(&pixels[size_t(y) * row], up, row, channels, f > 4 ? 0 : f);
        raw.insert(raw.end(), filtered.begin(), filtered.end());
    }
    if (s.raw_extra > 0) raw.insert(raw.end(), size_t(s.raw_extra), 7);
    if (s.raw_extra < 0) raw.resize(raw.size() - size_t(-s.raw_extra));
    uLongf packed_size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), 9);
    packed.resize(packed_size);

    std::vector<uint8_t> out = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    Put32(ihdr, uint32_t(s.width));
    Put32(ihdr, uint32_t(s.height));
    for (int v : {s.depth, s.colour, 0, 0, s.interlace}) ihdr.push_back(uint8_t(v));
    Chunk(out, "IHDR", ihdr);
    if (s.extra_chunk) Chunk(out, "tEXt", {'k', 0, 'v'});
    const size_t piece = packed.size() / size_t(s.idat_pieces) + 1;
    for (size_t at = 0; at < packed.size(); at += piece)
        Chunk(out, "IDAT", std::vector<uint8_t>(packed.begin() + long(at),
                                                packed.begin() + long(std::min(packed.size(), at + piece))));
    if (s.iend) Chunk(out, "IEND", {});
    return out;
}

// The system library's reading as R, G, B, A; empty when it refuses.
std::vector<uint8_t> LibPng(const std::vector<uint8_t>& file, int* w, int* h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) return {};
    *w = int(image.width);
    *h = int(image.height);
    return out;
}

std::vector<uint8_t> Ours(const std::vector<uint8_t>& file, int* w, int* h) {
    uint8_t* px = Patch_Png_Decode(file.data(), int(file.size()), w, h);
    if (!px) return {};
    std::vector<uint8_t> out(px, px + size_t(*w) * size_t(*h) * 4);
    Patch_Png_Free(px);
    return out;
}

TEST(PngDecode, ValidFilesDecodeAsTheSystemLibraryDoes) {
    struct Case {
        const char* what;
        PngSpec spec;
    };
    std::vector<Case> cases = {
        {"rgba, every filter", {}},
        {"rgb, every filter", {.colour = 2}},
        {"odd width, one pixel wide", {.width = 1, .height = 7, .colour = 2}},
        {"one pixel", {.width = 1, .height = 1}},
        {"wide, many pieces", {.width = 333, .height = 9, .idat_pieces = 17}},
        {"paeth only, no other chunks", {.width = 31, .height = 31, .filters = {4}, .extra_chunk = false}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = MakePng(c.spec, Pixels(c.spec));
        int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
        const std::vector<uint8_t> reference = LibPng(file, &w1, &h1);
        ASSERT_FALSE(reference.empty()) << c.what;
        const std::vector<uint8_t> ours = Ours(file, &w2, &h2);
        EXPECT_EQ(w2, w1) << c.what;
        EXPECT_EQ(h2, h1) << c.what;
        EXPECT_TRUE(ours == reference) << c.what;
    }
    // A file the system library wrote itself (its own filter choices).
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 77;
    image.height = 45;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(77 * 45 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 7 + (i / 300) * 13);
    png_alloc_size_t size = 0;
    ASSERT_TRUE(png_image_write_get_memory_size(image, size, 0, rgba.data(), 0, nullptr));
    std::vector<uint8_t> file(size);
    ASSERT_TRUE(png_image_write_to_memory(&image, file.data(), &size, 0, rgba.data(), 0, nullptr));
    file.resize(size);
    int w = 0, h = 0;
    EXPECT_TRUE(Ours(file, &w, &h) == rgba);
}

TEST(PngDecode, HostileAndUnsupportedFilesAreRefused) {
    struct Case {
        const char* what;
        PngSpec spec;
        bool empty_pixels;   // a header only (the sizes would not fit in memory)
        int w, h;            // the sizes reported: a too-large picture says how large
    };
    const Case cases[] = {
        {"0 x 0", {.width = 0, .height = 0}, true, 0, 0},
        {"2^31-1 wide", {.width = 0x7FFFFFFF, .height = 1}, true, 0x7FFFFFFF, 1},
        {"16385 high", {.width = 1, .height = 16385}, true, 1, 16385},
        {"4097 wide, whole", {.width = 4097, .height = 1}, false, 4097, 1},
        {"4097 high, whole", {.width = 2, .height = 4097}, false, 2, 4097},
        {"4097 wide, depth 16", {.width = 4097, .height = 1, .depth = 16}, true, 0, 0},
        {"depth 16", {.depth = 16}, false, 0, 0},
        {"palette", {.colour = 3}, false, 0, 0},
        {"grey", {.colour = 0}, false, 0, 0},
        {"interlaced", {.interlace = 1}, false, 0, 0},
        {"image data one byte short", {.raw_extra = -1}, false, 0, 0},
        {"image data one byte long", {.raw_extra = 1}, false, 0, 0},
        {"no IEND", {.iend = false}, false, 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = MakePng(c.spec, c.empty_pixels ? std::vector<uint8_t>{} : Pixels(c.spec));
        int w = -1, h = -1;
        EXPECT_TRUE(Ours(file, &w, &h).empty()) << c.what;
        EXPECT_EQ(w, c.w) << c.what;
        EXPECT_EQ(h, c.h) << c.what;
    }
    // Cut files: every length short of the whole, and a chunk whose length
    // reaches past the end. Each copy is exactly as long as it claims, so
    // the sanitizer catches a read past it.
    const PngSpec spec;
    const std::vector<uint8_t> whole = MakePng(spec, Pixels(spec));
    for (size_t n = 0; n < whole.size(); ++n) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(n));
        int w = 0, h = 0;
        EXPECT_TRUE(Ours(cut, &w, &h).empty()) << n << " bytes";
    }
    std::vector<uint8_t> past = whole;
    past[33 + 15 + 3] = 0xFF;   // the first IDAT's length (after the 15-byte text chunk)
    int w = 0, h = 0;
    EXPECT_TRUE(Ours(past, &w, &h).empty());
    // Image data after the end of the stream, in a chunk of its own.
    std::vector<uint8_t> trailing(whole.begin(), whole.end() - 12);
    Chunk(trailing, "IDAT", {0x03, 0x00});
    trailing.insert(trailing.end(), whole.end() - 12, whole.end());
    EXPECT_TRUE(Ours(trailing, &w, &h).empty());
    // A row filter above 4 leaves that row as it was stored.
    PngSpec odd;
    odd.filters = {0, 9};
    odd.colour = 2;
    const std::vector<uint8_t> pixels = Pixels(odd);
    const std::vector<uint8_t> decoded = Ours(MakePng(odd, pixels), &w, &h);
    ASSERT_EQ(decoded.size(), size_t(odd.width * odd.height * 4));
    for (int x = 0; x < odd.width * 3; ++x) EXPECT_EQ(decoded[size_t(odd.width * 4 + x / 3 * 4 + x % 3)], pixels[size_t(odd.width * 3 + x)]);
}

}  // namespace
