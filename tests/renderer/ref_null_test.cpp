// The null renderer as the engine sees it: the call log in order, picture
// sizes read from the picture files, handles for what exists, and the screen
// size it reports.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "engine/client/video/vid.h"
#include "engine/client/video/video_testing.h"
#include "engine/foundation/system.h"
#include "engine/foundation/foundation_testing.h"
#include "renderer/ref_counted_scene.h"
#include "renderer/ref_test_env.h"

namespace {

using reftest::Pcx;
using reftest::Tga;
using reftest::WriteFile;

using TestLogFn = const char* (*)(int);

class RefNullTest : public reftest::EngineScratch {
protected:
    TestLogFn test_log = nullptr;

    void SetUp() override {
        EngineScratch::SetUp();
        setenv("REF_NULL_LOG", "1", 1);
        Vid_SetRendererDir(BV_OUT_DIR);
        Sys_SetExitThrows(true);
        Cvar_SetString("vid_ref", "null");
        Cvar_SetString("vid_gamma", "1");
        Vid_Startup();
        ASSERT_TRUE(video.renderer_loaded);
        test_log = reinterpret_cast<TestLogFn>(Vid_RendererSymbol("RefNull_TestLog"));
        ASSERT_NE(test_log, nullptr);
        test_log(1);
    }
    void TearDown() override {
        Vid_Shutdown();
        EngineScratch::TearDown();
    }
    std::string TakeLog() { return test_log(1); }
};

TEST_F(RefNullTest, CallLogKeepsTheOrderOfAFrame) {
    const float tint[3] = {1, 0.5f, 0.25f};
    SceneLightStyle styles[MAX_LIGHT_STYLES] = {};
    RefEntity entities[3] = {};
    SceneParticle particles[5] = {};
    RefDefinition view{};
    view.x = 0;
    view.y = 8;
    view.width = 640;
    view.height = 400;
    view.fov_x = 90;
    view.fov_y = 73.5f;
    view.light_styles = styles;
    view.entity_count = 3;
    view.entities = entities;
    view.particle_count = 5;
    view.particles = particles;
    // The second entity is a view-weapon part with its own skins.
    entities[1].model = ref.LoadModel("*1");
    entities[1].frame = 7;
    entities[1].old_frame = 6;
    entities[1].flags = 4;
    entities[1].part_flag = 2;
    entities[1].part_skins[0] = 3;
    entities[1].part_skins_valid = 1;
    TakeLog();

    ref.BeginDisplayFrame(0);
    ref.RenderScene(&view);
    ref.DrawPicStretched(0, -240, 640, 480, "/pics/conback.tga");
    ref.DrawChar(8, 16, 'A');
    ref.DrawChar(16, 16, 'A' | 128);
    ref.DrawCharScaled(2, 30, 'b', tint, 1, 1);
    ref.DrawCharScaled(2, 40, 'c', nullptr, 2, 1.5f);
    ref.FillRect(0, 472, 640, 8, 2);
    ref.FillRectColor(0, 0, 640, 480, 0, 0, 0, 1);
    ref.DimScreen();
    ref.SetRawPalette(nullptr);
    ref.DrawRawFrame(0, 0, 640, 480, 320, 240, nullptr);
    ref.EndDisplayFrame();

    EXPECT_EQ(TakeLog(),
              "BeginDisplayFrame 0\n"
              "RenderScene 0 8 640 400 fov 90 73.5 ents 3 lights 0 particles 5 weather 0 flares 0 marks 0\n"
              "Entity 0 none frame 0 old 0 flags 0 part 0 skins -1 -1 -1 -1\n"
              "Entity 1 *1 frame 7 old 6 flags 4 part 2 skins 3 0 0 0\n"
              "Entity 2 none frame 0 old 0 flags 0 part 0 skins -1 -1 -1 -1\n"
              "DrawPicStretched 0 -240 640 480 /pics/conback.tga\n"
              "DrawChar 8 16 65\n"
              "DrawChar 16 16 193\n"
              "DrawCharScaled 2 30 98 1 0.5 0.25 1 1\n"
              "DrawCharScaled 2 40 99 - - - 2 1.5\n"
              "FillRect 0 472 640 8 2\n"
              "FillRectColor 0 0 640 480 0 0 0 1\n"
              "DimScreen\n"
              "SetRawPalette 0\n"
              "DrawRawFrame 0 0 640 480 320 240\n"
              "EndDisplayFrame\n");
}

// The client sends r_lightlevel with every move and the game's characters
// do not see a player in the dark: a renderer that lights nothing reports
// plain light once it drew a scene.
TEST_F(RefNullTest, ADrawnSceneReportsPlainLight) {
    Cvar_SetString("r_lightlevel", "0");
    RefDefinition view{};
    view.width = 640;
    view.height = 480;
    view.fov_x = 90;
    view.fov_y = 73.5f;
    ref.BeginDisplayFrame(0);
    ref.RenderScene(&view);
    ref.EndDisplayFrame();
    EXPECT_EQ(Cvar_Value("r_lightlevel"), 150.0f);
}

TEST_F(RefNullTest, EveryOperationIsLogged) {
    const Vector3 a{1, 2, 3}, b{0, 0, 1};
    ref.BeginLevelLoad("sample");
    ref.SetSkyName("dusk");
    ref.SetSkyMotion(2, a, 0.5f, b);
    RefModel* model = ref.LoadModel("*1");
    ref.LoadModelSkin(model, "001");
    ref.EndLevelLoad();
    ref.SpareSlot();
    ref.DrawPic(1, 2, "x");
    ref.DrawPicScaled(1, 2, "x", 0.75f);
    ref.DrawPicStretchedAlpha(1, 2, 3, 4, "x", 0.2f);
    ref.DrawCharMenu(5, 6, 'm');
    ref.DrawCharLarge(5, 6, 'L');
    ref.DrawTiles(0, 0, 64, 32, "/pics/backtile.tga");
    ref.ActivateApp(0);
    ref.SpawnParticleEffect(9, 0x20, a, b, 0, 0.7f, 0.5f, 0, 0.3f, 8, 12, 9, 14);
    ref.PlaceWorldEffect(a, 4);
    EXPECT_EQ(TakeLog(),
              "BeginLevelLoad sample\n"
              "SetSkyName dusk\n"
              "SetSkyMotion 2 1 2 3 0.5 0 0 1\n"
              "LoadModel *1 ok\n"
              "LoadModelSkin *1 001\n"
              "EndLevelLoad\n"
              "SpareSlot\n"
              "DrawPic 1 2 x\n"
              "DrawPicScaled 1 2 x 0.75\n"
              "DrawPicStretchedAlpha 1 2 3 4 x 0.2\n"
              "DrawCharMenu 5 6 109\n"
              "DrawCharLarge 5 6 76\n"
              "DrawTiles 0 0 64 32 /pics/backtile.tga\n"
              "ActivateApp 0\n"
              "SpawnParticleEffect 9 32 1 2 3 0 0 1 0 0.7 0.5 0 0.3 8 12 9 14\n"
              "PlaceWorldEffect 1 2 3 4\n");
}

TEST_F(RefNullTest, PictureSizesComeFromTheFiles) {
    WriteFile(Game() / "pics/conback.tga", Tga(320, 200));
    WriteFile(Game() / "pics/ch1.pcx", Pcx(16, 12, 7));
    WriteFile(Game() / "pics/only_tga.tga", Tga(5, 3));
    WriteFile(Game() / "pics/nopal.pcx", Pcx(9, 4, 1, false));
    WriteFile(Game() / "pics/broken.tga", reftest::Bytes{1, 2, 3, 4, 5});
    WriteFile(Game() / "pics/sub/deep.pcx", Pcx(33, 2, 0));
    WriteFile(Game() / "secret.pcx", Pcx(2, 2, 0));

    struct Case {
        const char* name;
        int w, h;
    };
    const Case cases[] = {
        {"/pics/conback.tga", 320, 200},   // a path from the game folder's root
        {"\\pics/conback.tga", 320, 200},
        {"conback.tga", 320, 200},         // a name with its extension lies in pics/
        {"ch1", 16, 12},                   // a bare name: pics/<name>.pcx
        {"only_tga", 5, 3},                // ... or pics/<name>.tga
        {"nopal", 9, 4},                   // the size needs no palette
        {"sub/deep", 33, 2},
        {"missing", 0, 0},
        {"/pics/broken.tga", 0, 0},        // not a picture
        {"../secret", 0, 0},               // outside the folder
        {"/../main/secret.pcx", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        int w = -1, h = -1;
        ref.GetPicSize(&w, &h, c.name);
        EXPECT_EQ(w, c.w) << c.name;
        EXPECT_EQ(h, c.h) << c.name;
    }
    // Sizes are remembered: the file may go away.
    std::filesystem::remove(Game() / "pics/ch1.pcx");
    int w = 0, h = 0;
    ref.GetPicSize(&w, &h, "ch1");
    EXPECT_EQ(w, 16);
    TakeLog();
    ref.GetPicSize(&w, &h, "missing");
    EXPECT_EQ(TakeLog(), "GetPicSize missing 0 0\n");
}

TEST_F(RefNullTest, HandlesOnlyForWhatExists) {
    WriteFile(Game() / "pics/a.pcx", Pcx(4, 4, 3));
    WriteFile(Game() / "pics/b.tga", Tga(4, 4));
    WriteFile(Game() / "models/box/tris.md2", reftest::Bytes{1, 2, 3});
    WriteFile(Game() / "players/thug/head_001.tga", Tga(2, 2));

    RefImage* a = ref.LoadPic("a");
    RefImage* b = ref.LoadPic("b.tga");
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(ref.LoadPic("a"), a);
    EXPECT_EQ(ref.LoadPic("nothing"), nullptr);

    RefModel* box = ref.LoadModel("models/box/tris.md2");
    EXPECT_NE(box, nullptr);
    EXPECT_EQ(ref.LoadModel("models/box/tris.md2"), box);
    EXPECT_NE(ref.LoadModel("*3"), nullptr);   // inline models have no file
    EXPECT_EQ(ref.LoadModel("models/none/tris.md2"), nullptr);
    EXPECT_EQ(ref.LoadModel(""), nullptr);
    EXPECT_NE(ref.LoadSkin("players/thug/head_001.tga"), nullptr);
    EXPECT_EQ(ref.LoadSkin("players/thug/head_999.tga"), nullptr);
    ref.LoadModelSkin(nullptr, "002");
    const std::string log = TakeLog();
    EXPECT_NE(log.find("LoadPic nothing none\n"), std::string::npos);
    EXPECT_NE(log.find("LoadModel models/none/tris.md2 none\n"), std::string::npos);
    EXPECT_NE(log.find("LoadModelSkin none 002\n"), std::string::npos);
}

TEST_F(RefNullTest, ScreenSizeFollowsItsVariables) {
    EXPECT_EQ(video.width, 1280);   // gl_mode 0
    EXPECT_EQ(video.height, 720);
    Cvar_SetString("gl_mode", "3");
    ref.BeginDisplayFrame(0);
    EXPECT_EQ(video.width, 640);
    EXPECT_EQ(video.height, 480);
    Cvar_SetString("null_width", "1920");
    Cvar_SetString("null_height", "1080");
    ref.BeginDisplayFrame(0);
    EXPECT_EQ(video.width, 1920);
    EXPECT_EQ(video.height, 1080);
    // A mode number outside the table falls back to 640 x 480.
    Cvar_SetString("null_width", "0");
    Cvar_SetString("gl_mode", "42");
    ref.BeginDisplayFrame(0);
    EXPECT_EQ(video.width, 640);
}

// What the renderer drew is written into its patch record after every scene:
// the entities, lights, both particle lists, and the effects still alive.
// An effect lives for at least the scene after its birth, then its life in
// scene time; a reset drops them all.
TEST_F(RefNullTest, EachSceneCountsWhatItDrewAndTheLiveEffects) {
    auto* record = static_cast<const RefPatchRecord*>(Vid_RendererSymbol(REF_PATCH_SYMBOL));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->counters.scenes, 0);
    reftest::CountedScene scene;
    RefDefinition& view = scene.view;
    const Vector3 zero{0, 0, 0};
    // Two short effects and a long one, born before the scene at 10 s.
    ref.SpawnParticleEffect(110, 0, zero, zero, 0, 0.5f, 1, 0, 0, 1, 1, 1, 1);
    ref.SpawnParticleEffect(110, 0, zero, zero, 0, 0.5f, 1, 0, 0, 1, 1, 1, 1);
    ref.SpawnParticleEffect(110, 0, zero, zero, 0, 3.0f, 1, 0, 0, 1, 1, 1, 1);
    reftest::ExpectCountsPerScene(*record, scene, {{10, 3}, {10.5f, 3}, {10.6f, 1}, {13, 1}, {13.1f, 0}},
                                  [](const RefDefinition* v) { ref.RenderScene(v); });
    // Negative counts from a bad view count as none.
    view.entity_count = -1;
    view.weather_count = -7;
    ref.SpawnParticleEffect(110, 0, zero, zero, 0, 1, 1, 0, 0, 1, 1, 1, 1);
    ref.RenderScene(&view);
    EXPECT_EQ(record->counters.entities, 0);
    EXPECT_EQ(record->counters.particles, 5);
    EXPECT_EQ(record->counters.effects, 1);
    record->services.effect_reset();
    ref.RenderScene(&view);
    EXPECT_EQ(record->counters.effects, 0);
}

}  // namespace
