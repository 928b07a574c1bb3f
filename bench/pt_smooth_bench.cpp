// The frame's entities into the scene with the library's smoothing: time of
// one CL_AddFrameEntities over 256 entities at 20 updates a second (every
// entity animating and a quarter of them on a recorded stair step), against
// the engine's own pass over the same frame.
#include <benchmark/benchmark.h>

#include <random>

#include "bench/support/client_start.h"
#include "bench/support/patch_engine.h"
#include "engine/client/client.h"
#include "engine/client/entities/cl_ents.h"
#include "engine/client/view/view.h"
#include "shared/patch_layout.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"
#include "patch/net/pt_net.h"
#include "patch/screen/pt_view.h"

namespace {

// Sets one made-up frame in the client's globals and times how long its entities take to reach the
// scene. Start runs the client start-up once, resets the patch record, binds the library if asked,
// then has FillFrame write the frame. Run's loop only moves the clock and the lerp fraction, so
// Start must succeed before it.
constexpr int kEntities = 256;

void FillFrame() {
    // The fixed seed gives both benchmarks the same positions, angles and frames, so their times
    // compare like with like.
    std::mt19937 rng(11);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    cl.frame = ClientFrame{};
    cl.frame.valid = 1;
    cl.frame.server_frame = 200;
    cl.frame.server_time = 10000;
    cl.frame.first_entity = 0;
    cl.frame.entity_count = kEntities;
    for (int i = 0; i < kEntities; ++i) {
        EntityState s{};
        s.number = 10 + i;
        s.model_index = 1 + i % 8;
        s.origin = {float(pick(-2000, 2000)), float(pick(-2000, 2000)), float(pick(0, 200))};
        s.angles = {0, float(pick(0, 359)), 0};
        s.frame = pick(0, 30);
        s.solid = 0x2062;
        cl.parse_ring[i] = s;
        ClientEntity& ce = cl_entities[s.number];
        ce.current = s;
        ce.previous = s;
        ce.previous.frame = s.frame - 1;
        // Every fourth entity (64 of 256) was 16 units lower in the previous state, matching the
        // step_offset of 16 recorded for it below.
        ce.previous.origin[2] -= (i % 4 == 0) ? 16 : 0;
        ce.server_frame_seen = cl.frame.server_frame;
        if (i % 4 == 0) {
            EntityLerpRecord* r = Patch_LerpRecord(s.number);
            r->step_time = cl.frame.server_time - 50;
            r->step_offset = 16;
        }
    }
}

bool Start(bool with_library) {
    // The initialiser runs once per process: a failed start stays failed for the later runs.
    static bool started = BenchClient_Start("pt_smooth");
    if (!started) return false;
    // Each run starts from the engine's own record.
    BenchPatch_Engine();
    if (with_library) {
        if (Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()) != PATCH_BINDING_BOUND) return false;
        // The hex escape ends before the p, which is no hex digit, so the line starts with the
        // byte 0x7F. It is sent only after binding succeeded.
        Patch_ServerLine("\x7Fp upd 20 1");
    }
    cls.state = CONN_ACTIVE;
    FillFrame();
    return true;
}

void Run(benchmark::State& state, bool with_library) {
    if (!Start(with_library)) {
        state.SkipWithError("the client did not start");
        return;
    }
    int t = 0;
    for (auto _ : state) {
        // Runs from 9950 to 9999 and starts again, so the time since step_time (9950) goes from 0
        // to 49.
        cl.time = cl.frame.server_time - 50 + (t++ % 50);
        cl_ent_view.lerp_fraction = float(t % 50) / 50;
        View_ClearScene();
        CL_AddFrameEntities(cl.frame);
        benchmark::DoNotOptimize(view_scene.entity_count);
    }
    // The entity count of the last pass, to show that both runs filled the scene.
    state.counters["scene"] = view_scene.entity_count;
}

void BM_AddFrameEntitiesSmoothed(benchmark::State& state) { Run(state, true); }
void BM_AddFrameEntitiesEngine(benchmark::State& state) { Run(state, false); }

}  // namespace

BENCHMARK(BM_AddFrameEntitiesSmoothed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddFrameEntitiesEngine)->Unit(benchmark::kMicrosecond);
