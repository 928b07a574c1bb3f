// A whole game frame on the street level (the game library with the fake
// engine of its tests and a real collision world): the level's own people
// and two gangs of 24 that know each other as enemies fight it out, with
// the level's route file loaded. Reports milliseconds per frame over 600
// frames (a minute of play).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/base/game.h"
#include "game/level/main.h"
#include "game/base/utils.h"
#include "game/services/character_services.h"
#include "support/cm_world.h"
#include "support/fake_engine.h"

namespace {

constexpr int GANG_SIZE = 24;
constexpr int FRAMES = 600;

std::string BaseFolder() {
    static const std::string base = [] {
        const std::string path = "/tmp/bv-street-bench-" + std::to_string(getpid());
        std::atexit([] { std::filesystem::remove_all("/tmp/bv-street-bench-" + std::to_string(getpid())); });
        std::filesystem::create_directories(path + "/main/navdata");
        std::filesystem::copy_file(std::string(BV_STREET_NAV), path + "/main/navdata/street.nav",
                                   std::filesystem::copy_options::overwrite_existing);
        return path;
    }();
    return base;
}

// One gang member: a thug of the group at (x, y) facing the other side.
std::string Member(int group, float x, float y) {
    char text[256];
    std::snprintf(text, sizeof(text),
                  "{ \"classname\" \"cast_thug\" \"origin\" \"%g %g 24\" \"angle\" \"%d\" \"cast_group\" \"%d\" "
                  "\"moral\" \"7\" }\n",
                  x, y, group == 2 ? 0 : 180, group);
    return text;
}

// A fresh game on the street with both gangs face to face across the middle.
int StartStreet() {
    static GameExports* exports = nullptr;
    if (exports) {
        exports->shutdown_game();
    }
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", "1");
    Fake_SetCvar("basedir", BaseFolder().c_str());
    exports = GetGameAPI(services);
    exports->init_game();
    CmWorld_Load(std::string(BV_CONTENT_MAP_DIR) + "/street.bsp");
    CmWorld_ClearLinks();
    std::string text = CM_EntityText();
    for (int i = 0; i < GANG_SIZE; ++i) {
        const float y = -440.0f + static_cast<float>(i % 12) * 80.0f;
        const float row = static_cast<float>(i / 12) * 64.0f;
        text += Member(2, -400.0f - row, y);
        text += Member(3, 400.0f + row, y);
    }
    exports->spawn_map_entities("street", text.c_str(), "");
    // The gangs know each other.
    for (int i = 1; i < level.num_characters; ++i) {
        for (int j = 1; j < level.num_characters; ++j) {
            Edict* a = level.characters[i];
            Edict* b = level.characters[j];
            if (a && b && a->cast_group >= 2 && b->cast_group >= 2 && a->cast_group != b->cast_group) {
                AI_RecordSighting(a, b, Vec_Distance(a->s.origin, b->s.origin));
                AI_MakeEnemy(a, b, 0);
            }
        }
    }
    return level.node_set ? level.node_set->count : 0;
}

void BM_RunFrameStreetGangs(benchmark::State& state) {
    double ms_per_frame = 0.0;
    int nodes = 0;
    int characters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        nodes = StartStreet();
        characters = level.num_characters - 1;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < FRAMES; ++frame) {
            G_RunFrame();
        }
        ms_per_frame = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                       FRAMES;
    }
    state.counters["ms_per_frame"] = ms_per_frame;
    state.counters["route_nodes"] = nodes;
    state.counters["characters"] = characters;
}
BENCHMARK(BM_RunFrameStreetGangs)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
