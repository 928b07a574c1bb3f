// The program never calls these: seams for the tests of server (resets, clocks, observers).
#pragma once

#include "engine/server/server.h"

// Loads the game through `source` instead of the library (null: load).
void SV_SetGameApiSource(GameApiSource source);
