// Damage: the one routine everything that hurts goes through (team and skill
// rules, knockback, armour by body part, blood, health targets, pain or the
// kill step), its twin for hits that know the model part they struck, radius
// damage and burning, the line-of-fire test, the reactions of hurt
// characters, gibs, armour chips and blood pools.
#pragma once

#include "shared/shared.h"
#include "shared/temp_entity_kinds.h"

struct Edict;

enum DAMAGE_FLAG : int {
    DAMAGE_RADIUS = 0x1,
    DAMAGE_NO_ARMOUR = 0x2,
    DAMAGE_ENERGY = 0x4,
    DAMAGE_NO_KNOCKBACK = 0x8,
    DAMAGE_BULLET = 0x10,
    DAMAGE_NO_PROTECTION = 0x20,
};

// Causes of death (the damage routines' last argument).
enum DEATH_CAUSE : int {
    MOD_NONE = 0,
    MOD_LASER_BOLT = 1,
    MOD_SHOTGUN = 2,
    MOD_TOMMYGUN = 4,
    MOD_GRENADE_SPLASH = 7,
    MOD_ROCKET = 8,
    MOD_ROCKET_SPLASH = 9,
    MOD_LASER_BOLT_SECOND = 10,
    MOD_DROWNING = 17,
    MOD_ACID = 18,
    MOD_LAVA = 19,
    MOD_CRUSHED = 20,
    MOD_TELEFRAG = 21,
    MOD_FALLING = 22,
    MOD_SUICIDE = 23,
    MOD_EXPLOSION = 25,
    MOD_BARREL = 26,
    MOD_EXIT = 28,
    MOD_SPLASH = 29,
    MOD_LASER = 30,
    MOD_HURT_AREA = 31,
    MOD_BURNING = 40,
    MOD_PIPE = 41,
    MOD_SILENCED_PISTOL = 42,
    MOD_CROWBAR = 43,
    MOD_BLOW = 44,
    MOD_PISTOL = 46,
    MOD_HEAVY_MACHINEGUN = 47,
    MOD_SAFEBAG = 48,
};
// Added to the cause when a team mate was hurt.
constexpr int DEATH_FRIENDLY_FIRE = 0x8000000;

// The cause of the last damage dealt; the obituaries read it.
extern int g_means_of_death;

// Model parts of a segmented body (ModelPart index).
enum BODY_PART : int {
    BODY_HEAD = 0,
    BODY_LEGS = 1,
    BODY_TORSO = 2,
    BODY_HEADWEAR = 5,
    BODY_HAT = 6,
};

// direction and normal may be null (none).
void Combat_Damage(Edict* target, Edict* inflictor, Edict* attacker, const Vector3* direction,
                   const Vector3& point, const Vector3* normal, int damage, int knockback, int flags,
                   int cause);
// The same for a hit on model part `part` and its object `object`.
void Combat_LocatedDamage(Edict* target, Edict* inflictor, Edict* attacker, const Vector3* direction,
                          const Vector3& point, const Vector3* normal, int damage, int knockback, int flags,
                          int cause, int part, int object);
// The kill step: ends in the target's die callback.
void Combat_Killed(Edict* target, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                   int object);
// True when the inflictor has a line of fire to the target.
bool Combat_CanDamage(Edict* target, Edict* inflictor);
// Kills whatever stands in ent's box so that ent can stand there; false when
// something that cannot be killed stays.
bool G_TelefragBox(Edict* ent);
void Combat_RadiusDamage(Edict* inflictor, Edict* attacker, float damage, Edict* ignore, float radius, int cause);
void Combat_RadiusBurn(Edict* inflictor, Edict* attacker, float damage, Edict* ignore, float radius);
// A temporary entity of `kind` at `point` (blood carries the amount, other
// kinds the normal); normal may be null.
void Combat_SpawnDamageEffect(Edict* target, int kind, const Vector3& point, const Vector3* normal, int amount);
void Combat_SpawnBloodPool(Edict* corpse);
// The throw of a gib or a head: x and y within +-300, z 200..600, scaled
// by 0.7 below 50 damage and by 1.2 from 50 up.
Vector3 Misc_VelocityForDamage(int damage);
// Throws out of `ent` the item with this classname (characters' own weapons
// become the player weapons, with their own world models); null when no item
// has the classname.
Edict* Item_DropCharacterWeapon(Edict* ent, const char* classname);
// Gore: a torn-off part, the pieces it throws, a knocked-off hat, a chip of armour.
void Combat_GibPart(Edict* ent, int part, int object, const Vector3& direction);
void Combat_ThrowGib(Edict* ent, int part, int object, const Vector3& direction);
void Combat_KnockOffHeadwear(Edict* ent, int part, const Vector3& direction);
void Combat_ThrowArmourChip(Edict* target, const char* model, int size, const Vector3& point);
// A blood burst around a body torn apart by a heavy hit (the burst, marks on
// the faces nearby; a non-client body then becomes a flying head).
void Misc_GibBurst(Edict* body, Edict* inflictor, int damage);
// Turns the entity into a flying head gib thrown by the damage.
void Misc_TossHead(Edict* ent, int damage);

// The damage skin of one object of a part, by the entity's health.
void Combat_SetDamageSkin(Edict* ent, int part, int object);
// True while blood and gore are allowed (the parental lock is off or overridden).
bool Combat_GoreAllowed();
