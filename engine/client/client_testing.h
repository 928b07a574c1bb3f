// The program never calls these: seams for the tests of client (resets, clocks, observers).
#pragma once

#include "engine/client/cl_parental.h"

void CL_SetMemoryProbe(MemoryProbe probe);
