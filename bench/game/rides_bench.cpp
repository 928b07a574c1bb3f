// Trains and lifts per game frame, spawned from entity text as a level would
// spawn them, on the mover benchmark's hall (the game library with the fake
// engine of its tests and a real collision world):
// - 16 func_trains going round a square of four path corners (256 units a
//   side, constant speed), two standing riders each;
// - 8 func_lifts between two corners 192 units apart, each with 4 floor
//   func_buttons that ride along and send it the other way, pressed in turn.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/physics/physics.h"
#include "support/cm_world.h"
#include "support/fake_engine.h"

namespace {

constexpr int TRAINS = 16;
constexpr int LIFTS = 8;
constexpr int BUTTONS_PER_LIFT = 4;
constexpr float SQUARE = 256.0f;
constexpr float LIFT_RISE = 192.0f;

struct Model {
    std::string name;   // "*n"
    Vector3 mins;
};

std::string Vec(const Vector3& v) {
    char text[96];
    std::snprintf(text, sizeof(text), "%g %g %g", static_cast<double>(v[0]), static_cast<double>(v[1]),
                  static_cast<double>(v[2]));
    return text;
}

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
        if (ent.in_use && ent.targetname && ent.model && ent.model[0] == '*') {
            models[ent.targetname] = {ent.model, ent.mins};
        }
    }
    return models;
}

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
        for (int k = 0; k < 4; ++k) {
            text += Block({{"classname", "path_corner"}, {"targetname", name + "_" + std::to_string(k)},
                           {"target", name + "_" + std::to_string((k + 1) % 4)}, {"origin", Vec(corners[k])}});
        }
    }
    for (int n = 1; n <= LIFTS; ++n) {
        const std::string name = "lift" + std::to_string(n);
        const Model& m = Need(models, name);
        text += Block({{"classname", "func_lift"}, {"model", m.name}, {"targetname", name}, {"target", name + "_low"},
                       {"target2", name + "_shaft"}});
        const Vector3 top = {m.mins[0], m.mins[1], m.mins[2] + LIFT_RISE};
        text += Block({{"classname", "path_corner"}, {"targetname", name + "_low"}, {"target", name + "_high"},
                       {"wait", "-1"}, {"origin", Vec(m.mins)}});
        text += Block({{"classname", "path_corner"}, {"targetname", name + "_high"}, {"target", name + "_low"},
                       {"wait", "-1"}, {"origin", Vec(top)}});
        for (int k = 1; k <= BUTTONS_PER_LIFT; ++k) {
            const Model& b = Need(models, name + "_button" + std::to_string(k));
            text += Block({{"classname", "func_button"}, {"model", b.name}, {"angle", "0"}, {"target", name},
                           {"target2", name + "_shaft"}, {"spawnflags", "1"}, {"wait", "1"},
                           {"targetname", name + "_b" + std::to_string(k)}});
        }
    }
    return text;
}

// Presses one of its lift's buttons each second, in turn.
void PresserThink(Edict* presser) {
    const std::string name = std::string(presser->target) + "_b" + std::to_string(1 + presser->count++ % BUTTONS_PER_LIFT);
    if (Edict* button = G_FindByField(nullptr, &Edict::targetname, name.c_str())) {
        button->use(button, presser, presser);
    }
    presser->next_think = level.time + 1.0f;
}

void Rider(const Vector3& at, Edict* train) {
    Edict* rider = ED_Alloc();
    rider->mins = {-16, -16, -24};
    rider->maxs = {16, 16, 32};
    rider->movetype = MOVETYPE_STEP;
    rider->solid = SOLID_BBOX;
    rider->server_flags |= SERVER_FLAG_CHARACTER;
    rider->health = rider->health_max = 100;
    rider->healspeed = -1;
    rider->clip_mask = MASK_PHYS_CHARACTER;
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
    const std::string text = RidesText(HallModels());
    CmWorld_ClearLinks();
    exports->spawn_map_entities("mover_hall", text.c_str(), "");
    exports->run_frame();   // trains and lifts find their first corners

    for (int e = 1; e < g_exports.num_edicts; ++e) {
        Edict* train = &g_edicts[e];
        if (train->in_use && train->classname && std::string(train->classname) == "func_train") {
            const float cx = (train->abs_min[0] + train->abs_max[0]) * 0.5f;
            const float cy = (train->abs_min[1] + train->abs_max[1]) * 0.5f;
            Rider({cx - 30, cy, train->abs_max[2] - 1 + 24.125f}, train);
            Rider({cx + 30, cy, train->abs_max[2] - 1 + 24.125f}, train);
        }
    }
    for (int n = 1; n <= LIFTS; ++n) {
        Edict* presser = ED_Alloc();
        presser->classname = "bench_presser";
        presser->target = G_CopyString(("lift" + std::to_string(n)).c_str());
        presser->think = PresserThink;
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
    state.counters["trains"] = TRAINS;
    state.counters["riders"] = 2 * TRAINS;
    state.counters["lifts"] = LIFTS;
    state.counters["buttons"] = LIFTS * BUTTONS_PER_LIFT;
    exports->shutdown_game();
}
BENCHMARK(BM_RidesFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
