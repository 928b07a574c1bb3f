#include "patch/render/pt_imageload.h"
#include "patch/render/render_testing.h"

#include <chrono>
#include <thread>

#include "patch/core/pt_worker.h"
#include "patch/render/pt_hires_budget.h"

namespace {

struct LoadJob {
    void (*load)(void* arg);
    void (*finish)(void* arg);
    void* arg;
    size_t decoded;   // replacement pixels the load decoded, held until its finish
};

PtRing<LoadJob, PT_IMAGE_RING> g_ring;

// Lives as long as the library: its destructor ends the thread before the
// library's code goes away.
struct ImageWorker {
    PtWorker worker;
    ~ImageWorker() { Patch_WorkerStop(&worker); }
} g_worker;

// Worker: every queued load, in order, each published as soon as it is done.
void LoadQueued(void*) {
    while (LoadJob* job = g_ring.Take()) {
        Patch_HiresBudget_TakeDecoded();
        job->load(job->arg);
        // The renderer keeps the decoded picture until the main thread
        // uploads it: it counts against the replacements' budget till then.
        job->decoded = Patch_HiresBudget_TakeDecoded();
        Patch_HiresBudget_Hold(job->decoded);
        g_ring.Complete();
    }
}

}  // namespace

bool Patch_ImageLoad_Start() {
    if (Patch_WorkerRunning(&g_worker.worker)) return true;
    return Patch_WorkerStart(&g_worker.worker, LoadQueued, nullptr);
}

void Patch_ImageLoad_Stop() {
    if (!Patch_WorkerRunning(&g_worker.worker)) return;
    Patch_ImageLoad_WaitAll();
    Patch_WorkerStop(&g_worker.worker);
}

bool Patch_ImageLoad_Running() { return Patch_WorkerRunning(&g_worker.worker); }

int Patch_ImageLoad_Queue(void (*load)(void* arg), void (*finish)(void* arg), void* arg) {
    if (!load || !finish || !Patch_ImageLoad_Running()) return 0;
    LoadJob* job = g_ring.Reserve();
    if (!job) {
        Patch_ImageLoad_Finish();
        job = g_ring.Reserve();
        if (!job) return 0;
    }
    *job = LoadJob{load, finish, arg, 0};
    g_ring.Publish();
    Patch_WorkerWake(&g_worker.worker);
    return 1;
}

void Patch_ImageLoad_Finish() {
    while (LoadJob* job = g_ring.Ready()) {
        const LoadJob done = *job;
        g_ring.Release();
        done.finish(done.arg);
        Patch_HiresBudget_Release(done.decoded);
    }
}

void Patch_ImageLoad_WaitAll() {
    while (g_ring.InFlight() != 0) {
        Patch_ImageLoad_Finish();
        if (!Patch_ImageLoad_Running()) return;   // nothing would finish the rest
        if (g_ring.InFlight() != 0 && !g_ring.WorkerIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int Patch_ImageLoad_InFlight() { return int(g_ring.InFlight()); }

void Patch_ImageLoad_Install(RefPatchRecord* renderer) {
    renderer->slots.image_queue = Patch_ImageLoad_Queue;
    renderer->slots.image_finish = Patch_ImageLoad_Finish;
    renderer->slots.image_wait = Patch_ImageLoad_WaitAll;
}
