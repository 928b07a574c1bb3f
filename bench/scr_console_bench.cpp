// Screen and console costs with the null renderer (no call log): one screen
// update with the console over the whole 1920 x 1080 screen and at half
// height over a level, and console text added per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/support/client_start.h"
#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/input/keys.h"
#include "engine/client/screen/scr.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"

namespace {

// Times whole screen updates under a console and the adding of console text. Each benchmark calls
// StartClient first; the first call does the set-up and later calls return its stored result. The
// client's globals are shared between the benchmarks, so the two screen benchmarks set the
// connection state they draw with.
bool StartClient() {
    static bool started = false;
    static bool ok = false;
    if (started) return ok;
    started = true;
    ok = BenchClient_Start("scr_bench");
    // Every input line begins with the prompt character, so line_pos 1 is the place just after it.
    for (auto& line : keys.lines) strcpy(line, "]");
    keys.line_pos = 1;
    Con_InstallSeams();
    Scr_InstallSeams();
    Con_Startup();
    Scr_Startup();
    // Comes before the text below, so that the 2000 lines enter a console already fitted to the
    // screen.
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
    // Written directly as half the screen height, so the console need not be moved there first.
    scr_state.con_current = 0.5f;
    for (auto _ : state) Scr_UpdateScreen();
    // Puts back the disconnected state only; key_dest and refresh_prepared keep the values set
    // here.
    cls.state = CONN_DISCONNECTED;
}
BENCHMARK(BM_ScreenUpdateConsoleHalfOverLevel)->Unit(benchmark::kMicrosecond);

void BM_ConsoleAddText(benchmark::State& state) {
    if (!StartClient()) {
        state.SkipWithError("ref_null.so did not load");
        return;
    }
    const char* line = "Player 3 picked up the shotgun and 25 shells near the east door\n";
    // The line is 64 bytes with its newline, so the byte rate is 64 times the item rate.
    const size_t length = strlen(line);
    for (auto _ : state) Con_AddText(line);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(length));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleAddText);

}  // namespace
