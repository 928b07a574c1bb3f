// The engine record the library is bound to, and what the set-up found of
// the user's configuration: every room reads them here.
#pragma once

#include "shared/patch_record.h"

// The running game folder had no config.cfg of its own at set-up.
bool Patch_UnsavedConfig();
// The set-up notes whether the game folder has a config.cfg; a change of
// game folder leaves the configuration as it is from then on (true).
void Patch_SetConfigUnsaved(bool unsaved);

// The engine record the library works through: the one the set-up bound
// (null unless bound). Every part of the library reads it here.
PatchRecord* Patch_Engine();
// Makes `record` the one Patch_Engine returns without a set-up (tests drive
// a part of the library against a record of their own; null forgets it).
void Patch_UseEngine(PatchRecord* record);
