// Stand-ins for the flags, door man and shared helpers that arrive with the
// other story branches; removed when those are merged.
#pragma once

#include <cstdint>

#include "game/base/records.h"
#include "game/base/sighting_record.h"
#include "game/base/voice_line.h"

using EpisodeFlags = uint32_t;

// Bit values belong to an episode: 0x40 is the blown fuse in Trainyard, but the bit that makes
// door talk count in episodes 1 and 2.
void EP_SetEpisodeFlag(Edict* player, EpisodeFlags bit);
bool EP_HasEpisodeFlag(const Edict* player, EpisodeFlags bits);
void EP_ClearEpisodeFlagCopy(Edict* player, EpisodeFlags bits);
void EP_ClearEpisodeFlag(Edict* player, EpisodeFlags bits);

// The values have gaps, so they cannot serve as array indexes. The enum is unscoped and based on
// int, which lets the int from Player_LastTalkKey be compared with them directly, as the drifters'
// reply does with TALK_FRIENDLY.
enum TALK_DISPLAY : int {
    TALK_NONE = 0,
    TALK_FRIENDLY = 1,
    TALK_INSULT = 3,
    TALK_REFUSE = 7,
    TALK_AGREE = 8,
    TALK_KEY = 9,
};
int Player_LastTalkKey(const Edict* player);

int EP_DoorManSpeech(Edict* speaker, Edict* listener, int mode);
int EP_DoorManSighting(Edict* observer, Edict* seen, SightingRecord* record);
void EP_DoorManSpawn(Edict* character);
void EP_DoorAnswer(Edict* player, Edict* door_man, int answer);

bool EP_IsPlayer(const Edict* ent);
Edict* EP_FirstPlayer();
Edict* EP_Living(int name_index);
Edict* EP_FindTargetname(const char* name);
Edict* EP_FindClassname(Edict* from, const char* classname);
// Trainyard's valve trigger takes a result above 0 to mean that the player already carries the
// item.
int EP_ItemCount(const Edict* player, const char* pickup_name);
void EP_GiveItem(Edict* player, const char* pickup_name, int count);
int EP_FreshAnswer(const Edict* player, const Edict* character, float seconds);
void EP_NoteAnswer(Edict* player, Edict* character, int answer);
void EP_ClearAnswer(Edict* player);
bool EP_SortResponders(Edict* a, Edict* b, Edict** player, Edict** character);
bool EP_LineQuietFor(const VoiceLine& line, float seconds);
void EP_CalmDown(Edict* character, SightingRecord* record);
constexpr int EP_AFRAID_MARKERS_MAX = 8;
// One single bit, number 28, so it combines with other flags and leaves the sign bit of the
// int32_t alone.
constexpr int32_t EP_AIFLAG_AFRAID_MARKER = 0x10000000;
void EP_SpawnAfraidMarker(Edict* ent);
Edict* EP_FarthestAfraidMarker(const Edict* character, const char* classname, float min_distance);
