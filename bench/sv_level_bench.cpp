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

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/net.h"
#include "engine/foundation/zone.h"
#include "engine/server/server.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMapEntities = 2000;

fs::path BuildDir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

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
    const fs::path build = BuildDir();
    const fs::path library = build / "out" / GAME_LIBRARY_NAME;
    const fs::path compiler = build / "bin" / "bvmapc";
    if (!fs::exists(library) || !fs::exists(compiler)) return false;

    const fs::path scratch = fs::temp_directory_path() / ("bramvel_sv_level_bench_" + std::to_string(getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch / "maps");
    std::ofstream(scratch / "bench_entities.map") << MapSource();
    const std::string command = compiler.string() + " --quiet -o " + (scratch / "maps" / "bench_entities.bsp").string() +
                                " " + (scratch / "bench_entities.map").string();
    if (std::system(command.c_str()) != 0) return false;
    fs::create_symlink(library, scratch / GAME_LIBRARY_NAME);
    fs::current_path(scratch);

    Z_Init();
    Cbuf_Create();
    Com_RegisterHostVariables();
    Cvar_FindOrCreate("noudp", "1", 0);
    Cvar_FindOrCreate("noipx", "1", 0);
    NET_Startup();
    SV_InitServerVars();
    SV_InstallSeams();
    FS_AddSearchDir(scratch.c_str());
    Cvar_SetString("flushmap", "1");   // every start reads the map again
    try {
        SV_StartLevel(0, "bench_entities", 0);
    } catch (const ComError& e) {
        fprintf(stderr, "level start failed: %s\n", e.what());
        return false;
    }
    if (sv.state != SERVER_GAME || !ge) return false;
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
