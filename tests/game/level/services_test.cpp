// The two copies of the engine's services, the sound checks of the caption
// hook, and the built module playrules.so.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "game/base/utils.h"
#include "support/game_fixture.h"

namespace {

class ServicesTest : public GameTest {};

TEST_F(ServicesTest, WorkingCopyWrapsPrintsAndSoundsUntouchedCopyDoesNot) {
    // Fake_Services hands back the table given to the game. A field that differs from it in
    // g_engine has a wrapper in front, an equal one still calls the engine directly, and the byte
    // comparison shows that g_engine_raw has no wrapper at all.
    const EngineServices* engine = Fake_Services();
    EXPECT_NE(g_engine.broadcast_print, engine->broadcast_print);
    EXPECT_NE(g_engine.debug_print, engine->debug_print);
    EXPECT_NE(g_engine.client_print, engine->client_print);
    EXPECT_NE(g_engine.center_print, engine->center_print);
    EXPECT_NE(g_engine.entity_sound, engine->entity_sound);
    EXPECT_NE(g_engine.register_sound, engine->register_sound);
    EXPECT_EQ(g_engine.sound_at_origin, engine->sound_at_origin);
    EXPECT_EQ(g_engine.game_error, engine->game_error);
    EXPECT_EQ(g_engine.tag_alloc, engine->tag_alloc);
    EXPECT_EQ(std::memcmp(&g_engine_raw, engine, sizeof(EngineServices)), 0);

    // Each wrapper must pass finished text on. Here %s, %i and %% with "x" and 5 become "x has
    // 5%", so the doubled sign has shrunk to one exactly once.
    g_engine.broadcast_print(2, "%s has %i%%\n", "x", 5);
    g_engine.client_print(nullptr, 2, "to %s\n", "console");
    g_engine.center_print(Ent(1), "%d", 42);
    g_engine.debug_print("%s", "dev\n");
    EXPECT_EQ(Fake().broadcasts.back(), "x has 5%\n");
    EXPECT_EQ(Fake().client_prints.back().second, "to console\n");
    EXPECT_EQ(Fake().center_prints.back(), std::make_pair(Ent(1), std::string("42")));
    EXPECT_EQ(Fake().dev_prints.back(), "dev\n");

    // Registering a name twice gives the same index, 1, which entity_sound then takes as its third
    // argument.
    EXPECT_EQ(g_engine.register_sound("a.wav"), 1);
    EXPECT_EQ(g_engine.register_sound("a.wav"), 1);
    g_engine.entity_sound(Ent(0), 2, 1, 0.5f, 1.0f, 0.0f);
    ASSERT_EQ(Fake().sounds.size(), 1u);
    EXPECT_EQ(Fake().sounds[0].volume, 0.5f);
}

// One call of entity_sound; passed tells whether it should reach the fake engine.
struct SoundCase {
    float volume;
    float attenuation;
    float offset;
    bool passed;
};

class SoundRangeTest : public GameTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(SoundRangeTest, SoundsOutsideTheEnginesRangesAreDropped) {
    const SoundCase& c = GetParam();
    g_engine.entity_sound(Ent(0), 0, 1, c.volume, c.attenuation, c.offset);
    EXPECT_EQ(Fake().sounds.size(), c.passed ? 1u : 0u);
}

// Comparisons with NaN are false, so a check that merely rejects values below or above a limit
// would let it through. The last two rows guard against that.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
INSTANTIATE_TEST_SUITE_P(
    Ranges, SoundRangeTest,
    ::testing::Values(SoundCase{1, 1, 0, true}, SoundCase{0, 0, 0, true}, SoundCase{1, 4, 0.255f, true},
                      SoundCase{1, 1, -3.5f, true}, SoundCase{1.5f, 1, 0, false}, SoundCase{-0.1f, 1, 0, false},
                      SoundCase{1, 4.5f, 0, false}, SoundCase{1, -1, 0, false}, SoundCase{1, 1, 0.3f, false},
                      SoundCase{1, 1, -4, false}, SoundCase{NaN, 1, 0, false}, SoundCase{1, NaN, 0, false}));

// ---------------------------------------------------------------------------
// The module.

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = std::string(BV_OUT_DIR) + "/playrules.so";
        // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test.
        // RTLD_LOCAL keeps the module's symbols from serving later lookups by other libraries.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
    }
    void TearDown() override {
        // TearDown also runs after the assertion in SetUp has failed, and then handle is null.
        if (handle) {
            dlclose(handle);
        }
    }
    void* handle = nullptr;
};

TEST_F(ModuleTest, ExportsOnlyTheEntry) {
    EXPECT_NE(dlsym(handle, "GetGameAPI"), nullptr);
    // These are mangled C++ names: _Z8ED_Allocv is ED_Alloc(), with 8 the length of the name and v
    // an empty parameter list.
    EXPECT_EQ(dlsym(handle, "_Z8ED_Allocv"), nullptr);
    EXPECT_EQ(dlsym(handle, "_Z8InitGamev"), nullptr);
    EXPECT_EQ(dlsym(handle, "_Z12Com_Random15v"), nullptr);
    EXPECT_EQ(dlsym(handle, "g_edicts"), nullptr);
}

TEST_F(ModuleTest, RunsALevelAndThrowsEngineErrorsThroughItsFrames) {
    auto get_api = reinterpret_cast<GetGameApiFn>(dlsym(handle, "GetGameAPI"));
    ASSERT_NE(get_api, nullptr);
    // This fixture does not derive from GameTest, so the test resets the fake engine itself.
    EngineServices* services = Fake_Reset();
    GameExports* module = get_api(services);
    ASSERT_NE(module, nullptr);
    ASSERT_NE(module, &g_exports);   // the module's own copy, not the test's
    EXPECT_EQ(module->api_version, 3);
    module->init_game();
    module->spawn_map_entities("testmap",
                               "{ \"classname\" \"worldspawn\" }\n{ \"classname\" \"info_player_start\" }\n"
                               "{ \"classname\" \"no_such_thing\" }",
                               "");
    EXPECT_TRUE(Fake().Printed("no_such_thing doesn't have a spawn function\n"));
    for (int i = 0; i < 10; ++i) {
        module->run_frame();
    }
    auto* world = reinterpret_cast<EdictHeader*>(module->edicts);
    EXPECT_EQ(world->in_use, 1);
    EXPECT_EQ(world->solid, SOLID_BSP);

    // The exception has to unwind through the module's frames and still match the type known to
    // this binary.
    EXPECT_THROW(module->spawn_map_entities("testmap", "{ \"classname\" }", ""), GameErrorRaised);
    // Shutdown must come before TearDown unloads the code, and it must release the blocks even
    // after a failed load.
    module->shutdown_game();
    EXPECT_EQ(Fake().blocks.size(), 0u);
}

}  // namespace
