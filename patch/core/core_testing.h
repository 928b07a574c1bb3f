// The program never calls these: seams for the tests of the library's core (resets, clocks, observers).
#pragma once

#include "patch/core/patch_engine.h"
#include "patch/core/pt_worker.h"
#include "patch/core/pt_zone.h"

bool Patch_ZoneUsesBarrier();

// As the event's Wait, giving up after ms milliseconds (false: timed out).
bool PtEvent_WaitFor(PtEvent& event, int ms);

// Gives the zone lock back as the engine does: a store of 0 with release order.
inline void Patch_ZoneUnlock(uint32_t* word) { __atomic_store_n(word, 0u, __ATOMIC_RELEASE); }
