// The program never calls these: seams for the tests of client effects (resets, clocks, observers).
#pragma once

#include "engine/client/effects/cl_fx.h"

int CL_ActiveEmitterCount();

int CL_ActiveParticleCount();

int CL_ActiveWeatherCount();

int CL_FlameNodeCount(int number, bool burning);
