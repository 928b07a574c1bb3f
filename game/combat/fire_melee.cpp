// The reaches of the melee swings.
#include "game/combat/fire.h"

#include "game/base/game.h"

// Reach 40, with the knockback of 1 and the cause set here and not by the caller.
int Fire_MeleeBlow(Edict* shooter, const Vector3& start, const Vector3& aim, int damage) {
    return Fire_MeleeHit(shooter, start, aim, 40, damage, 1, MOD_BLOW);
}

int Fire_MeleeSwing(Edict* shooter, const Vector3& start, const Vector3& aim, int damage, int knockback, int cause) {
    return Fire_MeleeHit(shooter, start, aim, 48, damage, knockback, cause);
}

// Reaches 72 units in deathmatch; otherwise 48, which makes it the same as Fire_MeleeSwing.
int Fire_MeleeSwingLong(Edict* shooter, const Vector3& start, const Vector3& aim, int damage, int knockback,
                        int cause) {
    return Fire_MeleeHit(shooter, start, aim, G_IsDeathmatch() ? 72 : 48, damage, knockback, cause);
}
