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

#include "engine/client/cl_players.h"
#include "engine/client/client.h"
#include "engine/client/console.h"
#include "engine/client/keys.h"
#include "engine/client/menu.h"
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

// The build's output folder (<build>/out; benchmarks live in <build>/bench).
fs::path OutDir() {
    if (const char* dir = getenv("BV_OUT_DIR")) return dir;
    char exe[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0) return ".";
    return fs::path(std::string(exe, size_t(n))).parent_path().parent_path() / "out";
}

void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << 'x';
}

// The scratch folder goes when the program ends.
struct Scratch {
    fs::path root;
    ~Scratch() {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
};
Scratch g_scratch;

// The client over a scratch folder holding the sample game's pack and 128
// player folders of 3 x 40 skins, with the null renderer at 1920 x 1080.
bool StartClient() {
    static bool started = false;
    static bool ok = false;
    if (started) return ok;
    started = true;
    const fs::path root = fs::temp_directory_path() / ("bv_menu_bench_" + std::to_string(getpid()));
    fs::remove_all(root);
    g_scratch.root = root;
    fs::create_directories(root / "main");
    const fs::path pak = OutDir() / "main" / "pak0.pak";
    if (!fs::exists(pak)) return false;
    fs::create_symlink(pak, root / "main" / "pak0.pak");
    for (int m = 0; m < 128; ++m) {
        const fs::path folder = root / "main" / "players" / ("model" + std::to_string(m));
        Touch(folder / "body.mdx");
        for (int k = 1; k <= 40; ++k) {
            char code[8];
            snprintf(code, sizeof code, "%03d", k);
            for (const char* part : {"head", "body", "legs"}) Touch(folder / (std::string(part) + "_" + code + ".tga"));
        }
    }
    unsetenv("REF_NULL_LOG");
    Z_Init();
    Cbuf_Create();
    Cmd_RegisterBuiltins();
    Cvar_RegisterCommands();
    Com_Seams().con_add_text = Quiet;
    Cvar_SetForced("basedir", root.c_str());
    FS_Init();
    Vid_SetRendererDir(OutDir().c_str());
    Cvar_SetString("null_width", "1920");
    Cvar_SetString("null_height", "1080");
    ok = Vid_LoadRenderer("ref_null.so") == 1 && video.width == 1920;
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

void BM_DrawOptionsScreen(benchmark::State& state) { DrawScreen(state, M_Menu_Options); }
BENCHMARK(BM_DrawOptionsScreen)->Unit(benchmark::kMicrosecond);

void BM_DrawKeyScreen(benchmark::State& state) { DrawScreen(state, M_Menu_Keys); }
BENCHMARK(BM_DrawKeyScreen)->Unit(benchmark::kMicrosecond);

// Every open scans the folders again.
void BM_OpenPlayerSetup128Folders(benchmark::State& state) {
    if (!StartClient()) {
        state.SkipWithError("the sample game or ref_null.so is missing");
        return;
    }
    M_Menu_PlayerConfig();
    M_CloseAllMenus();
    if (menu_multiplayer_status) {
        state.SkipWithError(menu_multiplayer_status);
        return;
    }
    for (auto _ : state) {
        M_Menu_PlayerConfig();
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
