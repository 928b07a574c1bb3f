// Client effects: one rendered frame of the particle step with a full pool
// and 256 bouncing spark emitters in box_room; parsing and adding one server
// message that holds every temporary-entity kind once; 16 flame streams at
// 90 frames a second. The renderer is a counting stand-in.
//
// The map comes from BV_BENCH_MAP, else the test build's fixture maps.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/client/entities/cl_ents.h"
#include "engine/client/effects/cl_fx.h"
#include "engine/client/effects/effects_testing.h"
#include "engine/client/client.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/foundation/cm.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/zone.h"
#include "engine/client/cl_main.h"

namespace {

long g_effects = 0;
void CountEffect(int, int, const Vector3&, const Vector3&, int, float, float, float, float, float, float, float, float) {
    ++g_effects;
}
void NoWorldEffect(const Vector3&, float) {}
RefModel* NoModel(const char*) { return nullptr; }

// The static initializer runs on the first call only; later calls return the same result, so a map
// that failed to open makes each benchmark skip.
bool Start() {
    static bool ok = [] {
        Z_Init();
        Cbuf_Create();
        Cmd_RegisterBuiltins();
        Cvar_RegisterCommands();
        Com_RegisterHostVariables();
        CL_RegisterVariables();
        View_Init();
        CL_ClearAllEffects();
        ref = RefExports{};
        ref.SpawnParticleEffect = CountEffect;
        ref.PlaceWorldEffect = NoWorldEffect;
        ref.LoadModel = NoModel;
        CL_RegisterTEntSounds();
        const char* path = getenv("BV_BENCH_MAP");
        const std::string file = path ? path : std::string(BV_FIXTURE_DIR) + "/maps/box_room.bsp";
        FILE* f = fopen(file.c_str(), "rb");
        if (!f) return false;
        std::vector<uint8_t> data(1 << 20);
        // fread returns the bytes it got, at most 1,048,576, and the buffer shrinks to that size
        // so that no padding reaches the map loader.
        data.resize(fread(data.data(), 1, data.size(), f));
        fclose(f);
        unsigned checksum = 0;
        CMod_LoadFromBuffer("maps/box_room.bsp", data.data(), int(data.size()), &checksum);
        cls.state = CONN_ACTIVE;
        cl.time = 1000;
        cl.frame.server_time = 1000;
        cl_view.def.view_origin = {-100, 0, 64};
        return true;
    }();
    return ok;
}

// Maps the random unit linearly onto the range: for -100 to 100, a unit of 0.75 gives 50.
float Rand(float lo, float hi) { return lo + (hi - lo) * Com_RandomUnit(); }

// Tops the emitters up to the limit. Testing the count before each allocation means none is
// requested from a full pool.
void KeepEmitters() {
    while (CL_ActiveEmitterCount() < MAX_FX_EMITTERS) {
        Emitter* em = CL_AllocEmitter({Rand(-100, 100), Rand(-100, 100), Rand(20, 100)},
                                      {Rand(-400, 400), Rand(-400, 400), Rand(0, 400)}, 1e6f, 0.3f);
        em->bounce = 1.9f;
    }
}

// Runs until CL_NewParticle returns null, which marks the full pool. The tiny fade rate keeps the
// particles from fading noticeably during the run.
void KeepParticles() {
    while (Particle* p = CL_NewParticle()) {
        p->origin = {Rand(-100, 100), Rand(-100, 100), Rand(10, 100)};
        p->velocity = {Rand(-20, 20), Rand(-20, 20), Rand(-20, 20)};
        p->alpha_rate = -1e-6f;
    }
}

void BM_ParticleFrame(benchmark::State& state) {
    if (!Start()) {
        state.SkipWithError("box_room.bsp not found (BV_BENCH_MAP)");
        return;
    }
    CL_ClearAllEffects();
    long particles = 0;
    for (auto _ : state) {
        // Refilling is kept out of the time, yet has to happen before each frame so that each one
        // starts with full pools.
        state.PauseTiming();
        KeepEmitters();
        KeepParticles();
        state.ResumeTiming();
        cl.time += 11;
        // Empties the scene first, so the particle count read below belongs to this frame alone.
        View_ClearScene();
        CL_AddParticles();
        particles += view_scene.particle_count;
    }
    state.counters["particles_drawn"] = double(particles) / double(state.iterations());
    state.counters["emitters"] = CL_ActiveEmitterCount();
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMicrosecond);

// One message with every kind that exists, each once.
std::vector<uint8_t> AllKinds() {
    // Sized for several network messages, since all kinds together need not fit in one; it is
    // trimmed to the written length at the end.
    std::vector<uint8_t> out(MAX_MSGLEN * 4);
    SizeBuffer msg;
    SZ_Setup(&msg, out.data(), int(out.size()));
    const Vector3 up{0, 0, 1};
    for (int kind = 0; kind < TENT_KINDS; ++kind) {
        // A null payload marks a number with no kind behind it.
        if (!TENT_PAYLOAD[kind]) continue;
        Msg_WriteByte(&msg, kind);
        int n = 0;
        // Each letter of the payload string stands for one field, written in order. The parser
        // reads the same layout, so a letter of another width needs its own case; unlisted ones go
        // out as shorts.
        for (const char* p = TENT_PAYLOAD[kind]; *p; ++p, ++n) {
            switch (*p) {
                // Spreads the effects over the room: kind 10 puts a position in its first field at
                // (-80, -60, 40) and one in its second at (-60, -60, 40).
                case 'p': Msg_WritePos(&msg, {float(-80 + 20 * n), float(kind * 3 - 90), 40}); break;
                case 'd': Msg_WriteDir(&msg, &up); break;
                case 'a': Msg_WriteAngle(&msg, 45); break;
                case 'b': Msg_WriteByte(&msg, 8); break;
                default: Msg_WriteShort(&msg, 16); break;
            }
        }
    }
    out.resize(size_t(msg.cur_size));
    return out;
}

void BM_ParseAndAddEveryKind(benchmark::State& state) {
    if (!Start()) {
        state.SkipWithError("box_room.bsp not found (BV_BENCH_MAP)");
        return;
    }
    std::vector<uint8_t> data = AllKinds();
    g_effects = 0;
    for (auto _ : state) {
        // Without this the effects of earlier iterations would pile up and each pass would cost
        // more than the last. The clearing is part of the measured time.
        CL_ClearAllEffects();
        SizeBuffer msg;
        SZ_Setup(&msg, data.data(), int(data.size()));
        msg.cur_size = int(data.size());
        Msg_BeginReading(&msg);
        while (msg.read_pos < msg.cur_size) CL_ParseTEnt(&msg);
        cl.time += 11;
        View_ClearScene();
        CL_AddTempEntities();
        CL_AddParticles();
        CL_AddWeatherParticles();
    }
    state.counters["bytes"] = double(data.size());
    state.counters["renderer_calls"] = double(g_effects) / double(state.iterations());
}
BENCHMARK(BM_ParseAndAddEveryKind)->Unit(benchmark::kMicrosecond);

void BM_FlameStreams(benchmark::State& state) {
    if (!Start()) {
        state.SkipWithError("box_room.bsp not found (BV_BENCH_MAP)");
        return;
    }
    CL_ClearAllEffects();
    constexpr int kStreams = 16;
    RefEntity ents[kStreams];
    EntityState states[kStreams];
    for (int i = 0; i < kStreams; ++i) {
        ents[i] = RefEntity{};
        ents[i].origin = {float(-90 + 12 * i), float(-60 + 8 * i), 24};
        ents[i].angles = {float(i % 3) * 10, float(i) * 22.5f, 0};
        states[i] = EntityState{};
        // Flame nodes are looked up by entity number, so the sixteen streams need distinct ones,
        // here 10 to 25.
        states[i].number = 10 + i;
        states[i].light_flags = ELF_FLAME_STREAM;
    }
    // Reach the steady state first.
    for (int f = 0; f < 200; ++f) {
        // The warm-up covers 200 frames of 11 ms, or 2.2 seconds of game time.
        cl.time += 11;
        for (int i = 0; i < kStreams; ++i) CL_AddFlameStream(ents[i], states[i], 0);
    }
    g_effects = 0;
    long nodes = 0;
    for (auto _ : state) {
        cl.time += 11;
        for (int i = 0; i < kStreams; ++i) CL_AddFlameStream(ents[i], states[i], 0);
        // Counting the nodes serves only the report, so it stays out of the time.
        state.PauseTiming();
        for (int i = 0; i < kStreams; ++i) nodes += CL_FlameNodeCount(states[i].number, false);
        state.ResumeTiming();
    }
    state.counters["nodes_alive"] = double(nodes) / double(state.iterations());
    state.counters["renderer_calls"] = double(g_effects) / double(state.iterations());
}
BENCHMARK(BM_FlameStreams)->Unit(benchmark::kMicrosecond);

}  // namespace
