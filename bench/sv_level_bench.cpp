// Level start and game frames with the real game library: a generated map
// with 2000 point entities (items and markers) in one large room; with the
// world, the player, the corpse queue and the game's own hit-test boxes the
// level uses about 2040 of the 2048 entity slots.
// Measures the whole level start (map load, spawning, two settling frames,
// baselines) and one game run-frame over all of them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/server_start.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/server/server.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMapEntities = 2000;

std::string MapSource() {
    std::string text = "entity {\n  \"classname\" \"worldspawn\"\n";
    text += "  room hall ( -2048 -2048 0 ) ( 2048 2048 256 )\n";
    text += "  box ( -2064 -2064 -16 ) ( 2064 2064 0 )\n  box ( -2064 -2064 256 ) ( 2064 2064 272 )\n";
    text += "  box ( -2064 -2064 0 ) ( -2048 2064 256 )\n  box ( 2048 -2064 0 ) ( 2064 2064 256 )\n";
    text += "  box ( -2048 -2064 0 ) ( 2048 -2048 256 )\n  box ( -2048 2048 0 ) ( 2048 2064 256 )\n}\n";
    text += "entity {\n  \"classname\" \"info_player_start\"\n  \"origin\" \"0 0 24\"\n}\n";
    for (int i = 0; i < kMapEntities; ++i) {
        const int x = -1984 + (i % 46) * 86;
        const int y = -1984 + (i / 46) * 86;
        text += "entity {\n  \"classname\" \"";
        text += i % 2 ? "info_notnull" : "item_health";
        text += "\"\n  \"origin\" \"" + std::to_string(x) + " " + std::to_string(y) + " 16\"\n}\n";
    }
    return text;
}

bool Setup() {
    static int ready = -1;
    if (ready >= 0) return ready == 1;
    ready = 0;
    const fs::path library = BenchServer_BuildDir() / "out" / GAME_LIBRARY_NAME;
    if (!fs::exists(library)) return false;
    const fs::path scratch = BenchServer_Scratch("sv_level_bench");
    if (!BenchServer_CompileMap(scratch, "bench_entities", MapSource())) return false;
    // The server loads the game library from the working folder.
    fs::create_symlink(library, scratch / GAME_LIBRARY_NAME);
    fs::current_path(scratch);
    BenchServer_Start(scratch, nullptr);
    Cvar_SetString("flushmap", "1");   // every start reads the map again
    if (!BenchServer_StartLevel("bench_entities") || !ge) return false;
    ready = 1;
    return true;
}

void BM_LevelStart2000(benchmark::State& state) {
    if (!Setup()) {
        state.SkipWithError("game library or map compiler not built");
        return;
    }
    for (auto _ : state) SV_StartLevel(0, "bench_entities", 0);
    state.counters["entities"] = ge->num_edicts;
    state.SetLabel("whole level start");
}
BENCHMARK(BM_LevelStart2000)->Unit(benchmark::kMillisecond);

void BM_GameFrame2048(benchmark::State& state) {
    if (!Setup()) {
        state.SkipWithError("game library or map compiler not built");
        return;
    }
    SV_StartLevel(0, "bench_entities", 0);
    for (int i = 0; i < 20; ++i) ge->run_frame();   // items have dropped to the floor
    int in_use = 0;
    for (int n = 0; n < ge->num_edicts; ++n) in_use += SV_Head(SV_EdictNum(n))->in_use ? 1 : 0;
    for (auto _ : state) ge->run_frame();
    state.counters["entities"] = ge->num_edicts;
    state.counters["in_use"] = in_use;
}
BENCHMARK(BM_GameFrame2048)->Unit(benchmark::kMillisecond);

}  // namespace
