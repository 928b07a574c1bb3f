// Trains and lifts per game frame, spawned from entity text as a level would
// spawn them, on the mover benchmark's hall (the game library with the fake
// engine of its tests and a real collision world):
// - 16 func_trains going round a square of four path corners (256 units a
//   side, constant speed), two standing riders each;
// - 8 func_lifts between two corners 192 units apart, each with 4 floor
//   func_buttons that ride along and send it the other way, pressed in turn.
// And 64 rides at once on the rides hall, each carrying riders: 32 trains on
// squares of 256 units (every other one with accelerated corners, two riders
// each), 16 lifts going up and down 192 units without a stop longer than a
// second, 16 plats rising 128 units (sent up again as soon as they are down).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "game/base/game.h"
#include "game/level/main.h"
#include "game/base/utils.h"
#include "game/physics/physics.h"
#include "game/world/mover.h"
#include "support/cm_world.h"
#include "support/fake_engine.h"
#include "shared/shared_testing.h"

namespace {

// Times whole server frames while brush models carry riders. Each hall map is spawned twice: the
// first pass gives its named blocks, from which HallModels() takes model numbers and positions,
// and the second spawns entity text that turns those models into rides. Riders and helper entities
// are then put straight into the entity table, after one frame has set the rides up. The helpers'
// thinks keep lifts or plats going from inside run_frame(), so their cost is part of the measured
// time. Both benchmarks run 50 untimed frames before measuring.
constexpr int TRAINS = 16;
constexpr int LIFTS = 8;
// Each button needs its own block in the hall, "lift1_button1" to "lift1_button4" for the first
// lift. Raising this or the other counts without adding blocks to the map ends in the abort of
// Need().
constexpr int BUTTONS_PER_LIFT = 4;
constexpr float SQUARE = 256.0f;
constexpr float LIFT_RISE = 192.0f;

// What is kept of a block between the two spawns. The name is a copy, so it doesn't depend on the
// entity it came from; mins is the low corner from which the ride's path is laid out.
struct Model {
    std::string name;   // "*n"
    Vector3 mins;
};

// Formats a point as an "origin" value. %g keeps six significant digits, so 1234.5 is written in
// full but 12345.67 becomes 12345.7.
std::string Vec(const Vector3& v) {
    char text[96];
    std::snprintf(text, sizeof(text), "%g %g %g", static_cast<double>(v[0]), static_cast<double>(v[1]),
                  static_cast<double>(v[2]));
    return text;
}

// Keys come out in the map's alphabetical order, so "angle" or "accel" is written before
// "classname". Values are not escaped and must not hold a double quote.
std::string Block(const std::map<std::string, std::string>& keys) {
    std::string text = "{\n";
    for (const auto& [k, v] : keys) {
        text += "\"" + k + "\" \"" + v + "\"\n";
    }
    return text + "}\n";
}

// The brush models of the hall's named blocks (spawned once as walls).
std::map<std::string, Model> HallModels() {
    std::map<std::string, Model> models;
    for (int e = 1; e < g_exports.num_edicts; ++e) {
        const Edict& ent = g_edicts[e];
        // The pointers are tested before model[0] is read. Blocks without a targetname can't be
        // looked up and are left out; if two share a name, the later one wins.
        if (ent.in_use && ent.targetname && ent.model && ent.model[0] == '*') {
            models[ent.targetname] = {ent.model, ent.mins};
        }
    }
    return models;
}

// Stops the run when the map lacks a block, rather than timing a hall with fewer rides than the
// counters claim. The reference points into the given map and is good only as long as that map is.
const Model& Need(const std::map<std::string, Model>& models, const std::string& name) {
    const auto it = models.find(name);
    if (it == models.end()) {
        std::fprintf(stderr, "missing %s\n", name.c_str());
        std::abort();
    }
    return it->second;
}

std::string RidesText(const std::map<std::string, Model>& models) {
    std::string text = Block({{"classname", "worldspawn"}});
    for (int n = 1; n <= TRAINS; ++n) {
        const std::string name = "car" + std::to_string(n);
        const Model& m = Need(models, name);
        text += Block({{"classname", "func_train"}, {"model", m.name}, {"target", name + "_0"}});
        const Vector3 corners[4] = {m.mins,
                                    {m.mins[0] + SQUARE, m.mins[1], m.mins[2]},
                                    {m.mins[0] + SQUARE, m.mins[1] + SQUARE, m.mins[2]},
                                    {m.mins[0], m.mins[1] + SQUARE, m.mins[2]}};
        // The corners form a closed ring: _0 leads to _1, and _3 back to _0 through (3 + 1) % 4.
        // Corner 0 is the block's own low corner, so the route begins where the block stands.
        for (int k = 0; k < 4; ++k) {
            text += Block({{"classname", "path_corner"}, {"targetname", name + "_" + std::to_string(k)},
                           {"target", name + "_" + std::to_string((k + 1) % 4)}, {"origin", Vec(corners[k])}});
        }
    }
    for (int n = 1; n <= LIFTS; ++n) {
        const std::string name = "lift" + std::to_string(n);
        const Model& m = Need(models, name);
        // The lift and its buttons share the "_shaft" name as target2, while each button's target
        // is the lift itself.
        text += Block({{"classname", "func_lift"}, {"model", m.name}, {"targetname", name}, {"target", name + "_low"},
                       {"target2", name + "_shaft"}});
        const Vector3 top = {m.mins[0], m.mins[1], m.mins[2] + LIFT_RISE};
        text += Block({{"classname", "path_corner"}, {"targetname", name + "_low"}, {"target", name + "_high"},
                       {"wait", "-1"}, {"origin", Vec(m.mins)}});
        text += Block({{"classname", "path_corner"}, {"targetname", name + "_high"}, {"target", name + "_low"},
                       {"wait", "-1"}, {"origin", Vec(top)}});
        for (int k = 1; k <= BUTTONS_PER_LIFT; ++k) {
            const Model& b = Need(models, name + "_button" + std::to_string(k));
            // The model is looked up as "lift1_button1", but the spawned button is called
            // "lift1_b1". PresserThink() builds that second form, so the two must change together.
            text += Block({{"classname", "func_button"}, {"model", b.name}, {"angle", "0"}, {"target", name},
                           {"target2", name + "_shaft"}, {"spawnflags", "1"}, {"wait", "1"},
                           {"targetname", name + "_b" + std::to_string(k)}});
        }
    }
    return text;
}

// Presses one of its lift's buttons each second, in turn.
void PresserThink(Edict* presser) {
    // Counts 0 to 3 press _b1 to _b4, and 4 starts again at _b1.
    const std::string name = std::string(presser->target) + "_b" + std::to_string(1 + presser->count++ % BUTTONS_PER_LIFT);
    if (Edict* button = G_FindByField(nullptr, &Edict::targetname, name.c_str())) {
        button->use(button, presser, presser);
    }
    presser->next_think = level.time + 1.0f;
}

// Sets a standing character on a ride without a spawn function. Naming the ride as ground entity
// makes it a passenger from the start, with no fall needed first. Linking comes last because it
// works from the origin and box set above.
void Rider(const Vector3& at, Edict* train) {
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
    rider->groundentity = train;
    g_engine.link_entity(rider);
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
    // Has to come before the second spawn, as HallModels() reads the entities of the first. The
    // temporary map lives until RidesText() has returned a string of its own.
    const std::string text = RidesText(HallModels());
    CmWorld_ClearLinks();
    exports->spawn_map_entities("mover_hall", text.c_str(), "");
    exports->run_frame();   // trains and lifts find their first corners

    // Runs after the first frame so that riders are placed where the trains now stand. Rider()
    // adds entities during the loop, but none of them is a func_train, so they get no riders
    // themselves.
    for (int e = 1; e < g_exports.num_edicts; ++e) {
        Edict* train = &g_edicts[e];
        if (train->in_use && train->classname && std::string(train->classname) == "func_train") {
            const float cx = (train->abs_min[0] + train->abs_max[0]) * 0.5f;
            const float cy = (train->abs_min[1] + train->abs_max[1]) * 0.5f;
            // Taking 1 off abs_max gives the top surface, and the rider's box reaches 24 below its
            // origin, so it starts 0.125 above the floor. With abs_max at 65 the origin is 88.125
            // and the feet are at 64.125. The two riders stand 60 apart, which leaves 28 units
            // between their 32-wide boxes.
            Rider({cx - 30, cy, train->abs_max[2] - 1 + 24.125f}, train);
            Rider({cx + 30, cy, train->abs_max[2] - 1 + 24.125f}, train);
        }
    }
    for (int n = 1; n <= LIFTS; ++n) {
        Edict* presser = ED_Alloc();
        presser->classname = "bench_presser";
        // The joined name is a temporary, so the presser needs a copy that is still there when its
        // think runs.
        presser->target = G_CopyString(("lift" + std::to_string(n)).c_str());
        presser->think = PresserThink;
        // First presses are one frame apart, lift 1 after one frame and lift 8 after eight, so the
        // lifts don't all start together.
        presser->next_think = level.time + FRAME_TIME * static_cast<float>(n);
    }
    return exports;
}

void BM_RidesFrame(benchmark::State& state) {
    GameExports* exports = BuildHall();
    for (int n = 0; n < 50; ++n) {
        exports->run_frame();
    }
    for (auto _ : state) {
        exports->run_frame();
    }
    // These describe the load and come from the constants, not from a count of entities: 16
    // trains, 32 riders, 8 lifts and 32 buttons.
    state.counters["trains"] = TRAINS;
    state.counters["riders"] = 2 * TRAINS;
    state.counters["lifts"] = LIFTS;
    state.counters["buttons"] = LIFTS * BUTTONS_PER_LIFT;
    exports->shutdown_game();
}
BENCHMARK(BM_RidesFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

constexpr int RIDE_TRAINS = 32;
constexpr int RIDE_LIFTS = 16;
constexpr int RIDE_PLATS = 16;

std::string SixtyFourRidesText(const std::map<std::string, Model>& models) {
    std::string text = Block({{"classname", "worldspawn"}});
    // The number runs on through all three loops, so ride1 to ride32 are trains, ride33 to ride48
    // lifts and ride49 to ride64 plats. The blocks in the map must suit that order.
    int n = 1;
    for (int t = 0; t < RIDE_TRAINS; ++t, ++n) {
        const std::string name = "ride" + std::to_string(n);
        const Model& m = Need(models, name);
        text += Block({{"classname", "func_train"}, {"model", m.name}, {"target", name + "_0"}, {"speed", "80"}});
        const Vector3 corners[4] = {m.mins,
                                    {m.mins[0] + SQUARE, m.mins[1], m.mins[2]},
                                    {m.mins[0] + SQUARE, m.mins[1] + SQUARE, m.mins[2]},
                                    {m.mins[0], m.mins[1] + SQUARE, m.mins[2]}};
        for (int k = 0; k < 4; ++k) {
            std::map<std::string, std::string> corner = {{"classname", "path_corner"},
                                                         {"targetname", name + "_" + std::to_string(k)},
                                                         {"target", name + "_" + std::to_string((k + 1) % 4)},
                                                         {"origin", Vec(corners[k])}};
            // Odd t means even names, ride2 to ride32, and all four corners of such a train get
            // the key.
            if (t % 2 == 1) {
                corner["accel"] = "2";
            }
            text += Block(corner);
        }
    }
    for (int l = 0; l < RIDE_LIFTS; ++l, ++n) {
        const std::string name = "ride" + std::to_string(n);
        const Model& m = Need(models, name);
        // No targetname or buttons here: the half-second waits at both corners take the place of
        // the pressers that the other hall uses.
        text += Block({{"classname", "func_lift"}, {"model", m.name}, {"target", name + "_low"}, {"speed", "60"}});
        const Vector3 top = {m.mins[0], m.mins[1], m.mins[2] + LIFT_RISE};
        text += Block({{"classname", "path_corner"}, {"targetname", name + "_low"}, {"target", name + "_high"},
                       {"wait", "0.5"}, {"origin", Vec(m.mins)}});
        text += Block({{"classname", "path_corner"}, {"targetname", name + "_high"}, {"target", name + "_low"},
                       {"wait", "0.5"}, {"origin", Vec(top)}});
    }
    for (int p = 0; p < RIDE_PLATS; ++p, ++n) {
        const std::string name = "ride" + std::to_string(n);
        text += Block({{"classname", "func_plat"}, {"model", Need(models, name).name}, {"height", "128"},
                       {"speed", "60"}, {"accel", "20"}, {"decel", "20"}});
    }
    return text;
}

// Sends every plat that is down straight back up.
void PlatSenderThink(Edict* sender) {
    for (int e = 1; e < g_exports.num_edicts; ++e) {
        Edict* plat = &g_edicts[e];
        // The null test must come before the std::string is made, which can't be built from a null
        // pointer. Plats that are rising, at the top or coming down are left alone.
        if (plat->in_use && plat->classname && std::string(plat->classname) == "func_plat" &&
            plat->mover.state == MOVER_AT_BOTTOM) {
            Mover_PlatGoUp(plat);
        }
    }
    sender->next_think = level.time + FRAME_TIME;
}

GameExports* BuildRidesHall() {
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", "1");
    Com_SeedRandom(1);
    GameExports* exports = GetGameAPI(services);
    exports->init_game();
    CmWorld_Load(std::string(BV_GAME_BENCH_MAP_DIR) + "/rides_hall.bsp");
    CmWorld_ClearLinks();
    exports->spawn_map_entities("rides_hall", CM_EntityText(), "");
    const std::string text = SixtyFourRidesText(HallModels());
    CmWorld_ClearLinks();
    exports->spawn_map_entities("rides_hall", text.c_str(), "");
    exports->run_frame();   // trains and lifts find their first corners

    for (int e = 1; e < g_exports.num_edicts; ++e) {
        Edict* ride = &g_edicts[e];
        // Only brush rides go on from here. This also passes over the riders that the loop itself
        // adds, as they are SOLID_BBOX.
        if (!ride->in_use || !ride->classname || ride->solid != SOLID_BSP) {
            continue;
        }
        const std::string kind = ride->classname;
        const float cx = (ride->abs_min[0] + ride->abs_max[0]) * 0.5f;
        const float cy = (ride->abs_min[1] + ride->abs_max[1]) * 0.5f;
        const float z = ride->abs_max[2] - 1 + 24.125f;
        if (kind == "func_train") {
            Rider({cx - 30, cy, z}, ride);
            Rider({cx + 30, cy, z}, ride);
        } else if (kind == "func_lift" || kind == "func_plat") {
            Rider({cx, cy, z}, ride);
        }
    }
    Edict* sender = ED_Alloc();
    sender->classname = "bench_plat_sender";
    sender->think = PlatSenderThink;
    sender->next_think = level.time + FRAME_TIME;
    return exports;
}

// How many of the rides are moving in this frame.
int MovingRides() {
    int moving = 0;
    for (int e = 1; e < g_exports.num_edicts; ++e) {
        const Edict& ride = g_edicts[e];
        if (ride.in_use && ride.solid == SOLID_BSP && ride.movetype == MOVETYPE_PUSH &&
            (ride.velocity[0] != 0 || ride.velocity[1] != 0 || ride.velocity[2] != 0)) {
            ++moving;
        }
    }
    return moving;
}

void BM_SixtyFourRidesFrame(benchmark::State& state) {
    GameExports* exports = BuildRidesHall();
    for (int n = 0; n < 50; ++n) {
        exports->run_frame();
    }
    for (auto _ : state) {
        exports->run_frame();
    }
    // How many of the 64 are on the move in a frame, over a minute after.
    constexpr long COUNTED_FRAMES = 600;
    // Counted in a separate run after the timed loop, so that the scan in MovingRides() doesn't
    // add to the frame time. The result is an average: 30000 moving rides over 600 frames would
    // give 50.
    long moving = 0;
    for (long frame = 0; frame < COUNTED_FRAMES; ++frame) {
        exports->run_frame();
        moving += MovingRides();
    }
    state.counters["rides"] = RIDE_TRAINS + RIDE_LIFTS + RIDE_PLATS;
    // Two on each train and one on each lift and plat: 64 + 16 + 16 = 96.
    state.counters["riders"] = 2 * RIDE_TRAINS + RIDE_LIFTS + RIDE_PLATS;
    state.counters["moving_per_frame"] = static_cast<double>(moving) / COUNTED_FRAMES;
    exports->shutdown_game();
}
BENCHMARK(BM_SixtyFourRidesFrame)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace
