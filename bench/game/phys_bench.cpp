// Entity physics per game frame: a hall filled to the entity limit (2048
// entities) with 20 lifts going up and down and carrying riders, walking
// characters, bouncing grenades, tossed items, rollers, missiles and still
// markers. Each iteration is one whole game frame on a real collision world
// (the game library with the fake engine of its tests).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "game/base/game.h"
#include "game/level/main.h"
#include "game/physics/physics.h"
#include "game/base/utils.h"
#include "support/cm_world.h"
#include "support/fake_engine.h"
#include "shared/shared_testing.h"

namespace {

// Builds a crowded hall and times its frames in two ways. BuildHall starts the game, sets the
// lifts and their riders going and fills the other entity slots through Place, while the think
// functions keep things moving by setting new velocities and their own next think time. Both
// benchmarks build a hall and run 50 untimed frames first. BM_PhysicsFrame then times the game's
// whole frame, whereas BM_PhysicsPassOnly advances the clock itself and calls SV_Physics on each
// entity.
constexpr int LIFT_COUNT = 20;
constexpr float HALL_HALF = 1000.0f;
constexpr float LIFT_SPEED = 100.0f;
constexpr float LIFT_PERIOD = 2.5f;
constexpr float WALK_SPEED = 200.0f;

// The fixed seed gives each run of the program the same sequence of draws. BuildHall does not
// restart it, so a second hall continues the sequence.
std::mt19937 placement(12345);

float Uniform(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(placement);
}

// Turning the velocity round every LIFT_PERIOD keeps a lift between two heights: 100 units a
// second for 2.5 seconds is 250 units up, then the same 250 down.
void LiftThink(Edict* lift) {
    lift->velocity[2] = -lift->velocity[2];
    lift->next_think = level.time + LIFT_PERIOD;
}

// Walks along its facing; turns somewhere else when it got stuck.
void WalkerThink(Edict* e) {
    // A walker in the air keeps its velocity and steers again only once it stands on something.
    if (e->groundentity) {
        // The velocity here is what the last move left of the 200 set before, so a sum near zero
        // means something stopped the walker. It also holds for one that has not moved yet.
        if (std::fabs(e->velocity[0]) + std::fabs(e->velocity[1]) < 1.0f) {
            e->s.angles[YAW] = static_cast<float>(Com_Random15() % 360);
        }
        const float yaw = e->s.angles[YAW] * static_cast<float>(M_PI / 180.0);
        e->velocity[0] = std::cos(yaw) * WALK_SPEED;
        e->velocity[1] = std::sin(yaw) * WALK_SPEED;
    }
    e->next_think = level.time + FRAME_TIME;
}

void RethrowThink(Edict* e) {
    e->velocity = {Com_RandomSigned() * 300.0f, Com_RandomSigned() * 300.0f, 200.0f + Com_RandomUnit() * 200.0f};
    // The throw goes upward at 200 or more, so the thing must no longer count as resting on what
    // it lay on.
    e->groundentity = nullptr;
    e->next_think = level.time + 3.0f;
}

// Starts again from a free spot somewhere in the hall.
void MissileThink(Edict* e) {
    // Stops at the first spot where Phys_TestPosition reports nothing in the way. After eight
    // failures the last spot is kept, so the missile may start inside something.
    for (int attempt = 0; attempt < 8; ++attempt) {
        e->s.origin = {Uniform(-HALL_HALF, HALL_HALF), Uniform(-HALL_HALF, HALL_HALF), 200.0f};
        if (!Phys_TestPosition(e)) {
            break;
        }
    }
    e->velocity = {Com_RandomSigned() * 600.0f, Com_RandomSigned() * 600.0f, 0.0f};
    g_engine.link_entity(e);
    e->next_think = level.time + 2.0f;
}

// Allocates an entity and drops it at a random spot with the bottom of its box 0.125 above z. A
// person with mins -24 and z 0 gets origin height 24.125; a missile with mins -4 and z 150 gets
// 154.125.
Edict* Place(const Vector3& mins, const Vector3& maxs, int movetype, float z) {
    Edict* e = ED_Alloc();
    e->mins = mins;
    e->maxs = maxs;
    e->movetype = movetype;
    e->solid = SOLID_BBOX;
    for (int attempt = 0; attempt < 32; ++attempt) {
        e->s.origin = {Uniform(-HALL_HALF, HALL_HALF), Uniform(-HALL_HALF, HALL_HALF), z - mins[2] + 0.125f};
        // A trace from a point to itself only asks whether the box fits there. After 32 failures
        // the last spot is used as it is.
        const TraceResult tr =
            g_engine.trace_box(e->s.origin, &e->mins, &e->maxs, e->s.origin, e, MASK_STEP);
        if (!tr.start_solid) {
            break;
        }
    }
    g_engine.link_entity(e);
    return e;
}

Edict* Character(Edict* e) {
    e->server_flags |= SERVER_FLAG_CHARACTER;
    e->health = e->health_max = 100;
    e->healspeed = -1;
    e->clip_mask = MASK_STEP;
    e->s.angles[YAW] = static_cast<float>(Com_Random15() % 360);
    e->think = WalkerThink;
    e->next_think = FRAME_TIME;
    return e;
}

// What a benchmark needs from the setup: the game to run and shut down, and the number of entities
// in use when the hall was finished, before any frame ran.
struct Hall {
    GameExports* exports = nullptr;
    int in_use = 0;
};

Hall BuildHall() {
    Hall hall;
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", "1");
    Fake_SetCvar("maxentities", "2048");
    Com_SeedRandom(1);
    hall.exports = GetGameAPI(services);
    hall.exports->init_game();
    CmWorld_Load(std::string(BV_GAME_BENCH_MAP_DIR) + "/phys_hall.bsp");
    CmWorld_ClearLinks();
    hall.exports->spawn_map_entities("phys_hall", CM_EntityText(), "");

    // The lifts, half of them starting upward, with two riders each.
    for (int n = 1; n <= LIFT_COUNT; ++n) {
        const std::string name = "lift" + std::to_string(n);
        Edict* lift = G_FindByField(nullptr, &Edict::targetname, name.c_str());
        if (!lift) {
            std::fprintf(stderr, "missing %s\n", name.c_str());
            std::abort();
        }
        lift->movetype = MOVETYPE_PUSH;
        lift->velocity = {0, 0, n % 2 ? LIFT_SPEED : -LIFT_SPEED};
        if (n % 2 == 0) {
            // That is 250, the height an odd lift reaches at its first turn, so both halves cover
            // the same range in opposite phase.
            lift->s.origin[2] = LIFT_SPEED * LIFT_PERIOD;   // starts at the top, going down
            g_engine.link_entity(lift);
        }
        lift->think = LiftThink;
        lift->next_think = LIFT_PERIOD;
        // Taken from the box alone, so it is the lift's place in the world as long as its origin
        // has x and y at zero.
        const float centre_x = (lift->mins[0] + lift->maxs[0]) * 0.5f;
        const float centre_y = (lift->mins[1] + lift->maxs[1]) * 0.5f;
        for (int r = 0; r < 2; ++r) {
            Edict* rider = ED_Alloc();
            rider->mins = {-16, -16, -24};
            rider->maxs = {16, 16, 32};
            rider->movetype = MOVETYPE_STEP;
            rider->solid = SOLID_BBOX;
            rider->s.origin = {centre_x + (r ? 30.0f : -30.0f), centre_y, lift->s.origin[2] + 16.0f + 24.125f};
            Character(rider);
            // Must come after Character, which sets WalkerThink.
            rider->think = nullptr;   // stands still and rides
            rider->groundentity = lift;
            g_engine.link_entity(rider);
        }
    }

    // Fill the rest of the entity array.
    const Vector3 person_mins = {-16, -16, -24};
    const Vector3 person_maxs = {16, 16, 32};
    const Vector3 small_mins = {-4, -4, -4};
    const Vector3 small_maxs = {4, 4, 4};
    constexpr int SHOT_MASK = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_MONSTER;
    // Each run of 20 gives 8 walkers, 4 grenades, 2 tossed items, 1 roller, 1 missile and 4
    // markers, until the entity count reaches the limit.
    for (int n = 0; g_exports.num_edicts < game.maxentities; ++n) {
        switch (n % 20) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
            Character(Place(person_mins, person_maxs, MOVETYPE_STEP, 0));
            break;
        case 8: case 9: case 10: case 11: {
            Edict* g = Place(small_mins, small_maxs, MOVETYPE_BOUNCE, 0);
            g->clip_mask = SHOT_MASK;
            g->think = RethrowThink;
            // Spreads the first throws over up to 30 frames so that they do not all fall in one: n
            // = 8 waits 9 frames, n = 9 waits 10.
            g->next_think = FRAME_TIME * static_cast<float>(1 + n % 30);
            break;
        }
        case 12: case 13: {
            Edict* t = Place({-8, -8, -8}, {8, 8, 8}, MOVETYPE_TOSS, 0);
            t->clip_mask = SHOT_MASK;
            t->think = RethrowThink;
            t->next_think = FRAME_TIME * static_cast<float>(1 + n % 40);
            break;
        }
        case 14: {
            Edict* r = Place(small_mins, small_maxs, MOVETYPE_ROLL_SLIDE, 0);
            r->clip_mask = SHOT_MASK;
            r->velocity = {Com_RandomSigned() * 300.0f, Com_RandomSigned() * 300.0f, 0};
            r->think = RethrowThink;
            r->next_think = FRAME_TIME * static_cast<float>(1 + n % 30);
            break;
        }
        case 15: {
            Edict* m = Place(small_mins, small_maxs, MOVETYPE_FLYMISSILE, 150);
            m->clip_mask = SHOT_MASK;
            m->think = MissileThink;
            m->next_think = FRAME_TIME;
            break;
        }
        default: {
            Edict* s = Place(small_mins, small_maxs, MOVETYPE_NONE, 0);
            s->solid = SOLID_NOT;
            // Place linked the marker as a solid box, so it is linked again after solid changes.
            g_engine.link_entity(s);
            break;
        }
        }
    }
    for (int i = 0; i < g_exports.num_edicts; ++i) {
        hall.in_use += g_edicts[i].in_use ? 1 : 0;
    }
    return hall;
}

void BM_PhysicsFrame(benchmark::State& state) {
    Hall hall = BuildHall();
    for (int n = 0; n < 50; ++n) {   // settle: everything falls, lands and starts moving
        hall.exports->run_frame();
    }
    // Read after the settling frames, so that only traces from the timed ones enter the average.
    const long traces_before = CmWorld_TraceCount();
    long frames = 0;
    for (auto _ : state) {
        hall.exports->run_frame();
        ++frames;
    }
    state.counters["entities"] = hall.in_use;
    state.counters["pushers"] = LIFT_COUNT;
    state.counters["traces_per_frame"] =
        frames ? static_cast<double>(CmWorld_TraceCount() - traces_before) / static_cast<double>(frames) : 0.0;
    hall.exports->shutdown_game();
}
BENCHMARK(BM_PhysicsFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The same hall, timing only the physics pass of the frame (SV_Physics on
// every entity that is not a player), without the frame's other steps.
void BM_PhysicsPassOnly(benchmark::State& state) {
    Hall hall = BuildHall();
    for (int n = 0; n < 50; ++n) {
        hall.exports->run_frame();
    }
    for (auto _ : state) {
        level.framenum++;
        // No run_frame moves the clock here, and the think times are set against level.time.
        // Working it out from framenum avoids adding up rounding errors: frame 51 gives 5.1.
        level.time = static_cast<float>(level.framenum * 0.1);
        for (int i = 0; i < g_exports.num_edicts; ++i) {
            Edict* e = &g_edicts[i];
            // Slot 0 is the world and slots 1 to maxclients belong to players, so those player
            // slots are passed over.
            if (e->in_use && (i == 0 || i > game.maxclients)) {
                e->s.old_origin = e->s.origin;
                // A changed link count means the ground was linked again since the entity came to
                // rest on it, so the old contact is dropped before the entity moves.
                if (e->groundentity && e->groundentity->link_count != e->groundentity_linkcount) {
                    e->groundentity = nullptr;
                }
                SV_Physics(e);
            }
        }
    }
    state.counters["entities"] = hall.in_use;
    hall.exports->shutdown_game();
}
BENCHMARK(BM_PhysicsPassOnly)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
