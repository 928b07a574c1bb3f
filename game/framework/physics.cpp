/*
 * Runs an entity's frame: the prethink first, then the step chosen by its movetype. The steps
 * share Phys_RunThink, which returns 1 when no think ran and 0 when one did.
 */
#include "game/framework/physics.h"

#include "game/framework/game.h"

int Phys_RunThink(Edict* ent) {
    const float think_at = ent->next_think;
    if (think_at <= 0.0f || think_at > level.time + THINK_TIME_SLACK) {
        return 1;
    }
    // Cleared before the call so that the think can set its own next time; clearing it afterwards
    // would wipe that out.
    ent->next_think = 0.0f;
    if (!ent->think) {
        return 1;
    }
    ent->think(ent);
    return 0;
}

void Phys_None(Edict* ent) {
    Phys_RunThink(ent);
}

void Phys_Noclip(Edict* ent) {
    // A frame in which the think ran does not move the entity.
    if (!Phys_RunThink(ent)) {
        return;
    }
    // The prethink may have freed the entity, which must not be linked again.
    if (!ent->in_use) {
        return;
    }
    Vec_MultiplyAdd(ent->s.angles, FRAME_TIME, ent->angular_velocity, ent->s.angles);
    Vec_MultiplyAdd(ent->s.origin, FRAME_TIME, ent->velocity, ent->s.origin);
    g_engine.link_entity(ent);
}

void Phys_RunEntity(Edict* ent) {
    if (ent->prethink) {
        ent->prethink(ent);
    }
    switch (ent->movetype) {
    case MOVETYPE_NONE:
        Phys_None(ent);
        break;
    case MOVETYPE_NOCLIP:
        Phys_Noclip(ent);
        break;
    case MOVETYPE_PUSH:
    case MOVETYPE_STOP:
    case MOVETYPE_STEP:
    case MOVETYPE_FLY:
    case MOVETYPE_TOSS:
    case MOVETYPE_FLYMISSILE:
    case MOVETYPE_BOUNCE:
    case MOVETYPE_BOUNCE_FACING:
    case MOVETYPE_ROLL_SLIDE:
        // Movement of these types comes with the physics code; their
        // thinks keep their timing meanwhile.
        Phys_RunThink(ent);
        break;
    default:
        G_Error("SV_Physics: bad movetype %i", ent->movetype);
    }
}
