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
#include "renderer/ref_counted_scene.h"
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
    reftest::CountedScene scene;
    const Vector3 ahead{100, 0, 0}, zero{0, 0, 0};
    ref.SpawnParticleEffect(110, 0, ahead, zero, 0, 0.5f, 1, 0, 0, 8, 8, 8, 8);
    ref.SpawnParticleEffect(110, 0, ahead, zero, 0, 3.0f, 1, 0, 0, 8, 8, 8, 8);
    ref.SpawnParticleEffect(9999, 0, ahead, zero, 0, 3.0f, 1, 0, 0, 8, 8, 8, 8);   // a kind it does not draw
    auto draw = [](const RefDefinition* view) {
        ref.BeginDisplayFrame(0);
        ref.RenderScene(view);
        ref.EndDisplayFrame();
    };
    reftest::ExpectCountsPerScene(*record, scene, {{10, 2}, {10.5f, 2}, {10.6f, 1}, {13.1f, 0}}, draw);
    // A reset (a demo's rewind) drops every effect.
    ref.SpawnParticleEffect(110, 0, ahead, zero, 0, 1, 1, 0, 0, 8, 8, 8, 8);
    record->services.effect_reset();
    draw(&scene.view);
    EXPECT_EQ(record->counters.effects, 0);
}

}  // namespace
