// Mover machinery per game frame, on a real collision world (the game
// library with the fake engine of its tests):
// - 64 door-like teams of two leaves (64 and 128 units, constant speed)
//   opening and closing;
// - 16 path movers riding a square of corners, two standing riders each;
// - 8 lift-like movers with accelerated moves worked by 4 buttons each
//   (the buttons are small constant-speed movers pressed in turn).
// Doors, trains, lifts and buttons are driven by the bench from the shared
// machinery (moves, trips, blocked rules) until they spawn on their own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/base/game.h"
#include "game/level/main.h"
#include "game/base/utils.h"
#include "game/physics/physics.h"
#include "game/services/world_services.h"
#include "game/world/mover.h"
#include "support/cm_world.h"
#include "support/fake_engine.h"
#include "shared/shared_testing.h"

namespace {

constexpr int DOOR_TEAMS = 64;
constexpr int CARS = 16;
constexpr int LIFTS = 8;
constexpr int BUTTONS_PER_LIFT = 4;
constexpr float CAR_SQUARE = 256.0f;
constexpr float LIFT_RISE = 192.0f;

Edict* Find(const std::string& name) {
    Edict* e = G_FindByField(nullptr, &Edict::targetname, name.c_str());
    if (!e) {
        std::fprintf(stderr, "missing %s\n", name.c_str());
        std::abort();
    }
    return e;
}

void MakeMover(Edict* e, const char* classname, float speed, float accel, float decel) {
    e->classname = classname;
    e->movetype = MOVETYPE_PUSH;
    e->mover.speed = speed;
    e->mover.accel = accel;
    e->mover.decel = decel;
    e->mover.start_origin = e->s.origin;
    e->mover.state = MOVER_AT_BOTTOM;
}

// A door team's opener: opens the team again once it has closed.
void DoorOpenerThink(Edict* opener) {
    Edict* master = opener->target_ent;
    if (master->mover.state == MOVER_AT_BOTTOM) {
        for (Edict* m = master; m; m = m->teamchain) {
            Mover_DoorGoUp(m, nullptr);
        }
    }
    opener->next_think = level.time + 0.5f;
}

// Cars go round their square: each arrival starts the next side.
void CarNextCorner(Edict* car) {
    const int side = car->count++ % 4;
    Vector3 dest = car->mover.start_origin;
    if (side == 0 || side == 1) {
        dest[0] += CAR_SQUARE;
    }
    if (side == 1 || side == 2) {
        dest[1] += CAR_SQUARE;
    }
    Mover_MoveCalc(car, dest, CarNextCorner);
}

void LiftArrived(Edict* lift);

void LiftGo(Edict* lift) {
    const bool up = lift->mover.state != MOVER_AT_TOP;
    lift->mover.state = up ? MOVER_GOING_UP : MOVER_GOING_DOWN;
    Vector3 dest = lift->mover.start_origin;
    if (up) {
        dest[2] += LIFT_RISE;
    }
    Mover_MoveCalc(lift, dest, LiftArrived);
}

void LiftArrived(Edict* lift) {
    lift->mover.state = lift->mover.state == MOVER_GOING_UP ? MOVER_AT_TOP : MOVER_AT_BOTTOM;
}

// A button pressed in and let out again; at the pressed end it sends its
// lift the other way when the lift stands still.
void ButtonOut(Edict* button) {
    button->mover.state = MOVER_AT_BOTTOM;
}

void ButtonIn(Edict* button) {
    Edict* lift = button->target_ent;
    if (lift->mover.state == MOVER_AT_TOP || lift->mover.state == MOVER_AT_BOTTOM) {
        LiftGo(lift);
    }
    Mover_MoveCalc(button, button->mover.start_origin, ButtonOut);
}

// Presses the lift's buttons in turn, one every second.
void PresserThink(Edict* presser) {
    Edict* button = presser->teamchain;
    const int turn = presser->count++ % BUTTONS_PER_LIFT;
    for (int k = 0; k < turn; ++k) {
        button = button->chain;
    }
    if (button->mover.state == MOVER_AT_BOTTOM) {
        button->mover.state = MOVER_GOING_UP;
        Vector3 dest = button->mover.start_origin;
        dest[0] += 8.0f;
        Mover_MoveCalc(button, dest, ButtonIn);
    }
    presser->next_think = level.time + 1.0f;
}

Edict* Rider(const Vector3& at, Edict* car) {
    Edict* rider = ED_Alloc();
    rider->mins = {-16, -16, -24};
    rider->maxs = {16, 16, 32};
    rider->movetype = MOVETYPE_STEP;
    rider->solid = SOLID_BBOX;
    rider->server_flags |= SERVER_FLAG_CHARACTER;
    rider->health = rider->health_max = 100;
    rider->healspeed = -1;
    rider->clip_mask = MASK_STEP;
    rider->s.origin = at;
    rider->groundentity = car;
    g_engine.link_entity(rider);
    return rider;
}

GameExports* BuildHall() {
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", "1");
    Com_SeedRandom(1);
    GameExports* exports = GetGameAPI(services);
    exports->init_game();
    CmWorld_Load(std::string(BV_GAME_BENCH_MAP_DIR) + "/mover_hall.bsp");
    CmWorld_ClearLinks();
    exports->spawn_map_entities("mover_hall", CM_EntityText(), "");

    for (int n = 1; n <= DOOR_TEAMS; ++n) {
        Edict* a = Find("door" + std::to_string(n) + "a");
        Edict* b = Find("door" + std::to_string(n) + "b");
        MakeMover(a, "func_door", 100, 100, 100);
        MakeMover(b, "func_door", 200, 200, 200);
        a->mover.end_origin = {0, -64, 0};
        b->mover.end_origin = {0, 128, 0};
        for (Edict* e : {a, b}) {
            e->blocked = Mover_DoorBlocked;
            e->mover.wait = 0.5f;
            e->dmg = 2;
        }
        a->teamchain = b;
        a->teammaster = b->teammaster = a;
        b->flags |= FL_TEAMSLAVE;
        Edict* opener = ED_Alloc();
        opener->target_ent = a;
        opener->think = DoorOpenerThink;
        opener->next_think = FRAME_TIME * static_cast<float>(1 + n % 5);
    }
    for (int n = 1; n <= CARS; ++n) {
        Edict* car = Find("car" + std::to_string(n));
        MakeMover(car, "func_train", 100, 100, 100);
        car->blocked = Mover_TrainBlocked;
        const float cx = (car->abs_min[0] + car->abs_max[0]) * 0.5f;
        const float cy = (car->abs_min[1] + car->abs_max[1]) * 0.5f;
        Rider({cx - 30, cy, 16 + 24.125f}, car);
        Rider({cx + 30, cy, 16 + 24.125f}, car);
        car->think = CarNextCorner;
        car->next_think = FRAME_TIME;
    }
    for (int n = 1; n <= LIFTS; ++n) {
        Edict* lift = Find("lift" + std::to_string(n));
        MakeMover(lift, "func_lift", 10, 2, 2);   // units per frame: accelerated
        lift->blocked = Mover_LiftBlocked;
        Edict* first = nullptr;
        Edict* last = nullptr;
        for (int k = 1; k <= BUTTONS_PER_LIFT; ++k) {
            Edict* button = Find("lift" + std::to_string(n) + "_button" + std::to_string(k));
            MakeMover(button, "func_button", 40, 40, 40);
            button->movetype = MOVETYPE_STOP;
            button->target_ent = lift;
            if (last) {
                last->chain = button;
            } else {
                first = button;
            }
            last = button;
        }
        last->chain = first;
        Edict* presser = ED_Alloc();
        presser->teamchain = first;
        presser->think = PresserThink;
        presser->next_think = FRAME_TIME * static_cast<float>(n);
    }
    return exports;
}

void BM_MoverFrame(benchmark::State& state) {
    GameExports* exports = BuildHall();
    for (int n = 0; n < 50; ++n) {
        exports->run_frame();
    }
    for (auto _ : state) {
        exports->run_frame();
    }
    state.counters["door_teams"] = DOOR_TEAMS;
    state.counters["path_movers"] = CARS;
    state.counters["lifts"] = LIFTS;
    exports->shutdown_game();
}
BENCHMARK(BM_MoverFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
