// The program never calls these: seams for the tests of the library's renderer side (resets, clocks, observers).
#pragma once

#include "patch/render/pt_hires_budget.h"
#include "patch/render/pt_imageload.h"
#include "patch/render/pt_modes.h"
#include "patch/render/pt_renderer.h"

size_t Patch_HiresBudget_Held();

// Loads queued and not finished.
int Patch_ImageLoad_InFlight();

// Waits for what is queued, then ends the worker.
void Patch_ImageLoad_Stop();

// Index of 1024x768.
int Patch_Vid_DefaultMode();

// The last gl_mode index that was valid at a renderer start or at a size
// changed in place (-1: none yet).
int Patch_Vid_LastValidMode();
