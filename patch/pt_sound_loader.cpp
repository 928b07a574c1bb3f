// Sounds heard for the first time are loaded on a worker thread: the start
// waits in a ring, the worker loads its data, and the next listener update
// on the main thread starts it with the delay it was asked for.
#include <chrono>
#include <cstring>
#include <thread>

#include "patch/patch_setup.h"
#include "patch/patch_variables.h"
#include "patch/pt_sound.h"
#include "patch/pt_worker_pending.h"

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

WorkerRing<AsyncSoundRequest, PT_ASYNC_RING> g_ring;
std::atomic<bool> g_accepting{true};   // false while a stop waits: the worker drops the queue
std::atomic<bool> g_hold{false};

const PatchSoundServices* Services() {
    const PatchRecord* r = Patch_Engine();
    return r ? &r->sound.services : nullptr;
}

void LoaderPass() {
    const PatchSoundServices* s = Services();
    while (g_hold.load(std::memory_order_acquire) && g_accepting.load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (;;) {
        const uint32_t read = g_ring.read.load(std::memory_order_relaxed);
        const uint32_t write = g_ring.write.load(std::memory_order_acquire);
        if (read == write) return;
        if (!s || !g_accepting.load(std::memory_order_acquire)) {
            g_ring.read.store(write, std::memory_order_release);
            return;
        }
        void* sfx = g_ring.entries[read].sfx;
        if (!s->sfx_loaded(sfx)) s->load_sfx(sfx);
        g_ring.read.store(WorkerRing<AsyncSoundRequest, PT_ASYNC_RING>::Next(read), std::memory_order_release);
    }
}

// The loader's pass as a type of this file only: the thread's state type
// built from it stays inside the library (nothing of it is exported).
struct LoaderMain {
    void operator()() const { LoaderPass(); }
};

WorkerThread& Loader() {
    static WorkerThread loader;
    return loader;
}

}  // namespace

int Pt_SoundQueueLoad(void* sfx, const float* origin, int entity, int channel, float volume, float attenuation,
                      float time_offset) {
    const PatchRecord* r = Patch_Engine();
    if (!r || !sfx) return 0;
    const PatchSoundServices& s = r->sound.services;
    const char* name = s.sfx_name(sfx);
    if (name[0] == '*' || s.sfx_loaded(sfx)) return 0;
    const ConsoleVariable* async = Patch_Var(PATCH_VAR_S_ASYNC);
    if (!s.client_active() || (async && async->value == 0)) return 0;
    if (g_ring.Full()) {
        r->services.Com_DevPrint("AsyncSound dropped: %s\n", name);
        return 1;
    }
    const uint32_t at = g_ring.write.load(std::memory_order_relaxed);
    AsyncSoundRequest& e = g_ring.entries[at];
    e = AsyncSoundRequest{};
    e.sfx = sfx;
    e.has_origin = origin != nullptr;
    if (origin) memcpy(e.origin, origin, sizeof e.origin);
    e.entity = entity;
    e.channel = channel;
    e.volume = volume;
    e.attenuation = attenuation;
    if (time_offset > 0 && *s.rate > 0) {
        e.start.kind = StartTime::ABSOLUTE;
        e.start.absolute = int(double(time_offset) * *s.rate) + *s.painted;
    } else {
        e.start.offset = time_offset;
    }
    g_ring.write.store(WorkerRing<AsyncSoundRequest, PT_ASYNC_RING>::Next(at), std::memory_order_release);
    WorkerThread& loader = Loader();
    loader.Start(LoaderMain{});
    loader.event.Set();
    return 1;
}

void Pt_SoundStartLoaded() {
    const PatchRecord* r = Patch_Engine();
    if (!r) return;
    const PatchSoundServices& s = r->sound.services;
    const uint32_t read = g_ring.read.load(std::memory_order_acquire);
    for (uint32_t at = g_ring.start.load(std::memory_order_relaxed); at != read;
         at = WorkerRing<AsyncSoundRequest, PT_ASYNC_RING>::Next(at)) {
        const AsyncSoundRequest e = g_ring.entries[at];
        g_ring.start.store(WorkerRing<AsyncSoundRequest, PT_ASYNC_RING>::Next(at), std::memory_order_relaxed);
        if (!s.sfx_loaded(e.sfx)) continue;   // failed to load: skipped
        float delay = e.start.offset;
        if (e.start.kind == StartTime::ABSOLUTE) {
            delay = *s.rate > 0 ? float(e.start.absolute - *s.painted) / float(*s.rate) : 0;
            if (delay < 0) delay = 0;
        }
        s.queue_sound(e.has_origin ? e.origin : nullptr, e.entity, e.channel, e.sfx, e.volume, e.attenuation, delay);
    }
}

void Pt_SoundWaitLoads(int drop) {
    if (drop) g_accepting.store(false, std::memory_order_release);
    if (!g_ring.Idle()) Loader().event.Set();
    while (!g_ring.Idle()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (drop) {
        g_ring.start.store(g_ring.write.load(std::memory_order_relaxed), std::memory_order_relaxed);
        g_accepting.store(true, std::memory_order_release);
    }
}

void Pt_SoundHoldLoader(bool hold) { g_hold.store(hold, std::memory_order_release); }
