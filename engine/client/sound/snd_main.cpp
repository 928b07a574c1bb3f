// Start-up and shut-down of the sound system, registration of sounds by name,
// the sound commands and the seam slots the client calls.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/client/client.h"
#include "engine/client/sound/snd_local.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/files.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/zone.h"
#include "platform/snd_device.h"
#include "shared/sound_channels.h"
#include "shared/cvar_rows.h"

// Starts and stops the sound system and keeps the table of sound records that the mixer's channels
// point into. S_Startup sets snd.started once the output opens, and the registration and playing
// entry points do nothing without it. A level calls S_OpenRegistration, then S_RegisterSfx for
// each sound, then S_CloseRegistration, which frees records not named again and loads the rest.
// Records are found by S_FindName and emptied in place by S_FreeSfx, so pointers to the others
// stay valid.
SoundState snd;
SoundVars snd_vars;

namespace {

// A missing variable uses the fallback, which passes through the same range test.
float Clamped(const ConsoleVariable* v, float lo, float hi, float fallback) {
    const float value = v ? v->value : fallback;
    if (!(value >= lo)) return lo;   // NaN included
    return value > hi ? hi : value;
}

// Tells whether freeing the record would leave a channel or pending start pointing at it. The
// pending list is a ring closed by its head; the null test covers the links S_StopSystem clears.
bool Held(const Sfx* sfx) {
    for (const SoundChannel& ch : snd.channels)
        if (ch.sfx == sfx) return true;
    for (const PendingSound* ps = snd.pending_list.next; ps && ps != &snd.pending_list; ps = ps->next)
        if (ps->sfx == sfx) return true;
    return false;
}

void RegisterVariables() {
    // Machines with less memory run at 11 kHz with 8-bit caches; an unknown
    // amount of memory counts as plenty.
    const ConsoleVariable* memory = Cvar_Find("cl_physical_memory");
    // 64 selects the small settings, 128 already counts as plenty.
    const bool plenty = !memory || memory->value >= 128;
    const CvarRow variables[] = {
        {"s_volume", "0.7", CVAR_ARCHIVE, &snd_vars.volume},
        {"s_loadas8bit", plenty ? "0" : "1", CVAR_ARCHIVE, &snd_vars.loadas8bit},
        {"s_khz", plenty ? "22" : "11", CVAR_ARCHIVE, &snd_vars.khz},
        {"s_mixahead", "0.2", CVAR_ARCHIVE, &snd_vars.mixahead},
        {"s_show", "0", 0, &snd_vars.show},
        {"s_testsound", "0", 0, &snd_vars.testsound},
        {"s_primary", "0", CVAR_ARCHIVE, &snd_vars.primary},
        {"s_reverb_delay", "1500", 0, &snd_vars.reverb_delay},
        {"s_reverb_count", "4", 0, &snd_vars.reverb_count},
        {"s_reverb_volscale", "0.4", 0, &snd_vars.reverb_volscale},
        {"s_reverb_test", "0", 0, &snd_vars.reverb_test},
    };
    Cvar_RegisterRows(variables, Cvar_FindOrCreate);
    if (!plenty) {
        // Setting them after registration makes the small settings hold whatever values the two
        // variables came out with.
        Cvar_SetForced("s_loadas8bit", "1");
        Cvar_SetForced("s_khz", "11");
    }
}

// ---- Commands ----------------------------------------------------------------------

void PlayCommand() {
    for (int i = 1; i < Cmd_ArgCount(); ++i) {
        // Eight spare bytes leave room for ".wav" after the longest accepted argument: 63 + 4 +
        // the terminator is 68 of 72.
        char name[SFX_NAME_SIZE + 8];
        const char* arg = Cmd_Arg(unsigned(i));
        snprintf(name, sizeof(name), strchr(arg, '.') ? "%s" : "%s.wav", arg);
        // snprintf has already cut an overlong argument to the buffer, so the original argument is
        // measured here. The finished name is measured again in S_FindName.
        if (strlen(arg) >= SFX_NAME_SIZE) {
            Com_Print("Sound name too long: %s\n", arg);
            continue;
        }
        Sfx* sfx = S_RegisterSfx(name);
        if (sfx) S_QueueSound(nullptr, cl.player_number + 1, CHAN_AUTO, sfx, 1.0f, 1.0f, 0.0f);
    }
}

void SoundListCommand() {
    int total = 0;
    for (int i = 0; i < snd.known_count; ++i) {
        const Sfx& sfx = snd.known[i];
        // An empty name marks a freed slot, which stays inside known_count.
        if (!sfx.name[0]) continue;
        if (sfx.name[0] == '*') {
            Com_Print("  placeholder : %s\n", sfx.name);
        } else if (!sfx.cache) {
            Com_Print("  not loaded  : %s\n", sfx.name);
        } else {
            // Sample bytes only, without the cache header: 1000 samples of 2 bytes list as 2000.
            const int size = sfx.cache->length * sfx.cache->width;
            total += size;
            Com_Print(sfx.cache->loop_start >= 0 ? "L" : " ");
            Com_Print("(%2db) %6i : %s\n", sfx.cache->width * 8, size, sfx.name);
        }
    }
    Com_Print("Total resident: %i\n", total);
}

void SoundListOutCommand() {
    char path[256];
    snprintf(path, sizeof(path), "%s/sound.log", FS_GameDir());
    FILE* f = fopen(path, "w");
    if (!f) {
        Com_Print("Couldn't write %s\n", path);
        return;
    }
    for (int i = 0; i < snd.known_count; ++i) {
        const Sfx& sfx = snd.known[i];
        // Pitched copies are left out, so only the ordinary records are written.
        if (!sfx.name[0] || (sfx.pitch != 0 && sfx.pitch != 1)) continue;
        fprintf(f, "gi.soundindex (\"%s\");\n", sfx.name[0] == '*' ? sfx.name + 1 : sfx.name);
    }
    fclose(f);
}

void SoundInfoCommand() {
    if (!snd.started) {
        Com_Print("sound system not started\n");
        return;
    }
    // Prints 1 for two channels and 0 for mono.
    Com_Print("%5d stereo\n", dma.channels - 1);
    Com_Print("%5d samples\n", dma.samples);
    Com_Print("%5d samplepos\n", dma.sample_position);
    Com_Print("%5d samplebits\n", dma.sample_bits);
    Com_Print("%5d submission_chunk\n", dma.submission_chunk);
    Com_Print("%5d speed\n", dma.speed);
    Com_Print("0x%x dma buffer\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(dma.buffer)));
}

}  // namespace

// The patch record may supply a scale. Its product is clamped again, so 0.7 scaled by 2 gives 1
// and the mixer's integer ranges hold.
float S_Volume() {
    const float volume = Clamped(snd_vars.volume, 0, 1, 0.7f);
    const auto scale = engine_patch_record.client.volume_scale;
    return scale ? std::clamp(volume * scale(), 0.0f, 1.0f) : volume;
}
// At least 1, so Paint16 paints the direct sound even at the lowest setting. Fractions are cut:
// 3.9 gives 3.
int S_ReverbCount() { return int(Clamped(snd_vars.reverb_count, 1, 4, 4)); }
// Counted in output frames: 1500 at 22050 per second is about 68 ms.
int S_ReverbDelay() { return int(Clamped(snd_vars.reverb_delay, 0, 22050, 1500)); }
float S_ReverbVolscale() { return Clamped(snd_vars.reverb_volscale, 0, 1, 0.4f); }

// The echoes are for the player's own sounds: entity 1's, or with the patch
// library the local player's entity, which in a network game may be another.
int S_ReverbEligible(const SoundChannel* ch) {
    const int own = engine_patch_record.sound.own_player_local ? cl.player_number + 1 : 1;
    // The echoes need s_khz at exactly 22; at other settings the channel is painted plain.
    return snd_vars.reverb_test && snd_vars.reverb_test->value != 0 && snd_vars.khz && snd_vars.khz->value == 22 &&
           ch->entity == own;
}

void S_Startup() {
    Com_Print("\n------- sound initialization -------\n");
    const ConsoleVariable* init = Cvar_FindOrCreate("s_initsound", "1", 0);
    if (init->value == 0) {
        Com_Print("not initializing.\n");
    } else {
        RegisterVariables();
        // A start whose device failed keeps its commands: a later start adds none twice.
        const std::pair<const char*, void (*)()> commands[] = {{"play", PlayCommand},
                                                              {"stopsound", S_StopAllSounds},
                                                              {"soundlist", SoundListCommand},
                                                              {"soundinfo", SoundInfoCommand},
                                                              {"soundlistout", SoundListOutCommand}};
        // The existence test is what lets S_Startup run again without adding a command twice.
        for (const auto& [name, handler] : commands)
            if (!Cmd_Exists(name)) Cmd_AddCommand(name, handler);
        const char* error = nullptr;
        const char* renderer = Cvar_String("vid_ref");
        if (!SndDev_Select(renderer && strcmp(renderer, "null") == 0, &error)) Com_Print("%s\n", error);
        // The mixing state is reset only when the device opens. On failure snd.started is not set,
        // and the calls that test it return early.
        if (Snd_InitOutput()) {
            // Paint8 looks its samples up in this table, so it is built before the system counts
            // as started.
            S_BuildVolumeTable();
            snd.started = 1;
            snd.known_count = 0;
            snd.sound_time = 0;
            snd.painted = 0;
            snd.buffers = 0;
            snd.old_sample_position = 0;
            Com_Print("sound sampling rate: %i\n", dma.speed);
            S_StopAllSounds();
        }
    }
    Com_Print("------------------------------------\n");
}

void S_StopSystem() {
    if (!snd.started) return;
    // The output goes first, so no device is still playing while channels and sound data are taken
    // apart below.
    Snd_ShutdownOutput();
    snd.started = 0;
    // The loader thread lets go of every sound before the data is freed.
    if (const auto wait = engine_patch_record.sound.hooks.wait_loads) wait(1);
    Cmd_RemoveCommand("play");
    Cmd_RemoveCommand("stopsound");
    Cmd_RemoveCommand("soundlist");
    Cmd_RemoveCommand("soundinfo");
    // Channels hold pointers into snd.known, so they are cleared before the records are freed.
    for (SoundChannel& ch : snd.channels) ch = SoundChannel{};
    snd.pending_list.next = snd.pending_list.prev = nullptr;
    // Freed slots in the range are harmless here, as their cache is already null.
    for (int i = 0; i < snd.known_count; ++i) S_FreeSfx(&snd.known[i]);
    snd.known_count = 0;
}

void S_ReleaseSoundData() {
    if (!snd.started) return;
    // Channels are silenced before the data goes, since the mixer reads it directly from the
    // cache.
    S_StopAllSounds();
    if (const auto wait = engine_patch_record.sound.hooks.wait_loads) wait(1);
    // The records keep their names: a sound is read again, from the new
    // folders, when it is next played.
    for (int i = 0; i < snd.known_count; ++i) {
        Sfx& sfx = snd.known[i];
        // A pitched copy's data is derived from another cache, not read from a file, so its whole
        // record is dropped rather than just its samples.
        if (sfx.pitch != 0 && sfx.pitch != 1) {
            S_FreeSfx(&sfx);
        } else if (sfx.cache) {
            Z_Free(sfx.cache);
            sfx.cache = nullptr;
        }
    }
}

// ---- Records ---------------------------------------------------------------------------

void S_FreeSfx(Sfx* sfx) {
    // Resetting the record empties its name, which is how S_FindName recognises a slot it can
    // reuse. known_count is left alone.
    if (sfx->cache) Z_Free(sfx->cache);
    *sfx = Sfx{};
}

void S_ReleasePitched(Sfx* sfx) {
    // Factors 0 and 1 both count as unpitched. A null record is accepted.
    if (sfx && sfx->pitch != 0 && sfx->pitch != 1) S_FreeSfx(sfx);
}

// Returns the ordinary record of that name. With `create` zero an unknown name gives null;
// otherwise a record without data is made, and null then means a bad name or a full table.
Sfx* S_FindName(const char* name, int create) {
    if (!name) {
        Com_Print("S_FindName: NULL\n");
        return nullptr;
    }
    if (!name[0]) {
        Com_Print("S_FindName: empty name\n");
        return nullptr;
    }
    if (strlen(name) >= SFX_NAME_SIZE) {
        Com_Print("Sound name too long: %s\n", name);
        return nullptr;
    }
    for (int i = 0; i < snd.known_count; ++i) {
        Sfx& sfx = snd.known[i];
        // Only records with pitch 0 match, so a pitched copy sharing the name is never handed out.
        // The comparison is case-sensitive.
        if (sfx.pitch == 0 && strcmp(sfx.name, name) == 0) return &sfx;
    }
    if (!create) return nullptr;
    int slot = 0;
    while (slot < snd.known_count && snd.known[slot].name[0]) ++slot;
    // The table grows only when no slot is free: with 3 known and slot 1 empty, slot 1 is reused
    // and the count stays 3.
    if (slot == snd.known_count) {
        if (snd.known_count == MAX_SFX) {
            Com_Print("S_FindName: out of sfx_t\n");
            return nullptr;
        }
        snd.known_count++;
    }
    Sfx* sfx = &snd.known[slot];
    *sfx = Sfx{};
    memcpy(sfx->name, name, strlen(name) + 1);
    sfx->registration_sequence = snd.registration_sequence;
    return sfx;
}

void S_OpenRegistration() {
    if (const auto start = engine_patch_record.sound.hooks.registration_start) start();
    // The new number makes every record stale until it is registered again.
    snd.registration_sequence++;
    snd.registering = 1;
}

Sfx* S_RegisterSfx(const char* name) {
    if (!snd.started) return nullptr;
    Sfx* sfx = S_FindName(name, 1);
    if (!sfx) return nullptr;
    // Marks a record that already existed as wanted by this level, which spares it in
    // S_CloseRegistration.
    sfx->registration_sequence = snd.registration_sequence;
    // During registration loading is left to S_CloseRegistration. The record is returned even if
    // its load fails.
    if (!snd.registering) S_LoadSfx(sfx);
    return sfx;
}

void S_CloseRegistration() {
    if (const auto wait = engine_patch_record.sound.hooks.wait_loads) wait(0);
    // Records this level did not name go, unless a channel or a pending start
    // still plays them; so do pitched copies nothing plays any more.
    for (int i = 0; i < snd.known_count; ++i) {
        Sfx& sfx = snd.known[i];
        if (!sfx.name[0] || Held(&sfx)) continue;
        const bool pitched = sfx.pitch != 0 && sfx.pitch != 1;
        // The slot is emptied without moving its neighbours, so the loop can continue.
        if (pitched || sfx.registration_sequence != snd.registration_sequence) S_FreeSfx(&sfx);
    }
    // Loading is a second pass, so stale sounds give back their memory before new ones take any.
    // Sounds already loaded return at once.
    for (int i = 0; i < snd.known_count; ++i) {
        Sfx& sfx = snd.known[i];
        if (sfx.name[0] && sfx.pitch == 0) S_LoadSfx(&sfx);
    }
    snd.registering = 0;
}

void S_StartLocalSound(const char* name) {
    if (!snd.started) return;
    Sfx* sfx = S_RegisterSfx(name);
    if (!sfx) {
        // A null name has already failed in S_FindName; the empty string keeps %s valid.
        Com_Print("S_StartLocalSound: can't cache %s\n", name ? name : "");
        return;
    }
    S_QueueSound(nullptr, cl.player_number + 1, CHAN_AUTO, sfx, 1.0f, 1.0f, 0.0f);
}

void S_StopAllSounds() { S_SilenceAll(); }
