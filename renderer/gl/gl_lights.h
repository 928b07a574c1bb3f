// The level's light sources (its light entities) and the arithmetic of
// entity lighting and shadows built on them. No GL: plain functions.
#pragma once

#include <cstddef>

struct GlLightSource {
    float origin[3];
    float radius;      // the entity's "light" reach
    float colour[3];   // "_color" with its largest part 1
};

constexpr int GL_MAX_LIGHT_SOURCES = 256;
constexpr int GL_MAX_ENTITY_LIGHTS = 12;

// The light entities (classname beginning "light") of a map's entity text of
// `length` bytes: an entity without a readable origin is left out, a missing
// or bad "light" reads 300, a missing or bad "_color" white. At most `max`.
int Gl_ParseLightSources(const char* text, size_t length, GlLightSource* out, int max);

// The darkness of an entity's shadow `height` units above the ground under
// it: 0.7 - 0.004 x height, at most 0.5; 0 (none) at 175 units and above.
float Gl_ShadowAlpha(float height);

// The least a vertex of an entity is lit, for one channel of the ambient
// light: faces turned down darken to a tenth; full-bright entities keep
// more. At most 1.
float Gl_ShadeMinimum(float normal_z, bool fullbright, float ambient);
