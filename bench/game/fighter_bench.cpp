// A gang gunfight on the 2000-brush map (the game library with the fake
// engine of its tests and a real collision world): 32 pistol and pipe
// fighters - thugs, runts and bitches - in four neighbouring rooms, two
// gangs that know each other as enemies. Reports milliseconds and traces per
// game frame over 300 frames (half a minute of play).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "game/base/game.h"
#include "game/level/main.h"
#include "game/base/utils.h"
#include "game/services/character_services.h"
#include "support/cm_world.h"
#include "support/fake_engine.h"
#include "shared/shared_testing.h"

namespace {

// Runs the same staged gunfight once per benchmark iteration and reports what its frames cost.
// StartFight shuts down any earlier game, starts a new one on the fake engine, adds the Fighter
// lines to the map's entity text, spawns it and makes the two gangs enemies. It then wraps the
// engine's trace hook so that g_traces counts each call. BM_GangGunfight zeroes that counter after
// the setup, runs the frames under its own clock and adds up the lost health while timing is
// paused.
constexpr int FIGHTERS = 32;
constexpr int FRAMES = 300;
constexpr float CELL = 256.0f;

long g_traces = 0;

// One fighter of the gang in room (i, j), slot k of eight.
std::string Fighter(int group, int i, int j, int k) {
    // The eight slots form two rows of four. Slot 5 in room (1, 2) is column 1, row 1: x = 256 +
    // 72 + 36 = 364 and y = 512 + 96 + 56 = 664. It is a runt, and as 5 % 3 is 2 it gets
    // spawnflags 64, as slot 2 does. Group 2 faces angle 0 and group 3 faces 180, so the gangs
    // look towards each other across the rooms.
    static constexpr const char* KINDS[] = {"cast_thug", "cast_runt", "cast_bitch", "cast_thug"};
    const float x = static_cast<float>(i) * CELL + 72.0f + static_cast<float>(k % 4) * 36.0f;
    const float y = static_cast<float>(j) * CELL + 96.0f + static_cast<float>(k / 4) * 56.0f;
    char text[320];
    std::snprintf(text, sizeof(text),
                  "{ \"classname\" \"%s\" \"origin\" \"%g %g 24\" \"angle\" \"%d\" \"cast_group\" \"%d\" "
                  "\"health\" \"100000\" \"moral\" \"5\" \"spawnflags\" \"%d\" }\n",
                  KINDS[k % 4], x, y, group == 2 ? 0 : 180, group, k % 3 == 2 ? 64 : 0);
    return text;
}

int StartFight() {
    // Kept between calls so that the game of the previous iteration is shut down before Fake_Reset
    // gives the next one a new engine.
    static GameExports* exports = nullptr;
    if (exports) {
        exports->shutdown_game();
    }
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", "1");
    Fake_SetCvar("maxentities", "2048");
    Com_SeedRandom(1);
    exports = GetGameAPI(services);
    exports->init_game();
    CmWorld_Load(CmWorld_FixtureMap("bench2000"));
    CmWorld_ClearLinks();
    std::string text = CM_EntityText();
    for (int k = 0; k < FIGHTERS / 4; ++k) {
        text += Fighter(2, 1, 1, k);
        text += Fighter(2, 1, 2, k);
        text += Fighter(3, 2, 1, k);
        text += Fighter(3, 2, 2, k);
    }
    exports->spawn_map_entities("bench2000", text.c_str(), "");
    // Goes over ordered pairs, so each side records the other. Equal groups are skipped, which
    // also covers i == j. Slot 0 is left out, hence the - 1 in the returned count.
    for (int i = 1; i < level.num_characters; ++i) {
        for (int j = 1; j < level.num_characters; ++j) {
            Edict* a = level.characters[i];
            Edict* b = level.characters[j];
            if (a && b && a->cast_group != b->cast_group) {
                AI_RecordSighting(a, b, Vec_Distance(a->s.origin, b->s.origin));
                AI_MakeEnemy(a, b, 0);
            }
        }
    }
    // Count every trace the frame makes.
    FakeTraceFn trace = Fake().trace;
    // The old hook is captured by value because this assignment replaces it; calling Fake().trace
    // from inside the lambda would call the lambda itself without end.
    Fake().trace = [trace](const Vector3& start, const Vector3* mins, const Vector3* maxs, const Vector3& end,
                           Edict* pass, int mask) {
        ++g_traces;
        return trace(start, mins, maxs, end, pass, mask);
    };
    return level.num_characters - 1;
}

void BM_GangGunfight(benchmark::State& state) {
    double ms_per_frame = 0.0;
    double traces_per_frame = 0.0;
    int characters = 0;
    long damage = 0;
    for (auto _ : state) {
        state.PauseTiming();
        characters = StartFight();
        g_traces = 0;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < FRAMES; ++frame) {
            G_RunFrame();
            // The fake engine keeps what it is sent, so both lists are emptied each frame to stop
            // them growing over the 300 frames.
            Fake().sounds.clear();
            Fake().multicasts.clear();
        }
        ms_per_frame = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                       FRAMES;
        traces_per_frame = static_cast<double>(g_traces) / FRAMES;
        state.PauseTiming();
        damage = 0;
        for (int i = 1; i < level.num_characters; ++i) {
            if (const Edict* e = level.characters[i]) {
                // Relies on the 100000 health written by Fighter: a fighter left with 99940 adds
                // 60. Empty character slots add nothing.
                damage += 100000 - e->health;
            }
        }
        state.ResumeTiming();
    }
    state.counters["damage_dealt"] = static_cast<double>(damage);
    state.counters["ms_per_frame"] = ms_per_frame;
    state.counters["traces_per_frame"] = traces_per_frame;
    state.counters["characters"] = characters;
}
BENCHMARK(BM_GangGunfight)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
