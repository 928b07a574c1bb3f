// The game-library, variable, command and server hooks.
#pragma once

#include <vector>

#include "shared/patch_record.h"

// Appends this area's entries to the engine list.
void Patch_AddGameEntries(std::vector<PatchEntry>* list);
