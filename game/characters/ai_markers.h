// The invisible map entities level designers steer characters with:
// boundaries, gang event triggers, turf brushes, the character-marking and
// locked-door triggers, the story reset trigger, and guard, safe and combat
// spots. Every one of them is removed in deathmatch.
#pragma once

#include "game/base/records.h"

void Spawn_ai_boundary(Edict* ent);
void Spawn_ai_event_hostile(Edict* ent);
void Spawn_ai_event_follow(Edict* ent);
void Spawn_ai_guard(Edict* ent);
void Spawn_ai_territory(Edict* ent);
void Spawn_ai_safespot(Edict* ent);
void Spawn_ai_combat_spot(Edict* ent);
void Spawn_ai_trigger_character(Edict* ent);
void Spawn_ai_locked_door(Edict* ent);
void Spawn_misc_skidrow_ai_reset(Edict* ent);

// Touch callbacks (trigger, toucher).
void AI_BoundaryTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void AI_EventHostileTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void AI_EventFollowTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void AI_TerritoryTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void AI_TriggerCharacterTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void AI_LockedDoorTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void AI_SkidrowResetTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);

// Thinks: the helper that sends a turned-back character on once it is home
// or in cover, and the locked-door trigger's look-up of its door and corner.
void AI_BoundaryReturnThink(Edict* ent);
void AI_LockedDoorSetup(Edict* ent);

// Spawnflag a character-marking trigger sets on the entities it targets.
constexpr int32_t AI_MARKED_SPAWNFLAG = 0x20;
