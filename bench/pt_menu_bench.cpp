// One draw of the options screen at 1920 x 1080 (null renderer, no call
// log): with the library (scaled screen, its added items, sliders as bars,
// the version text) against the engine's own menu.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/support/client_start.h"
#include "bench/support/patch_engine.h"
#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/input/keys.h"
#include "engine/client/menu/menu.h"
#include "engine/client/screen/scr.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/cvar.h"
#include "shared/patch_layout.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"
#include "engine/client/cl_main.h"

namespace {

// Draws the options menu over and over, either with the patch library bound or with the engine
// alone. StartClient brings the client up once per process and remembers the outcome, so the
// second benchmark reuses the running client. Run then sets up the engine record, binds the
// library if asked, opens the menu and times only Menu_DrawActive.
bool StartClient() {
    static bool started = false;
    static bool ok = false;
    if (started) return ok;
    started = true;
    ok = BenchClient_Start("pt_menu");
    if (!ok) return false;
    for (auto& line : keys.lines) strcpy(line, "]");
    keys.line_pos = 1;
    Con_InstallSeams();
    Scr_InstallSeams();
    Con_Startup();
    Scr_Startup();
    for (const char* name : {"maxclients", "paused", "developer", "cl_parental_lock", "s_volume", "crosshair"})
        Cvar_FindOrCreate(name, "0", 0);
    Cvar_SetString("maxclients", "1");
    Menu_RegisterCommands();
    // The test for the bind command keeps the key set-up from running twice.
    if (!Cmd_Exists("bind")) Key_Setup();
    cls.state = CONN_ACTIVE;
    cls.key_dest = KEYDEST_GAME;
    cl.refresh_prepared = 1;
    return ok;
}

void Run(benchmark::State& state, bool with_library) {
    if (!StartClient()) {
        state.SkipWithError("ref_null.so did not load");
        return;
    }
    BenchPatch_Engine();
    if (with_library && !BenchPatch_Bind(state)) return;
    M_CloseAllMenus();
    // Opened after the binding, so the menu is built with the library in place, and before the
    // loop, so building it is not timed.
    Menu_Options();
    for (auto _ : state) Menu_DrawActive();
    state.counters["width"] = video.width;
    M_CloseAllMenus();
    // Unbinding here lets the engine-only benchmark run in the same process without the library.
    if (with_library) Patch_SetupRecord(nullptr, 0);
    BenchPatch_Engine();
}

void BM_OptionsDraw1080Library(benchmark::State& state) { Run(state, true); }
void BM_OptionsDraw1080Engine(benchmark::State& state) { Run(state, false); }

}  // namespace

BENCHMARK(BM_OptionsDraw1080Library)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OptionsDraw1080Engine)->Unit(benchmark::kMicrosecond);
