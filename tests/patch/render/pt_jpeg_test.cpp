// The screenshot JPEG writer, checked by decoding its files with the system's
// JPEG library: pictures come back within a quality's tolerance, the
// segments are laid out as written, the tables follow the quality, the
// Huffman tables are as good as an optimising re-code, and bad sizes or a
// short buffer fail cleanly.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "patch/render/pt_jpeg.h"

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;   // rows top to bottom
};

// A picture with smooth shading, edges and texture (no noise).
Picture MakePicture(int w, int h) {
    Picture p{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = &p.rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            px[0] = uint8_t(w > 1 ? x * 255 / (w - 1) : 200);
            px[1] = uint8_t(h > 1 ? y * 255 / (h - 1) : 40);
            px[2] = uint8_t(128 + 90 * std::sin(x * 0.11) * std::cos(y * 0.07));
            if ((x / 37 + y / 23) % 5 == 0) px[1] = uint8_t(255 - px[1]);
        }
    return p;
}

// The pixels as the renderer reads them back: bottom row first.
std::vector<uint8_t> BottomUp(const Picture& p) {
    std::vector<uint8_t> out(p.rgb.size());
    const size_t row = size_t(p.width) * 3;
    for (int y = 0; y < p.height; ++y)
        std::copy_n(&p.rgb[size_t(y) * row], row, &out[size_t(p.height - 1 - y) * row]);
    return out;
}

JpegParams Params(int quality) { return JpegParams{quality, 1, 0, 1}; }

std::vector<uint8_t> Encode(const Picture& p, int quality) {
    int size = int(size_t(p.width) * size_t(p.height) * 3 * 2 + 4096);
    std::vector<uint8_t> out(size_t(size), 0);
    const std::vector<uint8_t> pixels = BottomUp(p);
    const JpegParams params = Params(quality);
    EXPECT_TRUE(Patch_Shot_CompressJpeg(out.data(), p.height, &size, p.width, pixels.data(), &params));
    out.resize(size_t(size));
    return out;
}

// ---- The system library, reached in plain functions (its errors jump) -------------

struct JumpError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void ErrorJump(j_common_ptr info) {
    auto* e = reinterpret_cast<JumpError*>(info->err);
    info->err->format_message(info, e->message);
    longjmp(e->jump, 1);
}
void NoWarnings(j_common_ptr, int) {}

bool Decode(const std::vector<uint8_t>& file, Picture* out, char* why) {
    jpeg_decompress_struct info{};
    JumpError error{};
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = ErrorJump;
    error.mgr.emit_message = NoWarnings;
    if (setjmp(error.jump)) {
        snprintf(why, JMSG_LENGTH_MAX, "%s", error.message);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    out->width = int(info.output_width);
    out->height = int(info.output_height);
    out->rgb.assign(size_t(out->width) * size_t(out->height) * 3, 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &out->rgb[size_t(info.output_scanline) * size_t(out->width) * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// What an optimising re-code of the same coefficients makes of the file
// (the lossless table optimisation of the system's tools); 0 on failure.
unsigned long OptimisedSize(const std::vector<uint8_t>& file) {
    jpeg_decompress_struct in{};
    jpeg_compress_struct out{};
    JumpError error{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    in.err = jpeg_std_error(&error.mgr);
    out.err = in.err;
    error.mgr.error_exit = ErrorJump;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&out);
        jpeg_destroy_decompress(&in);
        free(buffer);
        return 0;
    }
    jpeg_create_decompress(&in);
    jpeg_create_compress(&out);
    jpeg_mem_src(&in, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&in, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
    jpeg_copy_critical_parameters(&in, &out);
    out.optimize_coding = TRUE;
    jpeg_mem_dest(&out, &buffer, &size);
    jpeg_write_coefficients(&out, coefficients);
    jpeg_finish_compress(&out);
    jpeg_finish_decompress(&in);
    jpeg_destroy_compress(&out);
    jpeg_destroy_decompress(&in);
    free(buffer);
    return size;
}

double Psnr(const Picture& a, const Picture& b) {
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        const double d = double(a.rgb[i]) - double(b.rgb[i]);
        sum += d * d;
    }
    const double mse = sum / double(a.rgb.size());
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

int Word(const std::vector<uint8_t>& f, size_t at) { return f[at] << 8 | f[at + 1]; }

// ---- Tests ---------------------------------------------------------------------------

// Sizes that are and are not whole blocks, at the qualities that matter: the
// system library decodes every file back to the picture (right way up,
// edges repeated, not mirrored) within the quality's tolerance, and an
// optimising re-code of the same coefficients is hardly smaller.
TEST(JpegWriter, PicturesDecodeBackWithinTheQualitysTolerance) {
    struct Size {
        int w, h;
    };
    struct Quality {
        int quality;
        double min_psnr;
    };
    const Size sizes[] = {{1, 1}, {7, 9}, {17, 16}, {1366, 768}};
    const Quality qualities[] = {{1, 18.0}, {50, 31.0}, {95, 42.0}, {100, 48.0}};
    for (const Size& s : sizes)
        for (const Quality& q : qualities) {
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " q" + std::to_string(q.quality));
            const Picture source = MakePicture(s.w, s.h);
            const std::vector<uint8_t> file = Encode(source, q.quality);
            ASSERT_GT(file.size(), 0u);
            Picture back;
            char why[JMSG_LENGTH_MAX] = "";
            ASSERT_TRUE(Decode(file, &back, why)) << why;
            ASSERT_EQ(back.width, s.w);
            ASSERT_EQ(back.height, s.h);
            EXPECT_GE(Psnr(source, back), q.min_psnr);
            const unsigned long optimised = OptimisedSize(file);
            ASSERT_GT(optimised, 0u);
            EXPECT_LE(double(file.size()), double(optimised) * 1.01 + 2) << optimised;
        }
}

// The file's segments in order, with their lengths and contents; the
// quantisation tables follow the quality.
TEST(JpegWriter, SegmentsAndTablesAreLaidOutAsWritten) {
    struct Case {
        int quality;
        int luma_first, chroma_first;   // first entries of the two tables
        int all;                        // every entry, when the table is flat (0: not)
    };
    const Case cases[] = {{100, 1, 1, 1}, {1, 255, 255, 255}, {50, 16, 17, 0}, {95, 2, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        const std::vector<uint8_t> f = Encode(MakePicture(17, 16), c.quality);
        ASSERT_GT(f.size(), 200u);
        size_t at = 0;
        EXPECT_EQ(Word(f, at), 0xFFD8);
        at += 2;
        const uint8_t app0[] = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
        EXPECT_EQ(std::vector<uint8_t>(f.begin() + long(at), f.begin() + long(at) + 18),
                  std::vector<uint8_t>(app0, app0 + 18));
        at += 18;
        for (int t = 0; t < 2; ++t) {
            EXPECT_EQ(Word(f, at), 0xFFDB);
            EXPECT_EQ(Word(f, at + 2), 67);
            EXPECT_EQ(f[at + 4], t);
            int32_t expected[64];
            Jpeg_QuantTable(c.quality, t == 1, expected);
            for (int k = 0; k < 64; ++k) {
                EXPECT_EQ(f[at + 5 + size_t(k)], expected[k]) << "table " << t << " entry " << k;
                if (c.all) {
                    EXPECT_EQ(expected[k], c.all);
                }
            }
            EXPECT_EQ(expected[0], t == 0 ? c.luma_first : c.chroma_first);
            at += 69;
        }
        const uint8_t sof[] = {0xFF, 0xC0, 0, 17, 8, 0, 16, 0, 17, 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1};
        EXPECT_EQ(std::vector<uint8_t>(f.begin() + long(at), f.begin() + long(at) + 19),
                  std::vector<uint8_t>(sof, sof + 19));
        at += 19;
        for (int id : {0x00, 0x10, 0x01, 0x11}) {
            ASSERT_EQ(Word(f, at), 0xFFC4);
            const int length = Word(f, at + 2);
            EXPECT_EQ(f[at + 4], id);
            int symbols = 0;
            for (int k = 0; k < 16; ++k) symbols += f[at + 5 + size_t(k)];
            EXPECT_EQ(length, 19 + symbols);
            EXPECT_GE(symbols, 1);
            at += 2 + size_t(length);
        }
        const uint8_t sos[] = {0xFF, 0xDA, 0, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
        EXPECT_EQ(std::vector<uint8_t>(f.begin() + long(at), f.begin() + long(at) + 14),
                  std::vector<uint8_t>(sos, sos + 14));
        at += 14;
        // Coded data: every 0xFF is stuffed, and the file ends at EOI.
        for (; at + 2 < f.size(); ++at)
            if (f[at] == 0xFF) {
                EXPECT_EQ(f[++at], 0) << at;
            }
        EXPECT_EQ(Word(f, f.size() - 2), 0xFFD9);
    }
}

// Blocks of every shape the first pass keeps for the second: crowded ones
// (noise: more values than a short list holds, and coded bytes of 0xFF in
// plenty), short lists whose DC value is 0 (mid-grey with single dots), and
// empty ones (flat mid-grey). Each file decodes back within its floor.
TEST(JpegWriter, KeptBlocksOfEveryShapeCodeBack) {
    enum Kind { NOISE, DOTS, GREY };
    struct Case {
        Kind kind;
        int quality;
        double min_psnr;
    };
    const Case cases[] = {{NOISE, 100, 45.0}, {NOISE, 75, 20.0}, {DOTS, 100, 50.0},
                          {DOTS, 50, 24.0},   {GREY, 100, 60.0}, {GREY, 50, 60.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " q" + std::to_string(c.quality));
        Picture p{67, 45, std::vector<uint8_t>(67 * 45 * 3, 128)};
        uint32_t seed = 7;
        for (size_t i = 0; i < p.rgb.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            if (c.kind == NOISE) p.rgb[i] = uint8_t(seed >> 24);
            if (c.kind == DOTS && i % 3 == 0 && (i / 3) % 29 == 0) p.rgb[i] = 250;
        }
        const std::vector<uint8_t> file = Encode(p, c.quality);
        ASSERT_GT(file.size(), 0u);
        Picture back;
        char why[JMSG_LENGTH_MAX] = "";
        ASSERT_TRUE(Decode(file, &back, why)) << why;
        EXPECT_GE(Psnr(p, back), c.min_psnr);
    }
}

// A flat picture has no AC coefficient at all: its AC tables still code the
// end of each block, and the file decodes to the colour.
TEST(JpegWriter, AFlatPictureStillHasValidAcTables) {
    Picture flat{40, 24, std::vector<uint8_t>(40 * 24 * 3)};
    for (size_t i = 0; i < flat.rgb.size(); i += 3) {
        flat.rgb[i] = 200;
        flat.rgb[i + 1] = 90;
        flat.rgb[i + 2] = 30;
    }
    const std::vector<uint8_t> file = Encode(flat, 90);
    Picture back;
    char why[JMSG_LENGTH_MAX] = "";
    ASSERT_TRUE(Decode(file, &back, why)) << why;
    for (size_t i = 0; i < back.rgb.size(); ++i) EXPECT_NEAR(back.rgb[i], flat.rgb[i], 3) << i;
}

// Sizes the frame header cannot hold, bad settings and what is not built are
// refused before anything is written; a buffer one byte short fails with a
// count of 0, and the exact size works.
TEST(JpegWriter, BadSettingsAndShortBuffersFailWithNothingCounted) {
    std::vector<uint8_t> pixels(3 * 70000, 100);
    std::vector<uint8_t> buffer(1 << 20, 0);
    struct Case {
        const char* what;
        int width, height;
        JpegParams params;
    };
    const Case cases[] = {
        {"too wide", 65536, 1, Params(90)},
        {"zero height", 8, 0, Params(90)},
        {"negative width", -8, 8, Params(90)},
        {"quality 0", 8, 8, Params(0)},
        {"quality 101", 8, 8, Params(101)},
        {"grey only (not built)", 8, 8, JpegParams{90, 0, 0, 1}},
        {"subsampled (not built)", 8, 8, JpegParams{90, 3, 0, 1}},
        {"subsampling past the table", 8, 8, JpegParams{90, 4, 0, 1}},
        {"one pass (not built)", 8, 8, JpegParams{90, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int size = int(buffer.size());
        EXPECT_FALSE(Patch_Shot_CompressJpeg(buffer.data(), c.height, &size, c.width, pixels.data(), &c.params));
        EXPECT_EQ(size, 0);
    }
    const JpegParams good = Params(90);
    int size = int(buffer.size());
    EXPECT_FALSE(Patch_Shot_CompressJpeg(nullptr, 8, &size, 8, pixels.data(), &good));
    EXPECT_EQ(size, 0);
    size = 0;
    EXPECT_FALSE(Patch_Shot_CompressJpeg(buffer.data(), 8, &size, 8, pixels.data(), &good));
    EXPECT_EQ(size, 0);
    // The widest row the header holds is accepted.
    size = int(buffer.size());
    EXPECT_TRUE(Patch_Shot_CompressJpeg(buffer.data(), 1, &size, 65535, pixels.data(), &good));
    EXPECT_GT(size, 0);

    const Picture p = MakePicture(64, 48);
    const std::vector<uint8_t> whole = Encode(p, 90);
    const std::vector<uint8_t> rows = BottomUp(p);
    for (int capacity : {1, 600, int(whole.size()) - 1}) {
        SCOPED_TRACE(capacity);
        std::vector<uint8_t> out(static_cast<size_t>(capacity));
        size = capacity;
        EXPECT_FALSE(Patch_Shot_CompressJpeg(out.data(), p.height, &size, p.width, rows.data(), &good));
        EXPECT_EQ(size, 0);
    }
    std::vector<uint8_t> exact(whole.size());
    size = int(exact.size());
    ASSERT_TRUE(Patch_Shot_CompressJpeg(exact.data(), p.height, &size, p.width, rows.data(), &good));
    EXPECT_EQ(exact, whole);
}

// Rows are taken only while a pass runs; a freed encoder begins again.
TEST(JpegWriter, RowsOnlyDuringAPass) {
    JpegEncoder e{};
    const uint8_t row[3 * 8] = {};
    EXPECT_FALSE(Patch_Jpeg_ProcessScanline(&e, row));
    std::vector<uint8_t> buffer(4096);
    JpegMemoryStream stream;
    Jpeg_MemoryStreamInit(&stream, buffer.data(), int32_t(buffer.size()));
    EXPECT_FALSE(Patch_Jpeg_Begin(nullptr, &e, 8, 1, Params(90)));
    ASSERT_TRUE(Patch_Jpeg_Begin(&stream.base, &e, 8, 1, Params(90)));
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_TRUE(Patch_Jpeg_ProcessScanline(&e, row));
        EXPECT_TRUE(Patch_Jpeg_ProcessScanline(&e, nullptr));
    }
    EXPECT_EQ(e.pass, JPEG_PASS_FINISHED);
    EXPECT_FALSE(Patch_Jpeg_ProcessScanline(&e, row));
    const int32_t written = stream.size;
    EXPECT_EQ(buffer[size_t(written) - 1], 0xD9);
    Patch_Jpeg_Free(&e);
    Patch_Jpeg_Free(&e);
    EXPECT_EQ(e.pass, JPEG_PASS_NONE);
    EXPECT_FALSE(Patch_Jpeg_ProcessScanline(&e, row));
}

}  // namespace
