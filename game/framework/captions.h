// The caption hooks of the working service table (slots 4 and 9). They will
// show captions for the sounds the game starts; for now they check the
// sound's parameters and pass it on.
#pragma once

#include "game/framework/records.h"

// Remembers the working table's current sound slots as the pass-through
// services and puts the hooks in their place.
void Caption_InstallHooks(EngineServices& services);
void Caption_SoundHook(Edict* ent, int channel, int sound_index, float volume, float attenuation,
                       float time_offset);
int Caption_SoundIndexHook(const char* name);
void Caption_Frame();
void Caption_Reset();
void Caption_LoadFile();

// The ranges the engine accepts for a started sound.
constexpr float SOUND_MAX_ATTENUATION = 4.0f;
constexpr float SOUND_MIN_TIME_OFFSET = -3.5f;   // negative offsets carry a pitch
constexpr float SOUND_MAX_TIME_OFFSET = 0.255f;
