// A frame of the sample game's drawing level in the OpenGL renderer
// (off-screen, 1280 x 720) with every drawing rule of the patch library on:
// world chains, entity drawing with the stencil pass, laser beams, image
// rules (fences whose edges are mostly clear tested at a lower alpha). The
// view looks down the hall through the fence and the windows, with beams
// added over the translucent surfaces and a see-through crate among them.
// Time per frame (begin, scene, a one-pixel read-back that waits for the
// drawing, end), with those rules and with the renderer's own drawing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/client_start.h"
#include "engine/client/video/vid.h"
#include "engine/client/video/video_testing.h"
#include "shared/ref_api.h"
#include "shared/render_flags.h"

namespace {

using ReadPixelsFn = int (*)(int, int, int, int, uint8_t*);

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kBeams = 8;

RefPatchRecord* g_record = nullptr;
ReadPixelsFn g_read_pixels = nullptr;
const char* g_failure = nullptr;
RefModel* g_crate = nullptr;

// The renderer's start as the library makes it: a window with a stencil buffer.
int InitAsTheLibrary(void* instance, WindowProc window_proc) {
    auto* r = static_cast<RefPatchRecord*>(Vid_RendererSymbol(REF_PATCH_SYMBOL));
    if (r) {
        r->switches.gl_setup = 1;
        r->switches.hires = 1;
    }
    return ref.Init(instance, window_proc);
}

bool Start() {
    static bool started = false, ok = false;
    if (started) return ok;
    started = true;
    if ((g_failure = BenchClient_StartGl("gl_drawing_frame", "0" /* 1280 x 720 */, InitAsTheLibrary))) return false;
    if (video.width != kWidth || video.height != kHeight) {
        g_failure = "the GL renderer did not start at 1280 x 720 off-screen";
        return false;
    }
    g_record = static_cast<RefPatchRecord*>(Vid_RendererSymbol(REF_PATCH_SYMBOL));
    g_read_pixels = reinterpret_cast<ReadPixelsFn>(Vid_RendererSymbol("RefGl_TestReadPixels"));
    if (!g_record || !g_read_pixels) {
        g_failure = "the GL renderer has no patch record or read-back";
        return false;
    }
    ok = true;
    return ok;
}

// The library's drawing rules on or off, then the level loaded again under
// them (some apply as it loads: the light of translucent surfaces, the
// marks of fences).
void SetRules(bool library) {
    RefPatchSwitches& s = g_record->switches;
    s.world_chains = library;
    s.entity_drawing = library;
    s.stencil_pass = library && g_record->gl.stencil_bits > 0;
    s.model_fixes = library;
    s.hires = library;
    ref.BeginLevelLoad("sample");
    ref.EndLevelLoad();
    ref.BeginLevelLoad("drawing");
    g_crate = ref.LoadModel("models/drawing/crate4.md2");
    ref.EndLevelLoad();
}

void DrawingFrame(benchmark::State& state) {
    if (!Start()) {
        state.SkipWithError(g_failure ? g_failure : "the renderer did not start");
        return;
    }
    const bool library = state.range(0) != 0;
    SetRules(library);
    std::vector<RefEntity> entities;
    for (int i = 0; i < kBeams; ++i) {
        RefEntity e{};
        e.flags = ERF_BEAM;
        e.frame = 4;
        e.skin_number = 0xd0 + i;
        e.alpha = 0.4f;
        e.origin = {-120, -70.0f + 12.0f * float(i), 20};
        e.old_origin = {60, -60.0f + 12.0f * float(i), 70};
        entities.push_back(e);
    }
    if (g_crate) {
        RefEntity e{};
        e.model = g_crate;
        e.origin = {0, 16, 24};
        e.alpha = 0.5f;
        e.flags = ERF_TRANSLUCENT;
        entities.push_back(e);
    }
    RefDefinition v{};
    v.width = kWidth;
    v.height = kHeight;
    v.fov_x = 90;
    v.fov_y = 58.72f;
    v.view_origin = {-200, 0, 50};
    v.entities = entities.data();
    v.entity_count = int(entities.size());
    auto frame = [&] {
        uint8_t pixel[4];
        ref.BeginDisplayFrame(0);
        ref.RenderScene(&v);
        g_read_pixels(kWidth / 2, kHeight / 2, 1, 1, pixel);
        ref.EndDisplayFrame();
    };
    for (int i = 0; i < 3; ++i) frame();   // lightmaps and textures uploaded
    for (auto _ : state) {
        v.time += 0.016f;
        frame();
    }
}
BENCHMARK(DrawingFrame)->ArgName("library")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
