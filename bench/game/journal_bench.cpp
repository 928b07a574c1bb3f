// Reading journal.txt at a level spawn: a 64 KiB file of 60 sections (every
// entry of the six journals, most of them over-long so that each is cut and
// its long lines reported) read over the built-in texts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/base/game.h"
#include "game/level/main.h"
#include "game/episodes/episode_journal.h"
#include "game/episodes/episodes_testing.h"
#include "support/fake_engine.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t FILE_SIZE = 64 * 1024;
constexpr int SECTIONS = 60;

std::string JournalFile() {
    // Every section gets the same body of 40-character lines (each one
    // reported), sized so that the file comes to about 64 KiB.
    constexpr size_t HEADERS = 1024;   // the section headers and the comment, at most
    std::string body;
    for (size_t n = 0; n + 41 <= (FILE_SIZE - HEADERS) / SECTIONS; n += 41) {
        body.append(40, 'j').append("\n");
    }
    std::string file = "# the benchmark's journal\n";
    // The six journals have 52 entries: the walk goes round again (a later
    // section of the same entry replaces the earlier one).
    int made = 0;
    for (size_t k = 0; made < SECTIONS - 1; k = (k + 1) % EP_JournalEpisodes().size()) {
        const JournalEpisode& j = EP_JournalEpisodes()[k];
        for (int i = 0; i < j.count && made < SECTIONS - 1; ++i, ++made) {
            file.append("[").append(j.name).append(" ").append(std::to_string(i)).append("]\n").append(body);
        }
    }
    file.append("[new entry]\nNew in the notebook\n").append(body);
    return file;
}

void BM_LoadJournal64KiB60Sections(benchmark::State& state) {
    const fs::path base = fs::temp_directory_path() / ("journal_bench_" + std::to_string(getpid()));
    fs::create_directories(base / "main");
    const std::string file = JournalFile();
    std::ofstream(base / "main/journal.txt", std::ios::binary) << file;
    EngineServices* services = Fake_Reset();
    Fake_SetCvar("basedir", base.c_str());
    Fake_SetCvar("developer", "1");
    GameExports* exports = GetGameAPI(services);
    exports->init_game();
    for (auto _ : state) {
        EP_LoadJournal();
        Fake().dev_prints.clear();
    }
    state.counters["bytes"] = static_cast<double>(file.size());
    exports->shutdown_game();
    fs::remove_all(base);
}
BENCHMARK(BM_LoadJournal64KiB60Sections)->Unit(benchmark::kMicrosecond);

}  // namespace
