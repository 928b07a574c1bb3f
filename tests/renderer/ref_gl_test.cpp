// The OpenGL renderer without a display (SDL's off-screen video driver and a
// software OpenGL): pictures, font characters, fills and raw frames land in
// the frame where they should. Skipped where no off-screen OpenGL exists.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "engine/client/vid.h"
#include "engine/foundation/system.h"
#include "renderer/ref_test_env.h"
#include "support/environment.h"

// The software OpenGL driver keeps allocations for the life of the process,
// many of them in modules it has unloaded again (nothing to name in a leak
// suppression): leak checks are off in this program alone. The renderer's
// own code is leak-checked through the null renderer's tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using reftest::Tga;
using reftest::WriteFile;
using ReadPixelsFn = int (*)(int, int, int, int, uint8_t*);

class RefGlTest : public reftest::EngineScratch {
protected:
    ReadPixelsFn read_pixels = nullptr;

    void SetUp() override {
        EngineScratch::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        const std::string bvpic = std::string(BV_BINARY_DIR) + "/bin/bvpic ";
        std::filesystem::create_directories(Game() / "pics");
        ASSERT_EQ(system((bvpic + "font " + (Game() / "pics/confont.pcx").string()).c_str()), 0);
        ASSERT_EQ(system((bvpic + "palette " + (Game() / "pics/palette.pcx").string()).c_str()), 0);
        WriteFile(Game() / "pics/test.tga", Tga(4, 4, 10, 200, 30));
        Vid_SetRendererDir(BV_OUT_DIR);
        Sys_SetExitThrows(true);
        Cvar_SetString("vid_ref", "gl");
        Cvar_SetString("vid_gamma", "1");
        Cvar_SetString("gl_mode", "3");
        try {
            Vid_Startup();
        } catch (const SysExitRequest&) {
        }
        if (!video.renderer_loaded) BV_SKIP_FOR_MACHINE("no off-screen OpenGL here");
        read_pixels = reinterpret_cast<ReadPixelsFn>(Vid_RendererSymbol("RefGl_TestReadPixels"));
        ASSERT_NE(read_pixels, nullptr);
    }
    void TearDown() override {
        Vid_Shutdown();
        EngineScratch::TearDown();
    }
    // RGB of screen pixel (x, y) in a w x h read-back of the top-left corner.
    static std::vector<int> Pixel(const std::vector<uint8_t>& rgba, int w, int h, int x, int y) {
        const uint8_t* p = &rgba[size_t(((h - 1 - y) * w + x) * 4)];
        return {p[0], p[1], p[2]};
    }
};

TEST_F(RefGlTest, DrawsPicturesCharactersFillsAndRawFrames) {
    EXPECT_EQ(video.width, 640);
    EXPECT_EQ(video.height, 480);
    int w = 0, h = 0;
    ref.GetPicSize(&w, &h, "/pics/test.tga");
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    ref.GetPicSize(&w, &h, "nothing");
    EXPECT_EQ(w, 0);

    ref.BeginDisplayFrame(0);
    ref.FillRect(0, 0, 16, 16, 15);                  // palette white
    ref.FillRectColor(16, 0, 16, 16, 1, 0, 0, 1);    // red
    ref.DrawChar(32, 0, 11);                         // the block cursor glyph
    ref.DrawChar(48, 0, 11 | 128);                   // ... in the second colour
    ref.DrawPic(64, 0, "test.tga");
    uint8_t palette[768] = {};
    palette[3 * 1 + 2] = 255;   // raw colour 1 is blue
    const uint8_t raw[4] = {0, 1, 1, 0};
    ref.SetRawPalette(palette);
    ref.DrawRawFrame(80, 0, 8, 8, 2, 2, raw);
    ref.SetRawPalette(nullptr);

    const int rw = 96, rh = 16;
    std::vector<uint8_t> rgba(size_t(rw * rh * 4));
    ASSERT_EQ(read_pixels(0, 0, rw, rh, rgba.data()), 1);
    ref.EndDisplayFrame();

    EXPECT_EQ(Pixel(rgba, rw, rh, 5, 5), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(Pixel(rgba, rw, rh, 20, 5), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(Pixel(rgba, rw, rh, 34, 3), (std::vector<int>{255, 255, 255}));   // inside the glyph
    EXPECT_EQ(Pixel(rgba, rw, rh, 32, 3), (std::vector<int>{0, 0, 0}));         // its left margin
    EXPECT_EQ(Pixel(rgba, rw, rh, 34, 12), (std::vector<int>{0, 0, 0}));        // below the 8-pixel cell
    const std::vector<int> second = Pixel(rgba, rw, rh, 50, 3);
    EXPECT_GT(second[0], second[2]);                                             // gold, not white
    EXPECT_EQ(Pixel(rgba, rw, rh, 65, 1), (std::vector<int>{10, 200, 30}));
    EXPECT_EQ(Pixel(rgba, rw, rh, 69, 1), (std::vector<int>{0, 0, 0}));         // right of the 4 x 4 picture
    EXPECT_EQ(Pixel(rgba, rw, rh, 81, 1), (std::vector<int>{0, 0, 0}));         // raw colour 0
    EXPECT_EQ(Pixel(rgba, rw, rh, 86, 1), (std::vector<int>{0, 0, 255}));       // raw colour 1
}

TEST_F(RefGlTest, FrameDumpWritesOnlyPlainNamesInTheGameFolder) {
    Cmd_ExecuteLine("framedump ../escape");
    Cmd_ExecuteLine("framedump shot");
    ref.BeginDisplayFrame(0);
    ref.FillRect(0, 0, 640, 480, 15);
    ref.EndDisplayFrame();
    const std::string dump = reftest::ReadText(Game() / "shot.tga");
    ASSERT_EQ(dump.size(), 18u + 640u * 480u * 3u);
    EXPECT_EQ(uint8_t(dump[18]), 255);
    EXPECT_FALSE(std::filesystem::exists(root / "escape.tga"));
    EXPECT_NE(TakeConsole().find("framedump: bad name"), std::string::npos);
}

}  // namespace
