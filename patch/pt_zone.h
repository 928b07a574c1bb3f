// The zone allocator's lock: one word, 0 free and 1 held, taken by spinning.
// The engine takes it around its block chain only, never nested, so a
// loader thread may allocate beside the main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/patch_record.h"

void Pt_ZoneLock();
void Pt_ZoneUnlock();
// The lock's word, for the engine to take the lock in place.
uint32_t* Pt_ZoneWord();

void Patch_AddZoneEntries(std::vector<PatchEntry>* list);
