// The network part of the patch record: services the engine hands the patch
// library and the hook slots it fills. All hooks are null without the library.
#pragma once

#include "shared/patch_slots_net.h"

extern PatchNetSlots net_patch;
