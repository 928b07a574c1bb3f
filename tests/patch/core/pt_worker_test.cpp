// The loader threads' wake-up event and lock-free ring, and the image loader
// built on them: results come back in order, on the main thread, with at
// most 15 loads in flight, and nothing is queued without a worker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "patch/render/pt_imageload.h"
#include "patch/render/render_testing.h"
#include "patch/core/pt_worker.h"
#include "patch/core/core_testing.h"

namespace {

using namespace std::chrono_literals;

TEST(PtEvent, AutoResetKeepsOneSignal) {
    PtEvent event;
    EXPECT_FALSE(PtEvent_WaitFor(event, 1));
    // A signal with nobody waiting is kept for the next wait, and only one:
    // two sets before a wait count once.
    event.Set();
    event.Set();
    EXPECT_TRUE(PtEvent_WaitFor(event, 0));
    EXPECT_FALSE(PtEvent_WaitFor(event, 1));
}

TEST(PtWorker, WakesStopsAndRestarts) {
    PtWorker worker;
    std::atomic<int> runs{0};
    auto body = [](void* arg) { static_cast<std::atomic<int>*>(arg)->fetch_add(1); };
    ASSERT_TRUE(Patch_WorkerStart(&worker, body, &runs));
    EXPECT_FALSE(Patch_WorkerStart(&worker, body, &runs));   // already running
    Patch_WorkerWake(&worker);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (runs.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_GE(runs.load(), 1);
    Patch_WorkerStop(&worker);
    EXPECT_FALSE(Patch_WorkerRunning(&worker));
    const int before = runs.load();
    Patch_WorkerWake(&worker);   // no thread: nothing runs
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(runs.load(), before);
    ASSERT_TRUE(Patch_WorkerStart(&worker, body, &runs));
    Patch_WorkerStop(&worker);
}

// The ring between a real worker and this thread: every value comes back
// once, in order, with the worker's result; never more than 15 in flight.
struct Job {
    int in;
    int out;
};
struct RingTest {
    PtRing<Job, 16> ring;
    PtWorker worker;
};

TEST(PtRing, WorkerRoundTripInOrder) {
    RingTest t;
    auto body = [](void* arg) {
        auto* test = static_cast<RingTest*>(arg);
        while (Job* job = test->ring.Take()) {
            job->out = job->in * 3 + 1;
            test->ring.Complete();
        }
    };
    ASSERT_TRUE(Patch_WorkerStart(&t.worker, body, &t));
    constexpr int kJobs = 2000;
    int queued = 0, received = 0, refused = 0;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (received < kJobs && std::chrono::steady_clock::now() < deadline) {
        if (queued < kJobs) {
            if (Job* job = t.ring.Reserve()) {
                *job = Job{queued++, -1};
                t.ring.Publish();
                Patch_WorkerWake(&t.worker);
            } else {
                ++refused;
                EXPECT_EQ(t.ring.InFlight(), 15u);
            }
        }
        ASSERT_LE(t.ring.InFlight(), 15u);
        while (Job* done = t.ring.Ready()) {
            ASSERT_EQ(done->in, received);
            ASSERT_EQ(done->out, received * 3 + 1);
            ++received;
            t.ring.Release();
        }
    }
    EXPECT_EQ(received, kJobs);
    EXPECT_EQ(t.ring.InFlight(), 0u);
    EXPECT_TRUE(t.ring.WorkerIdle());
    Patch_WorkerStop(&t.worker);
}

// Image loads: a slow load (a slow disk) fills the ring; the loader finishes
// ready entries to make room and refuses only when all 15 are still loading.
struct SlowLoad {
    int index;
    std::thread::id loaded_on;
    std::thread::id finished_on;
    std::vector<int>* order;
};

void LoadSlowly(void* arg) {
    auto* load = static_cast<SlowLoad*>(arg);
    std::this_thread::sleep_for(2ms);
    load->loaded_on = std::this_thread::get_id();
}

void FinishLoad(void* arg) {
    auto* load = static_cast<SlowLoad*>(arg);
    load->finished_on = std::this_thread::get_id();
    load->order->push_back(load->index);
}

TEST(PtImageLoad, FortyLoadsFifteenInFlight) {
    // Without a worker nothing is queued: the renderer loads it itself.
    Patch_ImageLoad_Stop();
    int dummy = 0;
    EXPECT_EQ(Patch_ImageLoad_Queue(LoadSlowly, FinishLoad, &dummy), 0);

    ASSERT_TRUE(Patch_ImageLoad_Start());
    std::vector<int> order;
    std::vector<SlowLoad> loads(40);
    std::vector<int> loaded_here;   // refused: loaded by the caller
    int peak = 0;
    for (int i = 0; i < 40; ++i) {
        loads[size_t(i)] = SlowLoad{i, {}, {}, &order};
        if (!Patch_ImageLoad_Queue(LoadSlowly, FinishLoad, &loads[size_t(i)])) {
            EXPECT_EQ(Patch_ImageLoad_InFlight(), 15);
            loaded_here.push_back(i);
        }
        peak = std::max(peak, Patch_ImageLoad_InFlight());
    }
    EXPECT_EQ(peak, 15);
    EXPECT_FALSE(loaded_here.empty());   // a 2 ms load cannot keep up with queueing
    Patch_ImageLoad_WaitAll();
    EXPECT_EQ(Patch_ImageLoad_InFlight(), 0);
    EXPECT_EQ(order.size() + loaded_here.size(), 40u);
    for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1], order[i]);
    for (int i : order) {
        EXPECT_NE(loads[size_t(i)].loaded_on, std::this_thread::get_id());
        EXPECT_EQ(loads[size_t(i)].finished_on, std::this_thread::get_id());
    }
    Patch_ImageLoad_Stop();
    EXPECT_FALSE(Patch_ImageLoad_Running());
}

}  // namespace
