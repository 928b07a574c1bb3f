// A game frame of 32 deathmatch players all holding attack with the
// Tommygun in the physics hall: every player's command (the weapon runs on
// it and on the frame) and the frame itself, bullets, impacts and hits
// included. Ammunition is unlimited, so nobody stops to reload.
#include <benchmark/benchmark.h>


// The shared movement is the engine's; the benchmark links it directly.
#include "engine/foundation/pmove.cpp"

#include "bench/support/game_hall.h"
#include "game/base/game.h"
#include "game/items/items.h"
#include "game/services/weapon_services.h"
#include "support/fake_engine.h"

namespace {

constexpr int PLAYERS = 32;

GameExports* StartHall() {
    GameExports* exports = BenchHall_Start(PLAYERS, Pm_PlayerMove, {{"dmflags", "8192"}});   // unlimited ammunition
    for (int i = 1; i <= PLAYERS; ++i) {
        GameClient* client = g_edicts[i].client;
        client->pers.inventory[ITEM_TOMMYGUN] = 1;
        client->newweapon = &g_items[ITEM_TOMMYGUN];
        Weapon_Change(&g_edicts[i]);
        client->pers.clip[CLIP_TOMMYGUN] = 50;
        client->pers.inventory[client->ammo_index] = 100;
        g_edicts[i].health = 1000;
    }
    return exports;
}

// Standing, turning slowly, attack held.
UserCommand Firing(int player, long frame) {
    UserCommand cmd{};
    cmd.msec = 100;
    cmd.angles[YAW] = static_cast<int16_t>((player * 2048 + frame * 300) & 0xffff);
    cmd.buttons = 1;
    return cmd;
}

void BM_TommygunFrame32Players(benchmark::State& state) {
    GameExports* exports = StartHall();
    long frame = 0;
    // The guns come up first.
    for (; frame < 20; ++frame) {
        for (int i = 1; i <= PLAYERS; ++i) {
            g_edicts[i].health = 1000;
            UserCommand cmd = Firing(i, frame);
            exports->client_think(&g_edicts[i], &cmd);
        }
        exports->run_frame();
    }
    Fake().multicasts.clear();
    long frames = 0;
    long flashes = 0;
    for (auto _ : state) {
        for (int i = 1; i <= PLAYERS; ++i) {
            g_edicts[i].health = 1000;   // everyone keeps standing
            UserCommand cmd = Firing(i, frame);
            exports->client_think(&g_edicts[i], &cmd);
        }
        exports->run_frame();
        ++frame;
        ++frames;
        state.PauseTiming();
        for (const FakeMulticast& m : Fake().multicasts) {
            flashes += !m.writes.empty() && m.writes[0] == "b 1";
        }
        Fake().multicasts.clear();
        Fake().sounds.clear();
        state.ResumeTiming();
    }
    if (frames > 0 && flashes == 0) {
        state.SkipWithError("nobody fired");
    }
    state.counters["shots_per_frame"] = frames > 0 ? static_cast<double>(flashes) / static_cast<double>(frames) : 0.0;
    int firing = 0;
    for (int i = 1; i <= PLAYERS; ++i) {
        firing += g_edicts[i].client->pers.weapon == &g_items[ITEM_TOMMYGUN];
    }
    state.counters["tommyguns"] = firing;
    exports->shutdown_game();
}
BENCHMARK(BM_TommygunFrame32Players)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
