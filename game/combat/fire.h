// Gun shots, projectiles, flames and melee blows. Bullets and pellets are
// instant traces; bolts, grenades, dynamite and rockets are entities that
// fly and explode; flame puffs drift and burn; melee is a short trace with
// the bullet's rules. Every hurt goes through the damage routines (combat.h).
#pragma once

#include "shared/shared.h"
#include "game/combat/combat.h"
#include "game/base/records.h"

// Impact kinds of the bullet trace's caller (temporary-entity kinds).
constexpr int IMPACT_GUNSHOT = 0;

// --- bullets and pellets ---
// One bullet from `start` along `aim` (a direction), with spread in units
// at 8192 units' range.
void Fire_Bullet(Edict* shooter, const Vector3& start, const Vector3& aim, int damage, int knockback,
                 int horizontal_spread, int vertical_spread, int cause);
// `count` bullets with the same values, each with its own spread.
void Fire_Pellets(Edict* shooter, const Vector3& start, const Vector3& aim, int damage, int knockback,
                  int horizontal_spread, int vertical_spread, int count, int cause);
// The trace both use.
void Fire_BulletTrace(Edict* shooter, const Vector3& start, const Vector3& aim, int damage, int knockback,
                      int impact_kind, int horizontal_spread, int vertical_spread, int cause);
// A damage skin on a random part (character-on-character hits).
void Fire_RandomDamageSkin(Edict* target);
// Warns a character in the line of a projectile flying at `speed`.
void Fire_CheckDodge(Edict* shooter, const Vector3& start, const Vector3& direction, int speed);

// A new level starts without the effect history (impact window, ripples,
// wood smoke) of the last one.
void Fire_ClearEffectTimers();

// --- projectiles ---
// A laser bolt; its hits count as `cause` (a means-of-death number).
void Fire_LaserBolt(Edict* shooter, const Vector3& start, const Vector3& direction, int damage, int speed,
                    int effect_flags, int cause);
void Fire_Grenade(Edict* shooter, const Vector3& start, const Vector3& direction, int damage, int speed,
                  float fuse_seconds, float radius);
void Fire_Dynamite(Edict* shooter, const Vector3& start, const Vector3& direction, int damage, int speed,
                   float fuse_seconds, float radius);
void Fire_Rocket(Edict* shooter, const Vector3& start, const Vector3& direction, int damage, int speed,
                 float blast_radius, int radius_damage);
// A flame from the shooter's muzzle; the muzzle point is written back to `start`.
void Fire_Flame(Edict* shooter, Vector3& start, const Vector3& direction, int damage, int knockback, int cause);

// --- melee ---
// A swing reaching `reach` units from `start` along `aim`; non-zero when it
// hit something.
int Fire_MeleeHit(Edict* shooter, const Vector3& start, const Vector3& aim, int reach, int damage, int knockback,
                  int cause);
// Reach 40, knockback 1, blow cause.
int Fire_MeleeBlow(Edict* shooter, const Vector3& start, const Vector3& aim, int damage);
// Reach 48.
int Fire_MeleeSwing(Edict* shooter, const Vector3& start, const Vector3& aim, int damage, int knockback, int cause);
// Reach 48, 72 in deathmatch.
int Fire_MeleeSwingLong(Edict* shooter, const Vector3& start, const Vector3& aim, int damage, int knockback,
                        int cause);
