// The sound system's own records: sounds, caches, channels, pending starts,
// the device record and the counters the mixer and the output share.
#pragma once

#include <cstdint>

#include "engine/client/sound/snd.h"
#include "engine/foundation/cvar.h"
#include "shared/shared.h"
#include "engine/foundation/limits.h"

constexpr int SFX_NAME_SIZE = 64;          // at most 63 characters
constexpr int PAINT_BUFFER_SIZE = 2048;    // stereo pairs per mixing chunk
constexpr float MIN_PITCH = 0.25f;
constexpr float MAX_PITCH = 4.0f;
constexpr int PAINT_TIME_WRAP = 0x40000000;

struct SoundCache {
    int length;       // samples
    int loop_start;   // -1: no loop
    int speed;
    int width;        // 1 or 2 bytes
    int stereo;       // always 0
    uint8_t data[1];  // length x width bytes follow
};

struct Sfx {
    char name[SFX_NAME_SIZE];
    int registration_sequence;
    SoundCache* cache;
    float pitch;      // 0 for ordinary sounds; a pitched copy holds its factor
};
using sfx_t = Sfx;

struct SoundChannel {
    Sfx* sfx;
    int left_volume, right_volume;   // 0..255
    int end;                         // paint time at which it stops
    int position;                    // sample index
    int entity;
    int entity_channel;
    Vector3 origin;
    float distance_multiplier;
    int master_volume;               // 0..255
    int fixed_origin;
    int auto_sound;                  // a looping entity sound, rebuilt every frame
};

struct PendingSound {
    PendingSound* prev;
    PendingSound* next;
    Sfx* sfx;
    float volume;                    // 0..255
    float attenuation;
    int entity;
    int entity_channel;
    int fixed_origin;
    Vector3 origin;
    int begin;                       // paint time
};

struct RawSample {
    int left, right;
};

// The output device's ring as the mixer sees it.
struct DmaBuffer {
    int channels;
    int samples;            // single samples of all channels; a power of two
    int submission_chunk;
    int sample_position;
    int sample_bits;        // 8 or 16
    int speed;              // frames per second
    uint8_t* buffer;        // where the mixer writes; null while not available
};

struct SoundVars {
    ConsoleVariable* volume;
    ConsoleVariable* loadas8bit;
    ConsoleVariable* khz;
    ConsoleVariable* mixahead;
    ConsoleVariable* show;
    ConsoleVariable* testsound;
    ConsoleVariable* primary;
    ConsoleVariable* reverb_delay;
    ConsoleVariable* reverb_count;
    ConsoleVariable* reverb_volscale;
    ConsoleVariable* reverb_test;
};

struct SoundState {
    Sfx known[MAX_SFX];
    int known_count;
    int registration_sequence;
    int registering;
    int started;
    int painted;            // paint time
    int sound_time;         // samples played
    int begin_offset;
    int buffers;            // ring wraps counted
    int old_sample_position;
    SoundChannel channels[MAX_CHANNELS];
    PendingSound pending[MAX_PENDING];
    PendingSound free_list;
    PendingSound pending_list;
    Vector3 listener_origin, listener_forward, listener_right, listener_up;
    RawSample raw[MAX_RAW_SAMPLES];
    int raw_end;
};

extern SoundState snd;
extern SoundVars snd_vars;
extern DmaBuffer dma;

// ---- Registration and channels ------------------------------------------------------
Sfx* S_FindName(const char* name, int create);
// Loads a sound's data once: the patch library's loader thread may call it
// beside the main thread, so the load is serialised and the data published.
SoundCache* S_LoadSfx(Sfx* sfx);
// A record's data as published by the loader (null: not loaded).
SoundCache* S_CacheOf(Sfx* sfx);
// Frees a record's cache and clears it.
void S_FreeSfx(Sfx* sfx);
// A pitched copy (factor neither 0 nor 1) is freed; ordinary sounds stay.
void S_ReleasePitched(Sfx* sfx);
SoundChannel* S_PickChannel(int entity, int channel);
void S_SpatializeChannel(SoundChannel* ch);
void S_StereoVolumes(const Vector3& origin, int master_volume, float distance_multiplier, int* left, int* right);
void S_IssuePendingSound(PendingSound* ps);
// The output rate's variables read within their ranges.
float S_Volume();
int S_ReverbCount();
int S_ReverbDelay();
float S_ReverbVolscale();
int S_ReverbEligible(const SoundChannel* ch);

// ---- WAV files and caches ------------------------------------------------------------
struct WavInfo {
    int rate;
    int width;
    int channels;
    int loop_start;   // -1: none
    int samples;
    int data_offset;  // of the first sample within the file
};
// Parses a WAV file in memory; false (with a message) when it cannot be used.
// A loop length past the data raises "Sound %s has a bad loop length".
bool S_ParseWav(const char* name, const uint8_t* data, int64_t size, WavInfo* info);
// Builds the cache of `sfx` from samples at `rate` and `width` (info gives the
// count and loop), converted to the output rate and width. Null when refused.
SoundCache* S_ResampleToCache(Sfx* sfx, int rate, int width, const uint8_t* data, const WavInfo& info);
// A copy of `source` resampled by `factor` (plays slower and lower below 1).
SoundCache* S_PitchedCache(const SoundCache* source, float factor);

// ---- Mixer ---------------------------------------------------------------------------
void S_MixChannels(int end_time);
void S_BuildVolumeTable();
void S_OutputPaintBuffer(int end_time);
void S_SilenceDmaBuffer();

// ---- Output ---------------------------------------------------------------------------
int Snd_InitOutput();
void Snd_ShutdownOutput();
// 1 while the device plays the ring or takes blocks.
int Snd_OutputOpen();
int Snd_GetOutputPosition();
void Snd_BeginPainting();
void Snd_Submit();

// ---- Patch record ------------------------------------------------------------------------
