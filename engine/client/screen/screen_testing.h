// The program never calls these: seams for the tests of client screen (resets, clocks, observers).
#pragma once

#include "engine/client/screen/scr_hud.h"

void Scr_ResetHudHooks();

// Forgets the run-to-run state (the hide counter, the cached `maxclients`,
// the portrait's animation); for a new client run and for tests.
void Scr_ResetLayoutState();
