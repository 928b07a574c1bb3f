// The multi-floor lift: a train at constant speed whose floor buttons (the
// func_buttons with the same target2) keep their height above it. Each
// button's mover_offset (its z less the lift's, taken when the lift reaches
// its first corner) places it after every move of the lift.
#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/physics/physics.h"
#include "game/services/world_services.h"
#include "game/world/mover.h"
#include "game/world/world_rides.h"

namespace {

constexpr float LIFT_DEFAULT_SPEED = 100.0f;

}  // namespace

void World_LiftCarryButtons(Edict* lift) {
    if (!G_IsClass(lift, "func_lift") || !lift->target2) {
        return;
    }
    for (int e = 1; e < g_exports.num_edicts; ++e) {
        Edict* button = &g_edicts[e];
        if (!button->in_use || !G_IsClass(button, "func_button") || !button->target2 ||
            std::strcmp(button->target2, lift->target2) != 0) {
            continue;
        }
        const float z = static_cast<float>(button->mover_offset) + lift->s.origin[2];
        if (button->s.origin[2] != z) {
            button->s.origin[2] = z;
            g_engine.link_entity(button);
        }
    }
}

void Spawn_func_lift(Edict* ent) {
    ent->s.angles = {0, 0, 0};
    ent->movetype = MOVETYPE_PUSH;
    ent->blocked = Mover_LiftBlocked;
    Mover_TrainDamageRule(ent);
    ent->solid = SOLID_BSP;
    if (ent->model) {
        g_engine.set_model(ent, ent->model);
    }
    ent->speed = Mover_SafeRate(ent->speed, LIFT_DEFAULT_SPEED);
    ent->mover.speed = ent->speed;
    ent->mover.accel = ent->speed;
    ent->mover.decel = ent->speed;
    ent->use = Mover_LiftUse;
    g_engine.link_entity(ent);
    if (ent->target) {
        ent->think = Mover_LiftFind;
        ent->next_think = level.time + FRAME_TIME;
    } else {
        g_engine.debug_print("func_lift without a target at %s\n", G_VectorToString(ent->abs_min));
    }
    if (spawn_temp.noise) {
        ent->mover.sound_loop = g_engine.register_sound(spawn_temp.noise);
    }
}
