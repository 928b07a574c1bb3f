// Deathmatch rules, the map cycle and the level exit.
#pragma once

#include <cstdio>

struct Edict;

// The map that follows `current` in the map-cycle file (wrapping to the
// first line after the last); null when no cycle file opens or `current`
// is not in it. The text lives in one static buffer.
const char* G_NextMapFromCycle(const char* current);
// The same search over an opened cycle file (the caller closes it).
const char* G_NextMapFromCycleFile(std::FILE* file, const char* current);

// True for a name that may become command text: 1 to 63 letters, digits
// and "_-./*$+".
bool G_IsLevelName(const char* name);

void G_EndDeathmatchLevel();
void G_CheckDeathmatchRules();
void G_ExitLevel();
