// Menu and player-model costs with the null renderer (no call log) at
// 1920 x 1080: one draw of the options screen and of the key screen (each
// of its 31 actions scans the 256 keys for its bindings), opening player
// setup over 128 model folders of 3 x 40 skins, and filling a ClientInfo
// from a player configstring, the model found and through the fallbacks.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/client_start.h"
#include "engine/client/entities/cl_players.h"
#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/input/keys.h"
#include "engine/client/menu/menu.h"
#include "engine/client/screen/scr.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"

namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << 'x';
}

// The sample game's pack and 128 player folders of 3 x 40 skins.
bool FillGame(const fs::path& main) {
    const fs::path pak = BenchClient_OutDir() / "main" / "pak0.pak";
    if (!fs::exists(pak)) return false;
    fs::create_symlink(pak, main / "pak0.pak");
    for (int m = 0; m < 128; ++m) {
        const fs::path folder = main / "players" / ("model" + std::to_string(m));
        Touch(folder / "body.mdx");
        for (int k = 1; k <= 40; ++k) {
            char code[12];
            snprintf(code, sizeof code, "%03d", k);
            for (const char* part : {"head", "body", "legs"}) Touch(folder / (std::string(part) + "_" + code + ".tga"));
        }
    }
    return true;
}

// The client over that game folder, with the null renderer at 1920 x 1080.
bool StartClient() {
    static bool started = false;
    static bool ok = false;
    if (started) return ok;
    started = true;
    ok = BenchClient_Start("menu_bench", FillGame);
    if (!ok) return false;
    for (auto& line : keys.lines) strcpy(line, "]");
    keys.line_pos = 1;
    Con_InstallSeams();
    Scr_InstallSeams();
    Con_Startup();
    Scr_Startup();
    for (const char* name : {"maxclients", "paused", "developer", "cl_parental_lock", "s_volume", "lookspring",
                             "crosshair", "m_pitch", "sensitivity", "hand", "rate", "allow_download_players"})
        Cvar_FindOrCreate(name, "0", 0);
    Cvar_SetString("maxclients", "1");
    Cvar_FindOrCreate("cl_physical_memory", "128", 0);
    Cvar_FindOrCreate("name", "player", 0);
    Cvar_FindOrCreate("skin", "model7/005 012 031", 0);
    Cvar_FindOrCreate("extras", "0", 0);
    Menu_RegisterCommands();
    if (!Cmd_Exists("bind")) Key_Setup();
    cls.state = CONN_ACTIVE;
    cls.key_dest = KEYDEST_GAME;
    cl.refresh_prepared = 1;
    return ok;
}

void DrawScreen(benchmark::State& state, void (*open)()) {
    if (!StartClient()) {
        state.SkipWithError("the sample game or ref_null.so is missing");
        return;
    }
    M_CloseAllMenus();
    open();
    for (auto _ : state) Menu_DrawActive();
    M_CloseAllMenus();
}

void BM_DrawOptionsScreen(benchmark::State& state) { DrawScreen(state, Menu_Options); }
BENCHMARK(BM_DrawOptionsScreen)->Unit(benchmark::kMicrosecond);

void BM_DrawKeyScreen(benchmark::State& state) { DrawScreen(state, Menu_Keys); }
BENCHMARK(BM_DrawKeyScreen)->Unit(benchmark::kMicrosecond);

// Every open scans the folders again.
void BM_OpenPlayerSetup128Folders(benchmark::State& state) {
    if (!StartClient()) {
        state.SkipWithError("the sample game or ref_null.so is missing");
        return;
    }
    Menu_PlayerConfig();
    M_CloseAllMenus();
    if (menu_multiplayer_status) {
        state.SkipWithError(menu_multiplayer_status);
        return;
    }
    for (auto _ : state) {
        Menu_PlayerConfig();
        M_CloseAllMenus();
    }
}
BENCHMARK(BM_OpenPlayerSetup128Folders)->Unit(benchmark::kMillisecond);

void LoadClientInfo(benchmark::State& state, const char* text) {
    if (!StartClient()) {
        state.SkipWithError("the sample game or ref_null.so is missing");
        return;
    }
    static ClientInfo ci;
    for (auto _ : state) {
        CL_LoadClientInfo(&ci, text);
        benchmark::DoNotOptimize(ci.parts.skin[0]);
    }
}

void BM_LoadClientInfoFound(benchmark::State& state) { LoadClientInfo(state, "player\\male_thug/001 001 001"); }
BENCHMARK(BM_LoadClientInfoFound)->Unit(benchmark::kMicrosecond);

// A model the client lacks and skins its fallback lacks: both fallbacks run.
void BM_LoadClientInfoFallbacks(benchmark::State& state) { LoadClientInfo(state, "player\\nobody/777 777 777"); }
BENCHMARK(BM_LoadClientInfoFallbacks)->Unit(benchmark::kMicrosecond);

}  // namespace
