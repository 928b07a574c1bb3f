// The program never calls these: seams for the tests of client entities (resets, clocks, observers).
#pragma once

#include "engine/client/entities/cl_ents.h"

// Back to the start values (level start, tests).
void CL_ResetEntityView();
