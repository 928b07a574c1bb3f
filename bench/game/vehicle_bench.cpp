// The driven car's step per user command, on the car lot with the real
// shared movement: one driver in 1st gear at full throttle, steering to and
// fro. The first benchmark times the whole player think with the car step
// inside it; the second the car step alone (its prints go to a fake engine
// that keeps nothing).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

// The shared movement is the engine's; the benchmark links it directly.
#include "engine/foundation/pmove.cpp"

#include "game/base/game.h"
#include "game/level/main.h"
#include "game/services/player_services.h"
#include "game/player/vehicle.h"
#include "support/cm_world.h"
#include "support/fake_engine.h"
#include "shared/shared_testing.h"

namespace {

void DropPrint(const char* /*fmt*/, ...) {}

GameExports* StartLot() {
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", "1");
    Fake_SetCvar("g_vehicle_test", "4");
    services->debug_print = DropPrint;
    Com_SeedRandom(1);
    GameExports* exports = GetGameAPI(services);
    exports->init_game();
    g_engine.player_move = Pm_PlayerMove;
    CmWorld_Load(CmWorld_GameMap("car_lot"));
    CmWorld_ClearLinks();
    exports->spawn_map_entities("car_lot", CM_EntityText(), "");
    char info[MAX_INFO_STRING];
    std::snprintf(info, sizeof(info), "\\name\\driver\\skin\\male_thug/001 002 003\\ver\\120");
    if (!exports->client_connect(&g_edicts[1], info)) {
        std::abort();
    }
    exports->client_begin(&g_edicts[1]);
    return exports;
}

UserCommand Drive(long step) {
    UserCommand cmd{};
    cmd.msec = 16;
    cmd.forward_move = 400;
    cmd.side_move = static_cast<int16_t>((step / 60) % 2 ? 400 : -400);
    return cmd;
}

// Puts the car back in the middle of the lot now and then, so that it never
// rests against a wall.
void Recentre(Edict* ent, long step) {
    if (step % 240 != 0) {
        return;
    }
    VehicleState* car = Vehicle_Of(ent);
    if (car) {
        car->origin = {0.0f, 0.0f, 24.125f};
        car->velocity = {0.0f, 0.0f, 0.0f};
        car->angular_velocity = {0.0f, 0.0f, 0.0f};
    }
}

void BM_PlayerThinkDriving(benchmark::State& state) {
    GameExports* exports = StartLot();
    Edict* ent = &g_edicts[1];
    Fake().args = {"gear_up"};
    UserCommand first = Drive(0);
    exports->client_think(ent, &first);
    exports->client_command(ent);
    long step = 0;
    for (auto _ : state) {
        Recentre(ent, step);
        UserCommand cmd = Drive(step++);
        exports->client_think(ent, &cmd);
    }
    exports->shutdown_game();
}
BENCHMARK(BM_PlayerThinkDriving)->Unit(benchmark::kMicrosecond);

void BM_VehicleThink(benchmark::State& state) {
    GameExports* exports = StartLot();
    Edict* ent = &g_edicts[1];
    UserCommand first = Drive(0);
    exports->client_think(ent, &first);
    Vehicle_ShiftGear(ent, 1);
    PlayerMove move{};
    long step = 0;
    for (auto _ : state) {
        Recentre(ent, step);
        const UserCommand cmd = Drive(step++);
        move.state = ent->client->ps.move;
        move.state.move_type = PMT_VEHICLE;
        move.command = cmd;
        move.trace_fn = [](const Vector3& start, const Vector3& mins, const Vector3& maxs, const Vector3& end) {
            TraceResult tr = g_engine.trace_box(start, &mins, &maxs, end, &g_edicts[1], 0x2010003);
            static SurfaceInfo none{};
            if (!tr.surface) {
                tr.surface = &none;
            }
            return tr;
        };
        move.contents_fn = [](const Vector3& point) { return g_engine.contents_at_point(point); };
        Vehicle_Think(ent, &cmd, &move);
    }
    exports->shutdown_game();
}
BENCHMARK(BM_VehicleThink)->Unit(benchmark::kMicrosecond);

}  // namespace
