// Helpers the episodes' story scripts share: finding named characters and
// entities safely, the players' items and answers, scared characters'
// markers, unlocking the safe doors, and short-lived helpers that act on a
// character a moment later.
//
// Everything a script names may be missing from a map (a character, a door,
// a marker) or dead by the time a delayed helper runs: every helper here
// answers null or 0 for that, and the script stops there.
#pragma once

#include <array>
#include <cstdint>

#include "game/base/ai_flags.h"
#include "game/base/callback_table.h"
#include "game/base/records.h"
#include "game/base/sighting_record.h"
#include "game/base/voice_line.h"

// --- who is who -------------------------------------------------------------
// A player: an entity in use with a client.
bool EP_IsPlayer(const Edict* ent);
// Entity 1 when it is a player, else null (first-player scripts skip then).
Edict* EP_FirstPlayer();
// The entity is in use and carries that name index, alive or dead.
bool EP_IsNamed(const Edict* ent, int name_index);
// A living story character by name index (EP_FindCharacterByIndex).
Edict* EP_Living(int name_index);
// A story character by name index whatever its health (the first in the
// level's character table that is in use), or null.
Edict* EP_AnyNamed(int name_index);

// --- entities by name ---------------------------------------------------------
// The first entity in use whose targetname is exactly `name` (door names
// compare with letter case), or null.
Edict* EP_FindTargetname(const char* name);
// The next entity after `from` (null: from the start) of that classname.
Edict* EP_FindClassname(Edict* from, const char* classname);
// Unlocks a safe door: the entity named `name` with key -1 gets key 0 and
// loses its name. 1 when a locked door of that name was found.
int EP_UnlockSafeDoor(const char* name);

// --- the player's pockets -----------------------------------------------------
// The player's count of the item with that pickup name (0 for an unknown
// item or a non-player).
int EP_ItemCount(const Edict* player, const char* pickup_name);
// Takes every one of the item; returns how many were taken.
int EP_TakeAllItems(Edict* player, const char* pickup_name);
// Gives `count` of the item and shows it in the pickup display for 5.5 s.
void EP_GiveItem(Edict* player, const char* pickup_name, int count);
// Shows the item in the player's pickup display for 5.5 s.
void EP_ShowPickup(Edict* player, const char* pickup_name);
// The player holds a weapon ready: a current weapon and none holstered.
bool EP_WeaponInHand(const Edict* player);

// --- answers ----------------------------------------------------------------
// The yes (0) or no (1) answer the player gave this character within the
// last `seconds`, or -1 when there is none that fresh.
int EP_FreshAnswer(const Edict* player, const Edict* character, float seconds);
// Notes the player's answer to a character (answer fields of the player).
void EP_NoteAnswer(Edict* player, Edict* character, int answer);
// Forgets the player's last answer.
void EP_ClearAnswer(Edict* player);
// Response callbacks get the player and the character in either order:
// this sorts them (false when neither is a player).
bool EP_SortResponders(Edict* a, Edict* b, Edict** player, Edict** character);

// --- notes for level makers -------------------------------------------------
// Prints `text` on the console whatever "developer" says (a map that lacks
// what a script needs).
void EP_LevelNote(const char* text);

// --- voice lines ------------------------------------------------------------
// The line was never said, or last said more than `seconds` ago (a time
// ahead of now counts as long ago: the level was restarted).
bool EP_LineQuietFor(const VoiceLine& line, float seconds);

// --- characters' moods --------------------------------------------------------
// The character's record of the player; a talk before any sighting first
// makes one. Null for a missing character or player.
SightingRecord* EP_RecordOf(Edict* character, Edict* player);
// The character calms down towards the record's entity: enemy cleared, the
// record moved to the neutral list without the hostile flag.
void EP_CalmDown(Edict* character, SightingRecord* record);

// --- scared characters ----------------------------------------------------------
constexpr int EP_AFRAID_MARKERS_MAX = 8;
// The spawn of every episode's afraid marker (not solid, dropped to the
// floor); freed in deathmatch.
void EP_SpawnAfraidMarker(Edict* ent);
// Collects up to EP_AFRAID_MARKERS_MAX markers of that classname farther
// than `min_distance` from the character, in entity order; returns the count.
int EP_CollectAfraidMarkers(const Edict* character, const char* classname, float min_distance, Edict** out);
// The farthest of those markers, or null.
Edict* EP_FarthestAfraidMarker(const Edict* character, const char* classname, float min_distance);

// --- delayed helpers ------------------------------------------------------------
// A short-lived entity that, `delay` s later, finds the character with that
// name index again (alive, in use) and runs `action` on it; when the
// character is gone by then nothing happens. The helper frees itself. The
// action must be a callback of the registry (saved games keep it by name):
// it is kept in the helper's mover end-function slot, the name index in `count`.
Edict* EP_Later(int name_index, float delay, SelfFn action);
// The think of those helpers.
void EP_LaterThink(Edict* helper);

inline constexpr std::array<CallbackEntry, 1> EPISODE_COMMON_CALLBACKS = {{
    {"EP_LaterThink", EP_LaterThink},
}};
