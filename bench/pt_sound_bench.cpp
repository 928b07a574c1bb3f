// The library's sound extensions: zone allocation and free with the zone
// lock (alone, and beside a thread that allocates as the sound loader
// does) against the unlocked zone, and the reverb of one mixing chunk of
// 2048 stereo pairs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/foundation/patch_record.h"
#include "engine/foundation/zone.h"
#include "patch/pt_reverb.h"
#include "patch/pt_zone.h"

namespace {

// 0 unlocked, 1 locked with one exchanged word for every thread, 2 locked
// with the process barrier (the main thread's side without a locked
// instruction: what the library installs where the kernel has it).
void Locked(int form) {
    engine_patch_record.sound.hooks.zone_lock = form ? Pt_ZoneLock : nullptr;
    engine_patch_record.sound.hooks.zone_unlock = form ? Pt_ZoneUnlock : nullptr;
    Pt_ZoneSetMainThread(form == 2);
}

// range(0): the lock's form as above; range(1): 1 with a loader thread that
// allocates and frees a sound-sized block every 50 us (only with the lock:
// without it the two threads break the chain).
void BM_ZoneMallocFreeLock(benchmark::State& state) {
    Locked(int(state.range(0)));
    std::atomic<bool> stop{false};
    std::thread loader;
    if (state.range(1)) {
        loader = std::thread([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                void* p = Z_Malloc(22050, ZONE_TAG_ENGINE);
                benchmark::DoNotOptimize(p);
                Z_Free(p);
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    }
    for (auto _ : state) {
        void* p = Z_Malloc(64, ZONE_TAG_LEVEL);
        benchmark::DoNotOptimize(p);
        Z_Free(p);
    }
    stop = true;
    if (loader.joinable()) loader.join();
    Locked(0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ZoneMallocFreeLock)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 1})->ArgNames({"locked", "loader"});

// One mixing chunk: 2048 stereo pairs through the reverb (22050 pairs are a
// second of sound; the figure x 22050 / 2048 is the share of a core).
void BM_ReverbChunk(benchmark::State& state) {
    Pt_ReverbSetParams({0, -20, 1500, 0.001f});
    std::vector<float> chunk(4096);
    uint32_t seed = 1;
    for (float& v : chunk) {
        seed = seed * 1664525u + 1013904223u;
        v = float(int32_t(seed) >> 8) / 8388608.0f * 0.3f;
    }
    std::vector<float> work(chunk.size());
    for (auto _ : state) {
        work = chunk;
        Pt_ReverbProcess(work.data(), int(work.size()));
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_ReverbChunk);

}  // namespace
