// Picture files as the renderers read them: name rules, PCX and TGA decoding,
// and damaged files refused without reading outside them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "renderer/common/ref_pic.h"
#include "renderer/ref_test_env.h"

namespace {

using reftest::Bytes;
using reftest::Pcx;
using reftest::Put16;
using reftest::Tga;

std::string GamePath(const char* name, bool alternate = false) {
    char out[PIC_PATH_SIZE];
    return Pic_GamePath(name, out, sizeof(out), alternate) ? out : "<none>";
}

TEST(PicNames, GamePaths) {
    EXPECT_EQ(GamePath("/pics/conback.tga"), "pics/conback.tga");
    EXPECT_EQ(GamePath("\\pics/x.pcx"), "pics/x.pcx");
    EXPECT_EQ(GamePath("ch1"), "pics/ch1.pcx");
    EXPECT_EQ(GamePath("ch1", true), "pics/ch1.tga");
    EXPECT_EQ(GamePath("h_money.tga"), "pics/h_money.tga");
    EXPECT_EQ(GamePath("a.b/c"), "pics/a.b/c.pcx");   // a dot in a folder is no extension
    EXPECT_EQ(GamePath(""), "<none>");
    EXPECT_EQ(GamePath(std::string(70, 'x').c_str()), "<none>");   // never cut short
}

TEST(PicDecode, PcxWithItsPalette) {
    const Bytes file = Pcx(5, 3, 7);
    PicImage pic;
    ASSERT_TRUE(Pic_Decode(file.data(), int(file.size()), &pic));
    EXPECT_EQ(pic.format, PIC_PCX);
    EXPECT_EQ(pic.width, 5);
    EXPECT_EQ(pic.height, 3);
    ASSERT_TRUE(pic.has_palette);
    ASSERT_EQ(pic.indices.size(), 15u);
    for (uint8_t i : pic.indices) EXPECT_EQ(i, 7);
    // Palette entry 7 of the fixture is (7, 248, 3).
    EXPECT_EQ(pic.rgba[0], 7);
    EXPECT_EQ(pic.rgba[1], 248);
    EXPECT_EQ(pic.rgba[2], 3);
    EXPECT_EQ(pic.rgba[3], 255);

    // Index 255 is see-through.
    const Bytes clear = Pcx(2, 2, 255);
    ASSERT_TRUE(Pic_Decode(clear.data(), int(clear.size()), &pic));
    EXPECT_EQ(pic.rgba[3], 0);

    // Without the palette the picture still decodes (grey ramp).
    const Bytes bare = Pcx(4, 2, 100, false);
    ASSERT_TRUE(Pic_DecodePcx(bare.data(), int(bare.size()), &pic));
    EXPECT_FALSE(pic.has_palette);
    EXPECT_EQ(pic.rgba[0], 100);
}

TEST(PicDecode, PcxRunsAreBoundedByThePicture) {
    // One run of 63 for a 2 x 2 picture whose lines are 2 bytes: clipped.
    Bytes file = Pcx(2, 2, 9, false);
    file.resize(128);
    file.push_back(0xC0 | 63);
    file.push_back(9);
    PicImage pic;
    ASSERT_TRUE(Pic_DecodePcx(file.data(), int(file.size()), &pic));
    EXPECT_EQ(pic.indices, (Bytes{9, 9, 9, 9}));

    // Too little data for the picture, and a run cut off at the end.
    Bytes shortfile = Pcx(8, 8, 1, false);
    shortfile.resize(shortfile.size() - 3);
    EXPECT_FALSE(Pic_DecodePcx(shortfile.data(), int(shortfile.size()), &pic));
    Bytes cut = Pcx(2, 1, 1, false);
    cut.resize(128);
    cut.push_back(0xC2);
    EXPECT_FALSE(Pic_DecodePcx(cut.data(), int(cut.size()), &pic));
}

TEST(PicDecode, DamagedHeadersAreRefused) {
    struct Case {
        const char* what;
        Bytes file;
        bool header_bad;   // refused from the header alone
    };
    auto pcx_with = [](size_t at, uint8_t value) {
        Bytes b = Pcx(4, 4, 1);
        b[at] = value;
        return b;
    };
    auto pcx_size = [](int xmax, int ymax, int bytes_per_line) {
        Bytes b = Pcx(4, 4, 1);
        Put16(b, 8, xmax);
        Put16(b, 10, ymax);
        Put16(b, 66, bytes_per_line);
        return b;
    };
    auto tga_with = [](size_t at, uint8_t value) {
        Bytes b = Tga(4, 4);
        b[at] = value;
        return b;
    };
    const Case cases[] = {
        {"pcx not run-length coded", pcx_with(2, 0), true},
        {"pcx 4 bits per pixel", pcx_with(3, 4), true},
        {"pcx three planes", pcx_with(65, 3), true},
        {"pcx lines shorter than the width", pcx_size(3, 3, 2), true},
        {"pcx wider than allowed", pcx_size(PIC_MAX_SIDE, 3, PIC_MAX_SIDE + 2), true},
        {"pcx huge, almost no data", pcx_size(4000, 4000, 4000), false},
        {"pcx shorter than its header", Bytes(100, 0x0A), true},
        {"tga colour-mapped", tga_with(1, 1), true},
        {"tga 16 bits", tga_with(16, 16), true},
        {"tga grey with 24 bits", tga_with(2, 3), true},
        {"tga unknown type", tga_with(2, 9), true},
        {"tga zero width", tga_with(12, 0), true},
        {"tga id field past the end", [] {
             Bytes b(18, 0);
             b[0] = 200;
             b[2] = 2;
             Put16(b, 12, 1);
             Put16(b, 14, 1);
             b[16] = 24;
             return b;
         }(), true},
        {"tga pixels missing", [] {
             Bytes b = Tga(4, 4);
             b.resize(b.size() - 1);
             return b;
         }(), false},
        {"nothing", Bytes{}, true},
    };
    for (const Case& c : cases) {
        PicImage pic;
        int w = 0, h = 0;
        EXPECT_FALSE(Pic_Decode(c.file.data(), int(c.file.size()), &pic)) << c.what;
        if (c.header_bad) {
            EXPECT_FALSE(Pic_ReadSize(c.file.data(), int(c.file.size()), &w, &h)) << c.what;
        }
    }
}

TEST(PicDecode, TgaOrientationAndRuns) {
    // Bottom-up, 24 bits: the first stored row is the bottom one.
    Bytes up(18, 0);
    up[2] = 2;
    Put16(up, 12, 1);
    Put16(up, 14, 2);
    up[16] = 24;
    for (uint8_t v : {1, 2, 3, 4, 5, 6}) up.push_back(v);   // (b g r) bottom, then top
    PicImage pic;
    ASSERT_TRUE(Pic_DecodeTga(up.data(), int(up.size()), &pic));
    EXPECT_EQ(pic.rgba, (Bytes{6, 5, 4, 255, 3, 2, 1, 255}));

    // Run-length coded grey, top row first: a run over the row end, then raw
    // pixels, then a run claiming more than is left (clipped).
    Bytes rle(18, 0);
    rle[2] = 11;
    Put16(rle, 12, 3);
    Put16(rle, 14, 2);
    rle[16] = 8;
    rle[17] = 0x20;
    for (uint8_t v : {0x83, 10, 0x00, 20, 0xFF, 30}) rle.push_back(v);
    ASSERT_TRUE(Pic_DecodeTga(rle.data(), int(rle.size()), &pic));
    ASSERT_EQ(pic.rgba.size(), 24u);
    const uint8_t expect[6] = {10, 10, 10, 10, 20, 30};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pic.rgba[size_t(i * 4)], expect[i]) << i;

    // A raw packet running past the end of the file.
    Bytes cut = rle;
    cut.resize(18);
    cut.push_back(0x05);
    cut.push_back(1);
    EXPECT_FALSE(Pic_DecodeTga(cut.data(), int(cut.size()), &pic));
}

TEST(PicDecode, MutatedFilesNeverReadOutside) {
    // Every byte of small valid files replaced by a few telling values; the
    // decoder may accept or refuse, but must stay inside the buffer (the
    // sanitizers watch).
    for (const Bytes& base : {Pcx(6, 5, 3), Tga(4, 3)}) {
        for (size_t at = 0; at < base.size(); ++at) {
            for (uint8_t v : {uint8_t(0), uint8_t(1), uint8_t(0x7F), uint8_t(0xC0), uint8_t(0xFF)}) {
                Bytes b = base;
                b[at] = v;
                PicImage pic;
                if (Pic_Decode(b.data(), int(b.size()), &pic)) {
                    EXPECT_EQ(pic.rgba.size(), size_t(pic.width) * size_t(pic.height) * 4);
                }
                for (size_t cut : {size_t(17), size_t(127), b.size() / 2}) {
                    if (cut < b.size()) Pic_Decode(b.data(), int(cut), &pic);
                }
            }
        }
    }
}

}  // namespace
