// The game library benchmarks' start-up.
#include "bench/support/game_hall.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/base/game.h"
#include "game/level/main.h"
#include "support/cm_world.h"
#include "support/fake_engine.h"
#include "shared/shared_testing.h"

// Builds a repeatable deathmatch on the fake engine: variables and the random seed come first,
// then the game's init, then the map with its start spots, and last the players, who need those
// spots to enter the game. The map's own entity text is kept and the spots are appended to it.
GameExports* BenchHall_Start(int players, void (*move)(PlayerMove*),
                             std::initializer_list<std::pair<const char*, const char*>> cvars) {
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", std::to_string(players).c_str());
    Fake_SetCvar("deathmatch", "1");
    for (const auto& [name, value] : cvars) Fake_SetCvar(name, value);
    Com_SeedRandom(1);
    GameExports* exports = GetGameAPI(services);
    exports->init_game();
    g_engine.player_move = move;
    CmWorld_Load(std::string(BV_GAME_BENCH_MAP_DIR) + "/phys_hall.bsp");
    CmWorld_ClearLinks();
    std::string text = CM_EntityText();
    for (int i = 0; i < players; ++i) {
        char spot[128];
        // Eight spots to a row, 240 units apart: i = 9 gives column 1 and row 1, so x and y are
        // both -900 + 240 = -660.
        std::snprintf(spot, sizeof(spot), "{ \"classname\" \"info_player_deathmatch\" \"origin\" \"%d %d 24\" }\n",
                      -900 + (i % 8) * 240, -900 + (i / 8) * 240);
        text += spot;
    }
    exports->spawn_map_entities("phys_hall", text.c_str(), "");
    // Counting starts at 1 because entity 0 is the world.
    for (int i = 1; i <= players; ++i) {
        char info[MAX_INFO_STRING];
        std::snprintf(info, sizeof(info), "\\name\\p%d\\skin\\male_thug/001 002 003\\ver\\120", i);
        if (!exports->client_connect(&g_edicts[i], info)) std::abort();
        exports->client_begin(&g_edicts[i]);
    }
    return exports;
}
