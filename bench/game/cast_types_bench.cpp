// The character types on the character test hall (the game library with the
// fake engine of its tests and a real collision world): spawning 64
// characters of every classname and variant (milliseconds for the level's
// entities), and a game frame with the 64 standing idle (microseconds per
// frame over 600 frames, a minute of play).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "support/cm_world.h"
#include "support/fake_engine.h"

namespace {

constexpr int CHARACTERS = 64;
constexpr int FRAMES = 600;

// The hall's own 36 characters and more of every kind in free rows to the
// south, up to 64.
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
    for (int i = 0; present + i < CHARACTERS; ++i) {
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

void BM_SpawnCharacters(benchmark::State& state) {
    const std::string text = [] {
        StartGame();
        return HallText();
    }();
    double ms = 0.0;
    int characters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GameExports* exports = StartGame();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        exports->spawn_map_entities("chartest", text.c_str(), "");
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        characters = level.num_characters - 1;
    }
    state.counters["ms_spawn"] = ms;
    state.counters["characters"] = characters;
}
BENCHMARK(BM_SpawnCharacters)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RunFrameIdleCharacters(benchmark::State& state) {
    double us_per_frame = 0.0;
    int characters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GameExports* exports = StartGame();
        exports->spawn_map_entities("chartest", HallText().c_str(), "");
        characters = level.num_characters - 1;
        for (int i = 0; i < 10; ++i) {
            G_RunFrame();   // settle on the floor
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < FRAMES; ++frame) {
            G_RunFrame();
        }
        us_per_frame = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                       FRAMES;
    }
    state.counters["us_per_frame"] = us_per_frame;
    state.counters["characters"] = characters;
}
BENCHMARK(BM_RunFrameIdleCharacters)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
