// One rendered view: when a view is drawn at all, the scene rebuilt from the
// current frame or kept while paused, the switches that empty lists, the view
// definition the renderer receives, the statistics and the crosshair. The last
// test runs the null renderer library and reads its call log.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/command_layers.h"
#include "tests/engine/client/client_records.h"
#include "engine/client/entities/cl_ents.h"
#include "engine/client/entities/entities_testing.h"
#include "engine/client/effects/cl_fx.h"
#include "engine/client/client.h"
#include "engine/client/menu/menu.h"
#include "engine/client/screen/scr.h"
#include "engine/client/video/vid.h"
#include "engine/client/video/video_testing.h"
#include "engine/client/view/view.h"
#include "engine/client/view/view_testing.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"

namespace {

namespace fs = std::filesystem;

std::string& g_console = CapturedText();

// What the renderer received.
struct Rendered {
    RefDefinition def;
    std::vector<RefEntity> entities;
    std::vector<SceneLight> lights;
};
std::vector<Rendered> g_scenes;
std::vector<std::string> g_pics;

// The models "models/m1" to "models/m3" are the renderer handles &g_models[0..2].
char g_models[3];
RefModel* FakeLoadModel(const char* name) {
    const size_t n = strlen(name);
    const int i = n ? name[n - 1] - '1' : -1;
    return i >= 0 && i < 3 ? reinterpret_cast<RefModel*>(&g_models[i]) : nullptr;
}

// An entity of the current frame drawing model `model_index` at `frame`.
void AddFrameEntity(int number, int model_index, int frame) {
    EntityState s{};
    s.number = number;
    s.model_index = model_index;
    s.frame = frame;
    cl_entities[number].current = cl_entities[number].previous = s;
    cl.parse_ring[(cl.frame.first_entity + cl.frame.entity_count) & CL_ParseRingMask()] = s;
    ++cl.frame.entity_count;
}

void FakeRenderScene(const RefDefinition* d) {
    Rendered r{*d, {}, {}};
    r.entities.assign(d->entities, d->entities + d->entity_count);
    r.lights.assign(d->lights, d->lights + d->light_count);
    g_scenes.push_back(r);
}
void FakeDrawPic(int x, int y, const char* name) {
    g_pics.push_back(std::to_string(x) + " " + std::to_string(y) + " " + name);
}

class ViewRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartCommandLayers();
        clrecords::Reset();
        View_Init();
        View_ResetHooks();
        CL_ResetEntityView();
        // The screen's rectangle for the view this frame, nothing marked yet.
        scr_state.view_rect = {16, 8, 640, 480};
        scr_state.dirty = SCR_DIRTY_EMPTY;
        ref.RenderScene = FakeRenderScene;
        ref.DrawPic = FakeDrawPic;
        ref.LoadModel = FakeLoadModel;
        g_scenes.clear();
        g_pics.clear();
        g_console.clear();

        memset(&cl, 0, sizeof(cl));
        memset(cl_entities, 0, sizeof(cl_entities));
        for (int i = 1; i <= 3; ++i)
            Str_Copy(cl.config_strings[CONFIG_MODELS + i], ("models/m" + std::to_string(i)).c_str(),
                     CONFIGSTRING_SIZE);
        // One lasting dynamic light in the effects, so the tests can see re-adds.
        CL_ClearAllEffects();
        DynamicLight* light = CL_AllocDynamicLight(0);
        light->origin = {1, 2, 3};
        light->radius = 100;
        light->colour = {1, 1, 1};
        cls.state = CONN_ACTIVE;
        cls.real_time = 100000;
        cl.refresh_prepared = 1;
        cl.frame.valid = 1;
        cl.frame.server_frame = 20;
        cl.frame.server_time = 2000;
        cl.time = 2000;
        cl.frame.player_state.fov = 90;
        cl.frame.player_state.blend[0] = 0.5f;
        cl.frame.player_state.blend[3] = 0.75f;
        cl.frame.player_state.render_flags = 2;
        cl.frame.player_state.move.move_type = PMT_CORPSE;   // lerped view angles, no prediction
        cl.frame.player_state.move.move_flags = MOVE_NOT_PREDICTED;
        cl.frame.player_state.move.origin[0] = 80;            // 10 units
        Cvar_SetString("cl_gun", "0");
    }
};

TEST_F(ViewRenderTest, NothingIsDrawnUntilTheLevelIsActiveAndPreparedAndNoMainMenuShows) {
    cls.state = CONN_CONNECTED;
    View_RenderFrame(0);
    cls.state = CONN_ACTIVE;
    cl.refresh_prepared = 0;
    View_RenderFrame(0);
    cl.refresh_prepared = 1;
    Menu_Main();
    M_DrawMainMenu();
    View_RenderFrame(0);
    EXPECT_TRUE(g_scenes.empty());
    EXPECT_TRUE(g_pics.empty());

    M_CloseAllMenus();
    View_RenderFrame(0);
    EXPECT_EQ(g_scenes.size(), 1u);
}

TEST_F(ViewRenderTest, TheViewDefinitionComesFromThePlayerStateAndTheScreen) {
    View_RenderFrame(0);
    ASSERT_EQ(g_scenes.size(), 1u);
    const RefDefinition& d = g_scenes[0].def;
    EXPECT_EQ(d.x, 16);
    EXPECT_EQ(d.y, 8);
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.height, 480);
    EXPECT_EQ(d.fov_x, 90);
    EXPECT_NEAR(d.fov_y, 73.7398f, 1e-3f);
    // The eye is moved a sixteenth off the grid.
    EXPECT_EQ(d.view_origin, (Vector3{10.0625f, 0.0625f, 0.0625f}));
    EXPECT_EQ(d.blend[0], 0.5f);
    EXPECT_EQ(d.blend[3], 0.75f);
    EXPECT_EQ(d.time, 2.0f);
    EXPECT_EQ(d.render_flags, 2);
    EXPECT_EQ(d.area_bits, cl.frame.area_bits);
    EXPECT_EQ(d.light_styles, view_scene.light_styles);
    EXPECT_EQ(d.entities, view_scene.entities);
    EXPECT_EQ(d.light_count, 1);
    EXPECT_EQ(d.flares, view_scene.flares);
    EXPECT_EQ(d.marks, view_scene.marks);
    EXPECT_FALSE(cl.force_view);
    // The corners of the view are marked for the screen, then the crosshair
    // (off by default) is skipped.
    EXPECT_EQ(scr_state.dirty.x1, 16);
    EXPECT_EQ(scr_state.dirty.y1, 8);
    EXPECT_EQ(scr_state.dirty.x2, 655);
    EXPECT_EQ(scr_state.dirty.y2, 487);
    EXPECT_TRUE(g_pics.empty());
}

TEST_F(ViewRenderTest, StereoEyesSitApartAlongTheViewsRight) {
    // With the view looking along +x the right vector is -y.
    View_RenderFrame(-2);
    View_RenderFrame(2);
    ASSERT_EQ(g_scenes.size(), 2u);
    EXPECT_FLOAT_EQ(g_scenes[0].def.view_origin[1], 2.0625f);
    EXPECT_FLOAT_EQ(g_scenes[1].def.view_origin[1], -1.9375f);
}

TEST_F(ViewRenderTest, PausedRendersTheLastSceneAgainWithoutReAdding) {
    View_RenderFrame(0);
    Cvar_SetString("paused", "1");
    cl.frame.player_state.fov = 60;     // would change the view if it were rebuilt
    View_RenderFrame(0);
    View_RenderFrame(0);
    ASSERT_EQ(g_scenes.size(), 3u);
    EXPECT_EQ(g_scenes[2].def.fov_x, 90);
    EXPECT_EQ(g_scenes[2].def.light_count, 1);
    EXPECT_EQ(view_scene.light_count, 1);
    // The paused flag of the first render is not set: that view was built
    // unpaused.
    EXPECT_EQ(g_scenes[2].def.render_flags, 2);

    // force_view rebuilds once even while paused, marking the view paused.
    cl.force_view = 1;
    View_RenderFrame(0);
    ASSERT_EQ(g_scenes.size(), 4u);
    EXPECT_EQ(g_scenes[3].def.fov_x, 60);
    EXPECT_EQ(g_scenes[3].def.render_flags, 2 | 4);
    EXPECT_EQ(g_scenes[3].def.light_count, 1);
    EXPECT_FALSE(cl.force_view);

    // An invalid frame is not rebuilt either.
    Cvar_SetString("paused", "0");
    cl.frame.valid = 0;
    cl.frame.player_state.fov = 45;
    View_RenderFrame(0);
    ASSERT_EQ(g_scenes.size(), 5u);
    EXPECT_EQ(g_scenes[4].def.fov_x, 60);
    EXPECT_EQ(view_scene.light_count, 1);
}

TEST_F(ViewRenderTest, SwitchesEmptyListsAndTheBlendColourButKeepItsAlpha) {
    Particle* p = CL_NewParticle();
    ASSERT_NE(p, nullptr);
    p->time = float(cl.time);
    p->accel = {0, 0, 0};
    AddFrameEntity(5, 1, 0);
    View_RenderFrame(0);
    ASSERT_EQ(g_scenes.size(), 1u);
    EXPECT_EQ(g_scenes[0].def.entity_count, 1);
    EXPECT_EQ(g_scenes[0].def.particle_count, 1);

    for (const char* name : {"cl_entities", "cl_particles", "cl_lights", "cl_blend"}) Cvar_SetString(name, "0");
    View_RenderFrame(0);
    const RefDefinition& d = g_scenes[1].def;
    EXPECT_EQ(d.entity_count, 0);
    EXPECT_EQ(d.particle_count, 0);
    EXPECT_EQ(d.light_count, 0);
    EXPECT_EQ(d.blend[0], 0);
    EXPECT_EQ(d.blend[1], 0);
    EXPECT_EQ(d.blend[2], 0);
    EXPECT_EQ(d.blend[3], 0.75f);
}

TEST_F(ViewRenderTest, TestSwitchesReplaceBlendAndLights) {
    Cvar_SetString("cl_testblend", "1");
    Cvar_SetString("cl_testlights", "1");
    View_RenderFrame(0);
    const RefDefinition& d = g_scenes[0].def;
    EXPECT_EQ(d.blend[0], 1);
    EXPECT_EQ(d.blend[1], 0.5f);
    EXPECT_EQ(d.blend[2], 0.25f);
    EXPECT_EQ(d.blend[3], 0.5f);
    EXPECT_EQ(d.light_count, 32);
    EXPECT_EQ(g_scenes[0].lights[0].intensity, 200);
}

TEST_F(ViewRenderTest, EntitiesReachTheRendererSortedByModel) {
    // Models m3, m1, m2: the handles &g_models[2], [0], [1]; the frame tells them apart.
    AddFrameEntity(5, 3, 2);
    AddFrameEntity(6, 1, 0);
    AddFrameEntity(7, 2, 1);
    View_RenderFrame(0);
    ASSERT_EQ(g_scenes[0].entities.size(), 3u);
    EXPECT_EQ(g_scenes[0].entities[0].frame, 0);
    EXPECT_EQ(g_scenes[0].entities[1].frame, 1);
    EXPECT_EQ(g_scenes[0].entities[2].frame, 2);
}

TEST_F(ViewRenderTest, StatisticsGoToTheConsoleAndTheStatsFile) {
    Cvar_SetString("cl_stats", "1");
    View_RenderFrame(0);
    EXPECT_NE(g_console.find("ent:0  lt:1  part:0\n"), std::string::npos);

    // The statistics file is the common layer's; it opens while log_stats is set.
    char dir[] = "/tmp/bv_view_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    Com_RegisterHostVariables();
    Cvar_SetString("log_stats", "1");
    Com_Frame(0);   // opens stats.log
    ASSERT_NE(Com_StatsFile(), nullptr);
    View_RenderFrame(0);
    fflush(Com_StatsFile());
    std::ifstream f(fs::path(dir) / "stats.log");
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("0,1,0,"), std::string::npos) << text;
    ASSERT_EQ(chdir(cwd), 0);
    fs::remove_all(dir);
}

TEST_F(ViewRenderTest, CrosshairIsCentredInTheViewUnlessHidden) {
    // The screen is up; the renderer knows "ch1" (15 x 11) and counts look-ups.
    Scr_Startup();
    static int lookups;
    lookups = 0;
    ref.LoadPic = [](const char*) -> RefImage* { return nullptr; };
    ref.GetPicSize = [](int* w, int* h, const char* name) {
        ++lookups;
        const bool known = strcmp(name, "ch1") == 0;
        *w = known ? 15 : 0;
        *h = known ? 11 : 0;
    };

    Cvar_SetString("crosshair", "1");
    View_RenderFrame(0);
    View_RenderFrame(0);
    // (640 - 15) / 2 and (480 - 11) / 2 in integers, inside the view at (16, 8).
    EXPECT_EQ(g_pics, (std::vector<std::string>{"328 242 ch1", "328 242 ch1"}));
    // The picture is looked up again only after the variable changed.
    EXPECT_EQ(lookups, 1);

    g_pics.clear();
    cl.frame.player_state.stats[30] = 1;
    View_RenderFrame(0);
    EXPECT_TRUE(g_pics.empty());

    cl.frame.player_state.stats[30] = 0;
    scr_state.crosshair_pic[0] = 0;   // the screen has no crosshair picture
    View_RenderFrame(0);
    EXPECT_TRUE(g_pics.empty());
}

TEST_F(ViewRenderTest, TimedemoCountsFramesFromItsFirstFrame) {
    Cvar_SetString("timedemo", "1");
    View_RenderFrame(0);
    View_RenderFrame(0);
    EXPECT_EQ(cl.timedemo_frames, 2);
    EXPECT_NE(cl.timedemo_start, 0);
}

// The null renderer library, loaded as the program loads it, logs what the
// view hands it: level registration, then one scene per rendered frame.
TEST(ViewNullRenderer, LevelAndFramesReachTheRendererInOrder) {
    char tmpl[] = "/tmp/bv_viewref_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    fs::create_directories(root / "main");
    fs::create_directories(root / "libs");
    fs::copy_file(fs::path(BV_OUT_DIR) / "ref_null.so", root / "libs" / "ref_null.so");
    const fs::path log = root / "ref.log";
    setenv("REF_NULL_LOG", log.c_str(), 1);

    StartCommandLayers();
    clrecords::Reset();
    Cvar_SetForced("basedir", root.c_str());
    Vid_SetRendererDir((root / "libs").c_str());
    Cvar_SetString("vid_ref", "null");
    Cvar_SetString("vid_gamma", "1");
    Vid_Startup();
    ASSERT_TRUE(video.renderer_loaded);

    View_Init();
    View_ResetHooks();
    CL_ClearAllEffects();
    scr_state.view_rect = {0, 0, video.width, video.height};
    memset(&cl, 0, sizeof(cl));
    memset(cl_entities, 0, sizeof(cl_entities));
    Str_Copy(cl.config_strings[CONFIG_MODELS + 1], "maps/tiny.bsp", CONFIGSTRING_SIZE);
    Str_Copy(cl.config_strings[CONFIG_MODELS + 2], "models/box/tris.md2", CONFIGSTRING_SIZE);
    Str_Copy(cl.config_strings[CONFIG_SKY], "space", CONFIGSTRING_SIZE);
    View_PrepareLevel();
    cls.state = CONN_ACTIVE;
    cl.frame.valid = 1;
    cl.frame.server_frame = 3;
    cl.frame.server_time = 300;
    cl.time = 300;
    cl.frame.player_state.fov = 90;
    AddFrameEntity(5, 2, 0);   // the box
    Cvar_SetString("cl_gun", "0");
    View_RenderFrame(0);
    View_RenderFrame(0);
    Vid_Shutdown();

    std::ifstream f(log);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t begin = text.find("BeginLevelLoad tiny\n");
    ASSERT_NE(begin, std::string::npos) << text;
    const std::string from = text.substr(begin);
    const char* expected[] = {
        "BeginLevelLoad tiny\n",
        "LoadModel maps/tiny.bsp",
        "LoadModel models/box/tris.md2",
        "SetSkyName space\n",
        "SetSkyMotion 0 0 0 0 0 0 0 0\n",
        "EndLevelLoad\n",
        "RenderScene 0 0 1280 720 fov 90 ",
        "ents 1 lights 0 particles 0 weather 0 flares 0 marks 0\n",
        "RenderScene 0 0 1280 720 fov 90 ",
    };
    size_t at = 0;
    for (const char* e : expected) {
        const size_t next = from.find(e, at);
        ASSERT_NE(next, std::string::npos) << "missing in order: " << e << "\n" << from;
        at = next + strlen(e);
    }
    fs::remove_all(root);
}

}  // namespace
