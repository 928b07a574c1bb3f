// Message translation per print with a full table of 2048 pairs: an
// ordinary table that a 60-character text does not match, the same table
// when the last pair matches, and a table whose every pair is the hostile
// pattern of eight wildcards against 2047 "a" (which the matcher must refuse
// without trying every split).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/base/game.h"
#include "game/level/main.h"
#include "game/level/translate.h"
#include "support/fake_engine.h"

namespace {

namespace fs = std::filesystem;

// Starts a game whose messages.txt holds `text`.
void LoadTable(const std::string& text) {
    static GameExports* running = nullptr;
    if (running) {
        running->shutdown_game();
    }
    static const fs::path base = fs::temp_directory_path() / ("translate_bench_" + std::to_string(getpid()));
    fs::create_directories(base / "main");
    std::ofstream(base / "main/messages.txt", std::ios::binary) << text;
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("basedir", base.c_str());
    GameExports* exports = GetGameAPI(services);
    exports->init_game();
    running = exports;
    Trans_LoadMessages();
    fs::remove_all(base);
}

std::string OrdinaryTable() {
    std::string text;
    for (int i = 0; i < TRANS_MAX_PAIRS; ++i) {
        text += "EN: %s picked up item number " + std::to_string(i) + " of %i\n";
        text += "ES: %s cogio el objeto " + std::to_string(i) + " de %i\n";
    }
    return text;
}

void Translate(benchmark::State& state, const std::string& text) {
    char out[MAX_GAME_PRINT];
    for (auto _ : state) {
        benchmark::DoNotOptimize(Trans_Translate(text.c_str(), out, sizeof(out)));
    }
}

void BM_TranslateNothingMatches(benchmark::State& state) {
    LoadTable(OrdinaryTable());
    Translate(state, std::string(60, 'x'));
}
BENCHMARK(BM_TranslateNothingMatches)->Unit(benchmark::kMicrosecond);

void BM_TranslateLastPairMatches(benchmark::State& state) {
    LoadTable(OrdinaryTable());
    Translate(state, "Ann picked up item number 2047 of 5");
}
BENCHMARK(BM_TranslateLastPairMatches)->Unit(benchmark::kMicrosecond);

void BM_TranslateHostilePairs(benchmark::State& state) {
    std::string table;
    for (int i = 0; i < TRANS_MAX_PAIRS; ++i) {
        table += "EN: %sa%sa%sa%sa%sa%sa%sa%sb\nES: x\n";
    }
    LoadTable(table);
    Translate(state, std::string(2047, 'a'));
}
BENCHMARK(BM_TranslateHostilePairs)->Unit(benchmark::kMicrosecond);

}  // namespace
