// Helpers shared by the damage, bullet, projectile and melee files.
#pragma once

#include <cstring>

#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/base/game.h"
#include "shared/sound_channels.h"
#include "shared/trace_masks.h"

inline Vector3 V_Add(const Vector3& a, const Vector3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
inline Vector3 V_Sub(const Vector3& a, const Vector3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline Vector3 V_Scale(const Vector3& a, float s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}
// a + b * s
inline Vector3 V_MA(const Vector3& a, float s, const Vector3& b) {
    return {a[0] + b[0] * s, a[1] + b[1] * s, a[2] + b[2] * s};
}
inline Vector3 V_Centre(const Edict* ent) {
    return V_MA(ent->s.origin, 0.5f, V_Add(ent->mins, ent->maxs));
}

inline bool G_VarSet(const ConsoleVariable* v) {
    return v && v->value != 0.0f;
}
inline int G_Skill() {
    return gv.skill ? static_cast<int>(gv.skill->value) : 1;
}
inline int G_DmFlags() {
    return gv.dmflags ? static_cast<int>(gv.dmflags->value) : 0;
}
inline bool G_SurfaceIsSky(const SurfaceInfo* surface) {
    return surface && std::strncmp(surface->name, "sky", 3) == 0;
}

// Light-flag bits.

constexpr float ATTN_NORMAL = 1.0f;

inline void G_Sound(Edict* ent, int channel, const char* name, float volume = 1.0f) {
    g_engine.entity_sound(ent, channel, g_engine.register_sound(name), volume, ATTN_NORMAL, 0.0f);
}

// Forgets the last wood smoke a flame raised (a new level starts).
void Fire_ClearSmokeTime();

// Where and when a flame source last raised smoke from wood. Each source (the
// flame weapon, the level's flame throwers) keeps its own.
struct WoodSmokeMark {
    float time = 0.0f;
    Vector3 spot{};
};
// A dust puff where a flame's trace met a wood surface, unless `mark` raised
// one closer than `spacing` units within the last half second.
void Fire_WoodSmoke(const TraceResult& tr, WoodSmokeMark& mark, float spacing);
