// Trigger volumes under players: a hall deathmatch of 32 players standing
// still, 256 trigger volumes (re-arming multiples, slow hurts, gravity and
// push pads), each player inside 4 of them. One iteration is one game frame:
// every player's think (which touches the volumes it stands in) and the
// level's frame; the figure is microseconds per frame.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/support/game_hall.h"
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/world/world_triggers.h"

namespace {

constexpr int PLAYERS = 32;
constexpr int VOLUMES = 256;
constexpr int PER_PLAYER = 4;

void StillMove(PlayerMove* move) {
    move->box_min = {-16.0f, -16.0f, -24.0f};
    move->box_max = {16.0f, 16.0f, 48.0f};
    move->view_height = 36.0f;
    move->ground = g_edicts;
}

long g_fires = 0;
void Relay(Edict*, Edict*, Edict*) {
    ++g_fires;
}

// A 48-unit volume of the kind `n` selects, centred on `centre`.
void Volume(int n, const Vector3& centre) {
    Edict* e = ED_Alloc();
    e->s.origin = centre;
    switch (n % 4) {
    case 0:
        e->classname = "trigger_multiple";
        e->target = "bench_relay";
        Spawn_trigger_multiple(e);
        break;
    case 1:
        e->classname = "trigger_hurt";
        e->dmg = 1;
        e->spawnflags = 0x10;
        Spawn_trigger_hurt(e);
        break;
    case 2:
        e->classname = "trigger_gravity";
        e->gravity_scale = 1.0f;
        e->touch = Trigger_GravityTouch;
        e->solid = SOLID_TRIGGER;
        break;
    default:
        e->classname = "trigger_push";
        e->s.angles = {-90.0f, 0.0f, 0.0f};
        e->speed = 1.0f;
        Spawn_trigger_push(e);
        break;
    }
    e->mins = {-24.0f, -24.0f, -24.0f};
    e->maxs = {24.0f, 24.0f, 24.0f};
    e->solid = SOLID_TRIGGER;
    g_engine.link_entity(e);
}

void BM_TriggerFrame32Players(benchmark::State& state) {
    GameExports* exports = BenchHall_Start(PLAYERS, StillMove);
    Edict* relay = ED_Alloc();
    relay->classname = "info_notnull";
    relay->targetname = "bench_relay";
    relay->use = Relay;
    for (int i = 1; i <= PLAYERS; ++i) {
        g_edicts[i].health = g_edicts[i].health_max = 1000000;
        for (int k = 0; k < PER_PLAYER; ++k) {
            Volume(k, g_edicts[i].s.origin);
        }
    }
    // The other half stand in an empty corner of the hall.
    for (int n = PLAYERS * PER_PLAYER; n < VOLUMES; ++n) {
        Volume(n, {-900.0f + static_cast<float>(n % 16) * 60.0f, 900.0f, 24.0f});
    }
    double us = 0.0;
    long frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 1; i <= PLAYERS; ++i) {
            UserCommand cmd{};
            cmd.msec = 100;
            exports->client_think(&g_edicts[i], &cmd);
        }
        exports->run_frame();
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    state.counters["us_per_frame"] = us / static_cast<double>(frames);
    // Each player's re-arming volume fires every 0.2 s: 16 a frame when
    // every player stands in his volumes.
    state.counters["fires_per_frame"] = static_cast<double>(g_fires) / static_cast<double>(frames);
    exports->shutdown_game();
}
BENCHMARK(BM_TriggerFrame32Players)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
