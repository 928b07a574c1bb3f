// Stand-ins for the episodes' shared script helpers (calming a character
// down, named look-ups, items, markers). Deleted once those land.
#pragma once

#include <cstdint>

#include "game/base/records.h"
#include "game/base/sighting_record.h"

// Kept in their own namespace so that they never clash with the shared
// helpers of the same names.
namespace script_pending {

// A hostile record of the character calms down: no enemy, neutral record.
void EP_CalmDown(Edict* character, SightingRecord* record);

// --- small helpers of the story scripts -------------------------------------
// The player entity's copy of the progress word.
uint32_t EP_Bits(const Edict* player);
inline bool EP_Has(const Edict* player, uint32_t bit) { return (EP_Bits(player) & bit) != 0; }
// Clears bits in the entity copy, and in the kept word too when `kept`.
void EP_ClearBits(Edict* player, uint32_t bits, bool kept);
// Entity 1 when it is in use and a client, else null.
Edict* EP_FirstPlayer();
// The first in-use entity whose targetname is `name` (any case; exactly
// when `exact`).
Edict* EP_FindNamed(const char* name, bool exact = false);
// The character's special walk (the job move) or special stand; null when
// its type has none.
const CastMove* EP_SpecialMove(const Edict* character, bool walk);
// Flag byte of both weapon model parts (3: weapons holstered).
void EP_SetWeaponPartFlags(Edict* character, uint8_t flags);
// The character's record of the player, first made by a sighting.
SightingRecord* EP_RecordOf(Edict* character, Edict* player);
// The player gets one of the named item, with the pickup display.
void EP_GiveItem(Edict* player, const char* pickup_name);
// The player's stock of the named item.
int EP_ItemCount(const Edict* player, const char* pickup_name);
// A sound on the entity's voice channel at full volume.
void EP_VoiceSound(Edict* ent, const char* file, float attenuation);
// A developer print (only with "developer" on).
void EP_DevPrint(const char* text);
// Sets up a story trigger brush (its own model, not sent); false and freed
// without a model.
bool EP_TriggerBrush(Edict* ent, TouchFn touch);
// Sets up a story marker where a character runs to.
void EP_AfraidMarker(Edict* ent);

}  // namespace script_pending

using namespace script_pending;
