// The sound system: registration of sounds by name, the pending list and the
// 32 mixing channels, spatialisation around the listener, the mixer and the
// output ring. The rest of the client calls it directly.
#pragma once

#include <cstdint>

#include "shared/shared.h"

struct Sfx;

void S_Startup();
void S_StopSystem();
// Stops every sound and frees the data of every loaded one (the names stay).
void S_ReleaseSoundData();
void S_OpenRegistration();
Sfx* S_RegisterSfx(const char* name);
void S_CloseRegistration();
void S_QueueSound(const Vector3* origin, int entity, int channel, Sfx* sfx, float volume, float attenuation,
                  float time_offset);
void S_StartLocalSound(const char* name);
void S_SilenceAll();
void S_StopAllSounds();   // the same as S_SilenceAll (kept as its own entry)
void S_UpdateListener(const Vector3& origin, const Vector3& forward, const Vector3& right, const Vector3& up);
void S_QueueRawSamples(int samples, int rate, int width, int channels, const uint8_t* data);
// Raw samples queued past the paint time, counted at the output rate (0 while
// the system is off).
int S_RawSamplesAhead();
// The output rate in frames per second, 0 while the system is off.
int S_OutputRate();
// Forgets the raw samples not yet painted (a stream that stops or pauses).
void S_DropRawSamples();
// The window gained (1) or lost (0) the focus.
void Snd_Activate(int active);
// Stops (1) or restarts (0) the output device, whichever is open.
void Snd_PauseOutput(int paused);
// Fills the patch record's sound services (the client's part of the record).
void S_InstallPatchServices();

// What the mixer asks of the rooms above it, set by the main frame's file:
// where an entity's sound comes from now (CL_GetEntitySoundOrigin).
struct SoundUpcalls {
    void (*entity_origin)(int entity, Vector3& origin);
};
extern SoundUpcalls snd_upcalls;
