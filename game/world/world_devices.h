// The small world devices and the spinning brush: their spawn functions and
// the callbacks they store (listed by name in world_lists.h).
#pragma once

#include "game/base/records.h"

void World_SpawnRotating(Edict* ent);
void World_RotatingUse(Edict* self, Edict* other, Edict* activator);
void World_RotatingTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);

void World_SpawnTimer(Edict* ent);
void World_TimerThink(Edict* self);
void World_TimerUse(Edict* self, Edict* other, Edict* activator);

void World_SpawnConveyor(Edict* ent);
void World_ConveyorUse(Edict* self, Edict* other, Edict* activator);

void World_SpawnKillbox(Edict* ent);
void World_KillboxUse(Edict* self, Edict* other, Edict* activator);

void World_SpawnAlarmLight(Edict* ent);
void World_AlarmLightUse(Edict* self, Edict* other, Edict* activator);
void World_AlarmLightThink(Edict* self);
void World_AlarmLightDie(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                         int object);
void World_FreeThink(Edict* self);

void World_SpawnObjectRepair(Edict* ent);
void World_ObjectRepairThink(Edict* self);
void World_ObjectRepairFire(Edict* self);
void World_ObjectRepairHeal(Edict* self);

// The sparks temporary entity at `origin`, seen by the visible set there.
void World_Sparks(const Vector3& origin, int count);
