// The zone allocator's lock, taken by spinning: cheap for the main thread,
// which makes nearly every zone call, dearer for the others. The engine takes
// it around its block chain only, never nested, so a loader thread may
// allocate beside the main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/patch_record.h"

// Takes the lock and answers the word that gives it back: a store of 0 with
// release order, which the engine makes itself.
uint32_t* Patch_ZoneLock();
// The main thread is the calling one; with use_barrier (and the kernel's
// process barrier available) its side of the lock takes no locked
// instruction. Called by the set-up before any other thread allocates; a
// later call from another thread leaves the first main thread in place.
void Patch_ZoneSetMainThread(bool use_barrier);

void Patch_AddZoneEntries(std::vector<PatchEntry>* list);
