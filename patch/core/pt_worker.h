// Loader threads of the library: a thread that sleeps on an auto-reset wake-up
// event and a ring of jobs between it and the main thread. The ring takes no
// lock: each of its three indices has one writer, published with release and
// read with acquire, so a thread that sees an index move also sees the entry
// contents written before it moved.
//
//   write     main thread, after it filled an entry for the worker
//   done      worker, after it filled in the entry's result
//   finished  main thread, after it used the result; the entry is free again
//
// Entries from finished up to done are ready for the main thread, entries
// from done up to write are the worker's. The ring is full at N - 1 entries
// in flight (write + 1 == finished). The image loader (pt_imageload.*) and the
// sound loader each keep one ring and one worker.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// An auto-reset event: Set wakes the next Wait (a Set with nobody waiting is
// kept until one comes); each Wait consumes it.
struct PtEvent {
    std::mutex lock;
    std::condition_variable cv;
    bool signalled = false;

    void Set();
    void Wait();
};

// A worker thread: runs body(arg) once per wake-up until stopped. Started by
// the library's set-up; stopped when the library unloads (its code must not
// outlive the library).
struct PtWorker {
    std::thread thread;
    PtEvent wake;
    std::atomic<bool> quit{false};
    void (*body)(void* arg) = nullptr;
    void* arg = nullptr;
};

// Starts the thread (false when it is already running or cannot start).
bool Patch_WorkerStart(PtWorker* worker, void (*body)(void* arg), void* arg);
// Wakes it: the body runs once more (at least once after this call).
void Patch_WorkerWake(PtWorker* worker);
bool Patch_WorkerRunning(const PtWorker* worker);
// Asks the body to stop at its next wake-up and waits for the thread to end.
void Patch_WorkerStop(PtWorker* worker);

template <typename Entry, uint32_t N>
struct PtRing {
    static_assert(N >= 2 && (N & (N - 1)) == 0, "ring size must be a power of two");
    static constexpr uint32_t kSize = N;

    std::array<Entry, N> entries{};
    std::atomic<uint32_t> write{0};
    std::atomic<uint32_t> done{0};
    std::atomic<uint32_t> finished{0};

    static constexpr uint32_t Next(uint32_t i) { return (i + 1) & (N - 1); }

    // ---- main thread: queueing
    // The entry to fill for the worker, or null when the ring is full.
    Entry* Reserve() {
        const uint32_t w = write.load(std::memory_order_relaxed);
        if (Next(w) == finished.load(std::memory_order_relaxed)) return nullptr;
        return &entries[w];
    }
    // Hands the reserved entry to the worker (wake it afterwards).
    void Publish() { write.store(Next(write.load(std::memory_order_relaxed)), std::memory_order_release); }

    // ---- worker
    // The next entry to work on, or null when it has caught up.
    Entry* Take() {
        const uint32_t d = done.load(std::memory_order_relaxed);
        if (d == write.load(std::memory_order_acquire)) return nullptr;
        return &entries[d];
    }
    // Hands the entry's result back to the main thread.
    void Complete() { done.store(Next(done.load(std::memory_order_relaxed)), std::memory_order_release); }

    // ---- main thread: results
    // The oldest entry whose result is ready, or null.
    Entry* Ready() {
        const uint32_t f = finished.load(std::memory_order_relaxed);
        if (f == done.load(std::memory_order_acquire)) return nullptr;
        return &entries[f];
    }
    // Frees the entry Ready gave.
    void Release() { finished.store(Next(finished.load(std::memory_order_relaxed)), std::memory_order_release); }

    // Main thread: entries queued and not yet released.
    uint32_t InFlight() const {
        return (write.load(std::memory_order_relaxed) - finished.load(std::memory_order_relaxed)) & (N - 1);
    }
    // Main thread: every entry the worker took is done.
    bool WorkerIdle() const { return done.load(std::memory_order_acquire) == write.load(std::memory_order_relaxed); }
};
