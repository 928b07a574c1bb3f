// The team cash match: spawners that scatter notes and small bags, the two
// teams' safes where cash is banked or stolen, the team banners.
#pragma once

#include "game/base/records.h"

// Cash items lying about at most (a spawner waits while more lie about).
constexpr int CASH_MAX_LOOSE = 11;
// Counted touches on a safe before it kills the loiterer (0.1 s apart).
constexpr int SAFE_LOITER_OWN = 75;
constexpr int SAFE_LOITER_ENEMY = 50;
// The most a player carries away from an enemy safe in bags.
constexpr int SAFE_STEAL_BAG_MAX = 200;
// The guard meter fills to this while a team mate stands by its safe.
constexpr float SAFE_GUARD_FULL = 8.0f;

void Spawn_dm_cashspawn(Edict* ent);
void Spawn_dm_safebag(Edict* ent);
void Spawn_dm_props_banner(Edict* ent);

void Cash_SpawnerThink(Edict* self);
void Cash_NoteThink(Edict* self);
void Cash_BagExpire(Edict* self);
void Cash_Touch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Safe_Touch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Safe_Think(Edict* self);
