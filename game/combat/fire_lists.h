// The callbacks of the damage, projectile and flame code.
#pragma once

#include <array>

#include "game/base/callback_table.h"

void Combat_GibThink(Edict* piece);
void Combat_GibLand(Edict* piece);
void Combat_ChipThink(Edict* chip);
void Combat_FreeDebris(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                       int object);
void Fire_BoltTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Fire_GrenadeTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
// Runs as the think when the fuse ends, and is called directly by Fire_GrenadeTouch on a hit.
void Fire_GrenadeExplode(Edict* self);
void Fire_RocketTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Fire_RocketDie(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                    int object);
void Fire_FlameThink(Edict* self);
// The time limit of bolts and rockets: the entity goes without a blast.
void Fire_FreeThink(Edict* self);

// Pairs each callback with its own name as text. A new callback needs a declaration above, an
// entry here and a larger array size, since one entry too many does not compile. Keep text and
// function in step, because the compiler does not compare them.
inline constexpr std::array<CallbackEntry, 11> FIRE_CALLBACKS = {{
    {"Combat_GibThink", Combat_GibThink},
    {"Combat_GibLand", Combat_GibLand},
    {"Combat_ChipThink", Combat_ChipThink},
    {"Combat_FreeDebris", Combat_FreeDebris},
    {"Fire_BoltTouch", Fire_BoltTouch},
    {"Fire_GrenadeTouch", Fire_GrenadeTouch},
    {"Fire_GrenadeExplode", Fire_GrenadeExplode},
    {"Fire_RocketTouch", Fire_RocketTouch},
    {"Fire_RocketDie", Fire_RocketDie},
    {"Fire_FlameThink", Fire_FlameThink},
    {"Fire_FreeThink", Fire_FreeThink},
}};
