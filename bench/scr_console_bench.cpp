// Screen and console costs with the null renderer (no call log): one screen
// update with the console over the whole 1920 x 1080 screen and at half
// height over a level, and console text added per second.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/client/client.h"
#include "engine/client/console.h"
#include "engine/client/keys.h"
#include "engine/client/scr.h"
#include "engine/client/vid.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"

namespace {

namespace fs = std::filesystem;

void Quiet(const char*) {}

// The renderers are built into <build>/out; benchmarks live in <build>/bench.
std::string RendererDir() {
    if (const char* dir = getenv("BV_OUT_DIR")) return dir;
    char exe[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0) return ".";
    return (fs::path(std::string(exe, size_t(n))).parent_path().parent_path() / "out").string();
}

bool StartClient() {
    static bool started = false;
    static bool ok = false;
    if (started) return ok;
    started = true;
    const fs::path root = fs::temp_directory_path() / ("bv_scr_bench_" + std::to_string(getpid()));
    fs::create_directories(root / "main");
    unsetenv("REF_NULL_LOG");
    Z_Init();
    Cbuf_Create();
    Cmd_RegisterBuiltins();
    Cvar_RegisterCommands();
    Com_Seams().con_add_text = Quiet;
    Cvar_SetForced("basedir", root.c_str());
    FS_Init();
    Vid_SetRendererDir(RendererDir().c_str());
    Cvar_SetString("null_width", "1920");
    Cvar_SetString("null_height", "1080");
    ok = Vid_LoadRenderer("ref_null.so") == 1 && video.width == 1920;
    for (auto& line : keys.lines) strcpy(line, "]");
    keys.line_pos = 1;
    Con_InstallSeams();
    Scr_InstallSeams();
    Con_Startup();
    Scr_Startup();
    Con_FitToScreen();
    // A console full of text.
    for (int i = 0; i < 2000; ++i)
        Con_AddText("The quick brown fox jumps over the lazy dog while the server counts its frames 0123456789\n");
    return ok;
}

void BM_ScreenUpdateConsoleFull(benchmark::State& state) {
    if (!StartClient()) {
        state.SkipWithError("ref_null.so did not load");
        return;
    }
    cls.state = CONN_DISCONNECTED;
    for (auto _ : state) Scr_UpdateScreen();
    state.counters["columns"] = con_state.row_width;
}
BENCHMARK(BM_ScreenUpdateConsoleFull)->Unit(benchmark::kMicrosecond);

void BM_ScreenUpdateConsoleHalfOverLevel(benchmark::State& state) {
    if (!StartClient()) {
        state.SkipWithError("ref_null.so did not load");
        return;
    }
    cls.state = CONN_ACTIVE;
    cls.key_dest = KEYDEST_CONSOLE;
    cl.refresh_prepared = 1;
    scr_state.con_current = 0.5f;
    for (auto _ : state) Scr_UpdateScreen();
    cls.state = CONN_DISCONNECTED;
}
BENCHMARK(BM_ScreenUpdateConsoleHalfOverLevel)->Unit(benchmark::kMicrosecond);

void BM_ConsoleAddText(benchmark::State& state) {
    if (!StartClient()) {
        state.SkipWithError("ref_null.so did not load");
        return;
    }
    const char* line = "Player 3 picked up the shotgun and 25 shells near the east door\n";
    const size_t length = strlen(line);
    for (auto _ : state) Con_AddText(line);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(length));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleAddText);

}  // namespace
