// The spawn functions and callbacks of debris, gibs, explosions, breakable
// brushes, light sources and flares (registered in world_lists.h).
#pragma once

#include "game/base/records.h"

// Debris pieces and the placed gibs.
void Debris_FadeThink(Edict* piece);
void Debris_Die(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                int cause);
void Debris_FreeThink(Edict* self);
void Spawn_misc_gib_arm(Edict* ent);
void Spawn_misc_gib_leg(Edict* ent);
void Spawn_misc_gib_head(Edict* ent);
void Spawn_misc_explobox(Edict* ent);

// Explosions and the breakable brush.
void Explosion_SoundFree(Edict* self);
void Spawn_func_explosive(Edict* ent);
void Explosive_Appear(Edict* self, Edict* other, Edict* activator);
void Explosive_Use(Edict* self, Edict* other, Edict* activator);
void Explosive_Touch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Misc_ExplosiveDie(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                       int cause);

// Light sources and flares.
void Light_Use(Edict* self, Edict* other, Edict* activator);
void Spawn_light(Edict* ent);
void Spawn_junior(Edict* ent);
void Spawn_light_sconce(Edict* ent);
void Spawn_light_bulb(Edict* ent);
void Spawn_light_deco_sconce(Edict* ent);
void Spawn_light_chandelier(Edict* ent);
void Spawn_light_pendant(Edict* ent);
void Spawn_light_mine1(Edict* ent);
void Spawn_light_mine2(Edict* ent);
