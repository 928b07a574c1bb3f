// Tagged zone memory: every block carries a header with a check value and a
// tag; tags let a whole level's memory be freed at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/zone_tags.h"

constexpr uint16_t ZONE_CHECK = 0x1D1D;

// The header in front of every block. The list is circular through a static
// head record and the newest block sits right after the head. On a 64-bit
// build the two links alone take 16 bytes, so the header is 32 bytes (kept a
// multiple of 16 so the user area has the platform heap's alignment); the
// statistics count the header size really used.
struct alignas(16) ZoneBlock {
    ZoneBlock* previous;   // towards the head (newer blocks)
    ZoneBlock* next;       // away from the head (older blocks): from the head, newest first
    uint16_t check;        // ZONE_CHECK while the block is live
    int16_t tag;
    int32_t size;          // whole allocation, header included
};
constexpr int ZONE_HEADER_SIZE = static_cast<int>(sizeof(ZoneBlock));

void Z_Init();                              // empties the list (start of Com_Init)
// Zeroed block of size bytes. Tags are kept as 16-bit values; Z_FreeTagged
// compares them the same way.
void* Z_Malloc(int size, int tag);
// Frees a block; a pointer whose header is not a live zone header is the
// fatal error "Z_Free: bad magic". A null pointer is ignored.
void Z_Free(void* ptr);
void Z_FreeTagged(int tag);
char* Z_CopyString(const char* text);
void Z_StatsCommand();
