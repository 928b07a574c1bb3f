// The program never calls these: seams for the tests of client sound (resets, clocks, observers).
#pragma once

#include "engine/client/sound/cd_device.h"
#include "engine/client/sound/snd_local.h"

// Where the playing or paused track is, in frames of its file (what the
// mixer was given minus what it has not painted yet).
int64_t CdDev_Position();

// Forgets the worked-last-time and first-start flags (tests).
void Snd_ResetOutputFlags();
