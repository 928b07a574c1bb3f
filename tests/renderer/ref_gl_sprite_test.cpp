// Sprites in the OpenGL renderer without a display (SDL's off-screen video
// driver and a software OpenGL): each frame is a square of its picture that
// faces the view with its hot spot on the entity's origin; frame numbers are
// clamped, translucency blends, a missing picture shows the checker, broken
// files are refused, and a sprite kept over a level change keeps its
// pictures. Skipped where no off-screen OpenGL exists.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/client/video/vid.h"
#include "engine/foundation/common.h"
#include "engine/foundation/system.h"
#include "renderer/ref_gl_start.h"
#include "renderer/ref_test_env.h"
#include "shared/render_flags.h"
#include "support/environment.h"

// The software OpenGL driver keeps allocations for the life of the process
// (see ref_gl_test.cpp): leak checks are off in this program.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using reftest::Bytes;
using ReadPixelsFn = int (*)(int, int, int, int, uint8_t*);
using Rgb = std::vector<int>;

const Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0};

struct Frame {
    int width, height, origin_x, origin_y;
    const char* picture;
};

void Put32(Bytes& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}

// A sprite file: magic, version 2, frame count, then per frame its size, hot
// spot and a 64-byte picture name.
Bytes Sprite(const std::vector<Frame>& frames) {
    Bytes b(12 + frames.size() * 80, 0);
    memcpy(b.data(), "BVS2", 4);
    Put32(b, 4, 2);
    Put32(b, 8, int32_t(frames.size()));
    for (size_t i = 0; i < frames.size(); ++i) {
        const size_t at = 12 + i * 80;
        const Frame& f = frames[i];
        Put32(b, at, f.width);
        Put32(b, at + 4, f.height);
        Put32(b, at + 8, f.origin_x);
        Put32(b, at + 12, f.origin_y);
        memcpy(&b[at + 16], f.picture, strlen(f.picture));
    }
    return b;
}

// Frame 0: red, 40 x 40, hot spot at its top-left corner; frame 1: green,
// hot spot at its bottom-right corner.
Bytes TwoFrames() {
    return Sprite({{40, 40, 0, 0, "sprites/red.tga"}, {40, 40, 40, 40, "sprites/green.tga"}});
}

class RefGlSpriteTest : public reftest::EngineScratch {
protected:
    ReadPixelsFn read_pixels = nullptr;

    void SetUp() override {
        EngineScratch::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        const std::string bvpic = std::string(BV_BINARY_DIR) + "/bin/bvpic ";
        std::filesystem::create_directories(Game() / "pics");
        ASSERT_EQ(system((bvpic + "font " + (Game() / "pics/confont.pcx").string()).c_str()), 0);
        ASSERT_EQ(system((bvpic + "palette " + (Game() / "pics/palette.pcx").string()).c_str()), 0);
        std::filesystem::create_directories(Game() / "sprites");
        reftest::WriteFile(Game() / "sprites/red.tga", reftest::Tga(4, 4, 255, 0, 0));
        reftest::WriteFile(Game() / "sprites/green.tga", reftest::Tga(4, 4, 0, 255, 0));
        reftest::WriteFile(Game() / "sprites/two.sp2", TwoFrames());
        if (!reftest::StartGlRenderer()) BV_SKIP_FOR_MACHINE("no off-screen OpenGL here");
        read_pixels = reinterpret_cast<ReadPixelsFn>(Vid_RendererSymbol("RefGl_TestReadPixels"));
        ASSERT_NE(read_pixels, nullptr);
    }
    void TearDown() override {
        Vid_Shutdown();
        EngineScratch::TearDown();
    }

    // Draws the entities seen from (0, 0, z) along +x in the 640 x 480
    // window (at 100 units ahead a unit is 3.2 pixels) and reads the frame.
    std::vector<uint8_t> Draw(std::vector<RefEntity> ents, float z = 0) {
        RefDefinition v{};
        v.width = 640;
        v.height = 480;
        v.fov_x = 90;
        v.fov_y = 73.74f;
        v.view_origin = {0, 0, z};
        v.entity_count = int(ents.size());
        v.entities = ents.data();
        std::vector<uint8_t> rgba(size_t(640 * 480 * 4));
        ref.BeginDisplayFrame(0);
        ref.RenderScene(&v);
        EXPECT_EQ(read_pixels(0, 0, 640, 480, rgba.data()), 1);
        ref.EndDisplayFrame();
        return rgba;
    }
    static RefEntity At(RefModel* model, int frame, float z = 0) {
        RefEntity e{};
        e.model = model;
        e.origin = {100, 0, z};
        e.frame = e.old_frame = frame;
        return e;
    }
    // RGB of screen pixel (x, y), y down from the top.
    static Rgb Pixel(const std::vector<uint8_t>& rgba, int x, int y) {
        const uint8_t* p = &rgba[size_t(((479 - y) * 640 + x) * 4)];
        return {p[0], p[1], p[2]};
    }
};

// The origin is at the centre of the window (320, 240). Frame 0 hangs right
// of and below it, frame 1 left of and above it; out-of-range frame numbers
// take the nearest frame.
TEST_F(RefGlSpriteTest, FramesFaceTheViewFromTheirHotSpotBlendAndShowTheCheckerForAMissingPicture) {
    RefModel* sprite = ref.LoadModel("sprites/two.sp2");
    ASSERT_NE(sprite, nullptr) << TakeConsole();
    struct Case {
        int frame;
        Rgb below_right, above_left;
    } const cases[] = {
        {0, kRed, kBlack},
        {1, kBlack, kGreen},
        {-3, kRed, kBlack},
        {7, kBlack, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const std::vector<uint8_t> rgba = Draw({At(sprite, c.frame)});
        EXPECT_EQ(Pixel(rgba, 384, 304), c.below_right);
        EXPECT_EQ(Pixel(rgba, 256, 176), c.above_left);
        EXPECT_EQ(Pixel(rgba, 384, 176), kBlack);
        EXPECT_EQ(Pixel(rgba, 256, 304), kBlack);
        // 40 units at 100 ahead: 128 pixels from the origin, no more.
        EXPECT_EQ(Pixel(rgba, c.frame <= 0 ? 460 : 180, c.frame <= 0 ? 304 : 176), kBlack);
    }

    // Half see-through: half the red over the black.
    RefEntity faint = At(sprite, 0);
    faint.flags = ERF_TRANSLUCENT;
    faint.alpha = 0.5f;
    const Rgb blended = Pixel(Draw({faint}), 384, 304);
    EXPECT_NEAR(blended[0], 128, 3);
    EXPECT_EQ(blended[1], 0);

    // A frame without its picture shows the checker.
    reftest::WriteFile(Game() / "sprites/lost.sp2", Sprite({{40, 40, 20, 20, "sprites/nowhere.tga"}}));
    RefModel* lost = ref.LoadModel("sprites/lost.sp2");
    ASSERT_NE(lost, nullptr);
    const std::vector<uint8_t> checker = Draw({At(lost, 0)});
    // The magenta and black checker where the square stands, not plain white.
    int magenta = 0, white = 0;
    for (int y = 190; y < 290; y += 4)
        for (int x = 270; x < 370; x += 4) {
            const Rgb p = Pixel(checker, x, y);
            magenta += p == Rgb{255, 0, 255};
            white += p == Rgb{255, 255, 255};
        }
    EXPECT_GT(magenta, 0);
    EXPECT_EQ(white, 0);
}

TEST_F(RefGlSpriteTest, BrokenFilesAreRefusedAndAKeptSpriteKeepsItsPictures) {
    struct Case {
        const char* what;
        size_t at;
        int32_t value;
    } const cases[] = {
        {"magic", 0, 0x32535642 + 1},
        {"version", 4, 3},
        {"no frames", 8, 0},
        {"too many frames", 8, 33},
        {"frames past the end", 8, 3},
        {"width 0", 12, 0},
        {"height over 1024", 16, 1025},
        {"second frame's width below 0", 92, -40},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = TwoFrames();
        Put32(b, c.at, c.value);
        const std::string name = "sprites/bad" + std::to_string(n++) + ".sp2";
        reftest::WriteFile(Game() / name, b);
        EXPECT_EQ(ref.LoadModel(name.c_str()), nullptr);
    }
    for (size_t cut : {size_t(0), size_t(11), TwoFrames().size() - 1}) {
        SCOPED_TRACE(cut);
        Bytes b = TwoFrames();
        b.resize(cut);
        const std::string name = "sprites/cut" + std::to_string(cut) + ".sp2";
        reftest::WriteFile(Game() / name, b);
        EXPECT_EQ(ref.LoadModel(name.c_str()), nullptr);
    }
    EXPECT_NE(ref.LoadModel("sprites/two.sp2"), nullptr) << "the good file still loads";

    // A sprite the next level asks for again is kept with its pictures (the
    // images no model of the new level holds are freed at the end of a load).
    reftest::WriteFile(Game() / "maps/room.bsp", reftest::ReadBytes(std::string(BV_FIXTURE_DIR) + "/maps/box_room.bsp"));
    for (int level = 0; level < 2; ++level) {
        SCOPED_TRACE(level);
        ref.BeginLevelLoad("room");
        RefModel* sprite = ref.LoadModel("sprites/two.sp2");
        ASSERT_NE(sprite, nullptr);
        ref.EndLevelLoad();
        // In the box room (walls at 128), the sprite at 100 ahead, eye height.
        const std::vector<uint8_t> rgba = Draw({At(sprite, 0, 48)}, 48);
        EXPECT_EQ(Pixel(rgba, 384, 304), kRed);
    }
}

}  // namespace
