// The OpenGL renderer's counts of each scene in its patch record (SDL's
// off-screen video driver and a software OpenGL): what the scene held, both
// particle lists, and the effects of its own pool still alive after the
// scene, which live at least one scene and then their life. Skipped where no
// off-screen OpenGL exists.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/client/video/vid.h"
#include "renderer/ref_gl_start.h"
#include "renderer/ref_test_env.h"
#include "support/environment.h"

// The software OpenGL driver keeps allocations for the life of the process
// (see ref_gl_test.cpp): leak checks are off in this program.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

class RefGlCountersTest : public reftest::EngineScratch {
protected:
    void SetUp() override {
        EngineScratch::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        const std::string bvpic = std::string(BV_BINARY_DIR) + "/bin/bvpic ";
        std::filesystem::create_directories(Game() / "pics");
        ASSERT_EQ(system((bvpic + "font " + (Game() / "pics/confont.pcx").string()).c_str()), 0);
        ASSERT_EQ(system((bvpic + "palette " + (Game() / "pics/palette.pcx").string()).c_str()), 0);
        if (!reftest::StartGlRenderer()) BV_SKIP_FOR_MACHINE("no off-screen OpenGL here");
    }
    void TearDown() override {
        Vid_Shutdown();
        EngineScratch::TearDown();
    }
};

TEST_F(RefGlCountersTest, EachSceneCountsWhatItDrewAndTheLiveEffects) {
    auto* record = static_cast<const RefPatchRecord*>(Vid_RendererSymbol(REF_PATCH_SYMBOL));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->counters.scenes, 0);
    RefEntity entities[3] = {};
    SceneLight lights[2] = {};
    SceneParticle particles[5] = {}, weather[4] = {};
    RefDefinition view{};
    view.width = 640;
    view.height = 480;
    view.fov_x = 90;
    view.fov_y = 73.74f;
    view.entity_count = 3;
    view.entities = entities;
    view.light_count = 2;
    view.lights = lights;
    view.particle_count = 5;
    view.particles = particles;
    view.weather_count = 4;
    view.weather = weather;
    const Vector3 ahead{100, 0, 0}, zero{0, 0, 0};
    ref.SpawnParticleEffect(110, 0, ahead, zero, 0, 0.5f, 1, 0, 0, 8, 8, 8, 8);
    ref.SpawnParticleEffect(110, 0, ahead, zero, 0, 3.0f, 1, 0, 0, 8, 8, 8, 8);
    ref.SpawnParticleEffect(9999, 0, ahead, zero, 0, 3.0f, 1, 0, 0, 8, 8, 8, 8);   // a kind it does not draw
    struct Step {
        float time;
        int live;
    };
    const Step steps[] = {{10, 2}, {10.5f, 2}, {10.6f, 1}, {13.1f, 0}};
    int scenes = 0;
    for (const Step& s : steps) {
        view.time = s.time;
        ref.BeginDisplayFrame(0);
        ref.RenderScene(&view);
        ref.EndDisplayFrame();
        const RefPatchCounters& n = record->counters;
        EXPECT_EQ(n.scenes, ++scenes) << s.time;
        EXPECT_EQ(n.entities, 3) << s.time;
        EXPECT_EQ(n.lights, 2) << s.time;
        EXPECT_EQ(n.particles, 9) << s.time;
        EXPECT_EQ(n.effects, s.live) << s.time;
    }
    // A reset (a demo's rewind) drops every effect.
    ref.SpawnParticleEffect(110, 0, ahead, zero, 0, 1, 1, 0, 0, 8, 8, 8, 8);
    record->services.effect_reset();
    ref.BeginDisplayFrame(0);
    ref.RenderScene(&view);
    ref.EndDisplayFrame();
    EXPECT_EQ(record->counters.effects, 0);
}

}  // namespace
