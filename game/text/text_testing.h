// The program never calls these: seams for the tests of game text (resets, clocks, observers).
#pragma once

#include "game/text/captions.h"
#include "game/text/text_files.h"

// Lines scheduled and waiting, for tests.
int Caption_ScheduledCount();

void Caption_SetClock(CaptionClock clock);

// The loaded map, for tests.
int Text_CharmapCount();
