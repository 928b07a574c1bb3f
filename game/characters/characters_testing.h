// The program never calls these: seams for the tests of game characters (resets, clocks, observers).
#pragma once

#include "game/services/nav_services.h"

// Forgets the optimiser's position and times (a fresh game).
void NAV_ResetOptimizer();
