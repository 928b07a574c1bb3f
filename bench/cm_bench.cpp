// Collision queries on the generated 2000-brush map: point and player-box
// traces over random segments of up to 512 units, point contents, and
// visibility rows.
//
// The map is read from fixtures/maps/bench2000.bsp of the build this program
// belongs to (built by the fixture maps target), or from $CM_BENCH_MAP.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "engine/foundation/cm.h"
#include "engine/foundation/common.h"

namespace {

// Times the collision queries on inputs drawn in advance, so that random numbers cost nothing
// inside the loops. World() loads the map into the collision code and fills three sample tables on
// its first call; each benchmark must call it before querying, as the queries work on the loaded
// map. The benchmarks then cycle through the tables, and both trace variants share Trace.
constexpr int kMask = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_PLAYERCLIP | CONTENTS_MONSTER;
// The loops index modulo this number, so each table must hold exactly this many entries.
constexpr size_t kSamples = 4096;

struct Segment {
    Vector3 start;
    Vector3 end;
};

struct BenchWorld {
    bool loaded = false;
    std::vector<Segment> segments;   // start in open space, up to 512 long
    std::vector<Vector3> points;     // anywhere in the world's box
    std::vector<int> clusters;
};

// The variable wins whenever it is set. Otherwise a program at build/bench/cm_bench looks for
// build/fixtures/maps/bench2000.bsp.
std::filesystem::path MapPath() {
    if (const char* path = std::getenv("CM_BENCH_MAP")) return path;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "fixtures" / "maps" /
           "bench2000.bsp";
}

BenchWorld& World() {
    static BenchWorld world;
    if (world.loaded) return world;
    std::ifstream file(MapPath(), std::ios::binary);
    if (!file) {
        fprintf(stderr, "cm_bench: cannot read %s (build the fixture maps first)\n", MapPath().c_str());
        // Ends the whole program, not just one benchmark, because none of them can run without the
        // map.
        std::exit(1);
    }
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    unsigned checksum;
    const InlineModel* model = CMod_LoadFromBuffer("maps/bench2000.bsp", image.data(),
                                                   static_cast<int>(image.size()), &checksum);
    const Vector3 mins = model->mins;
    const Vector3 maxs = model->maxs;

    // The fixed seed repeats the same draws on each run. Adding or reordering draws changes all
    // samples after them, and timings are then no longer comparable.
    std::mt19937 rng(2000);
    std::uniform_real_distribution<float> unit(0, 1);
    auto random_point = [&] {
        Vector3 p;
        for (int i = 0; i < 3; i++) p[i] = mins[i] + unit(rng) * (maxs[i] - mins[i]);
        return p;
    };
    while (world.segments.size() < kSamples) {
        const Vector3 start = random_point();
        // Only the start is checked, and any contents at all reject it; the end may lie inside a
        // brush.
        if (CM_ContentsAtPoint(start, 0) != 0) continue;
        // A uniform direction and a length up to 512.
        Vector3 dir;
        float length2;
        // Draws from a cube and keeps what falls inside the unit sphere, which makes directions
        // uniform. Lengths below 0.01 are redrawn because the length is divided by next.
        do {
            for (float& d : dir) d = unit(rng) * 2 - 1;
            length2 = dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2];
        } while (length2 > 1 || length2 < 1e-4f);
        // Dividing by the length normalizes the direction. With dir (0.6, 0, 0) and a draw of 0.5
        // the scale is about 426.7 and the segment 256 units long.
        const float scale = 512 * unit(rng) / std::sqrt(length2);
        world.segments.push_back(
            {start, {start[0] + dir[0] * scale, start[1] + dir[1] * scale, start[2] + dir[2] * scale}});
    }
    while (world.points.size() < kSamples) world.points.push_back(random_point());
    // Both bounds are inclusive, hence the minus one.
    std::uniform_int_distribution<int> cluster(0, CM_ClusterCount() - 1);
    while (world.clusters.size() < kSamples) world.clusters.push_back(cluster(rng));
    world.loaded = true;
    return world;
}

void Trace(benchmark::State& state, const Vector3& mins, const Vector3& maxs) {
    const BenchWorld& world = World();
    size_t i = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        const Segment& s = world.segments[i++ % kSamples];
        const TraceResult tr = CM_TraceBox(s.start, s.end, mins, maxs, 0, kMask);
        // A fraction below 1 means the trace stopped before its end, and the comparison adds 1 for
        // it.
        hits += tr.fraction < 1;
        benchmark::DoNotOptimize(tr);
    }
    state.counters["hit_share"] =
        benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()));
}

void BM_PointTrace(benchmark::State& state) { Trace(state, {0, 0, 0}, {0, 0, 0}); }

// The box is not centred on the traced point: it reaches 24 units down and 32 up.
void BM_BoxTrace32x32x56(benchmark::State& state) { Trace(state, {-16, -16, -24}, {16, 16, 32}); }

void BM_ContentsAtPoint(benchmark::State& state) {
    const BenchWorld& world = World();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(CM_ContentsAtPoint(world.points[i++ % kSamples], 0));
}

void BM_ClusterVisibleSet(benchmark::State& state) {
    const BenchWorld& world = World();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(CM_ClusterVisibleSet(world.clusters[i++ % kSamples]));
    // One bit per cluster, rounded up to whole bytes: 10 clusters take 2.
    state.counters["row_bytes"] = benchmark::Counter((CM_ClusterCount() + 7) / 8);
}

BENCHMARK(BM_PointTrace);
BENCHMARK(BM_BoxTrace32x32x56);
BENCHMARK(BM_ContentsAtPoint);
BENCHMARK(BM_ClusterVisibleSet);

}  // namespace
