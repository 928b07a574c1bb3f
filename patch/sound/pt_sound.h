// Sound extensions of the library: player sounds from each model's own
// folder, loading of new sounds on a worker thread, the place door and lift
// sounds come from, and the hook entries that bind them to the engine.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/patch_record.h"

constexpr int PT_SOUND_NAME = 64;             // names of at most 63 characters
constexpr int PT_MODEL_SOUND_CAP = 1024;      // model-sound table entries at most
constexpr uint32_t PT_ASYNC_RING = 32;        // queued sound starts (one slot stays free)

// ---- Per-model sounds ----------------------------------------------------------
// The name under which a "*" sound of a player with model folder `model` is
// registered: 1 and the name in out, or 0 for the engine's male/female rule.
int Patch_ModelSound(const char* model, const char* sound, char* out, int size);
// Empties the model-sound table (its storage stays).
void Patch_ModelSoundsReset();

// ---- Placement ---------------------------------------------------------------------
// The point of the box [lo, hi] nearest to `to`.
void Patch_NearestBoxPoint(const float* lo, const float* hi, const float* to, float* out);
void Patch_SoundEntityOrigin(int entity, float* origin);
int Patch_SoundFollowEntity(int entity);

// ---- Asynchronous loading ------------------------------------------------------
int Patch_SoundQueueLoad(void* sfx, const float* origin, int entity, int channel, float volume, float attenuation,
                      float time_offset);
void Patch_SoundStartLoaded();
void Patch_SoundWaitLoads(int drop);

void Patch_AddSoundEntries(std::vector<PatchEntry>* list);
