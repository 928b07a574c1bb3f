// The mouse motion hook of a bound engine: the frame's motion, fraction and
// all, smoothed by m_interpolate before the engine scales it.
#pragma once

#include <vector>

#include "shared/patch_record.h"

// Appends the input entries to the engine list.
void Patch_AddInputEntries(std::vector<PatchEntry>* list);
// After the list is applied: no previous motion to average with.
void Patch_InputSetup();
