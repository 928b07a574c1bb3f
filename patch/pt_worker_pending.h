// A worker thread fed by a ring: the thread sleeps on an auto-reset event (a
// condition variable and a flag) and each ring index has one writer, published
// with release and read with acquire. Stand-in until the image loader's shared
// header lands; the sound loader is written against these names.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// Three indices modulo N: `write` (next free entry, the producer's), `read`
// (next entry the worker takes, the worker's) and `start` (next entry the
// producer finishes with after the worker, the producer's again).
template <typename T, uint32_t N>
struct WorkerRing {
    static_assert((N & (N - 1)) == 0, "a power of two");
    T entries[N];
    std::atomic<uint32_t> write{0};
    std::atomic<uint32_t> read{0};
    std::atomic<uint32_t> start{0};

    static constexpr uint32_t Next(uint32_t i) { return (i + 1) & (N - 1); }
    bool Full() const { return Next(write.load(std::memory_order_relaxed)) == start.load(std::memory_order_relaxed); }
    bool Idle() const { return read.load(std::memory_order_acquire) == write.load(std::memory_order_relaxed); }
};

// An auto-reset event: Set wakes one Wait, which clears it.
struct WorkerEvent {
    std::mutex lock;
    std::condition_variable wake;
    bool signalled = false;
    bool quit = false;

    void Set() {
        {
            const std::lock_guard<std::mutex> hold(lock);
            signalled = true;
        }
        wake.notify_one();
    }
    // false once the thread is asked to end.
    bool Wait() {
        std::unique_lock<std::mutex> hold(lock);
        wake.wait(hold, [this] { return signalled || quit; });
        signalled = false;
        return !quit;
    }
    void Quit() {
        {
            const std::lock_guard<std::mutex> hold(lock);
            quit = true;
        }
        wake.notify_one();
    }
};

// The thread and its event; ended and joined when the process ends. Give
// Start a callable type local to its file, so the thread's state type is not
// exported from the library.
struct WorkerThread {
    WorkerEvent event;
    std::thread thread;

    template <typename Fn>
    void Start(Fn pass) {
        if (thread.joinable()) return;
        thread = std::thread([this, pass] {
            while (event.Wait()) pass();
        });
    }
    ~WorkerThread() {
        event.Quit();
        if (thread.joinable()) thread.join();
    }
};
