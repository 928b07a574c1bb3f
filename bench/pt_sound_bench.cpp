// The library's reverb: one mixing chunk of 2048 stereo pairs.
#include <benchmark/benchmark.h>

#include <vector>

#include "patch/sound/pt_reverb.h"

namespace {

// One mixing chunk: 2048 stereo pairs through the reverb (22050 pairs are a
// second of sound; the figure x 22050 / 2048 is the share of a core).
void BM_ReverbChunk(benchmark::State& state) {
    Patch_ReverbSetParams({0, -20, 1500, 0.001f});
    std::vector<float> chunk(4096);
    uint32_t seed = 1;
    for (float& v : chunk) {
        seed = seed * 1664525u + 1013904223u;
        v = float(int32_t(seed) >> 8) / 8388608.0f * 0.3f;
    }
    std::vector<float> work(chunk.size());
    for (auto _ : state) {
        work = chunk;
        Patch_ReverbProcess(work.data(), int(work.size()));
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_ReverbChunk);

}  // namespace
