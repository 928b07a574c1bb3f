// What the framework calls of the episode scripts. Until the episodes are
// built, every hook takes the default of an episode without a body: the
// journal keeps its built-in state and the episode classnames spawn as
// markers.
#pragma once

#include "game/base/records.h"

void EP_LoadJournal();
// Starts the flashing help indicator afresh (on an episode's first map).
void EP_ShowHelp();
void EP_SpawnStandIn(Edict* ent);
// The running episode's reaction to a character's death.
void EP_OnCharacterKilled(Edict* ent);
// The episode's use of a character (run for a dying character without a death target).
void EP_CharacterUse(Edict* ent, Edict* other, Edict* activator);

// The journal: builds the page for the step (0 the newest entry, +1/-1 page
// through) into the game's two journal texts; without an episode the texts
// keep what they hold.
void EP_BuildJournalPage(Edict* player, int step);
// Merges the "new entry" caption into a journal text (size bytes).
void EP_MarkNewEntryText(char* text, int size);
// The episode's reaction to a pickup, taken or not.
void EP_OnItemPickup(Edict* item, Edict* player);
// Non-zero when the episode opens a door of key 11.
int EP_CanOpenLockedDoor(Edict* door);
// A special order pointed at an entity.
void EP_OnSpecialOrder(Edict* player, Edict* target);

// Conversations. The first step of a hire request: 1 runs the common hire
// dialogue, 0 when the episode answered itself.
int EP_OnHireRequest(Edict* player, Edict* character);
// Non-zero when the hired character does the episode's special job instead
// of holding position.
int EP_IsSpecialFollower(Edict* player, Edict* character);
// After a character was hired and paid.
void EP_OnHired(Edict* player, Edict* character);
// The player talks to a character again: its record's talk count may rise.
void EP_OnPlayerTalk(Edict* player, SightingRecord* record);
