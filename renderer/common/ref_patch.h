// The renderer's own state of its patch record: the defaults every slot
// holds until the patch library fills it, and the reset GetRefAPI runs at
// every load.
#pragma once

#include "shared/ref_api.h"

// Puts the record back to the renderer's own behaviour: header filled, every
// switch off, no hooks, the default slots, the given effect reset. The
// screen services do nothing and answer "none" until the renderer puts in
// its own.
void RefPatch_Reset(RefPatchRecord* record, bool has_gl, void (*effect_reset)());
