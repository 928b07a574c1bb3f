// The lasers and the team cash match on the cash match map: one beam trace
// through 8 characters (32 lasers side by side, timed per trace), and one
// whole game frame of a 32-player cash match with its 2 safes and 4
// spawners. The game library runs on the fake engine of its tests with a
// real collision world.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/level/main.h"
#include "game/base/utils.h"
#include "game/world/world_lasers.h"
#include "support/cm_world.h"
#include "support/fake_engine.h"
#include "shared/shared_testing.h"

namespace {

GameExports* StartCashMatch(const char* maxclients) {
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", maxclients);
    Fake_SetCvar("maxentities", "2048");
    Fake_SetCvar("deathmatch", "1");
    Fake_SetCvar("teamplay", "1");
    Fake_SetCvar("dmflags", "2");   // players join a team as they enter
    Fake_SetCvar("g_cashspawndelay", "1");
    Com_SeedRandom(1);
    GameExports* exports = GetGameAPI(services);
    exports->init_game();
    CmWorld_Load(std::string(BV_CONTENT_MAP_DIR) + "/cashmatch.bsp");
    CmWorld_ClearLinks();
    exports->spawn_map_entities("cashmatch", CM_EntityText(), "");
    return exports;
}

void Frame(GameExports* exports) {
    exports->run_frame();
}

// 32 lasers along x, each with 8 characters in its line, fired one after
// the other: the time of one trace.
void BM_BeamThroughEightCharacters(benchmark::State& state) {
    GameExports* exports = StartCashMatch("1");
    std::vector<Edict*> lasers;
    std::vector<Edict*> bodies;
    for (int row = 0; row < 32; ++row) {
        const float y = -372.0f + 24.0f * static_cast<float>(row);
        Edict* laser = ED_Alloc();
        laser->classname = "target_laser";
        laser->s.origin = {-700.0f, y, 128.0f};
        laser->spawnflags = 1;
        laser->dmg = 1;
        Spawn_target_laser(laser);
        Laser_SetUp(laser);
        lasers.push_back(laser);
        for (int i = 0; i < 8; ++i) {
            Edict* e = ED_Alloc();
            e->classname = "bench_body";
            e->s.origin = {-500.0f + 120.0f * static_cast<float>(i), y, 128.0f};
            e->mins = {-8, -8, -24};
            e->maxs = {8, 8, 32};
            e->solid = SOLID_BBOX;
            e->server_flags |= SERVER_FLAG_CHARACTER;
            e->damage_mode = 1;
            e->health = 1000000000;
            g_engine.link_entity(e);
            bodies.push_back(e);
        }
    }
    int passed = 0;
    for (auto _ : state) {
        for (Edict* laser : lasers) {
            passed += Laser_Trace(laser);
        }
    }
    if (passed != static_cast<int>(state.iterations()) * 32 * 8) {
        state.SkipWithError("a beam did not pass its 8 characters");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 32);
    state.counters["us_per_trace"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 32.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
    exports->shutdown_game();
}
BENCHMARK(BM_BeamThroughEightCharacters)->Unit(benchmark::kMicrosecond);

// A whole frame of a 32-player cash match: players spread over the hall,
// the safes watching, the spawners throwing cash.
void BM_CashMatchFrame(benchmark::State& state) {
    GameExports* exports = StartCashMatch("32");
    for (int slot = 0; slot < 32; ++slot) {
        char info[MAX_INFO_STRING];
        std::snprintf(info, sizeof(info), "\\name\\p%d\\skin\\male_thug/001\\ver\\120", slot);
        Edict* e = &g_edicts[slot + 1];
        exports->client_connect(e, info);
        exports->client_begin(e);
        e->s.origin = {-700.0f + 44.0f * static_cast<float>(slot), (slot % 2 ? 1.0f : -1.0f) * 100.0f, 24.0f};
        g_engine.link_entity(e);
    }
    for (int i = 0; i < 50; ++i) {
        Frame(exports);   // the safes and spawners start
    }
    for (auto _ : state) {
        Frame(exports);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    exports->shutdown_game();
}
BENCHMARK(BM_CashMatchFrame)->Unit(benchmark::kMillisecond);

}  // namespace
