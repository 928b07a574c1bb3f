#include "patch/pt_zone.h"

#include <atomic>
#include <cstdint>

namespace {

std::atomic<uint32_t> g_zone_word{0};

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

void Pt_ZoneLock() {
    while (g_zone_word.exchange(1, std::memory_order_acquire) == 1) {
        // Wait on a plain read so the spinning does not keep taking the line.
        do Pause();
        while (g_zone_word.load(std::memory_order_relaxed) == 1);
    }
}

void Pt_ZoneUnlock() { g_zone_word.store(0, std::memory_order_release); }

void Patch_AddZoneEntries(std::vector<PatchEntry>* list) {
    list->push_back({PATCH_SLOT_SOUND_ZONE_LOCK, PATCH_KIND_HOOK, reinterpret_cast<uintptr_t>(&Pt_ZoneLock)});
    list->push_back({PATCH_SLOT_SOUND_ZONE_UNLOCK, PATCH_KIND_HOOK, reinterpret_cast<uintptr_t>(&Pt_ZoneUnlock)});
}
