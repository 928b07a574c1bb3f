// Props per game frame on the props level (content/maps/props1.map) with the
// game library and the fake engine over a real collision world:
// - a frame with 400 looping props, 100 rats, 50 crates pushed every frame
//   and 20 fire and smoke emitters (time and traces per frame);
// - the start of the props level (its own entities);
// - one rat's think.
#include <benchmark/benchmark.h>

#include <string>

#include "game/base/game.h"
#include "game/level/main.h"
#include "game/base/utils.h"
#include "game/world/props_spawns.h"
#include "support/cm_world.h"
#include "support/fake_engine.h"
#include "shared/shared_testing.h"

namespace {

std::string Block(const std::string& classname, float x, float y, float z) {
    return "{ \"classname\" \"" + classname + "\" \"origin\" \"" + std::to_string(x) + " " + std::to_string(y) +
           " " + std::to_string(z) + "\" }\n";
}

GameExports* StartLevel(const std::string& extra) {
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", "1");
    Fake_SetCvar("maxentities", "2048");
    Com_SeedRandom(1);
    GameExports* exports = GetGameAPI(services);
    exports->init_game();
    CmWorld_Load(std::string(BV_CONTENT_MAP_DIR) + "/props1.bsp");
    CmWorld_ClearLinks();
    const std::string text = std::string(CM_EntityText()) + extra;
    exports->spawn_map_entities("props1", text.c_str(), "");
    return exports;
}

// The busy hall: props spread over the two northern rooms' floor, rats and
// crates in the southern ones.
std::string BusyHall() {
    std::string text;
    for (int i = 0; i < 400; ++i) {
        text += Block("props2_clothesline", -1000.0f + static_cast<float>(i % 40) * 50.0f,
                      40.0f + static_cast<float>(i / 40) * 45.0f, 25.0f);
    }
    for (int i = 0; i < 100; ++i) {
        text += Block("props_rat", -350.0f + static_cast<float>(i % 20) * 35.0f,
                      -480.0f + static_cast<float>(i / 20) * 40.0f, 1.0f);
    }
    for (int i = 0; i < 50; ++i) {
        text += Block("props_crate_bust_32", 420.0f + static_cast<float>(i % 10) * 60.0f,
                      -480.0f + static_cast<float>(i / 10) * 70.0f, 16.0f);
    }
    for (int i = 0; i < 20; ++i) {
        text += Block(i % 2 ? "smoke_sm" : "light_fire_sm", -300.0f + static_cast<float>(i) * 30.0f, -40.0f, 8.0f);
    }
    return text;
}

void BM_PropsBusyFrame(benchmark::State& state) {
    GameExports* exports = StartLevel(BusyHall());
    for (int i = 0; i < 5; ++i) {
        exports->run_frame();   // the crates settle on the floor
    }
    Edict walker{};
    walker.in_use = 1;
    walker.mass = 200;
    walker.groundentity = g_edicts;
    const long traces_before = CmWorld_TraceCount();
    long frames = 0;
    for (auto _ : state) {
        for (int i = 1; i < exports->num_edicts; ++i) {
            Edict* e = &g_edicts[i];
            if (e->in_use && e->touch == Prop_CrateTouch) {
                walker.s.origin = {e->s.origin[0] - 40.0f, e->s.origin[1], e->s.origin[2]};
                e->touch(e, &walker, nullptr, nullptr);
            }
        }
        exports->run_frame();
        Fake().multicasts.clear();
        Fake().sounds.clear();
        ++frames;
    }
    state.counters["traces/frame"] =
        benchmark::Counter(static_cast<double>(CmWorld_TraceCount() - traces_before) / static_cast<double>(frames));
    exports->shutdown_game();
}
BENCHMARK(BM_PropsBusyFrame)->Unit(benchmark::kMillisecond);

void BM_PropsLevelStart(benchmark::State& state) {
    for (auto _ : state) {
        GameExports* exports = StartLevel("");
        benchmark::DoNotOptimize(exports->num_edicts);
        state.PauseTiming();
        exports->shutdown_game();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PropsLevelStart)->Unit(benchmark::kMillisecond);

void BM_RatThink(benchmark::State& state) {
    GameExports* exports = StartLevel(Block("props_rat", -600, -100, 1));
    exports->run_frame();
    Edict* rat = nullptr;
    for (int i = 1; i < exports->num_edicts && !rat; ++i) {
        if (g_edicts[i].in_use && g_edicts[i].think == Prop_RatThink) {
            rat = &g_edicts[i];
        }
    }
    for (auto _ : state) {
        Prop_RatThink(rat);
        if (rat->s.origin[0] > -420 || rat->s.origin[0] < -1000) {
            rat->s.origin = {-600, -100, 1};   // keep it in its room
        }
    }
    exports->shutdown_game();
}
BENCHMARK(BM_RatThink)->Unit(benchmark::kMicrosecond);

}  // namespace
