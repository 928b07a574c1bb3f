// The costliest frames of the story levels in the OpenGL renderer
// (off-screen, 1280 x 720, on the machine's OpenGL: Mesa's software
// rasterizer where there is no graphics card), with the patch library's
// drawing rules and the anisotropy it asks (its default 16, or off): walls
// seen nearly edge-on from close by (half a unit and a few units before
// Louie's west wall, looking along it), views from inside the brick wall
// north of his safe (no cluster: the whole level is drawn), and views in
// the docks' open yard at (-457, 258), standing, inside the floor and
// inside the sky. Process processor time per frame (the software driver
// draws on several threads of its own) beside the wall time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/client_start.h"
#include "engine/client/video/vid.h"
#include "engine/client/video/video_testing.h"
#include "shared/ref_api.h"

namespace {

using ReadPixelsFn = int (*)(int, int, int, int, uint8_t*);

constexpr int kWidth = 1280, kHeight = 720;

RefPatchRecord* g_record = nullptr;
ReadPixelsFn g_read_pixels = nullptr;
const char* g_failure = nullptr;

// The renderer's start as the library makes it, with its drawing rules.
int InitAsTheLibrary(void* instance, WindowProc window_proc) {
    auto* r = static_cast<RefPatchRecord*>(Vid_RendererSymbol(REF_PATCH_SYMBOL));
    if (r) {
        r->switches.gl_setup = 1;
        r->switches.hires = 1;
        r->switches.world_chains = 1;
        r->switches.entity_drawing = 1;
        r->switches.model_fixes = 1;
    }
    return ref.Init(instance, window_proc);
}

bool Start() {
    static bool started = false, ok = false;
    if (started) return ok;
    started = true;
    if ((g_failure = BenchClient_StartGl("gl_worst_frame", "0" /* 1280 x 720 */, InitAsTheLibrary))) return false;
    if (video.width != kWidth || video.height != kHeight) {
        g_failure = "the GL renderer did not start at 1280 x 720 off-screen";
        return false;
    }
    g_record = static_cast<RefPatchRecord*>(Vid_RendererSymbol(REF_PATCH_SYMBOL));
    g_read_pixels = reinterpret_cast<ReadPixelsFn>(Vid_RendererSymbol("RefGl_TestReadPixels"));
    if (!g_record || !g_read_pixels || !g_record->rules.set_anisotropy) {
        g_failure = "the GL renderer has no patch record, read-back or anisotropy rule";
        return false;
    }
    ok = true;
    return ok;
}

struct View {
    const char* what;
    const char* map;
    float origin[3];
    float yaw, pitch;
};

const View kViews[] = {
    {"pv_h half a unit before the west wall, along it", "pv_h", {-1023.5f, 400, 70}, -97, 0},
    {"pv_h one unit before the west wall, along it", "pv_h", {-1023, 400, 70}, -92, 0},
    {"pv_h five units before the west wall, along it", "pv_h", {-1019, 400, 70}, -103, 0},
    {"pv_h inside the wall north of the safe, east", "pv_h", {-1032, 540, 60}, 0, 0},
    {"pv_h inside the wall north of the safe, south", "pv_h", {-1032, 540, 60}, 270, 0},
    {"sy_h (-457, 258) standing", "sy_h", {-457, 258, 46}, 0, 0},
    {"sy_h (-457, 258) inside the floor", "sy_h", {-457, 258, -8}, 0, -10},
    {"sy_h (-457, 258) inside the sky", "sy_h", {-457, 258, 328}, 0, 20},
};
constexpr int kViewCount = int(sizeof kViews / sizeof kViews[0]);

std::string g_loaded;

void WorstFrame(benchmark::State& state) {
    if (!Start()) {
        state.SkipWithError(g_failure ? g_failure : "the renderer did not start");
        return;
    }
    const View& view = kViews[state.range(0)];
    // As the library asks: the renderer keeps what the driver offers.
    const float anisotropy = g_record->rules.set_anisotropy(float(state.range(1)));
    if (g_loaded != view.map) {
        ref.BeginLevelLoad(view.map);
        ref.EndLevelLoad();
        g_loaded = view.map;
    }
    RefDefinition v{};
    v.width = kWidth;
    v.height = kHeight;
    v.fov_x = 90;
    v.fov_y = 58.72f;
    v.view_origin = {view.origin[0], view.origin[1], view.origin[2]};
    v.view_angles = {view.pitch, view.yaw, 0};
    auto frame = [&] {
        uint8_t pixel[4];
        ref.BeginDisplayFrame(0);
        ref.RenderScene(&v);
        g_read_pixels(kWidth / 2, kHeight / 2, 1, 1, pixel);
        ref.EndDisplayFrame();
    };
    frame();   // lightmaps and textures uploaded
    for (auto _ : state) {
        v.time += 0.016f;
        frame();
    }
    state.counters["anisotropy"] = anisotropy;
    state.SetLabel(view.what);
}
BENCHMARK(WorstFrame)
    ->ArgNames({"view", "asked"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, kViewCount - 1, 1), {1, 16}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
