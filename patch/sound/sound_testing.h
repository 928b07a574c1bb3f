// The program never calls these: seams for the tests of the library's sound (resets, clocks, observers).
#pragma once

#include "patch/sound/pt_reverb.h"
#include "patch/sound/pt_sound.h"

int Patch_ModelSoundCapacity();

int Patch_ModelSoundCount();

// Holds the worker before its next load until released (tests fill the ring).
void Patch_SoundHoldLoader(bool hold);

// The next start of the effect fails (tests of the fallback).
void Patch_ReverbFailNextStart();

ReverbParams Patch_ReverbParams();

// Forgets the effect, the smoothing and the last update (tests).
void Patch_ReverbReset();
