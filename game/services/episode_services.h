// What the rest of the game calls of the episode scripts: the hooks, the
// character-name table and its lookups.
//
// Every hook reads the level's episode number (level.episode, 1 to 6, from
// the world's "episode" key) and hands its arguments to that episode's body;
// an episode without a body, and any number outside 1 to 6, takes the
// hook's default. Value hooks answer whether the episode handled the event:
// on 0 the caller does its own generic behaviour.
#pragma once

#include <cstdint>

#include <span>

#include "game/base/records.h"
#include "game/base/voice_tables.h"

constexpr int EPISODE_FIRST = 1;
constexpr int EPISODE_LAST = 6;
enum EPISODE_NUMBER : int {
    EPISODE_NONE = 0,
    EPISODE_SKIDROW = 1,
    EPISODE_POISONVILLE = 2,
    EPISODE_SHIPYARDS = 3,
    EPISODE_STEELTOWN = 4,
    EPISODE_TRAINYARD = 5,
    EPISODE_RADIOCITY = 6,
};

// Restores the built-in journal texts and reads journal.txt of the game
// folder over them (at every level spawn, after level.episode is set).
void EP_LoadJournal();
// Lets go of the texts read from journal.txt (at the game's shutdown).
void EP_FreeJournal();
// Starts the flashing help indicator afresh (on an episode's first map, and
// when a progress bit unlocks a journal entry).
void EP_ShowHelp();
// When the text holds "new entry", it becomes a blank and the current
// caption (cut to size bytes).
void EP_MarkNewEntryText(char* text, int size);

// --- progress flags and the help indicator ------------------------------------
// Sets one progress bit in the player's kept word and copies the word into
// the entity's episode_flags; a bit already in the kept word does nothing
// (several bits in one call are taken one at a time). A bit that unlocks a journal entry of the level's
// episode marks that entry new and starts the help indicator. Entities
// without a client are left alone.
void EP_SetEpisodeFlag(Edict* player, EpisodeFlags bit);
// The help indicator the HUD shows every frame: 255 for 30 s after it
// starts, then down in 15 steps of 17 to 0; 0 = off.
int EP_HelpIndicator();
// The journal was opened: the indicator goes off (its entity ends at its
// next think).
void EP_ClearHelpIndicator();

// --- character names ----------------------------------------------------------
// The character-name table: slot 0 holds a marker no character is meant to
// use, slots 1 to 99 the names story characters are known by (a character's
// "name" key), slot 100 is empty and ends the table.
constexpr int CHARACTER_NAME_SLOTS = 101;
constexpr int CHARACTER_NAME_LAST = 99;
constexpr int NAME_INDEX_NONE = -1;
// The name of a slot; null outside 0..99.
const char* EP_CharacterName(int name_index);
// Sets the character's name_index from its name key (-1 without one or
// without a match; an unknown name gives a developer note).
void EP_SetNameIndex(Edict* character);
// The first character of the level's table with that name index, when it is
// in use, a character and alive; else null (a dead first match hides later
// ones).
Edict* EP_FindCharacterByIndex(int name_index);
// The same by name (any letter case); a name with no match gives a
// developer note.
Edict* EP_GetCharacter(const char* name);

// The story characters' voice tables, in the order the voice registry
// numbers them after the common tables.
std::span<const VoiceTable> Voice_StoryTables();

// --- hooks ------------------------------------------------------------------------
// The journal: builds the page for the step (0 the newest entry, +1/-1 page
// through) into the game's two journal texts.
void EP_BuildJournalPage(Edict* player, int step);
// A character records a sighting of `seen` (record: its memory of it, not
// yet updated); non-zero skips the generic reaction to a non-friend.
int EP_OnSighting(Edict* observer, Edict* seen, SightingRecord* record);
// The character's use while alive without enemy, and at its death without
// a death target (as character, character, its enemy); non-zero: handled.
int EP_OnCharacterUse(Edict* character, Edict* other, Edict* activator);
// The speaker wants to talk to the listener (mode 0, 2 after a warning, 3
// from the run routine's look-ahead); non-zero: the episode spoke.
int EP_OnCharacterSpeech(Edict* speaker, Edict* listener, int mode);
// After an item's pickup ran on a touch, taken or not.
void EP_OnItemPickup(Edict* item, Edict* player);
// A named script: a path corner's, the alarm's, a cut-scene camera's.
void EP_RunScript(Edict* ent, const char* script);
// An AI reset trigger was touched.
void EP_OnAIReset(Edict* trigger, Edict* other);
// At the common character start, right after EP_SetNameIndex.
void EP_OnCharacterSpawn(Edict* character);
// The first step of a hire request: 1 runs the common hire dialogue, 0
// when the episode answered itself.
int EP_OnHireRequest(Edict* player, Edict* character);
// The player talks to the door man (name index 18): his record's talk
// count may rise.
void EP_OnPlayerTalk(Edict* player, SightingRecord* record);
// Non-zero when the hired character does the episode's special job instead
// of holding position.
int EP_IsSpecialFollower(Edict* player, Edict* character);
// A special order pointed at an entity.
void EP_OnSpecialOrder(Edict* player, Edict* target);
// Frame think and end function of the special-job moves.
void EP_SpecialMoveThink(Edict* character);
void EP_SpecialMoveEnd(Edict* character);
// After a character was hired and paid.
void EP_OnHired(Edict* player, Edict* character);
// The death step of the damage code, for characters, at the first death.
void EP_OnCharacterKilled(Edict* character);
// +activate on a door of key 11: non-zero opens it.
int EP_CanOpenLockedDoor(Edict* player);
// The shared empty body of value hooks.
int EP_ReturnZero();

// The motorcycle trigger's touch: 1 when the player rode away.
int EP_Skidrow_MotorcycleTouch(Edict* player, Edict* trigger);
