// Brush walls and falling objects that appear when used, area portals, and
// the plain markers (info_null, info_notnull, func_group, viewthing).
#pragma once

#include "game/base/records.h"

void Spawn_func_areaportal(Edict* ent);
void World_AreaPortalUse(Edict* self, Edict* other, Edict* activator);

void Spawn_func_wall(Edict* ent);
void World_WallUse(Edict* self, Edict* other, Edict* activator);

void Spawn_func_object(Edict* ent);
void World_ObjectUse(Edict* self, Edict* other, Edict* activator);
void World_ObjectRelease(Edict* self);
void World_ObjectTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);

void Spawn_info_null(Edict* ent);
void Spawn_info_notnull(Edict* ent);
void Spawn_viewthing(Edict* ent);
void World_ViewthingThink(Edict* self);

// Kills everything solid inside the entity's box (its brush model's bounds
// at its origin) but the entity itself and the world. False when something
// there could not be removed.
bool World_ClearBox(Edict* ent);
