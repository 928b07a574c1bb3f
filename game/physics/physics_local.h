// Helpers shared by the physics files (not used outside them).
#pragma once

#include <cmath>

#include "game/base/utils.h"
#include "game/base/game.h"
#include "game/physics/physics.h"

inline float Phys_Gravity() {
    return gv.sv_gravity ? gv.sv_gravity->value : 800.0f;
}

inline float Phys_MaxVelocity() {
    return gv.sv_maxvelocity ? gv.sv_maxvelocity->value : 2000.0f;
}

// The mask an entity is moved with when nothing more specific applies.
inline int Phys_EntityMask(const Edict* ent) {
    return ent->clip_mask ? ent->clip_mask : MASK_WORLD;
}

// The mover's box traced from `start` to `end`, ignoring the mover.
inline TraceResult Phys_TraceEntity(Edict* ent, const Vector3& start, const Vector3& end, int mask) {
    return g_engine.trace_box(start, &ent->mins, &ent->maxs, end, ent, mask);
}

// The facing of an entity on the ground plane (yaw only), unit length.
inline Vector3 Phys_Facing(const Edict* ent) {
    const float yaw = ent->s.angles[YAW] * static_cast<float>(M_PI / 180.0);
    return {std::cos(yaw), std::sin(yaw), 0.0f};
}
