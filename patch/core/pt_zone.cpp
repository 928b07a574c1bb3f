#include "patch/core/pt_zone.h"
#include "patch/core/core_testing.h"

#include <linux/membarrier.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

#include "patch/core/patch_entry.h"

namespace {

// Nearly every zone call comes from the main thread; the loader thread's
// come a few per loaded sound. So the main thread's side of the lock is a
// plain store and a load, and the other threads pay for the ordering: each
// of their takes makes every running thread of the process pass a full
// memory barrier (the kernel's process barrier) between taking their word
// and looking at the main thread's flag. Without that barrier every thread
// takes the one exchanged word.
struct ZoneLock {
    alignas(64) uint32_t main_in = 0;   // the main thread is in the chain
    alignas(64) uint32_t others = 0;    // another thread is in or on its way in
    bool barrier = false;               // the process barrier was registered
    pthread_t main_thread{};
    bool main_known = false;
};

ZoneLock g_lock;

// Set on the main thread while the barrier is in place: its takes are the
// plain store and load. The library's thread-local data sits in the
// process's static block, so reading it is one load.
__attribute__((tls_model("initial-exec"))) thread_local bool t_main_fast = false;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void ProcessBarrier() { syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0); }

// The main thread found another thread in or on its way: it steps back
// until that one is done, then announces itself again.
__attribute__((noinline)) uint32_t* MainWaits() {
    for (;;) {
        __atomic_store_n(&g_lock.main_in, 0u, __ATOMIC_RELEASE);
        while (__atomic_load_n(&g_lock.others, __ATOMIC_ACQUIRE) != 0) Pause();
        __atomic_store_n(&g_lock.main_in, 1u, __ATOMIC_RELAXED);
        __atomic_signal_fence(__ATOMIC_SEQ_CST);
        if (__atomic_load_n(&g_lock.others, __ATOMIC_ACQUIRE) == 0) return &g_lock.main_in;
    }
}

// Every thread without the fast side: the exchanged word orders them among
// themselves (and is the whole lock without the barrier); with the barrier
// the holder then waits for the main thread to be out.
__attribute__((noinline)) uint32_t* OtherTakes() {
    while (__atomic_exchange_n(&g_lock.others, 1u, __ATOMIC_ACQUIRE) != 0) {
        // Wait on a plain read so the spinning does not keep taking the line.
        do Pause();
        while (__atomic_load_n(&g_lock.others, __ATOMIC_RELAXED) != 0);
    }
    if (g_lock.barrier) {
        // After this the main thread either sees the word set, or its flag,
        // stored before, is seen here. The registration at set-up is what
        // the kernel needs for this barrier to succeed.
        ProcessBarrier();
        while (__atomic_load_n(&g_lock.main_in, __ATOMIC_ACQUIRE) != 0) Pause();
    }
    return &g_lock.others;
}

}  // namespace

void Patch_ZoneSetMainThread(bool use_barrier) {
    // Set while no other thread allocates (the set-up, before the loader
    // starts). Another thread than the first one would leave two threads
    // on the fast side: the first stays the main thread.
    const pthread_t self = pthread_self();
    if (g_lock.main_known && !pthread_equal(self, g_lock.main_thread)) return;
    g_lock.main_thread = self;
    g_lock.main_known = true;
    g_lock.barrier = use_barrier && syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    t_main_fast = g_lock.barrier;
}

bool Patch_ZoneUsesBarrier() { return g_lock.barrier; }

uint32_t* Patch_ZoneLock() {
    if (__builtin_expect(t_main_fast, 1)) {
        __atomic_store_n(&g_lock.main_in, 1u, __ATOMIC_RELAXED);
        // Only the compiler is kept from reordering here: another thread's
        // process barrier orders this store before the load for it.
        __atomic_signal_fence(__ATOMIC_SEQ_CST);
        if (__builtin_expect(__atomic_load_n(&g_lock.others, __ATOMIC_ACQUIRE) == 0, 1)) return &g_lock.main_in;
        return MainWaits();
    }
    return OtherTakes();
}

void Patch_AddZoneEntries(std::vector<PatchEntry>* list) {
    // The set-up runs on the engine's main thread.
    Patch_ZoneSetMainThread(true);
    list->push_back(Patch_Hook<PATCH_SLOT_SOUND_ZONE_LOCK>(&Patch_ZoneLock));
}
