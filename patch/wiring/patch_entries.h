// The library's entry list for the engine record, gathered from every room.
#pragma once

#include "patch/core/patch_entry.h"

// The list the set-up applies (built once; stays valid for the process).
const PatchEntry* Patch_EngineEntries(int* count);
