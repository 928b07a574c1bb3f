/*
 * Takes health from an entity, then runs its die callback if none is left or its pain callback if
 * some is.
 */
#include "game/framework/combat.h"

#include "game/framework/game.h"

int g_means_of_death;

void Combat_Damage(Edict* target, Edict* inflictor, Edict* attacker, const Vector3* /*direction*/,
                   const Vector3& point, const Vector3* /*normal*/, int damage, int knockback, int flags,
                   int cause) {
    if (!target || !target->damage_mode || damage <= 0) {
        return;
    }
    // Stored before the callbacks so that they can read it; a hit stopped by god mode still
    // changes it.
    g_means_of_death = cause;
    if ((target->flags & FL_GODMODE) && !(flags & DAMAGE_NO_PROTECTION)) {
        return;
    }
    target->health -= damage;
    if (target->health <= 0) {
        if (target->die) {
            target->die(target, inflictor, attacker, damage, point, 0, 0);
        }
        return;
    }
    if (target->pain) {
        target->pain(target, attacker, static_cast<float>(knockback), damage, 0, 0);
    }
}
