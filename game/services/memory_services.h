// What characters know of each other and decide from it: the sighting
// memory (table of characters, records and the per-frame sweep), hostility,
// the choice of enemy and of the moment to attack, the reaction to shots,
// cover and evasion, and the route system's cover and firing-spot searches.
//
// Included by character_services.h; the AI routines, the character types and
// the episode scripts call these.
#pragma once

#include <cstdint>

#include "game/base/ai_flags.h"
#include "game/base/records.h"
#include "game/base/sighting_record.h"
#include "game/services/nav_services.h"

// The player's orders to followers (`order`).
constexpr int AI_ORDER_MOVE_OUT = 1;
constexpr int AI_ORDER_FOLLOW = 3;

// The seconds a drawn-weapon or turf warning gives before an attack, and the
// time after it during which the character attacks.
constexpr float AI_WARNING_SECONDS = 4.0f;
constexpr float AI_WARNING_GRACE = 5.0f;

// --- the character table and records ---
// Enters the entity into the level's character table: the first player in
// slot 0, other players and characters from slot 1 (an entity already in
// the table keeps its slot). 1 when it holds a slot, 0 when the table is full.
int AI_RegisterCharacter(Edict* ent);
// The entity's slot, or -1 when it holds none.
int AI_SlotOf(const Edict* ent);
// Takes a freed entity out of the table and forgets its records (entity
// free calls this; nothing for an entity without a slot).
void AI_ReleaseSlot(Edict* ent);
void AI_ClearMemoryLists(Edict* ent);
SightingRecord* AI_NewMemory(Edict* observer, Edict* observed);
SightingRecord* AI_CopyMemory(Edict* observer, Edict* observed, const SightingRecord* source);
void AI_FreeMemoryList(Edict* ent, SightingRecord* head);
// The in-use entity a record is about, or null.
Edict* AI_RecordEntity(const SightingRecord* record);

// --- sightings ---
// Decides whether the observer notices the observed now (and records it).
void AI_CheckSighting(Edict* observer, Edict* observed);

// --- hostility ---
// Turns observer hostile to other after `delay` seconds (a helper entity;
// one per pair: a second call keeps the first).
void AI_MakeEnemyLater(Edict* observer, Edict* other, int flags, float delay);
void AI_DelayedHostilityThink(Edict* helper);
// 1 when the character reacted to the first player's gunfire this frame.
int AI_HearPlayerGunfire(Edict* ent);
void AI_MakePlayerEnemyLater(Edict* ent, Edict* player);
void AI_PlayerHostileThink(Edict* helper);

// How a hurt character (or player) turns on its attacker: a follower hurt
// by its own player complains first; anyone else makes the attacker an enemy.
void AI_ReactToDamage(Edict* target, Edict* attacker, float take);

// --- enemies and attack decisions ---
int AI_ChooseEnemy(Edict* ent);
void AI_RetaliateAgainst(Edict* ent, Edict* attacker);
int AI_DecideAttack(Edict* ent);
// The default checkattack: the result of `attack`/`long_attack`, or 0.
int AI_CheckAttack(Edict* ent);
int AI_LeaderAllowsEngage(Edict* ent, Edict* target);
void AI_CombatTargetDelayThink(Edict* helper);
// An entity counts as armed when it is a player whose weapon uses ammunition.
int AI_IsArmed(const Edict* ent);
// A current weapon and none holstered.
int AI_HasDrawnWeapon(const Edict* ent);

// --- cover and evasion ---
int AI_SeekCover(Edict* ent);
int AI_TakeCoverFrom(Edict* ent, Edict* source, int scared);
void AI_CoverSpotThink(Edict* marker);
// End function of the evade moves.
void AI_EndEvade(Edict* ent);
// Health above which a character stays to fight a threat facing it this way.
int AI_CourageThreshold(const Edict* ent, const Edict* threat);

// --- route searches for cover and firing spots ---
// Origin of a cover node from `enemy` (mode 1 nearer the enemy, -1 farther
// away, else any); false when none. At most one search per game frame.
bool NAV_FindCoverSpot(Edict* ent, Edict* enemy, int mode, Vector3& spot);
