// The program never calls these: seams for the tests of game base (resets, clocks, observers).
#pragma once

#include "game/base/server_commands.h"
#include "game/base/voice_tables.h"

// How many address filters the list holds.
int G_AddressFilterCount();

// Forgets when every line was said and its registered sound (a new game).
void Voice_ResetTables();
