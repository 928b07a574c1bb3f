// A level load in the OpenGL renderer (off-screen) whose 40 skins each have a
// 512 x 512 PNG replacement under hires/: registration start to end, with
// the library's image worker decoding while the main thread goes on (1) and
// with every image decoded on the main thread (0). Time per load.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/client_start.h"
#include "bench/support/patch_engine.h"
#include "engine/client/video/vid.h"
#include "engine/client/video/video_testing.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/system.h"
#include "engine/foundation/foundation_testing.h"
#include "engine/foundation/zone.h"
#include "engine/foundation/engine_patch_record.h"
#include "patch/core/core_testing.h"
#include "patch/core/patch_engine.h"
#include "patch/render/pt_hires.h"
#include "patch/render/pt_imageload.h"
#include "patch/render/render_testing.h"
#include "patch/core/pt_zone.h"
#include "tools/pic/pic.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTextures = 40;

bool WriteFile(const fs::path& path, const std::vector<uint8_t>& data) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return bool(out);
}

std::string SkinName(int i) {
    char name[64];
    std::snprintf(name, sizeof name, "models/bench/skin%02d.tga", i);
    return name;
}

// Each replacement is a brick wall of its own colours and grain (detail the
// PNG coder cannot squeeze away), each original a flat 64 x 64 picture.
bool WritePictures(const fs::path& main) {
    for (int i = 0; i < kTextures; ++i) {
        const std::string name = SkinName(i);
        char text[256];
        std::snprintf(text, sizeof text,
                      "size 512 512\nfill %d %d %d\nnoise %d 20 16 8\nnoise %d 8 1 1\nbricks 64 32 4 176 170 156\n",
                      100 + i, 60 + i, 40 + i, 2 * i + 1, 2 * i + 2);
        Canvas hires;
        std::string error;
        if (!Pic_RunDescription(text, &hires, &error)) return false;
        const std::string png = "hires/" + name.substr(0, name.size() - 3) + "png";
        if (!WriteFile(main / png, Pic_EncodePng(hires))) return false;
        Canvas original;
        std::snprintf(text, sizeof text, "size 64 64\nfill %d %d %d\n", 100 + i, 60 + i, 40 + i);
        if (!Pic_RunDescription(text, &original, &error) || !WriteFile(main / name, Pic_EncodeTga(original)))
            return false;
    }
    std::ifstream room(std::string(BV_FIXTURE_DIR) + "/maps/box_room.bsp", std::ios::binary);
    const std::vector<uint8_t> map((std::istreambuf_iterator<char>(room)), std::istreambuf_iterator<char>());
    return !map.empty() && WriteFile(main / "maps/room.bsp", map);
}

PatchRecord g_engine{};
RefPatchRecord* g_record = nullptr;

// The engine's files and the GL renderer off-screen, with the library's
// lookup, PNG reader and image slots in the renderer's record.
bool Start() {
    static bool started = false, ok = false;
    if (started) return ok;
    started = true;
    if (!BenchClient_StartFiles("levelload", WritePictures)) return false;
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
    if (!video.renderer_loaded) return false;
    g_record = static_cast<RefPatchRecord*>(Vid_RendererSymbol(REF_PATCH_SYMBOL));
    if (!g_record) return false;
    // The engine's allocator under the library's lock, as the library's
    // set-up puts it: the image worker reads files through it.
    Patch_ZoneSetMainThread(false);
    g_engine.sound.hooks.zone_lock = Patch_ZoneLock;
    engine_patch_record.sound.hooks.zone_lock = Patch_ZoneLock;
    Patch_UseEngine(&g_engine);
    Patch_Hires_Bind();
    Patch_Hires_Install(g_record);
    char path[PT_HIRES_PATH];
    ok = Patch_Hires_Lookup(SkinName(0).c_str(), path, sizeof path, 1) == PT_HIRES_PNG;
    return ok;
}

void LevelLoad(benchmark::State& state) {
    const bool async = state.range(0) != 0;
    if (!Start()) {
        state.SkipWithError("no off-screen OpenGL renderer");
        return;
    }
    if (async) {
        if (!Patch_ImageLoad_Start()) {
            state.SkipWithError("the image worker did not start");
            return;
        }
    } else {
        Patch_ImageLoad_Stop();
    }
    std::vector<std::string> names;
    for (int i = 0; i < kTextures; ++i) names.push_back(SkinName(i));
    int loaded = 0;
    for (auto _ : state) {
        // A level that asks for none of them frees the last load's images.
        state.PauseTiming();
        ref.BeginLevelLoad("room");
        ref.EndLevelLoad();
        state.ResumeTiming();
        ref.BeginLevelLoad("room");
        loaded = 0;
        for (const std::string& name : names) loaded += ref.LoadSkin(name.c_str()) != nullptr;
        ref.EndLevelLoad();
    }
    if (loaded != kTextures) state.SkipWithError("a skin did not load");
    state.counters["textures"] = loaded;
    Patch_ImageLoad_Stop();
}
BENCHMARK(LevelLoad)->ArgName("async")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
