// The cost of the stencil pass over translucency in the OpenGL renderer
// (off-screen, 640 x 480, a window with a stencil buffer as the library asks
// for it), on the sample game's drawing level with the library's entity
// drawing, world chains and laser beams switched on. A frame holds a curtain
// of half-see-through particles, the renderer's own beams and the library's
// laser beams. Each case is a view and the pass's switch:
//   view 1: looking east, the curtain and beams behind the level's windows;
//   view 0: looking west from the same spot (the windows behind the viewer),
//           the same curtain and beams mirrored in front of it;
//   view 2: as 0, with a see-through crate behind the viewer;
//   view 3: as 0, with a see-through crate 60 units ahead (it marks).
// With the pass on, a frame with something see-through in view runs the beam
// and particle steps twice (outside and inside the marked area); a frame
// without it should cost what it costs with the pass off. Time per frame
// (begin, scene, a one-pixel read-back that waits for the drawing, end);
// "step_runs" is how often per frame the steps after the translucent
// surfaces ran (counted through the laser beam slot, which each run asks
// once).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/client_start.h"
#include "engine/client/video/vid.h"
#include "engine/client/video/video_testing.h"
#include "engine/foundation/files.h"
#include "shared/ref_api.h"
#include "shared/render_flags.h"

namespace {

using ReadPixelsFn = int (*)(int, int, int, int, uint8_t*);

constexpr float kViewX = 100, kViewY = 16, kViewZ = 50;
constexpr int kBeams = 8;

RefPatchRecord* g_record = nullptr;
ReadPixelsFn g_read_pixels = nullptr;
const char* g_failure = nullptr;
RefModel* g_crate = nullptr;

// The beams the library would list: kBeams fresh ones, ending on the far
// side of the curtain (x is mirrored for the view west).
float g_beam_x_sign = 1;
int64_t g_beam_list_calls = 0;
int BeamList(RefBeam* out, int max) {
    ++g_beam_list_calls;
    int n = 0;
    for (int i = 0; i < kBeams && n < max; ++i) {
        RefBeam b{};
        b.age = 100;
        b.colour[0] = 0.2f;
        b.colour[1] = 1;
        b.colour[2] = 0.3f;
        b.start = {kViewX + g_beam_x_sign * 20, -60.0f + 10.0f * float(i), 40};
        b.end = {kViewX + g_beam_x_sign * 150, -50.0f + 10.0f * float(i), 60};
        b.normal = {-g_beam_x_sign, 0, 0};
        out[n++] = b;
    }
    return n;
}

// The renderer's start as the library makes it: its GL set-up switch on
// before Init, so the window asks for a stencil buffer.
int InitWithStencil(void* instance, WindowProc window_proc) {
    auto* r = static_cast<RefPatchRecord*>(Vid_RendererSymbol(REF_PATCH_SYMBOL));
    if (r) r->switches.gl_setup = 1;
    return ref.Init(instance, window_proc);
}

// The engine's files over the sample game's pack and the GL renderer
// off-screen on the drawing level. False (g_failure says why) when the pack,
// the renderer or a stencil buffer is missing.
bool Start() {
    static bool started = false, ok = false;
    if (started) return ok;
    started = true;
    if ((g_failure = BenchClient_StartGl("stencil", "3", InitWithStencil))) return false;
    if (FS_FileSearchRank("maps/drawing.bsp") == 0) {
        g_failure = "the sample game's pack holds no maps/drawing.bsp";
        return false;
    }
    g_record = static_cast<RefPatchRecord*>(Vid_RendererSymbol(REF_PATCH_SYMBOL));
    g_read_pixels = reinterpret_cast<ReadPixelsFn>(Vid_RendererSymbol("RefGl_TestReadPixels"));
    if (!g_record || !g_read_pixels) {
        g_failure = "the GL renderer has no patch record or read-back";
        return false;
    }
    if (g_record->gl.stencil_bits <= 0) {
        g_failure = "the off-screen window has no stencil buffer";
        return false;
    }
    ref.BeginLevelLoad("drawing");
    g_crate = ref.LoadModel("models/drawing/crate4.md2");
    ref.EndLevelLoad();
    g_record->slots.beam_list = BeamList;
    g_record->switches.entity_drawing = 1;
    g_record->switches.world_chains = 1;
    g_record->switches.laser_beams = 1;
    ok = true;
    return ok;
}

enum VIEW : int { VIEW_WEST = 0, VIEW_EAST = 1, VIEW_CRATE_BEHIND = 2, VIEW_CRATE_AHEAD = 3 };

// The scene's particles, beams, crate and view (see above).
struct Scene {
    std::vector<SceneParticle> curtain;
    std::vector<RefEntity> entities;   // the beams, and the crate
    RefDefinition view{};
};

void BuildScene(int view, Scene* s) {
    const bool east = view == VIEW_EAST;
    const float sign = east ? 1.0f : -1.0f;
    // A curtain 100 units ahead, reaching past the glass's south edge.
    for (float y = -80; y <= 20; y += 1.0f)
        for (float z = 30; z <= 60; z += 1.0f) {
            SceneParticle p{};
            p.origin = {kViewX + sign * 100, y, z};
            p.colour = 15;
            p.alpha = 0.5f;
            s->curtain.push_back(p);
        }
    for (int i = 0; i < kBeams; ++i) {
        RefEntity e{};
        e.flags = ERF_BEAM;
        e.frame = 4;   // width
        e.skin_number = 0xd0 + i;
        e.alpha = 0.4f;
        e.origin = {kViewX + sign * 30, -70.0f + 12.0f * float(i), 20};
        e.old_origin = {kViewX + sign * 160, -60.0f + 12.0f * float(i), 70};
        s->entities.push_back(e);
    }
    if (view == VIEW_CRATE_BEHIND || view == VIEW_CRATE_AHEAD) {
        RefEntity e{};
        e.model = g_crate;
        e.origin = {view == VIEW_CRATE_BEHIND ? kViewX + 70 : kViewX - 60, kViewY, 36};
        e.alpha = 0.5f;
        e.flags = ERF_TRANSLUCENT;
        s->entities.push_back(e);
    }
    RefDefinition& v = s->view;
    v.width = 640;
    v.height = 480;
    v.fov_x = 90;
    v.fov_y = 73.74f;
    v.view_origin = {kViewX, kViewY, kViewZ};
    v.view_angles = {0, east ? 0.0f : 180.0f, 0};
    v.particles = s->curtain.data();
    v.particle_count = int(s->curtain.size());
    v.entities = s->entities.data();
    v.entity_count = int(s->entities.size());
    g_beam_x_sign = sign;
}

void DrawFrame(const RefDefinition& v) {
    uint8_t pixel[4];
    ref.BeginDisplayFrame(0);
    ref.RenderScene(&v);
    g_read_pixels(320, 240, 1, 1, pixel);
    ref.EndDisplayFrame();
}

void StencilPassFrame(benchmark::State& state) {
    const int view = int(state.range(0));
    const bool pass = state.range(1) != 0;
    if (!Start()) {
        state.SkipWithError(g_failure ? g_failure : "the renderer did not start");
        return;
    }
    if ((view == VIEW_CRATE_BEHIND || view == VIEW_CRATE_AHEAD) && !g_crate) {
        state.SkipWithError("the sample game's pack holds no models/drawing/crate4.md2");
        return;
    }
    Scene scene;
    BuildScene(view, &scene);
    g_record->switches.stencil_pass = pass;
    // The first frames upload the lightmaps and textures the view needs.
    for (int i = 0; i < 3; ++i) DrawFrame(scene.view);
    g_beam_list_calls = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        DrawFrame(scene.view);
        ++frames;
    }
    state.counters["step_runs"] = frames ? double(g_beam_list_calls) / double(frames) : 0.0;
    state.counters["particles"] = double(scene.curtain.size());
    g_record->switches.stencil_pass = 0;
}
BENCHMARK(StencilPassFrame)
    ->ArgNames({"view", "pass"})
    ->ArgsProduct({{VIEW_EAST, VIEW_WEST, VIEW_CRATE_BEHIND, VIEW_CRATE_AHEAD}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
