// What the frame routines and the run routine share: the aiflags bits they
// test, move changes and the crouch and stand tests.
#pragma once

#include <cstdint>

#include "game/base/ai_flags.h"
#include "game/base/records.h"
#include "shared/trace_masks.h"

constexpr float AI_CROUCHED_TOP = 24.0f;

// Crouched: the box top lies below the standing height.
inline bool AI_Crouched(const Edict* ent) {
    return ent->maxs[2] < ent->stand_height;
}

inline Vector3 AI_Between(const Vector3& from, const Vector3& to) {
    return {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
}

inline float AI_FlatDistance(const Vector3& a, const Vector3& b) {
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return __builtin_sqrtf(dx * dx + dy * dy);
}

// Sets the move (a null move changes nothing); `restart` starts it at its
// first frame even when it already plays.
void AI_SetMove(Edict* ent, const CastMove* move, bool restart = false);
// Raises the box top to the standing height when the standing box fits where
// the character stands; else it stays crouched (box top 24). True when it stood.
bool AI_TryStand(Edict* ent);
// Stands still on its stand move.
void AI_Stand(Edict* ent);
// Walks on crouched from the crouched walk's first frame; the character tries
// to stand again a few seconds later (when it next stands still).
void AI_StartCrouchWalk(Edict* ent);
// Turns ideal_yaw toward a point.
void AI_FacePoint(Edict* ent, const Vector3& point);
// The entity is a cast path corner (its touch makes the character take the
// corner's target).
bool AI_IsCastCorner(const Edict* ent);
