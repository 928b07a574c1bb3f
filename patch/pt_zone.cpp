#include "patch/pt_zone.h"

#include <linux/membarrier.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace {

// Nearly every zone call comes from the main thread; the loader thread's
// come a few per loaded sound. So the main thread's side of the lock is
// two plain stores and a load, and the other threads pay for the ordering:
// each of their takes makes every running thread of the process pass a full
// memory barrier (the kernel's process barrier) between announcing itself
// and looking at the main thread's flag. Without that barrier every thread
// takes one exchanged word.
struct ZoneLock {
    alignas(64) uint32_t main_in = 0;   // the main thread is in the chain
    alignas(64) uint32_t others_in = 0; // another thread is in, or waits at the main thread's flag
    uint32_t others_word = 0;           // orders the other threads among themselves; the whole lock without the barrier
    bool barrier = false;               // the process barrier was registered
    pthread_t main_thread{};
    bool main_known = false;
};

ZoneLock g_lock;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void TakeWord(uint32_t* word) {
    while (__atomic_exchange_n(word, 1u, __ATOMIC_ACQUIRE) != 0) {
        // Wait on a plain read so the spinning does not keep taking the line.
        do Pause();
        while (__atomic_load_n(word, __ATOMIC_RELAXED) != 0);
    }
}

// Each thread's own id, looked up once (the library's thread-local data sits
// in the process's static block, so reading it is one load).
__attribute__((tls_model("initial-exec"))) thread_local pthread_t t_self = 0;
__attribute__((tls_model("initial-exec"))) thread_local bool t_self_known = false;

bool OnMainThread() {
    if (!t_self_known) {
        t_self = pthread_self();
        t_self_known = true;
    }
    return g_lock.main_known && pthread_equal(t_self, g_lock.main_thread);
}

void ProcessBarrier() { syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0); }

}  // namespace

void Pt_ZoneSetMainThread(bool use_barrier) {
    // Set while no other thread allocates (the set-up, before the loader starts).
    g_lock.main_thread = pthread_self();
    g_lock.main_known = true;
    g_lock.barrier = use_barrier && syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}

bool Pt_ZoneUsesBarrier() { return g_lock.barrier; }

void Pt_ZoneLock() {
    if (!g_lock.barrier) {
        TakeWord(&g_lock.others_word);
        return;
    }
    if (OnMainThread()) {
        for (;;) {
            __atomic_store_n(&g_lock.main_in, 1u, __ATOMIC_RELAXED);
            // Only the compiler is kept from reordering here: another thread's
            // process barrier orders this store before the load for it.
            __atomic_signal_fence(__ATOMIC_SEQ_CST);
            if (__atomic_load_n(&g_lock.others_in, __ATOMIC_ACQUIRE) == 0) return;
            // Another thread is in or on its way: step back until it is done.
            __atomic_store_n(&g_lock.main_in, 0u, __ATOMIC_RELEASE);
            while (__atomic_load_n(&g_lock.others_in, __ATOMIC_ACQUIRE) != 0) Pause();
        }
    }
    TakeWord(&g_lock.others_word);
    __atomic_store_n(&g_lock.others_in, 1u, __ATOMIC_RELAXED);
    // After this the main thread either sees others_in set, or its flag,
    // stored before, is seen here. The registration at set-up is what the
    // kernel needs for this barrier to succeed.
    ProcessBarrier();
    while (__atomic_load_n(&g_lock.main_in, __ATOMIC_ACQUIRE) != 0) Pause();
}

void Pt_ZoneUnlock() {
    if (g_lock.barrier && OnMainThread()) {
        __atomic_store_n(&g_lock.main_in, 0u, __ATOMIC_RELEASE);
        return;
    }
    if (g_lock.barrier) __atomic_store_n(&g_lock.others_in, 0u, __ATOMIC_RELEASE);
    __atomic_store_n(&g_lock.others_word, 0u, __ATOMIC_RELEASE);
}

void Patch_AddZoneEntries(std::vector<PatchEntry>* list) {
    // The set-up runs on the engine's main thread.
    Pt_ZoneSetMainThread(true);
    list->push_back({PATCH_SLOT_SOUND_ZONE_LOCK, PATCH_KIND_HOOK, reinterpret_cast<uintptr_t>(&Pt_ZoneLock)});
    list->push_back({PATCH_SLOT_SOUND_ZONE_UNLOCK, PATCH_KIND_HOOK, reinterpret_cast<uintptr_t>(&Pt_ZoneUnlock)});
}
