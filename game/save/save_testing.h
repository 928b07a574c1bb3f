// The program never calls these: seams for the tests of game saves (resets, clocks, observers).
#pragma once

#include "game/save/save_layout.h"

// Where the member at memory offset `offset` lies in the file record; -1
// when the file does not keep it.
int Layout_FileOffset(const RecordPlan& plan, uint32_t offset);
