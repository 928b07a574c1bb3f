// Zone memory: zeroed, tagged blocks from the platform heap, linked into one
// circular list so the engine can count them and free a whole tag at once.
#include "engine/foundation/zone.h"
#include "engine/foundation/foundation_testing.h"

#include <cstdlib>
#include <cstring>

#include "engine/foundation/common.h"
#include "shared/patch_record.h"

namespace {

// The list head is linked to itself at load time, so the zone works even for
// allocations made before Z_Init runs.
ZoneBlock zone_head{&zone_head, &zone_head, 0, 0, 0};
int zone_count = 0;
int zone_bytes = 0;

// The patch library's lock around the block chain and its counters, when it
// installed one: a loader thread allocates beside the main thread. Only the
// chain is inside it (never the heap call, never an error), and nothing
// inside takes it again. The lock hands back the word whose store of 0
// gives it back, so letting go costs no call.
struct ChainLock {
    uint32_t* word = nullptr;
    ChainLock() {
        if (const auto lock = engine_patch_record.sound.hooks.zone_lock) word = lock();
    }
    ~ChainLock() { Release(); }
    void Release() {
        if (word) __atomic_store_n(word, 0u, __ATOMIC_RELEASE);
        word = nullptr;
    }
    ChainLock(const ChainLock&) = delete;
    ChainLock& operator=(const ChainLock&) = delete;
};

ZoneBlock* HeaderOf(void* ptr) {
    return reinterpret_cast<ZoneBlock*>(static_cast<uint8_t*>(ptr) - ZONE_HEADER_SIZE);
}

// Unlinks a block (the caller holds the chain lock); its memory is the caller's to free.
void UnlinkBlock(ZoneBlock* block) {
    block->previous->next = block->next;
    block->next->previous = block->previous;
    zone_count--;
    zone_bytes -= block->size;
    // A second free of the same pointer must not find a live header.
    block->check = 0;
}

}  // namespace

void Z_Init() {
    // Start-up runs this before anything is allocated. Blocks that already
    // exist (a test that allocated first) stay valid: dropping them from the
    // list would only leak them.
    if (zone_head.next == &zone_head) {
        zone_head.previous = &zone_head;
        zone_count = 0;
        zone_bytes = 0;
    }
}

void* Z_Malloc(int size, int tag) {
    const long long total = static_cast<long long>(size) + ZONE_HEADER_SIZE;
    if (size < 0 || total > INT32_MAX) {
        Com_RaiseError(ERROR_FATAL, "Z_Malloc: failed on allocation of %lld bytes", total);
    }
    auto* block = static_cast<ZoneBlock*>(std::calloc(1, static_cast<size_t>(total)));
    if (!block) {
        Com_RaiseError(ERROR_FATAL, "Z_Malloc: failed on allocation of %i bytes", static_cast<int>(total));
    }
    block->check = ZONE_CHECK;
    block->tag = static_cast<int16_t>(tag);
    block->size = static_cast<int32_t>(total);

    const ChainLock hold;
    block->next = zone_head.next;
    block->previous = &zone_head;
    zone_head.next->previous = block;
    zone_head.next = block;

    zone_count++;
    zone_bytes += block->size;
    return reinterpret_cast<uint8_t*>(block) + ZONE_HEADER_SIZE;
}

void Z_Free(void* ptr) {
    if (!ptr) {
        return;
    }
    ZoneBlock* block = HeaderOf(ptr);
    ChainLock hold;
    // Beyond the check value, the neighbours must point back at the block:
    // unlinking a header whose links were overwritten would corrupt the list.
    if (block->check != ZONE_CHECK || !block->previous || !block->next ||
        block->previous->next != block || block->next->previous != block) {
        hold.Release();
        Com_RaiseError(ERROR_FATAL, "Z_Free: bad magic");
    }
    UnlinkBlock(block);
    hold.Release();
    std::free(block);
}

void Z_FreeTagged(int tag) {
    const auto wanted = static_cast<int16_t>(tag);
    // Whole runs are unlinked under the lock and freed outside it.
    ZoneBlock* doomed = nullptr;
    {
        const ChainLock hold;
        ZoneBlock* block = zone_head.next;
        while (block != &zone_head) {
            ZoneBlock* next = block->next;
            if (block->tag == wanted) {
                UnlinkBlock(block);
                block->next = doomed;
                doomed = block;
            }
            block = next;
        }
    }
    while (doomed) {
        ZoneBlock* next = doomed->next;
        std::free(doomed);
        doomed = next;
    }
}

char* Z_CopyString(const char* text) {
    if (!text) {
        text = "";
    }
    const size_t length = std::strlen(text);
    if (length >= static_cast<size_t>(INT32_MAX) - ZONE_HEADER_SIZE) {
        Com_RaiseError(ERROR_FATAL, "Z_Malloc: failed on allocation of %zu bytes", length + 1 + ZONE_HEADER_SIZE);
    }
    auto* copy = static_cast<char*>(Z_Malloc(static_cast<int>(length + 1), ZONE_TAG_ENGINE));
    std::memcpy(copy, text, length + 1);
    return copy;
}

void Z_StatsCommand() {
    int bytes = 0, count = 0;
    {
        const ChainLock hold;
        bytes = zone_bytes;
        count = zone_count;
    }
    Com_Print("%i bytes in %i blocks\n", bytes, count);
}

int Z_BlockCount() {
    const ChainLock hold;
    return zone_count;
}

int Z_BytesInUse() {
    const ChainLock hold;
    return zone_bytes;
}
