// The client area of the patch library bound to the engine: frame pacing,
// the main loop's wait, process priority, window messages (horizontal wheel,
// window size and title), the fourth and fifth mouse buttons and the console
// history kept in "conhist.txt".
#pragma once

#include <vector>

#include "shared/patch_record.h"

constexpr const char* PT_HISTORY_FILE = "conhist.txt";

// Appends this area's entries to the engine list.
void Patch_AddClientEntries(std::vector<PatchEntry>* list);
// After the list is applied: the pacing and window state start afresh.
void Patch_ClientSetup(PatchRecord* record);
// Frames per second and the worst frame of the last full second.
// Each frame's video check starts the window procedure's once-per-frame
// rules again: the next drag or move of the window silences the sound again.
void Patch_ClearWindowFrameFlags();
void Patch_PacingFigures(int* frames_per_second, int* worst_ms);
