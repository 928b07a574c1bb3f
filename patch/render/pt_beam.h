// The coloured laser beams the renderer draws: the library keeps the table
// of fired beams (pt_smooth); at each scene the renderer asks for the beams
// still alive with their ages on the client's clock.
#pragma once

#include "patch/screen/pt_smooth.h"
#include "shared/ref_api.h"

// The live beams of table (count entries) at client time now: every used
// entry fired within the last REF_BEAM_LIFE_MS, in table order, at most max
// written to out. A start time ahead of now (a demo rewound, a new level's
// clock) is not alive. Returns the number written.
int Patch_BeamCollect(const SmoothBeam* table, int count, int now, RefBeam* out, int max);

// The renderer's beam_list slot: the library's table at the client's time
// (none without a bound engine or client).
int Patch_Fx_BeamList(RefBeam* out, int max);

// Fills the renderer record's beam slot and switch.
void Patch_Beam_Install(RefPatchRecord* renderer);
