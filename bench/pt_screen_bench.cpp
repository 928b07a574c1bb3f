// One screen update at 1920 x 1080 on the null renderer (no call log) in a
// game of 32 players: the status bar, a 32-row scoreboard layout, the net
// graph over the whole width, and a player under the crosshair; with the
// library (`hudsize` 5: the HUD scaled, the crosshair name searched and
// drawn) and with the engine alone.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/client_start.h"
#include "bench/support/patch_engine.h"
#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/input/keys.h"
#include "engine/client/screen/scr.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/cvar.h"
#include "shared/patch_layout.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"
#include "engine/client/net/cl_parse.h"

namespace {

constexpr int kPlayers = 32;

constexpr const char* kStatusBar =
    "yb -24 xv 0 hnum xv 50 pic 0 if 2 xv 100 anum 2 xv 150 pic 2 endif xv 350 frags if 4 xv 200 rnum "
    "xv 250 pic 4 endif yb -50 if 9 xv 262 num 2 10 xv 296 pic 9 endif ";

std::string Scoreboard() {
    std::string text = "xv 0 yv 0 string \"Player          Frags Deaths  Ping\" ";
    for (int i = 0; i < kPlayers; ++i)
        text += "yv " + std::to_string(16 + i * 10) + " ds 999 " + std::to_string(i) + " " + std::to_string(20 - i) +
                " " + std::to_string(i) + " " + std::to_string(50 + i) + " ";
    return text;
}

bool StartClient() {
    static bool started = false;
    static bool ok = false;
    if (started) return ok;
    started = true;
    ok = BenchClient_Start("pt_screen");
    Con_InstallSeams();
    Scr_InstallSeams();
    Con_Startup();
    Scr_Startup();
    Con_FitToScreen();
    return ok;
}

// The game as both runs see it.
void FillGame() {
    cls.state = CONN_ACTIVE;
    cls.key_dest = KEYDEST_GAME;
    cl.refresh_prepared = 1;
    CL_StoreConfigString(CONFIG_MAX_CLIENTS, "32");
    CL_StoreConfigString(CONFIG_STATUS_BAR, kStatusBar);
    for (int i = 0; i < kPlayers; ++i)
        CL_StoreConfigString(CONFIG_PLAYERSKINS + i, ("Player" + std::to_string(i) + "\\thug/001_002_3R4").c_str());
    const std::string board = Scoreboard();
    snprintf(cl.layout, sizeof cl.layout, "%s", board.c_str());
    int16_t* s = cl.frame.player_state.stats;
    s[1] = 87;
    s[3] = 45;
    s[13] = 1;    // the server layout is shown
    cl.frame.player_state.weapon_model = 1;
    cl.frame.player_state.fov = 90;
    cl.player_number = 0;
    // The other players stand in a row ahead of the view.
    cl.frame.valid = 1;
    cl.frame.entity_count = kPlayers - 1;
    for (int i = 0; i < kPlayers - 1; ++i) {
        EntityState& e = cl.parse_ring[i];
        e = EntityState{};
        e.number = 2 + i;
        e.origin = {float(200 + 40 * i), float(i % 2 ? 60 : 0), 0};
        e.solid = 2 | (3 << 5) | (7 << 10);
        e.model_index = 255;
    }
    Cvar_SetString("netgraph", "1");
    for (int i = 0; i < 4096; ++i) Scr_AddGraphSample(float(i % 40), 208);
}

void Run(benchmark::State& state, bool with_library) {
    if (!StartClient()) {
        state.SkipWithError("ref_null.so did not load");
        return;
    }
    BenchPatch_Engine();
    // The library scales the HUD by `hudsize`, read when the renderer starts.
    if (with_library && !BenchPatch_Bind(state, [] { Cvar_SetString("hudsize", "5"); })) return;
    FillGame();
    int t = 0;
    for (auto _ : state) {
        cls.real_time = 1000 + t++;
        if (engine_patch_record.screen.frame_parsed) engine_patch_record.screen.frame_parsed();
        Scr_UpdateScreen();
    }
    state.counters["width"] = video.width;
    if (with_library) Patch_SetupRecord(nullptr, 0);
    BenchPatch_Engine();
    cls.state = CONN_DISCONNECTED;
}

void BM_ScreenUpdate1080Library(benchmark::State& state) { Run(state, true); }
void BM_ScreenUpdate1080Engine(benchmark::State& state) { Run(state, false); }

}  // namespace

BENCHMARK(BM_ScreenUpdate1080Library)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScreenUpdate1080Engine)->Unit(benchmark::kMicrosecond);
