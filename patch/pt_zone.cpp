#include "patch/pt_zone.h"

#include <cstdint>

namespace {

// Shared with the engine, which takes it in place through the record.
alignas(64) uint32_t g_zone_word = 0;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

void Pt_ZoneLock() {
    while (__atomic_exchange_n(&g_zone_word, 1u, __ATOMIC_ACQUIRE) != 0) {
        // Wait on a plain read so the spinning does not keep taking the line.
        do Pause();
        while (__atomic_load_n(&g_zone_word, __ATOMIC_RELAXED) != 0);
    }
}

void Pt_ZoneUnlock() { __atomic_store_n(&g_zone_word, 0u, __ATOMIC_RELEASE); }

uint32_t* Pt_ZoneWord() { return &g_zone_word; }

void Patch_AddZoneEntries(std::vector<PatchEntry>* list) {
    list->push_back({PATCH_SLOT_SOUND_ZONE_LOCK, PATCH_KIND_HOOK, reinterpret_cast<uintptr_t>(&Pt_ZoneLock)});
    list->push_back({PATCH_SLOT_SOUND_ZONE_UNLOCK, PATCH_KIND_HOOK, reinterpret_cast<uintptr_t>(&Pt_ZoneUnlock)});
    list->push_back({PATCH_SLOT_SOUND_ZONE_WORD, PATCH_KIND_HOOK, reinterpret_cast<uintptr_t>(Pt_ZoneWord())});
}
