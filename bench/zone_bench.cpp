// Zone allocation and free against the platform heap.
//
// Pointers handed to DoNotOptimize and used after it are const, so that it
// only reads them: its read-write form leaves a pointer null in the
// sanitized test build (GCC 12), and the block would not be freed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/foundation/zone.h"

namespace {

void BM_ZoneMallocFree(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    for (auto _ : state) {
        void* const p = Z_Malloc(size, ZONE_TAG_LEVEL);
        benchmark::DoNotOptimize(p);
        Z_Free(p);
    }
    state.SetItemsProcessed(state.iterations());
}

// The zone zero-fills, so calloc is the fair comparison; malloc alone is the
// floor.
void BM_HeapCallocFree(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* const p = std::calloc(1, size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_HeapMallocFree(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* const p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
    state.SetItemsProcessed(state.iterations());
}

// A level's worth of blocks freed at once by tag, against freeing each.
void BM_ZoneBatchFreeTagged(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < count; i++) benchmark::DoNotOptimize(Z_Malloc(64 + (i & 255), ZONE_TAG_LEVEL));
        Z_FreeTagged(ZONE_TAG_LEVEL);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_HeapBatchFree(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<void*> blocks(static_cast<size_t>(count));
    for (auto _ : state) {
        for (int i = 0; i < count; i++) blocks[static_cast<size_t>(i)] = std::calloc(1, static_cast<size_t>(64 + (i & 255)));
        for (void* p : blocks) std::free(p);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

BENCHMARK(BM_ZoneMallocFree)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(BM_HeapCallocFree)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(BM_HeapMallocFree)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(BM_ZoneBatchFreeTagged)->Arg(1000);
BENCHMARK(BM_HeapBatchFree)->Arg(1000);
