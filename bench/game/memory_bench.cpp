// Sighting memory and cover in the physics hall (the game library with the
// fake engine of its tests and a real collision world): one sweep over 63
// characters in sight of each other with the cooperative budget (256) and
// the single-player budget (16), and one cover search among 200 route nodes
// around the character.
#include <benchmark/benchmark.h>

#include <string>

#include "game/base/game.h"
#include "game/level/main.h"
#include "game/base/utils.h"
#include "game/services/character_services.h"
#include "game/services/memory_services.h"
#include "game/services/nav_services.h"
#include "game/characters/nav_local.h"
#include "support/cm_world.h"
#include "support/fake_engine.h"

namespace {

void StartHall() {
    static GameExports* exports = nullptr;
    if (exports) {
        exports->shutdown_game();
    }
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", "1");
    Fake_SetCvar("nav_dynamic", "1");
    exports = GetGameAPI(services);
    exports->init_game();
    CmWorld_Load(std::string(BV_GAME_BENCH_MAP_DIR) + "/phys_hall.bsp");
    CmWorld_ClearLinks();
    exports->spawn_map_entities("memory_bench", "{ \"classname\" \"worldspawn\" }\n", "");
    level.framenum = 1000;
    level.time = 100.0f;
}

Edict* Character(const Vector3& at, int group) {
    Edict* e = ED_Alloc();
    e->classname = "cast_bench";
    e->s.origin = at;
    e->mins = {-16, -16, -24};
    e->maxs = {16, 16, 32};
    e->solid = SOLID_BBOX;
    e->movetype = MOVETYPE_STEP;
    e->server_flags |= SERVER_FLAG_CHARACTER;
    e->health = 100;
    e->health_max = 100;
    e->cast_group = group;
    e->sight_range = 2048.0f;
    e->view_height = 24;
    e->moral = 4;
    g_engine.link_entity(e);
    AI_RegisterCharacter(e);
    return e;
}

// 63 characters between two rows of pillars, two gangs, in sight of each other.
void BM_SightingSweep(benchmark::State& state) {
    StartHall();
    for (int i = 0; i < 63; ++i) {
        Character({-400.0f + static_cast<float>(i % 9) * 100.0f, 90.0f + static_cast<float>(i / 9) * 35.0f, 24.125f},
                  2 + (i & 1));
    }
    const int budget = static_cast<int>(state.range(0));
    // Every pair is known before timing: the steady state of a busy level.
    for (int i = 0; i < 4000 / (budget + 1) + 2; ++i) {
        AI_SightingSweep(budget);
    }
    for (auto _ : state) {
        level.framenum += 1;
        level.time += 0.1f;
        AI_SightingSweep(budget);
    }
    state.counters["characters"] = level.num_characters - 1;
}
BENCHMARK(BM_SightingSweep)->Arg(256)->Arg(16)->Unit(benchmark::kMicrosecond);

// A cover search from an enemy across the hall among 200 nodes in the
// character's grid cell; the pillar at (-192, 0) shades some of them.
void BM_FindCoverSpot200(benchmark::State& state) {
    StartHall();
    Nav_EmptySet(level.node_set);   // the set outlives a restart on the same map
    int made = 0;
    for (int j = 0; j < 14 && made < 200; ++j) {
        for (int i = 0; i < 15 && made < 200; ++i, ++made) {
            const Vector3 at = {-300.0f + static_cast<float>(i) * 10.0f, 170.0f + static_cast<float>(j) * 20.0f,
                                24.125f};
            NAV_CreateNode(nullptr, at, Vector3{}, 0, -1, 0);
        }
    }
    const int nodes = level.node_set->count;
    Edict* self = Character({-230, 300, 24.125f}, 2);
    Edict* enemy = Character({-192, -600, 24.125f}, 3);
    self->health = 200;   // a tough one weighs every node instead of taking the first
    int found = 0;
    for (auto _ : state) {
        level.framenum += 1;
        level.time += 0.1f;
        self->cover_time = level.time - 5.0f;   // searches its own cell every time
        Vector3 spot;
        found += NAV_FindCoverSpot(self, enemy, 0, spot) ? 1 : 0;
        benchmark::DoNotOptimize(spot);
    }
    state.counters["nodes"] = nodes;
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FindCoverSpot200)->Unit(benchmark::kMicrosecond);

}  // namespace
