// HUD layout costs with the null renderer (no call log) at 1920 x 1080: one
// run of the deathmatch status bar, and one of a 14-row scoreboard; and one
// draw of the inventory screen with 256 owned items and 256 bound keys.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/support/client_start.h"
#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/input/keys.h"
#include "engine/client/screen/scr.h"
#include "engine/client/screen/scr_hud.h"
#include "engine/client/screen/scr_inventory.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/client/net/cl_parse.h"

namespace {

bool StartClient() {
    static bool started = false;
    static bool ok = false;
    if (started) return ok;
    started = true;
    ok = BenchClient_Start("hud_bench");
    Scr_Startup();
    Cvar_SetString("hudguys", "1");
    Cvar_SetString("hudtalk", "1");
    cls.state = CONN_ACTIVE;
    cl.refresh_prepared = 1;
    for (int i = 0; i < 16; ++i)
        CL_StoreConfigString(CONFIG_PLAYERSKINS + i, ("Player" + std::to_string(i) + "\\male_thug/001 001 001").c_str());
    int16_t* s = cl.frame.player_state.stats;
    s[1] = 87;     // health
    s[2] = 4;      // weapon icon
    s[3] = 45;     // ammunition
    s[5] = 1024 + 60;
    s[4] = 30;
    s[6] = 80;
    s[16] = 12;    // frags
    s[18] = 7;     // clip
    return ok;
}

constexpr const char* kDeathmatchStatusBar =
    "yb -24 xv 0 hnum xv 50 pic 0 if 2 xv 100 anum 2 xv 150 pic 2 endif if 2 xv 160 wanum "
    "endif xv 350 frags talk hire if 4 xv 200 rnum xv 250 pic 4 endif if 6 xv 296 "
    "pic 6 endif yb -50 if 17 xv 0 pic 7 xv 26 yb -42 stat_string 8 7 yb -50 endif if 9 "
    "xv 262 num 2 10 xv 296 pic 9 endif if 11 xv 148 pic 11 endif ";

std::string Scoreboard(int rows) {
    std::string text = "xv 0 yv 0 dmstr 773 \"Player          Frags Deaths  Ping\" ";
    for (int i = 0; i < rows; ++i)
        text += "yv " + std::to_string(16 + i * 10) + " ds 999 " + std::to_string(i) + " " + std::to_string(20 - i) +
                " " + std::to_string(i) + " " + std::to_string(50 + i) + " ";
    return text + "yv 200 dmstr 999 \"Total  14 players\" ";
}

void BM_DeathmatchStatusBar(benchmark::State& state) {
    if (!StartClient()) {
        state.SkipWithError("ref_null.so did not load");
        return;
    }
    for (auto _ : state) Scr_RunLayoutProgram(kDeathmatchStatusBar, 2);
}
BENCHMARK(BM_DeathmatchStatusBar)->Unit(benchmark::kMicrosecond);

void BM_Scoreboard14Rows(benchmark::State& state) {
    if (!StartClient()) {
        state.SkipWithError("ref_null.so did not load");
        return;
    }
    const std::string board = Scoreboard(14);
    for (auto _ : state) Scr_RunLayoutProgram(board.c_str(), 2);
    state.counters["characters"] = double(board.size());
}
BENCHMARK(BM_Scoreboard14Rows)->Unit(benchmark::kMicrosecond);

void BM_InventoryScreen256(benchmark::State& state) {
    if (!StartClient()) {
        state.SkipWithError("ref_null.so did not load");
        return;
    }
    // Every key bound; item i's binding is found at key 255 - i, after the
    // search has passed all the keys before it.
    for (int i = 0; i < MAX_INVENTORY; ++i) {
        const std::string name = "Item number " + std::to_string(i);
        CL_StoreConfigString(CONFIG_ITEMS + i, name.c_str());
        cl.inventory[i] = 1 + i % 99;
        Key_SetBinding(255 - i, ("use " + name).c_str());
    }
    cl.frame.player_state.stats[12] = 128;   // the selected item
    for (auto _ : state) Scr_DrawInventoryScreen();
    cl.frame.player_state.stats[12] = 0;
}
BENCHMARK(BM_InventoryScreen256)->Unit(benchmark::kMicrosecond);

}  // namespace
