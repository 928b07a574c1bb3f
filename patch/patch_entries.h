// The library's entry list for the engine record.
#pragma once

#include "shared/patch_record.h"

// The list the set-up applies (built once; stays valid for the process).
const PatchEntry* Patch_EngineEntries(int* count);
