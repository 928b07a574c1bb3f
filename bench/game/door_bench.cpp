// Doors per game frame, on a real collision world (the game library with
// the fake engine of its tests): 64 teams of two sliding doors (64 and 128
// units of travel, evened out to arrive together), each worked by a timer
// every 1.5 s, so that at any time most teams are opening, waiting or
// closing. The doors are spawned from entity text like a level's.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "game/base/game.h"
#include "game/level/main.h"
#include "support/cm_world.h"
#include "support/fake_engine.h"
#include "shared/shared_testing.h"

namespace {

constexpr int DOOR_TEAMS = 64;

// The hall's inline models *1 .. *128 are the door leaves, two per team.
std::string HallDoors() {
    std::string text = "{ \"classname\" \"worldspawn\" }\n"
                       "{ \"classname\" \"info_player_start\" \"origin\" \"0 0 24\" }\n";
    for (int n = 1; n <= DOOR_TEAMS; ++n) {
        const std::string team = "team" + std::to_string(n);
        // Leaves 64 wide (66 with the model's margin): a lip of 2 opens by
        // 64, a lip of -62 by 128.
        text += "{ \"classname\" \"func_door\" \"model\" \"*" + std::to_string(2 * n - 1) +
                "\" \"angle\" \"270\" \"lip\" \"2\" \"spawnflags\" \"2\" \"wait\" \"0.5\" \"team\" \"" + team +
                "\" \"targetname\" \"" + team + "\" }\n";
        text += "{ \"classname\" \"func_door\" \"model\" \"*" + std::to_string(2 * n) +
                "\" \"angle\" \"90\" \"lip\" \"-62\" \"spawnflags\" \"2\" \"wait\" \"0.5\" \"team\" \"" + team +
                "\" }\n";
        text += "{ \"classname\" \"func_timer\" \"spawnflags\" \"1\" \"wait\" \"1.5\" \"delay\" \"" +
                std::to_string(0.1 * (n % 15)) + "\" \"target\" \"" + team + "\" }\n";
    }
    return text;
}

void BM_DoorFrame(benchmark::State& state) {
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", "1");
    Com_SeedRandom(1);
    GameExports* exports = GetGameAPI(services);
    exports->init_game();
    CmWorld_Load(std::string(BV_GAME_BENCH_MAP_DIR) + "/mover_hall.bsp");
    CmWorld_ClearLinks();
    const std::string text = HallDoors();
    exports->spawn_map_entities("mover_hall", text.c_str(), "");
    for (int n = 0; n < 50; ++n) {
        exports->run_frame();
    }
    int moving = 0;
    for (auto _ : state) {
        exports->run_frame();
    }
    for (int i = 1; i < g_exports.num_edicts; ++i) {
        const Edict& e = g_edicts[i];
        const bool door = e.in_use && e.classname && std::strcmp(e.classname, "func_door") == 0;
        moving += door && e.mover.state != MOVER_AT_BOTTOM ? 1 : 0;
    }
    state.counters["door_teams"] = DOOR_TEAMS;
    state.counters["leaves_not_shut"] = moving;
    exports->shutdown_game();
}
BENCHMARK(BM_DoorFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
