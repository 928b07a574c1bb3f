// The network part of the exported patch record: services the engine hands
// the patch library and the hook slots the library's entries fill. All hooks
// are null without the library.
#pragma once

#include "shared/patch_record.h"

inline PatchNetSlots& net_patch = engine_patch_record.net;
