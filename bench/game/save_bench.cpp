// Writing and reading a level file of 2000 entities, each with four strings
// (class name, target name, target and message).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "game/base/game.h"
#include "game/level/main.h"
#include "game/level/save.h"
#include "support/fake_engine.h"

namespace {

namespace fs = std::filesystem;

// Times Save_WriteLevel() and the game's read_level() on a level spawned from generated text. Both
// benchmarks start a fresh game through StartLevel() and share one temporary file, which each
// removes after taking its size.
constexpr int ENTITIES = 2000;

GameExports* StartLevel() {
    static GameExports* running = nullptr;
    // The benchmarks leave their game running, so the next start shuts it down before the fake
    // engine is reset.
    if (running) {
        running->shutdown_game();
    }
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("maxclients", "1");
    Fake_SetCvar("maxentities", "2048");
    GameExports* exports = GetGameAPI(services);
    exports->init_game();
    std::string text = "{ \"classname\" \"worldspawn\" }\n";
    for (int i = 0; i < ENTITIES; ++i) {
        const std::string n = std::to_string(i);
        // Each entity targets the next, spot0 to spot1; the last names spot2000, which doesn't
        // exist.
        text += "{ \"classname\" \"info_notnull\" \"targetname\" \"spot" + n + "\" \"target\" \"spot" +
                std::to_string(i + 1) + "\" \"message\" \"message of entity " + n + "\" }\n";
    }
    exports->spawn_map_entities("bench", text.c_str(), "");
    running = exports;
    return exports;
}

// The process id keeps runs going on at the same time from sharing a file.
const std::string& LevelPath() {
    static const std::string path =
        (fs::temp_directory_path() / ("save_bench_" + std::to_string(getpid()) + ".sav")).string();
    return path;
}

void BM_WriteLevel(benchmark::State& state) {
    StartLevel();
    for (auto _ : state) {
        Save_WriteLevel(LevelPath().c_str());
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(LevelPath()));
    state.counters["entities"] = g_exports.num_edicts;
    fs::remove(LevelPath());
}
BENCHMARK(BM_WriteLevel)->Unit(benchmark::kMillisecond);

void BM_ReadLevel(benchmark::State& state) {
    GameExports* exports = StartLevel();
    // Written once, untimed; every pass then reads the same file over the running level.
    Save_WriteLevel(LevelPath().c_str());
    for (auto _ : state) {
        exports->read_level(LevelPath().c_str());
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(LevelPath()));
    fs::remove(LevelPath());
}
BENCHMARK(BM_ReadLevel)->Unit(benchmark::kMillisecond);

}  // namespace
