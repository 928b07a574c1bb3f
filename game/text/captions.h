// Captions: subtitles for spoken sounds, printed as console lines through the
// engine's untranslated debug_print. captions.txt gives texts keyed by a
// spoken line (looked up by the voice code) and timed cues tied to sound
// files, which the sound hooks of the working service table (slots 4 and 9)
// schedule whenever such a sound starts.
#pragma once

#include <cstdint>

#include "game/base/records.h"

// Remembers the working table's current sound slots as the pass-through
// services and puts the hooks in their place.
void Caption_InstallHooks(EngineServices& services);
void Caption_SoundHook(Edict* ent, int channel, int sound_index, float volume, float attenuation,
                       float time_offset);
int Caption_SoundIndexHook(const char* name);

void Caption_LoadFile();
void Caption_Frame();
// Holds captions back (world spawn, level load) until Caption_Resume.
void Caption_Reset();
// The player has entered: held lines are timed from now, prints start 0.5 s on.
void Caption_Resume();
// The highest sound index registered since the level started or was
// loaded: how many of the sound rows are taken.
int Caption_SoundRowsUsed();
constexpr int CAPTION_SOUND_ROWS = 384;
// Counts level starts and loads (each holds the captions back).
int Caption_LevelSerial();
// Frees the remembered sound names and the loaded file.
void Caption_Shutdown();

void Caption_ShowForSound(const char* sound_name, Edict* ent, const char* speaker);
void Caption_Print(const char* speaker, const char* text);
// The caption for a spoken text: kind 0 default, 1 female speaker, 2 the
// "sharky" speaker. Returns the text itself when there is none.
const char* Caption_LookupText(const char* text, int kind);
// Speaker-name slots: 0 "player", 1 "sharky", 2 "stranger".
const char* Caption_GetSpeakerName(int slot);
// Seconds of "minutes:seconds,fraction"; negative for a time that is not one.
float Caption_ParseTime(const char* text);
void Caption_ParseSetting(char* line);

// The caption clock: a monotonic millisecond counter that wraps at 2^32.
// Tests put their own in place; null restores the system's.
using CaptionClock = uint32_t (*)();

constexpr int CAPTION_KIND_DEFAULT = 0;
constexpr int CAPTION_KIND_FEMALE = 1;
constexpr int CAPTION_KIND_SHARKY = 2;

// The ranges the engine accepts for a started sound.
constexpr float SOUND_MAX_ATTENUATION = 4.0f;
constexpr float SOUND_MIN_TIME_OFFSET = -3.5f;   // negative offsets carry a pitch
constexpr float SOUND_MAX_TIME_OFFSET = 0.255f;
