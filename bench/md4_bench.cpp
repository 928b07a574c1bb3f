// MD4 throughput and the per-packet move checksum.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/foundation/md4.h"

namespace {

// Fills a buffer from a generator with a fixed seed, so each run hashes identical bytes. It takes
// bits 16 to 23, as the lowest bits of such a generator repeat quickly. Both benchmarks build
// their data before the timed loop, which keeps that cost out of the result.
std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> data(n);
    uint32_t x = 12345;
    for (auto& b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return data;
}

void BM_Md4BlockChecksum(benchmark::State& state) {
    const auto data = Pattern(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Md4_BlockChecksum(data.data(), static_cast<int>(data.size())));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_MoveChecksum(benchmark::State& state) {
    const auto data = Pattern(40);
    int sequence = 0;
    for (auto _ : state) {
        // The rising sequence gives successive calls different input over the same 40 bytes.
        benchmark::DoNotOptimize(Com_MoveChecksum(data.data(), 40, sequence++, 31337));
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_Md4BlockChecksum)->Arg(64)->Arg(4096)->Arg(65536)->Arg(1 << 20);
BENCHMARK(BM_MoveChecksum);
