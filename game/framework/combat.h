// The damage routine the framework calls. The full damage rules (armour,
// knockback, team rules, reactions, gore) come with the combat code; until
// then Combat_Damage only takes health and runs the pain and die callbacks.
#pragma once

#include "shared/shared.h"

struct Edict;

enum DAMAGE_FLAG : int {
    DAMAGE_RADIUS = 0x1,
    DAMAGE_NO_ARMOUR = 0x2,
    DAMAGE_ENERGY = 0x4,
    DAMAGE_NO_KNOCKBACK = 0x8,
    DAMAGE_BULLET = 0x10,
    DAMAGE_NO_PROTECTION = 0x20,
};

// Causes of death the framework hands over.
constexpr int MOD_TELEFRAG = 21;
constexpr int MOD_BURNING = 40;
// Added to the cause when a team mate was hurt.
constexpr int DEATH_FRIENDLY_FIRE = 0x8000000;

// The cause of the last damage dealt; the obituaries read it.
extern int g_means_of_death;

// direction and normal may be null (none).
void Combat_Damage(Edict* target, Edict* inflictor, Edict* attacker, const Vector3* direction,
                   const Vector3& point, const Vector3* normal, int damage, int knockback, int flags,
                   int cause);
