// Tagged zone memory: every block carries a header with a check value and a
// tag; tags let a whole level's memory be freed at once.
#pragma once

#include <cstddef>
#include <cstdint>

enum ZONE_TAG : int16_t {
    ZONE_TAG_ENGINE = 0,
    ZONE_TAG_GAME = 765,
    ZONE_TAG_LEVEL = 766,
};

void Z_Init();                              // empties the list (start of Com_Init)
void* Z_Malloc(int size, int tag);
void* Z_MallocPlain(int size);
void Z_Free(void* ptr);
void Z_FreeTagged(int tag);
char* Z_CopyString(const char* text);
void Z_StatsCommand();
int Z_BlockCount();
int Z_BytesInUse();
