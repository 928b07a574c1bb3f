// The character types on the character test hall (the game library with the
// fake engine of its tests and a real collision world), with the level's
// character table full: the player in its first slot and 63 characters of
// every classname and variant, 64 characters in all. Spawning the level's
// entities (milliseconds), a game frame with the 64 standing idle and talking
// (microseconds per frame over 600 frames, a minute of play), and a game
// frame with the 63 in two gangs fighting each other (microseconds and traces
// per frame over 300 frames).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "game/base/game.h"
#include "game/level/main.h"
#include "game/base/utils.h"
#include "game/services/character_services.h"
#include "support/cm_world.h"
#include "support/fake_engine.h"
#include "shared/shared_testing.h"

namespace {

// The character table holds 64: slot 0 is always the first player, so a
// level has room for 63 others.
constexpr int CHARACTERS = MAX_CHARACTERS;
constexpr int CAST = CHARACTERS - 1;
constexpr const char* INFO = "\\name\\Walker\\skin\\male_thug/001 002 003\\ver\\120";
constexpr int FRAMES = 600;
constexpr int FIGHT_FRAMES = 300;
constexpr int FIGHTER_HEALTH = 100000;

long g_traces = 0;

// The thread's processor time in microseconds: beside the wall clock, a
// figure that a loaded machine disturbs less.
double CpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The hall's own characters and more of every kind in free rows to the
// south, up to 63.
std::string HallText() {
    static const char* const EXTRA[] = {"cast_thug", "cast_punk", "cast_runt", "cast_bitch", "cast_shorty",
                                        "cast_whore", "cast_dog", "cast_bum_sit", "cast_thug_sit", "cast_rosie"};
    std::string text = CM_EntityText();
    int present = 0;
    for (const char* kind : {"\"classname\" \"cast_", "\"classname\" \"misc_grunt\""}) {
        for (size_t at = text.find(kind); at != std::string::npos; at = text.find(kind, at + 1)) {
            ++present;
        }
    }
    for (int i = 0; present + i < CAST; ++i) {
        char block[200];
        std::snprintf(block, sizeof(block), "{ \"classname\" \"%s\" \"origin\" \"%d %d 24\" \"angle\" \"90\" }\n",
                      EXTRA[i % std::size(EXTRA)], -928 + (i % 14) * 64, -640 + (i / 14) * 64);
        text += block;
    }
    return text;
}

GameExports* StartGame() {
    static GameExports* exports = nullptr;
    if (exports) {
        exports->shutdown_game();
    }
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", "1");
    exports = GetGameAPI(services);
    exports->init_game();
    CmWorld_Load(std::string(BV_CONTENT_MAP_DIR) + "/chartest.bsp");
    CmWorld_ClearLinks();
    return exports;
}

// The player joins the level the characters were spawned in: the table is
// full. The number of characters the table holds.
int JoinPlayer(GameExports* exports) {
    Edict* player = &g_edicts[1];
    char info[MAX_INFO_STRING];
    std::strcpy(info, INFO);
    exports->client_connect(player, info);
    exports->client_begin(player);
    int held = 0;
    for (int i = 0; i < level.num_characters; ++i) {
        held += level.characters[i] && level.characters[i]->in_use ? 1 : 0;
    }
    return held;
}

bool Full(benchmark::State& state, int characters) {
    if (characters == CHARACTERS) {
        return true;
    }
    state.SkipWithError(("the character table holds " + std::to_string(characters) + ", not 64").c_str());
    return false;
}

void BM_SpawnCharacters(benchmark::State& state) {
    const std::string text = [] {
        StartGame();
        return HallText();
    }();
    double ms = 0.0;
    double cpu_ms = 0.0;
    int characters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GameExports* exports = StartGame();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = CpuMicros();
        exports->spawn_map_entities("chartest", text.c_str(), "");
        cpu_ms = (CpuMicros() - cpu_start) / 1e3;
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        characters = JoinPlayer(exports);
        state.ResumeTiming();
    }
    if (!Full(state, characters)) {
        return;
    }
    state.counters["ms_spawn"] = ms;
    state.counters["cpu_ms_spawn"] = cpu_ms;
    state.counters["characters"] = characters;
}
BENCHMARK(BM_SpawnCharacters)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RunFrameIdleCharacters(benchmark::State& state) {
    double us_per_frame = 0.0;
    double cpu_us_per_frame = 0.0;
    int characters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GameExports* exports = StartGame();
        exports->spawn_map_entities("chartest", HallText().c_str(), "");
        characters = JoinPlayer(exports);
        for (int i = 0; i < 10; ++i) {
            G_RunFrame();   // settle on the floor
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = CpuMicros();
        for (int frame = 0; frame < FRAMES; ++frame) {
            G_RunFrame();
        }
        cpu_us_per_frame = (CpuMicros() - cpu_start) / FRAMES;
        us_per_frame = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                       FRAMES;
    }
    if (!Full(state, characters)) {
        return;
    }
    state.counters["us_per_frame"] = us_per_frame;
    state.counters["cpu_us_per_frame"] = cpu_us_per_frame;
    state.counters["characters"] = characters;
}
BENCHMARK(BM_RunFrameIdleCharacters)->Unit(benchmark::kMillisecond)->Iterations(3);

// The 63 in two gangs by turns, each knowing every member of the other as an
// enemy, too tough to die in the run, the player looking on; every trace is
// counted. The number of characters the table holds.
int StartFight() {
    GameExports* exports = StartGame();
    Com_SeedRandom(1);
    exports->spawn_map_entities("chartest", HallText().c_str(), "");
    const int held = JoinPlayer(exports);
    for (int i = 1; i < level.num_characters; ++i) {
        if (Edict* c = level.characters[i]) {
            c->cast_group = 2 + i % 2;
            c->health = c->health_max = FIGHTER_HEALTH;
        }
    }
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
    FakeTraceFn trace = Fake().trace;
    Fake().trace = [trace](const Vector3& start, const Vector3* mins, const Vector3* maxs, const Vector3& end,
                           Edict* pass, int mask) {
        ++g_traces;
        return trace(start, mins, maxs, end, pass, mask);
    };
    return held;
}

void BM_RunFrameFightingCharacters(benchmark::State& state) {
    double us_per_frame = 0.0;
    double cpu_us_per_frame = 0.0;
    double traces_per_frame = 0.0;
    int characters = 0;
    long damage = 0;
    for (auto _ : state) {
        state.PauseTiming();
        characters = StartFight();
        g_traces = 0;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = CpuMicros();
        for (int frame = 0; frame < FIGHT_FRAMES; ++frame) {
            G_RunFrame();
            Fake().sounds.clear();
            Fake().multicasts.clear();
        }
        cpu_us_per_frame = (CpuMicros() - cpu_start) / FIGHT_FRAMES;
        us_per_frame = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                       FIGHT_FRAMES;
        traces_per_frame = static_cast<double>(g_traces) / FIGHT_FRAMES;
        state.PauseTiming();
        damage = 0;
        for (int i = 1; i < level.num_characters; ++i) {
            if (const Edict* c = level.characters[i]) {
                damage += FIGHTER_HEALTH - c->health;
            }
        }
        state.ResumeTiming();
    }
    if (!Full(state, characters)) {
        return;
    }
    state.counters["us_per_frame"] = us_per_frame;
    state.counters["cpu_us_per_frame"] = cpu_us_per_frame;
    state.counters["traces_per_frame"] = traces_per_frame;
    state.counters["damage_dealt"] = static_cast<double>(damage);
    state.counters["characters"] = characters;
}
BENCHMARK(BM_RunFrameFightingCharacters)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
