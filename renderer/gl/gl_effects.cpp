// Effects: the scene's particles and weather (palette colour, alpha), the
// renderer's own particle effects from a fixed pool (SpawnParticleEffect:
// flares, glows and puffs drawn as billboards that fade and grow over their
// life), beams, and the full-screen view blend.
#include <algorithm>
#include <cmath>

#include "renderer/gl/gl_local.h"

namespace {

void Palette(int index, float* rgb) {
    index &= 255;
    for (int k = 0; k < 3; ++k) rgb[k] = gl.palette[index * 3 + k] / 255.0f;
}

// A square facing the view, w wide and h tall, around p.
void Billboard(const float* p, float w, float h) {
    const float* r = gl.right;
    const float* u = gl.up;
    const float hw = w * 0.5f, hh = h * 0.5f;
    glTexCoord2f(0, 0);
    glVertex3f(p[0] - r[0] * hw + u[0] * hh, p[1] - r[1] * hw + u[1] * hh, p[2] - r[2] * hw + u[2] * hh);
    glTexCoord2f(1, 0);
    glVertex3f(p[0] + r[0] * hw + u[0] * hh, p[1] + r[1] * hw + u[1] * hh, p[2] + r[2] * hw + u[2] * hh);
    glTexCoord2f(1, 1);
    glVertex3f(p[0] + r[0] * hw - u[0] * hh, p[1] + r[1] * hw - u[1] * hh, p[2] + r[2] * hw - u[2] * hh);
    glTexCoord2f(0, 1);
    glVertex3f(p[0] - r[0] * hw - u[0] * hh, p[1] - r[1] * hw - u[1] * hh, p[2] - r[2] * hw - u[2] * hh);
}

void BeginBlended(bool additive) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, gl.particle_texture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
}

void EndBlended() {
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
}

// Flags of renderer effects.
constexpr int kEffectAdditive = 0x4;   // glows add light
constexpr int kEffectColour = 0x8;     // the direction is an RGB colour

}  // namespace

void Gl_DrawParticles(const SceneParticle* list, int count, float size) {
    if (!list || count <= 0) return;
    BeginBlended(false);
    glBegin(GL_QUADS);
    for (int i = 0; i < count; ++i) {
        const SceneParticle& p = list[i];
        float rgb[3];
        Palette(p.colour, rgb);
        // Particles keep their size on screen at a distance.
        float d = 0;
        for (int k = 0; k < 3; ++k) d += (p.origin[size_t(k)] - gl.view.view_origin[size_t(k)]) * gl.forward[k];
        const float s = d < 20 ? size : size * (1.0f + d * 0.004f);
        glColor4f(rgb[0], rgb[1], rgb[2], std::clamp(p.alpha, 0.0f, 1.0f));
        Billboard(p.origin.data(), s, s);
    }
    glEnd();
    EndBlended();
}

void Gl_ClearEffects() {
    for (GlEffect& e : gl.effects) e.used = false;
}

// Takes a free pool entry (or the oldest one) for an effect born now.
void Gl_SpawnParticleEffect(int kind, int flags, const Vector3& origin, const Vector3& direction, int,
                            float life, float alpha_start, float alpha_end, float growth, float width_start,
                            float width_end, float height_start, float height_end) {
    GlEffect* slot = nullptr;
    for (GlEffect& e : gl.effects)
        if (!e.used) {
            slot = &e;
            break;
        }
    if (!slot) {
        slot = &gl.effects[0];
        for (GlEffect& e : gl.effects)
            if (e.start < slot->start) slot = &e;
    }
    GlEffect& e = *slot;
    e = GlEffect{};
    e.used = true;
    e.kind = kind;
    e.flags = flags;
    for (int k = 0; k < 3; ++k) {
        e.origin[k] = std::isfinite(origin[size_t(k)]) ? origin[size_t(k)] : 0;
        e.direction[k] = std::isfinite(direction[size_t(k)]) ? direction[size_t(k)] : 0;
    }
    e.start = -1;   // set by the next scene
    e.life = std::isfinite(life) ? std::max(life, 0.0f) : 0;
    e.alpha_start = alpha_start;
    e.alpha_end = alpha_end;
    e.growth = std::isfinite(growth) ? growth : 0;
    e.width_start = width_start;
    e.width_end = width_end;
    e.height_start = height_start;
    e.height_end = height_end;
}

// Each live effect at its age; an effect is drawn at least once, then
// dropped when its life is over.
void Gl_DrawEffects() {
    const float now = gl.view.time;
    bool any = false;
    for (GlEffect& e : gl.effects) {
        if (!e.used) continue;
        if (e.start < 0) e.start = now;
        const float age = now - e.start;
        if (age > e.life && e.start != now) {
            e.used = false;
            continue;
        }
        any = true;
    }
    if (!any) return;
    for (int pass = 0; pass < 2; ++pass) {
        BeginBlended(pass == 1);
        glBegin(GL_QUADS);
        for (const GlEffect& e : gl.effects) {
            if (!e.used || ((e.flags & kEffectAdditive) != 0) != (pass == 1)) continue;
            const float f = e.life > 0 ? std::clamp((now - e.start) / e.life, 0.0f, 1.0f) : 0.0f;
            const float grow = 1.0f + e.growth * (now - e.start);
            const float w = (e.width_start + (e.width_end - e.width_start) * f) * grow;
            const float h = (e.height_start + (e.height_end - e.height_start) * f) * grow;
            const float a = std::clamp(e.alpha_start + (e.alpha_end - e.alpha_start) * f, 0.0f, 1.0f);
            float rgb[3] = {1, 1, 1};
            const bool colour = (e.flags & kEffectColour) || (e.direction[0] >= 0 && e.direction[0] <= 1 &&
                                                              e.direction[1] >= 0 && e.direction[1] <= 1 &&
                                                              e.direction[2] >= 0 && e.direction[2] <= 1 &&
                                                              e.direction[0] + e.direction[1] + e.direction[2] > 0);
            if (colour)
                for (int k = 0; k < 3; ++k) rgb[k] = e.direction[k];
            glColor4f(rgb[0], rgb[1], rgb[2], a);
            Billboard(e.origin, w, h);
        }
        glEnd();
        EndBlended();
    }
}

// A beam from the entity's origin to its old origin, frame units wide, in
// its palette colour.
void Gl_DrawBeam(const RefEntity* e) {
    float dir[3], side[3];
    for (int k = 0; k < 3; ++k) dir[k] = e->old_origin[size_t(k)] - e->origin[size_t(k)];
    float to_view[3];
    for (int k = 0; k < 3; ++k) to_view[k] = gl.view.view_origin[size_t(k)] - e->origin[size_t(k)];
    side[0] = dir[1] * to_view[2] - dir[2] * to_view[1];
    side[1] = dir[2] * to_view[0] - dir[0] * to_view[2];
    side[2] = dir[0] * to_view[1] - dir[1] * to_view[0];
    const float len = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
    if (len <= 0) return;
    const float half = std::max(1, e->frame) * 0.5f / len;
    for (float& s : side) s *= half;
    float rgb[3];
    Palette(e->skin_number & 255, rgb);
    const float alpha = e->alpha > 0 ? std::min(e->alpha, 1.0f) : 1.0f;
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glColor4f(rgb[0], rgb[1], rgb[2], alpha);
    glBegin(GL_QUADS);
    glVertex3f(e->origin[0] + side[0], e->origin[1] + side[1], e->origin[2] + side[2]);
    glVertex3f(e->old_origin[0] + side[0], e->old_origin[1] + side[1], e->old_origin[2] + side[2]);
    glVertex3f(e->old_origin[0] - side[0], e->old_origin[1] - side[1], e->old_origin[2] - side[2]);
    glVertex3f(e->origin[0] - side[0], e->origin[1] - side[1], e->origin[2] - side[2]);
    glEnd();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
}

// Flare lights glow where they stand (their lens effects come through
// SpawnParticleEffect).
void Gl_DrawFlares() {
    if (!gl.view.flares || gl.view.flare_count <= 0) return;
    BeginBlended(true);
    glBegin(GL_QUADS);
    for (int i = 0; i < gl.view.flare_count; ++i) {
        const SceneLight& l = gl.view.flares[i];
        glColor4f(l.red, l.green, l.blue, 0.25f);
        Billboard(l.origin.data(), 8, 8);
    }
    glEnd();
    EndBlended();
}

// Surface marks are added to the lightmaps with the dynamic lights; nothing
// is left to draw for them here.
void Gl_DrawMarks() {}

// The view blend over the 3-D view rectangle.
void Gl_DrawViewBlend() {
    const float a = gl.view.blend[3];
    if (a <= 0) return;
    Gl_Set2D();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glColor4f(gl.view.blend[0], gl.view.blend[1], gl.view.blend[2], std::min(a, 1.0f));
    const float x = float(gl.view.x), y = float(gl.view.y), w = float(gl.view.width), h = float(gl.view.height);
    glBegin(GL_QUADS);
    glVertex2f(x, y);
    glVertex2f(x + w, y);
    glVertex2f(x + w, y + h);
    glVertex2f(x, y + h);
    glEnd();
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
}

// A small lasting glow at a world position (the engine's world-effect
// temporary entity).
void Gl_PlaceWorldEffect(const Vector3& origin, float value) {
    const Vector3 colour{1.0f, 0.8f, 0.5f};
    const float size = std::clamp(value, 4.0f, 64.0f);
    Gl_SpawnParticleEffect(0, kEffectAdditive | kEffectColour, origin, colour, 0, 1.0f, 0.8f, 0.0f, 0.0f, size,
                           size, size, size);
}
