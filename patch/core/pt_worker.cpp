#include "patch/core/pt_worker.h"
#include "patch/core/core_testing.h"

#include <chrono>
#include <system_error>

void PtEvent::Set() {
    {
        std::lock_guard<std::mutex> hold(lock);
        signalled = true;
    }
    cv.notify_one();
}

void PtEvent::Wait() {
    std::unique_lock<std::mutex> hold(lock);
    cv.wait(hold, [this] { return signalled; });
    signalled = false;
}

bool PtEvent_WaitFor(PtEvent& event, int ms) {
    std::unique_lock<std::mutex> hold(event.lock);
    if (!event.cv.wait_for(hold, std::chrono::milliseconds(ms), [&event] { return event.signalled; })) return false;
    event.signalled = false;
    return true;
}

namespace {

void Run(PtWorker* worker) {
    for (;;) {
        worker->wake.Wait();
        if (worker->quit.load(std::memory_order_acquire)) return;
        worker->body(worker->arg);
    }
}

// The thread's entry as a type of this file only: the thread state built
// from it has internal linkage, so nothing of it is exported from the
// library (a function pointer over PtWorker* would make that state type
// a public, exported one).
struct Runner {
    PtWorker* worker;
    void operator()() const { Run(worker); }
};

}  // namespace

bool Patch_WorkerStart(PtWorker* worker, void (*body)(void* arg), void* arg) {
    if (!worker || !body || worker->thread.joinable()) return false;
    worker->body = body;
    worker->arg = arg;
    worker->quit.store(false, std::memory_order_release);
    try {
        worker->thread = std::thread(Runner{worker});
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void Patch_WorkerWake(PtWorker* worker) {
    if (worker) worker->wake.Set();
}

bool Patch_WorkerRunning(const PtWorker* worker) { return worker && worker->thread.joinable(); }

void Patch_WorkerStop(PtWorker* worker) {
    if (!worker || !worker->thread.joinable()) return;
    worker->quit.store(true, std::memory_order_release);
    worker->wake.Set();
    worker->thread.join();
}
