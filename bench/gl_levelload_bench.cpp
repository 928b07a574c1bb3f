// A whole level load in the OpenGL renderer (off-screen) with the patch
// library's image rules and worker: the map and every wall texture of the
// sample game's `street` and `sample` levels, registration start to end,
// the files in the page cache (each level was loaded before). Between two
// loads a small room is registered so that the level's textures are freed
// and read again. Time per load, with the image worker and without it
// (every file read and decoded on the main thread).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench/support/client_start.h"
#include "bench/support/patch_engine.h"
#include "engine/client/video/vid.h"
#include "engine/client/video/video_testing.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/system.h"
#include "engine/foundation/foundation_testing.h"
#include "patch/core/core_testing.h"
#include "patch/core/patch_engine.h"
#include "patch/render/pt_hires.h"
#include "patch/render/pt_imageload.h"
#include "patch/render/render_testing.h"
#include "patch/core/pt_zone.h"
#include "shared/patch_record.h"
#include "shared/ref_api.h"

namespace {

namespace fs = std::filesystem;

const char* g_failure = nullptr;
PatchRecord g_engine{};
constexpr const char* kLevels[] = {"street", "sample"};

// The sample game's pack and the fixtures' small room in the game folder.
bool Fill(const fs::path& main) {
    std::error_code ec;
    fs::create_symlink(fs::absolute(BenchClient_OutDir() / "main/pak0.pak"), main / "pak0.pak", ec);
    if (ec) return false;
    fs::create_directories(main / "maps", ec);
    fs::copy_file(std::string(BV_FIXTURE_DIR) + "/maps/box_room.bsp", main / "maps/room.bsp", ec);
    return !ec;
}

bool Start() {
    static bool started = false, ok = false;
    if (started) return ok;
    started = true;
    if (!fs::exists(BenchClient_OutDir() / "main/pak0.pak")) {
        g_failure = "the sample game's pack is not built (main/pak0.pak beside the program)";
        return false;
    }
    if (!BenchClient_StartFiles("gl_levelload", Fill)) {
        g_failure = "the scratch folder could not take the pack";
        return false;
    }
    g_engine = BenchPatch_Engine();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Vid_SetRendererDir(BenchClient_OutDir().c_str());
    Sys_SetExitThrows(true);
    Cvar_SetString("vid_ref", "gl");
    Cvar_SetString("vid_gamma", "1");
    Cvar_SetString("gl_mode", "3");
    try {
        Vid_Startup();
    } catch (const SysExitRequest&) {
    }
    auto* record = static_cast<RefPatchRecord*>(Vid_RendererSymbol(REF_PATCH_SYMBOL));
    if (!video.renderer_loaded || !record) {
        g_failure = "the GL renderer did not start (no off-screen OpenGL here, or no ref_gl.so beside the program)";
        return false;
    }
    // The engine's allocator under the library's lock, as the library's
    // set-up puts it: the image worker reads files through it.
    Patch_ZoneSetMainThread(false);
    g_engine.sound.hooks.zone_lock = Patch_ZoneLock;
    engine_patch_record.sound.hooks.zone_lock = Patch_ZoneLock;
    Patch_UseEngine(&g_engine);
    Patch_Hires_Bind();
    Patch_Hires_Install(record);
    if (!Patch_ImageLoad_Start()) {
        g_failure = "the image worker did not start";
        return false;
    }
    for (const char* level : kLevels) {
        if (FS_FileSearchRank(("maps/" + std::string(level) + ".bsp").c_str()) == 0) {
            g_failure = "the sample game's pack lacks a level";
            return false;
        }
        ref.BeginLevelLoad(level);   // the page cache holds its files from here on
        ref.EndLevelLoad();
    }
    ok = true;
    return ok;
}

void LevelLoad(benchmark::State& state) {
    if (!Start()) {
        state.SkipWithError(g_failure ? g_failure : "the renderer did not start");
        return;
    }
    const char* level = kLevels[state.range(0)];
    // worker 0: the files are read and decoded on the main thread, as
    // without the library's image worker.
    const bool worker = state.range(1) != 0;
    if (!worker) Patch_ImageLoad_Stop();
    else if (!Patch_ImageLoad_Start()) {
        state.SkipWithError("the image worker did not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ref.BeginLevelLoad("room");
        ref.EndLevelLoad();
        state.ResumeTiming();
        ref.BeginLevelLoad(level);
        ref.EndLevelLoad();
    }
    state.SetLabel(std::string(level) + (worker ? ", worker" : ", main thread"));
}
BENCHMARK(LevelLoad)
    ->ArgNames({"level", "worker"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
