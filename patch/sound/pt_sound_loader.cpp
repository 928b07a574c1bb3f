// Sounds heard for the first time are loaded on a worker thread: the start
// waits in a ring, the worker loads its data, and the next listener update
// on the main thread starts it with the delay it was asked for.
#include <chrono>
#include <cstring>
#include <thread>

#include "patch/core/patch_engine.h"
#include "patch/core/patch_variables.h"
#include "patch/sound/pt_sound.h"
#include "patch/sound/sound_testing.h"
#include "patch/core/pt_worker.h"

namespace {

// When a queued sound should start: an absolute paint time for a positive
// delay, or the non-positive offset itself (0 now; below 0 a pitch).
struct StartTime {
    enum KIND : uint8_t { OFFSET, ABSOLUTE } kind = OFFSET;
    int absolute = 0;
    float offset = 0;
};

struct AsyncSoundRequest {
    void* sfx = nullptr;
    bool has_origin = false;
    float origin[3] = {};
    int entity = 0;
    int channel = 0;
    float volume = 0;
    float attenuation = 0;
    StartTime start;
};

PtRing<AsyncSoundRequest, PT_ASYNC_RING> g_ring;
std::atomic<bool> g_accepting{true};   // false while a stop waits: the worker drops the queue
std::atomic<bool> g_hold{false};

// Lives as long as the library: its destructor ends the thread before the
// library's code goes away. Defined after the ring so it goes first.
struct SoundWorker {
    PtWorker worker;
    ~SoundWorker() { Patch_WorkerStop(&worker); }
} g_worker;

const PatchSoundServices* Services() {
    const PatchRecord* r = Patch_Engine();
    return r ? &r->sound.services : nullptr;
}

bool Quitting() { return g_worker.worker.quit.load(std::memory_order_acquire); }

// Worker: loads every queued sound in order, each handed back as soon as it
// is loaded; while a stop waits, the rest is handed back unloaded.
void LoaderPass(void*) {
    while (g_hold.load(std::memory_order_acquire) && g_accepting.load(std::memory_order_acquire) && !Quitting())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    while (AsyncSoundRequest* e = g_ring.Take()) {
        // The engine's binding is read only for a taken request: the
        // request's publication orders the binding before this read, and
        // its completion orders the read before whatever the main thread
        // does next (a new binding included). A pass woken with nothing to
        // load touches nothing of the main thread's.
        const PatchSoundServices* s = Services();
        if (s && g_accepting.load(std::memory_order_acquire) && !Quitting() && !s->sfx_loaded(e->sfx))
            s->load_sfx(e->sfx);
        g_ring.Complete();
    }
}

}  // namespace

int Patch_SoundQueueLoad(void* sfx, const float* origin, int entity, int channel, float volume, float attenuation,
                      float time_offset) {
    const PatchRecord* r = Patch_Engine();
    if (!r || !sfx) return 0;
    const PatchSoundServices& s = r->sound.services;
    const char* name = s.sfx_name(sfx);
    if (name[0] == '*' || s.sfx_loaded(sfx)) return 0;
    const ConsoleVariable* async = Patch_Var(PATCH_VAR_S_ASYNC);
    if (!s.client_active() || (async && async->value == 0)) return 0;
    if (!Patch_WorkerRunning(&g_worker.worker) && !Patch_WorkerStart(&g_worker.worker, LoaderPass, nullptr))
        return 0;   // no thread: the caller loads it now
    AsyncSoundRequest* e = g_ring.Reserve();
    if (!e) {
        r->services.Com_DevPrint("AsyncSound dropped: %s\n", name);
        return 1;
    }
    *e = AsyncSoundRequest{};
    e->sfx = sfx;
    e->has_origin = origin != nullptr;
    if (origin) memcpy(e->origin, origin, sizeof e->origin);
    e->entity = entity;
    e->channel = channel;
    e->volume = volume;
    e->attenuation = attenuation;
    if (time_offset > 0 && *s.rate > 0) {
        e->start.kind = StartTime::ABSOLUTE;
        e->start.absolute = int(double(time_offset) * *s.rate) + *s.painted;
    } else {
        e->start.offset = time_offset;
    }
    g_ring.Publish();
    Patch_WorkerWake(&g_worker.worker);
    return 1;
}

void Patch_SoundStartLoaded() {
    const PatchRecord* r = Patch_Engine();
    if (!r) return;
    const PatchSoundServices& s = r->sound.services;
    while (const AsyncSoundRequest* ready = g_ring.Ready()) {
        const AsyncSoundRequest e = *ready;
        g_ring.Release();
        if (!s.sfx_loaded(e.sfx)) continue;   // failed to load: skipped
        float delay = e.start.offset;
        if (e.start.kind == StartTime::ABSOLUTE) {
            delay = *s.rate > 0 ? float(e.start.absolute - *s.painted) / float(*s.rate) : 0;
            if (delay < 0) delay = 0;
        }
        s.queue_sound(e.has_origin ? e.origin : nullptr, e.entity, e.channel, e.sfx, e.volume, e.attenuation, delay);
    }
}

void Patch_SoundWaitLoads(int drop) {
    if (drop) g_accepting.store(false, std::memory_order_release);
    if (!g_ring.WorkerIdle()) Patch_WorkerWake(&g_worker.worker);
    while (!g_ring.WorkerIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (drop) {
        while (g_ring.Ready()) g_ring.Release();
        g_accepting.store(true, std::memory_order_release);
    }
}

void Patch_SoundHoldLoader(bool hold) { g_hold.store(hold, std::memory_order_release); }
