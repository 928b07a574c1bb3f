// The program never calls these: seams for the tests of shared (resets, clocks, observers).
#pragma once

#include "shared/shared.h"

// Random: one seedable 15-bit source per module copy.
void Com_SeedRandom(uint32_t seed);
