// What the character code shares inside its own folder: the bits of aiflags
// and of the entity flags that movement and body upkeep use, the clip masks,
// and the small helpers of more than one file.
#pragma once

#include <cstdint>

#include "game/base/ai_flags.h"
#include "game/base/records.h"
#include "shared/trace_masks.h"

// Entity flags of the body upkeep.
constexpr uint32_t CAST_FL_INWATER = 0x8;
constexpr uint32_t CAST_FL_SLIME_PROOF = 0x40;
constexpr uint32_t CAST_FL_LAVA_PROOF = 0x80;
constexpr uint32_t CAST_FL_PARTIALGROUND = 0x100;

// A living entity: in use, health above 0 and not dead. An enemy or partner
// may die or go between two frames: the types test it before use.
inline bool Cast_Alive(const Edict* ent) {
    return ent && ent->in_use && ent->health > 0 && ent->dead_state != DEAD_DEAD;
}

// Yaw brought into 0..360.
float Cast_AngleMod(float angle);
// The entity's eye point (origin raised by view_height).
Vector3 Cast_EyePoint(const Edict* ent);
// The avoid callback's rule: make way for the other entity, or face it (face
// flag set); nothing while dead or off the ground; no other: back to the stand.
void Cast_Avoid(Edict* self, Edict* other, int face);
// The frame routine of standing still: a character whose move starts with it
// is idle (it walks home when far from its start).
CastFrameAiFn Cast_StandRoutine();
// The next route node the character heads for, when it has one.
bool Cast_NextRouteNode(const Edict* ent, Vector3& origin);

inline Vector3 Cast_Add(const Vector3& a, const Vector3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
inline Vector3 Cast_Scaled(const Vector3& v, float s) {
    return {v[0] * s, v[1] * s, v[2] * s};
}
