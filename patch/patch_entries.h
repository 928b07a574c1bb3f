// The library's entry list for the engine record.
#pragma once

#include <cstdint>

#include "shared/patch_record.h"

// An entry that hooks `fn` into `slot`.
template <typename Fn>
PatchEntry Patch_Hook(PATCH_SLOT slot, Fn fn) {
    return PatchEntry{slot, PATCH_KIND_HOOK, reinterpret_cast<uintptr_t>(fn)};
}

// The list the set-up applies (built once; stays valid for the process).
const PatchEntry* Patch_EngineEntries(int* count);
