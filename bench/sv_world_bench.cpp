// World links and area queries with 2000 linked entities on the generated
// benchmark map (a 12 x 12 grid of rooms): the cost of one link of an entity
// at a new place, of one 128-unit box query, and of one entity-clipped trace.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <random>
#include <vector>

#include "bench/support/server_start.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/server/server.h"

// The smallest entity record the engine can work with.
struct Edict {
    EdictHeader head;
    float voice_pitch;
};

namespace {

namespace fs = std::filesystem;

constexpr int kEntities = 2000;
// Indexed by entity number: slot 0 is left to the world and Setup fills 1 to kEntities.
std::array<Edict, MAX_EDICTS> g_edicts;
GameExports g_exports;

void NoFrame() {}
void NoSpawn(const char*, const char*, const char*) {}
void NoCall() {}

GameExports* FakeApi(EngineServices*) {
    g_exports = GameExports{};
    g_exports.api_version = GAME_API_VERSION;
    g_exports.init_game = NoCall;
    g_exports.shutdown_game = NoCall;
    g_exports.spawn_map_entities = NoSpawn;
    g_exports.run_frame = NoFrame;
    g_exports.edicts = g_edicts.data();
    g_exports.edict_size = sizeof(Edict);
    // Covers numbers 0 to 2001, so all the entities Setup links lie below the count.
    g_exports.num_edicts = kEntities + 2;
    g_exports.max_edicts = MAX_EDICTS;
    return &g_exports;
}

Vector3 g_min, g_max;   // the world box
// The fixed seed repeats the same sequence in each run, but the benchmarks share it, so the places
// one gets depend on which ran before it.
std::mt19937 g_random(12345);

// Needs the world box from Setup: with a zero box the x range would run from 16 to -16, which the
// distribution does not allow. The 16-unit inset is the half width of the larger entities, which
// keeps their sides within the box.
Vector3 RandomPoint() {
    std::uniform_real_distribution<float> x(g_min[0] + 16, g_max[0] - 16), y(g_min[1] + 16, g_max[1] - 16),
        z(16, 176);
    return {x(g_random), y(g_random), z(g_random)};
}

bool Setup() {
    // Set only after full success, so after a failure the next benchmark tries again.
    static bool ready = false;
    if (ready) return true;
    const fs::path fixtures = BenchServer_BuildDir() / "fixtures";
    if (!fs::exists(fixtures / "maps" / "bench2000.bsp")) return false;
    BenchServer_Start(fixtures, FakeApi);
    if (!BenchServer_StartLevel("bench2000")) return false;
    // The bounds exist only once the level has started, and RandomPoint below depends on them.
    g_min = sv.models[1]->mins;
    g_max = sv.models[1]->maxs;
    // Players and missiles: 32 x 56 and 8 x 8 boxes, a few triggers.
    for (int n = 1; n <= kEntities; ++n) {
        Edict& e = g_edicts[static_cast<size_t>(n)];
        e.head.s.number = n;
        e.head.in_use = 1;
        // Every tenth entity is narrow, 200 in all. Multiples of 50 are also multiples of 10, so
        // the 40 triggers are all narrow ones; both widths are 56 units high.
        const float half = n % 10 == 0 ? 4.0f : 16.0f;
        e.head.mins = {-half, -half, -24};
        e.head.maxs = {half, half, 32};
        e.head.solid = n % 50 == 0 ? SOLID_TRIGGER : SOLID_BBOX;
        e.head.s.origin = RandomPoint();
        // Linked last, since the link places the entity by the origin and box set above.
        SV_LinkEntity(reinterpret_cast<Edict*>(&e));
    }
    ready = true;
    return true;
}

void BM_LinkEntity(benchmark::State& state) {
    if (!Setup()) {
        state.SkipWithError("fixture map bench2000 not built");
        return;
    }
    // Drawn ahead so that the timed loop does not pay for random numbers.
    std::vector<Vector3> places(4096);
    for (auto& p : places) p = RandomPoint();
    size_t i = 0;
    for (auto _ : state) {
        // 2000 entities step through 4096 places, so an entity gets a different place on its next
        // turn: the first takes place 0, then 2000, 4000 and 1904. The entities stay where the
        // last links put them, and later benchmarks run on that layout.
        Edict& e = g_edicts[1 + i % kEntities];
        e.head.s.origin = places[i % places.size()];
        SV_LinkEntity(&e);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinkEntity);

void BM_AreaQuery(benchmark::State& state) {
    if (!Setup()) {
        state.SkipWithError("fixture map bench2000 not built");
        return;
    }
    std::vector<Vector3> places(4096);
    for (auto& p : places) p = RandomPoint();
    // One entry for every entity slot, so the list's size does not cut a query short.
    std::array<Edict*, MAX_EDICTS> list;
    size_t i = 0;
    int64_t found = 0;
    for (auto _ : state) {
        const Vector3& c = places[i++ % places.size()];
        const Vector3 mins{c[0] - 64, c[1] - 64, c[2] - 64}, maxs{c[0] + 64, c[1] + 64, c[2] + 64};
        found += SV_AreaEdicts(mins, maxs, list.data(), MAX_EDICTS, AREA_SOLID);
    }
    state.counters["found_per_query"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AreaQuery);

void BM_TraceBox(benchmark::State& state) {
    if (!Setup()) {
        state.SkipWithError("fixture map bench2000 not built");
        return;
    }
    std::vector<Vector3> places(4096);
    for (auto& p : places) p = RandomPoint();
    // The same box as the wide entities.
    const Vector3 mins{-16, -16, -24}, maxs{16, 16, 32};
    size_t i = 0;
    for (auto _ : state) {
        const Vector3& a = places[i % places.size()];
        const Vector3& b = places[(i + 1) % places.size()];
        // Goes a tenth of the way towards the next place at constant height: from (0, 0, 100)
        // towards (500, -200, 50) it ends at (50, -20, 100). This keeps the traces short compared
        // with the distance between places.
        const Vector3 end{a[0] + (b[0] - a[0]) * 0.1f, a[1] + (b[1] - a[1]) * 0.1f, a[2]};
        // Keeps the compiler from dropping a trace whose result is not used.
        benchmark::DoNotOptimize(SV_TraceBox(a, &mins, &maxs, end, nullptr, CONTENTS_SOLID | CONTENTS_MONSTER));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TraceBox);

}  // namespace
