// The spinning brush: turns about one axis at `speed` degrees a second while
// switched on; characters in its way step back instead of being hurt.
#include "game/base/game.h"
#include "game/physics/physics.h"
#include "game/world/mover.h"
#include "game/world/world_devices.h"
#include "shared/entity_effects.h"

namespace {

constexpr float ROTATING_DEFAULT_SPEED = 100.0f;
constexpr int ROTATING_DEFAULT_DMG = 2;

enum ROTATING_FLAG : int32_t {
    ROTATING_START_ON = 0x1,
    ROTATING_REVERSE = 0x2,
    ROTATING_ROLL = 0x4,
    ROTATING_PITCH = 0x8,
    ROTATING_CHARACTERS_STEP_ASIDE = 0x10,
    ROTATING_STOP = 0x20,
    ROTATING_EFFECT_A = 0x40,
    ROTATING_EFFECT_B = 0x80,
};

// The spin itself is the on/off state: no separate flag is kept, so code that zeroes
// angular_velocity also switches the brush off.
bool IsSpinning(const Edict* ent) {
    return ent->angular_velocity[0] != 0.0f || ent->angular_velocity[1] != 0.0f ||
           ent->angular_velocity[2] != 0.0f;
}

}  // namespace

void World_RotatingTouch(Edict* self, Edict* other, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    if (IsSpinning(self)) {
        Mover_RotatingBlocked(self, other);
    }
}

void World_RotatingUse(Edict* self, Edict* /*other*/, Edict* /*activator*/) {
    if (!IsSpinning(self)) {
        self->s.sound = self->mover.sound_loop;
        // A reversed brush about the default axis at speed 100 has move_dir {0, -1, 0} and gets
        // angular_velocity {0, -100, 0}.
        Vec_Scale(self->move_dir, self->speed, self->angular_velocity);
        if (self->spawnflags & ROTATING_CHARACTERS_STEP_ASIDE) {
            self->touch = World_RotatingTouch;
        }
    } else {
        self->s.sound = 0;
        self->angular_velocity = {0, 0, 0};
        self->touch = nullptr;
    }
}

void World_SpawnRotating(Edict* ent) {
    ent->solid = SOLID_BSP;
    ent->movetype = (ent->spawnflags & ROTATING_STOP) ? MOVETYPE_STOP : MOVETYPE_PUSH;

    ent->move_dir = {0, 0, 0};
    // If both axis flags are set, roll wins over pitch; with neither, the brush turns about index
    // 1, the yaw angle.
    if (ent->spawnflags & ROTATING_ROLL) {
        ent->move_dir[2] = 1.0f;
    } else if (ent->spawnflags & ROTATING_PITCH) {
        ent->move_dir[0] = 1.0f;
    } else {
        ent->move_dir[1] = 1.0f;
    }
    if (ent->spawnflags & ROTATING_REVERSE) {
        Vec_Negate(ent->move_dir);
    }

    ent->speed = Mover_SafeRate(ent->speed, ROTATING_DEFAULT_SPEED);
    // Zero counts as unset, so a map cannot ask for a harmless brush this way: 0 becomes 2.
    if (!ent->dmg) {
        ent->dmg = ROTATING_DEFAULT_DMG;
    }
    ent->use = World_RotatingUse;
    ent->blocked = Mover_RotatingBlocked;
    // Must follow the axis and speed setup, because the use handler multiplies the two straight
    // away. The null arguments are fine here, as that handler ignores both.
    if (ent->spawnflags & ROTATING_START_ON) {
        ent->use(ent, nullptr, nullptr);
    }
    if (ent->spawnflags & ROTATING_EFFECT_A) {
        ent->s.effects |= EF_ANIM_ALL;
    }
    if (ent->spawnflags & ROTATING_EFFECT_B) {
        ent->s.effects |= EF_ANIM_FAST;
    }
    if (ent->model) {
        g_engine.set_model(ent, ent->model);
    }
    // Linked last so the engine sees the final solid type, model and effects.
    g_engine.link_entity(ent);
}
