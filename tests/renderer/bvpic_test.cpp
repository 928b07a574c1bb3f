// bvpic, the picture writer: its font, palette and described pictures read
// back with the renderers' own decoder, and its refusals of bad descriptions.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <png.h>

#include "renderer/common/ref_pic.h"
#include "renderer/ref_test_env.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status;
    std::string output;
};

class BvpicTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/bv_pic_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    ToolRun Bvpic(const std::string& args) {
        const std::string cmd = std::string(BV_BINARY_DIR) + "/bin/bvpic " + args + " 2>&1";
        ToolRun r{-1, ""};
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[256];
        while (fgets(buf, sizeof(buf), p)) r.output += buf;
        const int status = pclose(p);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    PicImage Load(const fs::path& path) {
        const std::string text = reftest::ReadText(path);
        PicImage pic;
        EXPECT_TRUE(Pic_Decode(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()), &pic)) << path;
        return pic;
    }
    std::string Path(const char* name) const { return (dir / name).string(); }
    // bvpic draw <desc> p.png with an environment setting before it.
    ToolRun ToolRunWith(const std::string& env, const std::string& desc) {
        const std::string cmd = env + std::string(BV_BINARY_DIR) + "/bin/bvpic draw " + desc + " " + Path("p.png") + " 2>&1";
        ToolRun r{-1, ""};
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[256];
        while (fgets(buf, sizeof(buf), p)) r.output += buf;
        const int status = pclose(p);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
};

// Index of the pixel at (x, y) of an 8-bit picture.
int At(const PicImage& pic, int x, int y) { return pic.indices[size_t(y * pic.width + x)]; }

TEST_F(BvpicTest, FontHasTwoColoursAndTheSpecialGlyphs) {
    ASSERT_EQ(Bvpic("font " + Path("font.pcx")).status, 0);
    const PicImage font = Load(dir / "font.pcx");
    ASSERT_EQ(font.width, 128);
    ASSERT_EQ(font.height, 128);
    ASSERT_TRUE(font.has_palette);
    auto cell_colours = [&](int c) {
        std::string seen;   // 't' transparent, '1' first colour, '2' second colour, '?' anything else
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int i = At(font, (c & 15) * 8 + x, (c >> 4) * 8 + y);
                const char k = i == 255 ? 't' : i == 15 ? '1' : i == 6 * 16 + 13 ? '2' : '?';
                if (seen.find(k) == std::string::npos) seen += k;
            }
        std::sort(seen.begin(), seen.end());
        return seen;
    };
    EXPECT_EQ(cell_colours(' '), "t");
    EXPECT_EQ(cell_colours(' ' + 128), "t");
    for (int c : {int('A'), int('z'), int('0'), int('~'), 10, 11, 12, 13, 0x1D, 0x1E, 0x1F}) EXPECT_EQ(cell_colours(c), "1t") << c;
    // The menus' key-binding cursor is 189, their n with a tilde 133.
    for (int c : {'A' + 128, 0x80, 0x81, 0x82, 0x83, 11 + 128, 133, 189}) EXPECT_EQ(cell_colours(c), "2t") << c;
    // Each printable glyph differs from the others.
    for (int a = 33; a < 127; ++a)
        for (int b = a + 1; b < 127; ++b) {
            bool same = true;
            for (int y = 0; y < 8 && same; ++y)
                for (int x = 0; x < 8 && same; ++x)
                    same = At(font, (a & 15) * 8 + x, (a >> 4) * 8 + y) == At(font, (b & 15) * 8 + x, (b >> 4) * 8 + y);
            EXPECT_FALSE(same) << char(a) << " and " << char(b);
        }

    // The marks the menu texts use for accented letters ("f{cil", "dif~cil",
    // "resoluci^n", "m`sica") draw the letter below an accent: the lower
    // five rows are the plain letter's, the two top rows hold the accent.
    const struct {
        uint8_t mark;
        char letter;
    } accents[] = {{'{', 'a'}, {'}', 'e'}, {'~', 'i'}, {'^', 'o'}, {'`', 'u'}, {133, 'n'}};
    for (const auto& a : accents) {
        SCOPED_TRACE(std::to_string(a.mark) + " " + a.letter);
        bool accent = false;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int mark = At(font, (a.mark & 15) * 8 + x, (a.mark >> 4) * 8 + y);
                const int letter = At(font, (a.letter & 15) * 8 + x, (a.letter >> 4) * 8 + y);
                if (y < 2) accent = accent || mark != 255;
                // The n with a tilde is drawn in the second colour.
                else EXPECT_EQ(mark == 255, letter == 255) << x << "," << y;
            }
        EXPECT_TRUE(accent);
    }

    // The palette picture carries the same palette.
    ASSERT_EQ(Bvpic("palette " + Path("palette.pcx")).status, 0);
    const PicImage palette = Load(dir / "palette.pcx");
    EXPECT_EQ(palette.width, 16);
    EXPECT_EQ(At(palette, 15, 15), 255);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(palette.palette), 768),
              std::string(reinterpret_cast<const char*>(font.palette), 768));
    EXPECT_EQ(font.palette[0], 0);       // index 0 black
    EXPECT_EQ(font.palette[15 * 3], 255);  // index 15 white
}

TEST_F(BvpicTest, DescriptionsGiveTheSamePictureInBothFormats) {
    {
        std::ofstream f(dir / "p.pic");
        f << "# a test picture\n"
             "size 40 20\n"
             "fill 0 0 0\n"
             "rect 2 2 10 5 255 255 255   # white block\n"
             "gradient 0 10 40 10 0 0 0 255 0 0\n"
             "frame 30 0 10 10 1 0 255 0\n"
             "checker 20 0 4 4 2 0 0 0 255 255 255\n"
             "text 14 2 1 255 255 255 \"I\"\n";
    }
    ASSERT_EQ(Bvpic("draw " + Path("p.pic") + " " + Path("p.tga")).status, 0);
    ASSERT_EQ(Bvpic("draw " + Path("p.pic") + " " + Path("p.pcx")).status, 0);
    const PicImage tga = Load(dir / "p.tga");
    const PicImage pcx = Load(dir / "p.pcx");
    ASSERT_EQ(tga.width, 40);
    ASSERT_EQ(tga.height, 20);
    ASSERT_EQ(pcx.width, 40);
    auto rgba = [](const PicImage& p, int x, int y) {
        const uint8_t* q = &p.rgba[size_t((y * p.width + x) * 4)];
        return std::to_string(q[0]) + "," + std::to_string(q[1]) + "," + std::to_string(q[2]) + "," +
               std::to_string(q[3]);
    };
    EXPECT_EQ(rgba(tga, 3, 3), "255,255,255,255");
    EXPECT_EQ(rgba(tga, 0, 0), "0,0,0,255");
    EXPECT_EQ(rgba(tga, 0, 19), "255,0,0,255");    // gradient's last row
    EXPECT_EQ(rgba(tga, 30, 5), "0,255,0,255");    // frame's left side
    EXPECT_EQ(rgba(tga, 31, 5), "0,0,0,255");      // inside the frame
    EXPECT_EQ(rgba(tga, 22, 0), "255,255,255,255");  // second checker square
    // Pure black and white are palette colours: the PCX matches exactly there.
    for (auto [x, y] : {std::pair{3, 3}, std::pair{0, 0}, std::pair{22, 0}, std::pair{31, 5}})
        EXPECT_EQ(rgba(pcx, x, y), rgba(tga, x, y)) << x << "," << y;
}

// PNG output: RGB when opaque, RGBA otherwise, each forced row filter and
// the chosen ones, read back by the system's PNG library as the same pixels
// as the TGA of the same description; odd widths included.
TEST_F(BvpicTest, PngFilesHoldTheSamePixelsAsTheTga) {
    struct Case {
        const char* what;
        const char* text;
        int colour_type;
    };
    const Case cases[] = {
        {"opaque", "size 37 11\ngradient 0 0 37 11 10 200 30 250 0 90\nnoise 7 40 3 2\n", 2},
        {"see-through", "size 33 17\nradial 16 8 16 8 255 200 100 255 255 0 0 0\ntext 1 1 1 9 9 9 \"Ab\"\n", 6},
    };
    for (const Case& c : cases) {
        {
            std::ofstream f(dir / "p.pic", std::ios::trunc);
            f << c.text;
        }
        const std::string desc = Path("p.pic");
        const ToolRun tga_run = Bvpic("draw " + desc + " " + Path("p.tga"));
        ASSERT_EQ(tga_run.status, 0) << tga_run.output;
        const PicImage tga = Load(dir / "p.tga");
        for (const char* filter : {"", "0", "1", "2", "3", "4"}) {
            SCOPED_TRACE(std::string(c.what) + " filter " + filter);
            const std::string env = filter[0] ? std::string("BVPIC_PNG_FILTER=") + filter + " " : "";
            const ToolRun r = ToolRunWith(env, desc);
            ASSERT_EQ(r.status, 0) << r.output;
            const std::string file = reftest::ReadText(dir / "p.png");
            ASSERT_GT(file.size(), 33u);
            EXPECT_EQ(uint8_t(file[25]), c.colour_type);
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
            image.format = PNG_FORMAT_RGBA;
            std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
            ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
            EXPECT_EQ(int(image.width), tga.width);
            EXPECT_EQ(int(image.height), tga.height);
            EXPECT_TRUE(rgba == tga.rgba);
        }
    }
    // A bad forced filter writes nothing.
    EXPECT_NE(ToolRunWith("BVPIC_PNG_FILTER=5 ", Path("p.pic")).status, 0);
}

// Soft sprites: the ellipse fades from its centre colour to its rim colour,
// texels outside it stay see-through, and over see-through texels the colour
// keeps its full value (only the alpha is partial), so edges do not darken.
TEST_F(BvpicTest, RadialGivesASoftEdgedSprite) {
    {
        std::ofstream f(dir / "r.pic");
        f << "size 32 16\n"
             "radial 16 8 16 8 255 200 100 255 255 0 0 0\n"
             "rect 0 0 2 2 0 0 255\n"
             "radial 1 1 2 2 255 255 255 128 255 255 255 128\n";
    }
    ASSERT_EQ(Bvpic("draw " + Path("r.pic") + " " + Path("r.tga")).status, 0);
    const PicImage pic = Load(dir / "r.tga");
    ASSERT_EQ(pic.width, 32);
    auto at = [&](int x, int y) { return &pic.rgba[size_t((y * pic.width + x) * 4)]; };
    // The centre texel: nearly the centre colour, nearly opaque.
    EXPECT_GE(at(16, 8)[3], 230);
    EXPECT_GE(at(16, 8)[1], 180);
    // Half way out: half the alpha, the colour not darkened by it.
    const uint8_t* half = at(24, 8);
    EXPECT_NEAR(half[3], 128, 12);
    EXPECT_EQ(half[0], 255);
    EXPECT_NEAR(half[1], 100, 12);
    // A corner lies outside the ellipse.
    EXPECT_EQ(at(31, 15)[3], 0);
    // Half-transparent white over opaque blue blends as usual.
    EXPECT_EQ(at(0, 0)[3], 255);
    EXPECT_NEAR(at(0, 0)[0], 128, 2);
    EXPECT_EQ(at(0, 0)[2], 255);
}

TEST_F(BvpicTest, BadDescriptionsWriteNothing) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"rect 0 0 1 1 1 1 1\n", "line 1: size must come first"},
        {"size 0 5\n", "line 1: size W H"},
        {"size 5000 5\n", "line 1: size W H"},
        {"size 4 4\nblur 3\n", "line 2: unknown command blur"},
        {"size 4 4\nrect 0 0 x 1 1 1 1\n", "line 2: bad number x"},
        {"size 4 4\ntext 0 0 1 1 1 1 \"open\n", "line 2: unterminated text"},
        {"size 4 4\nfill 1 2\n", "line 2: fill R G B [A]"},
        {"size 4 4\nradial 2 2 0 2 1 1 1 1 1 1 1 1\n", "line 2: radial X Y RX RY"},
        {"size 4 4\nradial 2 2 2 2 1 1 1 1\n", "line 2: radial X Y RX RY"},
        {"# nothing\n", "no size given"},
    };
    for (const Case& c : cases) {
        {
            std::ofstream f(dir / "bad.pic", std::ios::trunc);
            f << c.text;
        }
        const ToolRun r = Bvpic("draw " + Path("bad.pic") + " " + Path("bad.tga"));
        EXPECT_EQ(r.status, 1) << c.text;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(dir / "bad.tga")) << c.text;
    }
    EXPECT_EQ(Bvpic("").status, 2);
    EXPECT_EQ(Bvpic("font " + Path("font.bmp")).status, 1);   // not a format it writes
    EXPECT_EQ(Bvpic("draw " + Path("none.pic") + " " + Path("x.tga")).status, 1);
}

}  // namespace
