// The library's zone lock: zone allocation and free with the lock (alone,
// and beside a thread that allocates as the sound loader does) against the
// unlocked zone.
//
// Pointers handed to DoNotOptimize and used after it are const, so that it
// only reads them: its read-write form leaves a pointer null in the
// sanitized test build (GCC 12), and the block would not be freed.
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/zone.h"
#include "patch/core/pt_zone.h"

namespace {

// 0 unlocked, 1 locked with one exchanged word for every thread, 2 locked
// with the process barrier (the main thread's side without a locked
// instruction: what the library installs where the kernel has it).
void Locked(int form) {
    engine_patch_record.sound.hooks.zone_lock = form ? Patch_ZoneLock : nullptr;
    Patch_ZoneSetMainThread(form == 2);
}

// range(0): the lock's form as above; range(1): 1 with a loader thread that
// allocates and frees a sound-sized block every 50 us (only with the lock:
// without it the two threads break the chain), 2 with a second thread that
// only sleeps (the platform heap takes its own locks once a process has two
// threads: the floor for the pairs beside the loader).
void BM_ZoneMallocFreeLock(benchmark::State& state) {
    Locked(int(state.range(0)));
    std::atomic<bool> stop{false};
    std::thread loader;
    if (state.range(1) == 2) {
        loader = std::thread([&] {
            while (!stop.load(std::memory_order_relaxed)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    } else if (state.range(1)) {
        loader = std::thread([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                void* const p = Z_Malloc(22050, ZONE_TAG_ENGINE);
                benchmark::DoNotOptimize(p);
                Z_Free(p);
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    }
    for (auto _ : state) {
        void* const p = Z_Malloc(64, ZONE_TAG_LEVEL);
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
    ->Args({0, 2})
    ->Args({1, 1})
    ->Args({2, 1})->ArgNames({"locked", "loader"});

double ThreadNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// The lock's share measured side by side: blocks of 20000 pairs without the
// lock and with it, taken in turn and timed in the thread's own CPU time, so
// that the load of a shared machine falls on both alike. range(0): the lock's
// form (1 or 2 as above). Counters: ns per pair without and with the lock,
// and their ratio. Run after the benchmarks above, which started threads, the
// heap is in its two-thread mode, as in the program (its loader and sound
// threads exist); run alone (a filter), in its one-thread mode.
void BM_ZoneLockSideBySide(benchmark::State& state) {
    constexpr int PAIRS = 20000;
    Locked(int(state.range(0)));
    auto block = [] {
        const double from = ThreadNs();
        for (int i = 0; i < PAIRS; ++i) {
            void* const p = Z_Malloc(64, ZONE_TAG_LEVEL);
            benchmark::DoNotOptimize(p);
            Z_Free(p);
        }
        return ThreadNs() - from;
    };
    double plain = 0, locked = 0;
    for (auto _ : state) {
        engine_patch_record.sound.hooks.zone_lock = nullptr;
        plain += block();
        engine_patch_record.sound.hooks.zone_lock = Patch_ZoneLock;
        locked += block();
    }
    Locked(0);
    const double pairs = double(state.iterations()) * PAIRS;
    state.counters["plain_ns"] = plain / pairs;
    state.counters["locked_ns"] = locked / pairs;
    state.counters["ratio"] = plain > 0 ? locked / plain : 0;
    state.SetItemsProcessed(state.iterations() * 2 * PAIRS);
}
BENCHMARK(BM_ZoneLockSideBySide)->Arg(1)->Arg(2)->ArgName("locked");

}  // namespace
