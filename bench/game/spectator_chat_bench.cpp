// A spectator's chase view and a chat line, on the generated 2000-brush map:
// one update of the chasing spectator's view after the chased player's
// command (a box trace back from his eyes, the angles, the link), and one
// "say" through the command dispatcher to 32 players (the prints are
// formatted into a buffer, as the engine would before queueing them).
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/base/game.h"
#include "game/level/main.h"
#include "game/player/player_chase.h"
#include "game/player/player_local.h"
#include "support/cm_world.h"
#include "support/fake_engine.h"
#include "shared/shared_testing.h"

namespace {

// A game on the 2000-brush map with `players` clients connected and begun.
GameExports* StartGame(int players, std::initializer_list<std::pair<const char*, const char*>> vars) {
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", std::to_string(players).c_str());
    Fake_SetCvar("deathmatch", "1");
    for (const auto& [name, value] : vars) {
        Fake_SetCvar(name, value);
    }
    Com_SeedRandom(1);
    GameExports* exports = GetGameAPI(services);
    exports->init_game();
    CmWorld_Load(CmWorld_FixtureMap("bench2000"));
    CmWorld_ClearLinks();
    exports->spawn_map_entities("bench2000", CM_EntityText(), "");
    for (int i = 1; i <= players; ++i) {
        char info[MAX_INFO_STRING];
        std::snprintf(info, sizeof(info), "\\name\\player%d\\skin\\male_thug/001 002 003\\ver\\120", i);
        if (!exports->client_connect(&g_edicts[i], info)) {
            std::abort();
        }
        exports->client_begin(&g_edicts[i]);
    }
    return exports;
}

void BM_ChaseViewUpdate(benchmark::State& state) {
    // Teamplay: slot 1 stays a spectator and chases slot 2, who plays.
    GameExports* exports = StartGame(2, {{"teamplay", "1"}});
    Edict* spectator = &g_edicts[1];
    Edict* target = &g_edicts[2];
    Team_JoinTeam(target, 1);
    Player_ChaseNext(spectator);
    // In a cell of the grid, 36 units from its west wall: turning about,
    // the camera is pulled in by that wall and stands free on other sides.
    target->s.origin = {300, 384, 24};
    target->view_height = 36;
    target->groundentity = g_edicts;
    g_engine.link_entity(target);
    const Vector3 eye = {300, 384, 60};
    if (spectator->client->chase_target != target ||
        g_engine.trace_box(eye, nullptr, nullptr, eye, nullptr, CONTENTS_SOLID).start_solid) {
        state.SkipWithError("no chase target standing free");
        exports->shutdown_game();
        return;
    }
    const long traces_before = CmWorld_TraceCount();
    long updates = 0;
    for (auto _ : state) {
        target->client->aim_angles = {static_cast<float>(updates % 90 - 30), static_cast<float>(updates * 7 % 360),
                                      0.0f};
        Player_UpdateChaseView(spectator);
        ++updates;
    }
    state.counters["traces_per_update"] =
        static_cast<double>(CmWorld_TraceCount() - traces_before) / static_cast<double>(updates ? updates : 1);
    exports->shutdown_game();
}
BENCHMARK(BM_ChaseViewUpdate)->Unit(benchmark::kMicrosecond);

long printed_bytes = 0;
void FormatPrint(Edict* /*ent*/, int /*level*/, const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    printed_bytes += std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
}

void BM_SayTo32Players(benchmark::State& state) {
    GameExports* exports = StartGame(32, {{"flood_msgs", "0"}});
    g_engine.client_print = FormatPrint;
    Fake().args = {"say", "\"meet me at the warehouse, bring the crowbar and the cash\""};
    printed_bytes = 0;
    long says = 0;
    for (auto _ : state) {
        exports->client_command(&g_edicts[1]);
        ++says;
    }
    state.counters["bytes_per_say"] = static_cast<double>(printed_bytes) / static_cast<double>(says ? says : 1);
    exports->shutdown_game();
}
BENCHMARK(BM_SayTo32Players)->Unit(benchmark::kMicrosecond);

}  // namespace
