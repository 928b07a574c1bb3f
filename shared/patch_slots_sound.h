// Patch record: the sound area (per-model player sounds, loading of sounds on
// a worker thread, the placement of door and lift sounds, the 8-bit painter,
// the reverb) and the zone allocator's lock. The engine fills the services;
// the library fills the hooks. A null hook leaves the engine's behaviour.
// Sounds cross the record as opaque handles (the engine's Sfx records).
#pragma once

#include <cstdint>

struct PatchSoundServices {
    // The engine's sound records.
    int (*sfx_loaded)(void* sfx);            // 1 when its data is there
    void (*load_sfx)(void* sfx);             // the engine's loader (file, zone memory)
    const char* (*sfx_name)(void* sfx);
    // The engine's start of a sound, with a handle that has its data.
    void (*queue_sound)(const float* origin, int entity, int channel, void* sfx, float volume, float attenuation,
                        float time_offset);
    void (*silence_output)();                // the output ring to silence
    // 1 when sound should play but the device's output is not running.
    int (*output_lost)();
    // Paint time and output rate (main thread only).
    const int* painted;
    const int* rate;
    int (*client_active)();                  // 1 while the client is in a level
    // 1 when a file of that name is in the file system.
    int (*file_exists)(const char* path);
    // Where an entity sounds from: 0 unknown; 1 a point (origin); 2 a brush
    // model (origin and its box); 3 the local player or the entity carrying
    // the view (the listener's origin).
    int (*entity_place)(int entity, float* origin, float* mins, float* maxs);
    const float* listener_origin;
    // 1 when the entity is in the current frame and is a brush model.
    int (*entity_is_brush)(int entity);
    // The engine's own reverb estimate (the ceiling echo).
    void (*engine_reverb)();
    // The client frame number, the listener's view origin and 1 when it is under water.
    int (*frame_number)();
    void (*view_origin)(float* origin);
    // A point trace of the world: the fraction, the hit surface's flags, 1 when it starts in solid.
    float (*trace)(const float* start, const float* end, int mask, int* surface_flags, int* start_solid);
    int (*underwater)();
};

struct PatchSoundHooks {
    // A "*" sound of a player whose model folder is `model`: 1 and the name
    // to register in out; 0 leaves the engine's male/female rule.
    int (*player_sound)(const char* model, const char* sound, char* out, int size);
    // The start of sound registration.
    void (*registration_start)();
    // A start of a sound whose data may be missing: 1 when the hook took it
    // (the engine's start ends here), 0 when the engine goes on (the data is
    // there, or the engine loads it now).
    int (*queue_load)(void* sfx, const float* origin, int entity, int channel, float volume, float attenuation,
                      float time_offset);
    // Start of the listener update: starts the sounds whose data arrived.
    void (*start_loaded)();
    // Waits until the loader is idle: at registration end (drop 0), and at a
    // stop, a restart and the shut-down, which drop what is queued (drop 1).
    void (*wait_loads)(int drop);
    // Where a channel of the entity sounds from; replaces the entity's origin.
    void (*entity_origin)(int entity, float* origin);
    // A sound with a fixed origin started by this entity: 1 follows the entity instead.
    int (*follow_entity)(int entity);
    // Once per client frame in place of the engine's reverb estimate.
    void (*reverb_update)();
    // Before the paint buffer goes to the output: `pairs` stereo sums in place.
    void (*apply_reverb)(int* sums, int pairs);
    // The zone allocator's lock around its block chain; never nested. It
    // answers the word whose store of 0 (with release order) gives it back.
    uint32_t* (*zone_lock)();
};

struct PatchSoundSlots {
    PatchSoundServices services;
    PatchSoundHooks hooks;
    uint8_t paint8_exact;   // 8-bit channels painted with exact left and right volumes
    uint8_t own_player_local;   // the mixer's own-player sounds are the local player's, not entity 1's
};

// clang-format off
#define PATCH_SOUND_SLOTS(X)                                                       \
    X(SOUND_PLAYER_SOUND, HOOK, sound.hooks.player_sound, 0, 0)                    \
    X(SOUND_REGISTRATION_START, HOOK, sound.hooks.registration_start, 0, 0)        \
    X(SOUND_QUEUE_LOAD, HOOK, sound.hooks.queue_load, 0, 0)                        \
    X(SOUND_START_LOADED, HOOK, sound.hooks.start_loaded, 0, 0)                    \
    X(SOUND_WAIT_LOADS, HOOK, sound.hooks.wait_loads, 0, 0)                        \
    X(SOUND_ENTITY_ORIGIN, HOOK, sound.hooks.entity_origin, 0, 0)                  \
    X(SOUND_FOLLOW_ENTITY, HOOK, sound.hooks.follow_entity, 0, 0)                  \
    X(SOUND_REVERB_UPDATE, HOOK, sound.hooks.reverb_update, 0, 0)                  \
    X(SOUND_APPLY_REVERB, HOOK, sound.hooks.apply_reverb, 0, 0)                    \
    X(SOUND_ZONE_LOCK, HOOK, sound.hooks.zone_lock, 0, 0)                          \
    X(SOUND_PAINT8_EXACT, FLAG, sound.paint8_exact, 0, 1)                          \
    X(SOUND_OWN_PLAYER_LOCAL, FLAG, sound.own_player_local, 0, 1)
// clang-format on
