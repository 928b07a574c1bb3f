// Screenshots with the library: the run-length TGA packets, the names the
// candidates get (map name, extension, unsafe map names), the capture
// options and their conditions, the files written (TGA that reads back,
// JPEG of noise at the top quality), and folders made with their parents.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "engine/foundation/common.h"
#include "patch/render/pt_shot.h"
#include "tests/patch/screen/pt_screen_fixture.h"

namespace {

using screen_fixture::ScreenTest;

// Each colour is written 0xRRGGBB and its bytes go out from the top down, so 0x102030 becomes 10
// 20 30 (hex), the R, G, B order Patch_Shot_WriteTgaRle takes. The highest byte is dropped.
std::vector<uint8_t> Pixels(const std::vector<uint32_t>& colours) {
    std::vector<uint8_t> out;
    for (uint32_t c : colours) {
        out.push_back(uint8_t(c >> 16));
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c));
    }
    return out;
}

// The packets as "r<count>" and "w<count>" words.
std::string Packets(const std::vector<uint8_t>& rle) {
    // The low seven bits of a head byte hold the count less one and the high bit marks a run: 0x81
    // reads as "r2" and 0x01 as "w2". A run carries one pixel of three bytes, a raw stretch
    // carries all of its pixels.
    std::string out;
    size_t at = 0;
    while (at < rle.size()) {
        const int head = rle[at++];
        const int count = (head & 127) + 1;
        if (!out.empty()) out += ' ';
        out += (head & 128 ? "r" : "w") + std::to_string(count);
        at += head & 128 ? 3 : size_t(count) * 3;
    }
    // A last packet whose pixels are cut short pushes the position past the end, and the added
    // words then make the comparison with the expected text fail.
    return at == rle.size() ? out : out + " (overrun)";
}

// Decodes run-length TGA packets back into B, G, R pixels.
std::vector<uint8_t> Unpack(const uint8_t* p, size_t size) {
    // Expects whole packets, since the bytes to read follow from the head byte alone and are not
    // checked against the size.
    std::vector<uint8_t> out;
    size_t at = 0;
    while (at < size) {
        const int head = p[at++];
        const int count = (head & 127) + 1;
        for (int i = 0; i < count; ++i) {
            // A run reads the same three bytes each time round, while a raw stretch moves on by a
            // pixel.
            const uint8_t* px = p + at + (head & 128 ? 0 : size_t(i) * 3);
            out.insert(out.end(), px, px + 3);
        }
        at += head & 128 ? 3 : size_t(count) * 3;
    }
    return out;
}

TEST(ScreenshotRle, PacketsFollowRunsAndRawStretches) {
    struct Case {
        const char* what;
        std::vector<uint32_t> colours;
        const char* packets;
    };
    // A packet holds at most 128 pixels, so 300 equal ones need 128 + 128 + 44.
    std::vector<uint32_t> three_hundred(300, 0x102030);
    // No two neighbours are equal here, so the 130 pixels stay raw and split at the same limit
    // into 128 + 2.
    std::vector<uint32_t> different(130);
    for (size_t i = 0; i < different.size(); ++i) different[i] = uint32_t(i);
    const Case cases[] = {
        {"300 equal", three_hundred, "r128 r128 r44"},
        {"one pixel", {0xABCDEF}, "w1"},
        {"two equal", {5, 5}, "r2"},
        {"raw then a run", {1, 2, 3, 3, 3}, "w2 r3"},
        {"run then raw", {7, 7, 1, 2}, "r2 w2"},
        {"130 different", different, "w128 w2"},
        {"pair inside raw", {1, 2, 2, 3}, "w1 r2 w1"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels = Pixels(c.colours);
        // The call gets a pointer it may write through, so the expected bytes come from a copy and
        // do not depend on what it leaves in the buffer.
        const std::vector<uint8_t> original = pixels;
        std::vector<uint8_t> rle;
        Patch_Shot_WriteTgaRle(pixels.data(), int(c.colours.size()), &rle);
        EXPECT_EQ(Packets(rle), c.packets) << c.what;
        // The packets give back every pixel, swapped to B, G, R.
        std::vector<uint8_t> expect = original;
        // Only the first and third byte of a pixel trade places; green stays in the middle.
        for (size_t i = 0; i + 2 < expect.size(); i += 3) std::swap(expect[i], expect[i + 2]);
        EXPECT_EQ(Unpack(rle.data(), rle.size()), expect) << c.what;
    }
}

TEST(ScreenshotNames, MapNamesKeepToPlainCharacters) {
    struct Case {
        const char* model;
        int size;
        const char* name;   // nullptr: refused
    };
    // The size counts the closing zero: with 5 bytes, "verylongname" is cut to the four letters
    // "very" and still accepted. A folder, a space, a percent sign, an empty name or a wrong
    // prefix or ending is refused, not repaired.
    const Case cases[] = {
        {"maps/town.bsp", 64, "town"},
        {"maps/Town_2-b.bsp", 64, "Town_2-b"},
        {"maps/verylongname.bsp", 5, "very"},
        {"maps/../../etc.bsp", 64, nullptr},
        {"maps/sub/town.bsp", 64, nullptr},
        {"maps/town", 64, nullptr},
        {"maps/.bsp", 64, nullptr},
        {"models/town.bsp", 64, nullptr},
        {"maps/to wn.bsp", 64, nullptr},
        {"maps/to%swn.bsp", 64, nullptr},
        {"", 64, nullptr},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that a refusal has to empty the text; a call that left it alone
        // would still show "x".
        char out[64] = "x";
        const bool ok = Patch_Shot_MapName(c.model, out, c.size);
        EXPECT_EQ(ok, c.name != nullptr) << c.model;
        EXPECT_STREQ(out, c.name ? c.name : "") << c.model;
    }
}

// Puts the client in a running level on the map town and replaces the engine's capture drawing
// with a recorder, so a test can read from `drawn` whether a redraw happened and which values were
// in force during it.
class ScreenshotTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        Bind(640, 480);
        cls.state = CONN_ACTIVE;
        cls.key_dest = KEYDEST_GAME;
        snprintf(cl.config_strings[CONFIG_MODELS + 1], CONFIGSTRING_SIZE, "maps/town.bsp");
        g_test = this;
        // The lambda captures nothing and so reaches the running test through g_test, which has to
        // be set before any capture.
        engine_patch_record.screen.Scr_DrawCaptureFrame = [](int hud, int messages) {
            ScreenshotTest& t = *g_test;
            // The values the drawing reads (the texts stay as they were).
            t.drawn += "hud " + std::to_string(hud) + " msg " + std::to_string(messages) + " hand " +
                       std::to_string(int(Cvar_Find("hand")->value)) + " crosshair " +
                       std::to_string(int(Cvar_Find("crosshair")->value)) + ";";
            if (t.throw_in_draw) throw std::runtime_error("error while drawing");
        };
        Cvar_FindOrCreate("hand", "1", 0);
        // Set as well as created, so the starting value does not depend on whether the variable
        // was there before. The capture tests expect to find 1 and 3 again afterwards.
        Cvar_SetString("hand", "1");
        Cvar_FindOrCreate("crosshair", "3", 0);
        Cvar_SetString("crosshair", "3");
    }
    void TearDown() override {
        // Cleared first, so that the pointer does not outlive the fixture it names.
        g_test = nullptr;
        ScreenTest::TearDown();
    }
    std::string Name(const char* candidate) {
        char path[64];
        snprintf(path, sizeof path, "%s", candidate);
        // The slot rewrites the path in place within these 64 bytes, which is the limit the long
        // map name in the table runs into.
        calls_.record.slots.shot_make_name(path, int(sizeof path));
        return path;
    }
    void Capture(std::vector<const char*> args) {
        calls_.record.slots.shot_capture(int(args.size()), args.data());
    }

    static inline ScreenshotTest* g_test = nullptr;
    std::string drawn;
    bool throw_in_draw = false;
};

TEST_F(ScreenshotTest, CandidatesGetTheExtensionAndTheMapName) {
    struct Case {
        const char* quality;
        const char* name;
        KEY_DEST dest;
        const char* model;
        const char* expect;
    };
    // The number 07 survives every change: the map's name and a dash replace only the letters
    // before it, and the quality picks the extension. In the last row 14 characters of folder, 42
    // of map name and 7 of "-07.tga" make 63, which with the closing zero fills the 64 bytes
    // exactly.
    const Case cases[] = {
        {"0", "0", KEYDEST_GAME, "maps/town.bsp", "main/scrnshot/bramvel07.tga"},
        {"95", "0", KEYDEST_GAME, "maps/town.bsp", "main/scrnshot/bramvel07.jpg"},
        {"0", "1", KEYDEST_GAME, "maps/town.bsp", "main/scrnshot/town-07.tga"},
        {"95", "1", KEYDEST_CONSOLE, "maps/town.bsp", "main/scrnshot/town-07.jpg"},
        // In the menu, without a map or with an unsafe one the name stays.
        {"0", "1", KEYDEST_MENU, "maps/town.bsp", "main/scrnshot/bramvel07.tga"},
        {"0", "1", KEYDEST_GAME, "", "main/scrnshot/bramvel07.tga"},
        {"0", "1", KEYDEST_GAME, "maps/../x.bsp", "main/scrnshot/bramvel07.tga"},
        // A long name is cut to fit the path's room (64 bytes here).
        {"0", "1", KEYDEST_GAME, "maps/abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz.bsp",
         "main/scrnshot/abcdefghijklmnopqrstuvwxyzabcdefghijklmnop-07.tga"},
    };
    for (const Case& c : cases) {
        Cvar_SetString("screenshot_quality", c.quality);
        Cvar_SetString("screenshot_name", c.name);
        cls.key_dest = c.dest;
        snprintf(cl.config_strings[CONFIG_MODELS + 1], CONFIGSTRING_SIZE, "%s", c.model);
        const std::string got = Name("main/scrnshot/bramvel07.tga");
        EXPECT_EQ(got, c.expect) << c.quality << " " << c.name << " " << c.model;
        EXPECT_LT(got.size(), 64u);
    }
}

TEST_F(ScreenshotTest, CaptureOptionsRedrawOnlyInARunningLevelAndPutTheGunBack) {
    struct Case {
        std::vector<const char*> args;
        CONNECTION_STATE state;
        KEY_DEST dest;
        const char* drawn;
    };
    // While drawing, "nogun" shows as hand 2 and crosshair 0. Options match in any case, and an
    // empty argument ends the list, so the "nogun" after it in the third row has no effect. An
    // unknown option, no option, a menu or a level not yet running gives no redraw at all.
    const Case cases[] = {
        {{"nogun", "nohud"}, CONN_ACTIVE, KEYDEST_GAME, "hud 0 msg 1 hand 2 crosshair 0;"},
        {{"NOMSG"}, CONN_ACTIVE, KEYDEST_CONSOLE, "hud 1 msg 0 hand 1 crosshair 3;"},
        {{"nohud", "", "nogun"}, CONN_ACTIVE, KEYDEST_GAME, "hud 0 msg 1 hand 1 crosshair 3;"},
        {{"other"}, CONN_ACTIVE, KEYDEST_GAME, ""},
        {{}, CONN_ACTIVE, KEYDEST_GAME, ""},
        {{"nogun"}, CONN_ACTIVE, KEYDEST_MENU, ""},
        {{"nogun"}, CONN_CONNECTED, KEYDEST_GAME, ""},
    };
    for (const Case& c : cases) {
        // The recorder appends, so each row has to start from an empty text.
        drawn.clear();
        cls.state = c.state;
        cls.key_dest = c.dest;
        Capture(c.args);
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(Cvar_Find("hand")->value, 1.0f);
        EXPECT_EQ(Cvar_Find("crosshair")->value, 3.0f);
        EXPECT_STREQ(Cvar_Find("hand")->text, "1");
    }
    // An error while drawing still puts them back.
    cls.state = CONN_ACTIVE;
    cls.key_dest = KEYDEST_GAME;
    // The flag counts only if the drawing is reached, hence the state set again above: the table's
    // last row left CONN_CONNECTED, where a capture draws nothing.
    throw_in_draw = true;
    EXPECT_THROW(Capture({"nogun"}), std::runtime_error);
    EXPECT_EQ(Cvar_Find("hand")->value, 1.0f);
    EXPECT_EQ(Cvar_Find("crosshair")->value, 3.0f);
}

// A frame as the renderer hands it over: header and bottom-up R, G, B.
std::vector<uint8_t> Frame(int w, int h, bool noise) {
    std::vector<uint8_t> data(18 + size_t(w) * size_t(h) * 3, 0);
    data[2] = 2;
    data[12] = uint8_t(w);
    data[13] = uint8_t(w >> 8);
    data[14] = uint8_t(h);
    data[15] = uint8_t(h >> 8);
    data[16] = 24;
    // A fixed seed gives the same noise on every run.
    uint32_t seed = 12345;
    for (size_t i = 18; i < data.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        // Without noise the picture is grey bands of 40 pixels, each 50 brighter than the last and
        // wrapping at 256. The 18 header bytes count as six pixels, so the first band has only 34.
        // All three bytes of a pixel are equal, since 18 divides by three.
        data[i] = noise ? uint8_t(seed >> 16) : uint8_t((i / 3 / 40) * 50);
    }
    return data;
}

// A file that cannot be opened gives an empty vector, so callers check the size or the contents.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

bool JpegSize(const std::vector<uint8_t>& file, int* w, int* h) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr err{};
    // The error handler has to be in place before the decompressor is created, because creating it
    // can already report through it.
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    // The library reads straight from this memory, so the file's bytes must stay alive until the
    // decompressor is destroyed.
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    const bool ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    *w = int(info.image_width);
    *h = int(info.image_height);
    jpeg_destroy_decompress(&info);
    return ok;
}

TEST_F(ScreenshotTest, FilesAreRunLengthTgaOrJpegAndFailuresLeaveNothing) {
    // Run-length TGA: type 10, the same header otherwise, pixels that unpack
    // to the frame in B, G, R.
    Cvar_SetString("screenshot_quality", "0");
    // A width above 255 makes both bytes of the width count.
    std::vector<uint8_t> frame = Frame(300, 2, false);
    const std::vector<uint8_t> original = frame;
    ASSERT_EQ(calls_.record.slots.shot_write(frame.data(), int(frame.size()), "shot.tga"), 1);
    const std::vector<uint8_t> tga = ReadFile("shot.tga");
    ASSERT_GT(tga.size(), 18u);
    EXPECT_EQ(tga[2], 10);
    // Compares offsets 12 to 16: width, height and bits per pixel.
    EXPECT_TRUE(std::equal(tga.begin() + 12, tga.begin() + 17, original.begin() + 12));
    // Only the colour order is changed here, not the rows, so the file must keep the frame's
    // bottom-up order.
    std::vector<uint8_t> expect(original.begin() + 18, original.end());
    for (size_t i = 0; i + 2 < expect.size(); i += 3) std::swap(expect[i], expect[i + 2]);
    EXPECT_EQ(Unpack(tga.data() + 18, tga.size() - 18), expect);
    // The frame has 1818 bytes, so the limit is 454. Its sixteen grey bands need only a few
    // packets of four bytes each.
    EXPECT_LT(tga.size(), original.size() / 4);

    // Noise at quality 100 codes larger than the raw pixels: still a whole
    // file that reads back, never an empty one.
    Cvar_SetString("screenshot_quality", "150");
    frame = Frame(64, 48, true);
    ASSERT_EQ(calls_.record.slots.shot_write(frame.data(), int(frame.size()), "noise.jpg"), 1);
    const std::vector<uint8_t> jpeg = ReadFile("noise.jpg");
    int w = 0, h = 0;
    ASSERT_TRUE(JpegSize(jpeg, &w, &h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);

    // A file that cannot be made: nothing written, no "Wrote".
    frame = Frame(8, 8, false);
    EXPECT_EQ(calls_.record.slots.shot_write(frame.data(), int(frame.size()), "nofolder/x/shot.jpg"), 0);
    // Writing does not create missing folders; that is left to shot_make_folder.
    EXPECT_FALSE(std::filesystem::exists("nofolder"));
    // A header that claims more pixels than the buffer holds.
    frame[12] = 200;
    // The width's low byte goes from 8 to 200, so the header asks for 200 x 8 x 3 = 4800 bytes
    // where 192 are held. The write must refuse before it creates the file.
    EXPECT_EQ(calls_.record.slots.shot_write(frame.data(), int(frame.size()), "big.jpg"), 0);
    EXPECT_FALSE(std::filesystem::exists("big.jpg"));
}

TEST_F(ScreenshotTest, FoldersAreMadeWithTheirParents) {
    EXPECT_EQ(calls_.record.slots.shot_make_folder("newmod/deeper/scrnshot"), 1);
    EXPECT_TRUE(std::filesystem::is_directory("newmod/deeper/scrnshot"));
    // The folder exists by now and the path ends in a slash; both still count as success.
    EXPECT_EQ(calls_.record.slots.shot_make_folder("newmod/deeper/scrnshot/"), 1);
    std::ofstream("afile") << "x";
    // A plain file stands where the parent folder would have to be, so the call reports failure.
    EXPECT_EQ(calls_.record.slots.shot_make_folder("afile/scrnshot"), 0);
    EXPECT_EQ(calls_.record.slots.shot_make_folder(""), 0);
}

}  // namespace
