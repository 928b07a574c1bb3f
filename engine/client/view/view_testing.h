// The program never calls these: seams for the tests of client view (resets, clocks, observers).
#pragma once

#include "engine/client/view/view.h"

// Puts every slot back to its default (tests).
void View_ResetHooks();
