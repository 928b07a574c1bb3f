// Effects: the scene's particles and weather (palette colour, alpha), the
// renderer's own particle effects from a fixed pool (SpawnParticleEffect:
// smoke, fire, glows, blood and marks drawn with their pictures from the
// pack, as billboards that move, fade and grow over their life, or as quads
// lying on a surface or along a line), beams, and the full-screen view blend.
#include <algorithm>
#include <cmath>

#include "renderer/common/ref_effect_pool.h"
#include "renderer/gl/gl_local.h"

namespace {

void Palette(int index, float* rgb) {
    index &= 255;
    for (int k = 0; k < 3; ++k) rgb[k] = gl.palette[index * 3 + k] / 255.0f;
}

// A quad around p with the half sides a and b (a along its width).
void Quad(const float* p, const float* a, const float* b) {
    glTexCoord2f(0, 0);
    glVertex3f(p[0] - a[0] + b[0], p[1] - a[1] + b[1], p[2] - a[2] + b[2]);
    glTexCoord2f(1, 0);
    glVertex3f(p[0] + a[0] + b[0], p[1] + a[1] + b[1], p[2] + a[2] + b[2]);
    glTexCoord2f(1, 1);
    glVertex3f(p[0] + a[0] - b[0], p[1] + a[1] - b[1], p[2] + a[2] - b[2]);
    glTexCoord2f(0, 1);
    glVertex3f(p[0] - a[0] - b[0], p[1] - a[1] - b[1], p[2] - a[2] - b[2]);
}

// A square facing the view, w wide and h tall, around p.
void Billboard(const float* p, float w, float h) {
    float a[3], b[3];
    for (int k = 0; k < 3; ++k) {
        a[k] = gl.right[k] * w * 0.5f;
        b[k] = gl.up[k] * h * 0.5f;
    }
    Quad(p, a, b);
}

void BeginBlended(bool additive, GLuint texture) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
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
constexpr int kEffectFacing = 0x2;     // the direction orients the effect (no motion)
constexpr int kEffectAdditive = 0x4;   // adds light
constexpr int kEffectColour = 0x8;     // the direction is an RGB colour
constexpr int kEffectAngles = 0x40;    // with kEffectFacing: the direction is angles

// Sizes are kept to what a level can show; marks lie this far off their surface.
constexpr float kMaxEffectSize = 8192.0f;
constexpr float kMarkLift = 0.5f;

float Finite(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f; }

float Length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Two unit vectors across the unit normal n.
void Across(const float* n, float* a, float* b) {
    // Any vector not parallel to n, made perpendicular to it.
    const float ref[3] = {std::fabs(n[2]) < 0.9f ? 0.0f : 1.0f, 0.0f, std::fabs(n[2]) < 0.9f ? 1.0f : 0.0f};
    const float d = ref[0] * n[0] + ref[1] * n[1] + ref[2] * n[2];
    for (int k = 0; k < 3; ++k) a[k] = ref[k] - d * n[k];
    const float len = Length(a);
    for (int k = 0; k < 3; ++k) a[k] /= len;
    b[0] = n[1] * a[2] - n[2] * a[1];
    b[1] = n[2] * a[0] - n[0] * a[2];
    b[2] = n[0] * a[1] - n[1] * a[0];
}

void SpawnEffect(int picture, bool additive, const float* tint, int flags, const Vector3& origin,
                 const Vector3& direction, float life, float alpha_start, float alpha_end, float growth,
                 float width_start, float width_end, float height_start, float height_end) {
    GlEffect& e = RefEffect_Take(gl.effects);
    e = GlEffect{};
    e.used = true;
    e.picture = picture;
    e.additive = additive || (flags & kEffectAdditive);
    float dir[3];
    for (int k = 0; k < 3; ++k) {
        e.origin[k] = Finite(origin[size_t(k)], -1e6f, 1e6f);
        dir[k] = Finite(direction[size_t(k)], -1e6f, 1e6f);
        e.colour[k] = tint[k];
    }
    if (flags & kEffectColour) {
        // A colour of (0, 0, 0) gives none: the picture keeps its own.
        if (dir[0] + dir[1] + dir[2] > 0)
            for (int k = 0; k < 3; ++k) e.colour[k] = std::clamp(dir[k], 0.0f, 1.0f);
    } else if ((flags & kEffectFacing) && (flags & kEffectAngles)) {
        float f[3], r[3], u[3];
        Gl_AngleVectors(Vector3{dir[0], dir[1], dir[2]}, f, r, u);
        e.shape = FX_STRIP;
        for (int k = 0; k < 3; ++k) {
            e.axis_w[k] = f[k];
            e.axis_h[k] = u[k];
        }
    } else if (flags & kEffectFacing) {
        const float len = Length(dir);
        if (len > 0) {
            float n[3];
            for (int k = 0; k < 3; ++k) n[k] = dir[k] / len;
            e.shape = FX_FLAT;
            Across(n, e.axis_w, e.axis_h);
            for (int k = 0; k < 3; ++k) e.origin[k] += n[k] * kMarkLift;
        }
    } else {
        for (int k = 0; k < 3; ++k) e.velocity[k] = dir[k];
    }
    e.start = -1;   // set by the next scene
    e.life = Finite(life, 0, 1e7f);
    e.alpha_start = Finite(alpha_start, 0, 1);
    e.alpha_end = Finite(alpha_end, 0, 1);
    e.growth = Finite(growth, -1e7f, 1e7f);
    e.width_start = Finite(width_start, 0, kMaxEffectSize);
    e.width_end = Finite(width_end, 0, kMaxEffectSize);
    e.height_start = Finite(height_start, 0, kMaxEffectSize);
    e.height_end = Finite(height_end, 0, kMaxEffectSize);
}

// One live effect at its age: alpha from start to end over its life; size
// from start to end over its growth time (seconds; 0 or less: its life).
void DrawEffect(const GlEffect& e, float now) {
    const float age = std::max(Gl_EffectAge(now - e.start), 0.0f);
    const float f = e.life > 0 ? std::min(age / e.life, 1.0f) : 0.0f;
    const float g = e.growth > 0 ? std::min(age / e.growth, 1.0f) : f;
    const float w = e.width_start + (e.width_end - e.width_start) * g;
    const float h = e.height_start + (e.height_end - e.height_start) * g;
    const float alpha = e.alpha_start + (e.alpha_end - e.alpha_start) * f;
    if (alpha <= 0 || w <= 0 || h <= 0) return;
    glColor4f(e.colour[0], e.colour[1], e.colour[2], alpha);
    float p[3];
    for (int k = 0; k < 3; ++k) p[k] = e.origin[k] + e.velocity[k] * age;
    if (e.shape == FX_BILLBOARD) {
        Billboard(p, w, h);
        return;
    }
    float a[3], b[3];
    for (int k = 0; k < 3; ++k) {
        a[k] = e.axis_w[k] * w * 0.5f;
        b[k] = e.axis_h[k] * h * 0.5f;
    }
    Quad(p, a, b);
}

}  // namespace

void Gl_DrawParticles(const SceneParticle* list, int count, float size) {
    if (!list || count <= 0) return;
    BeginBlended(false, gl.particle_texture);
    glBegin(GL_QUADS);
    for (int i = 0; i < count; ++i) {
        const SceneParticle& p = list[i];
        float rgb[3];
        Palette(p.colour, rgb);
        // Particles keep their size on screen at a distance.
        float d = 0;
        for (int k = 0; k < 3; ++k) d += (p.origin[size_t(k)] - gl.view.view_origin[size_t(k)]) * gl.forward[k];
        const float s = d < 20 ? size : size * (1.0f + d * 0.004f);
        float alpha = std::clamp(p.alpha, 0.0f, 1.0f);
        if (gl.stencil.state == STENCIL_PASS_DRAWING)
            alpha = float(Gl_StencilPassParticleAlpha(gl.stencil, int(alpha * 255.0f + 0.5f))) / 255.0f;
        glColor4f(rgb[0], rgb[1], rgb[2], alpha);
        Billboard(p.origin.data(), s, s);
    }
    glEnd();
    EndBlended();
}

float Gl_EffectAge(float age) {
    return ref_patch_record.hooks.effect_age ? ref_patch_record.hooks.effect_age(age) : age;
}

int Gl_LiveEffects() {
    int live = 0;
    for (const GlEffect& e : gl.effects) live += e.used ? 1 : 0;
    return live;
}

void Gl_ClearEffects() {
    for (GlEffect& e : gl.effects) e.used = false;
}

// The effect pictures from the game's pack. A missing one is named once and
// its effects are drawn with the plain dot.
void Gl_LoadEffectPictures() {
    for (int i = 0; i < FX_PIC_COUNT; ++i) {
        GlImage* image = Gl_FindImage(GL_FX_PICTURES[size_t(i)], IMAGE_EFFECT);
        gl.fx_images[i] = image && image->texture ? image : nullptr;
        if (!gl.fx_images[i]) {
            gl.ri.Print(REF_PRINT_ALL, "Effect picture %s is missing: its effects are drawn as plain dots\n",
                        GL_FX_PICTURES[size_t(i)]);
            continue;
        }
        // Sprites: no wrapping of the soft edges onto the opposite side.
        glBindTexture(GL_TEXTURE_2D, image->texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
}

// Kinds the renderer does not draw (the kind may come from the network) are
// dropped; everything else takes a pool entry, the oldest when all are in use.
void Gl_SpawnParticleEffect(int kind, int flags, const Vector3& origin, const Vector3& direction, int,
                            float life, float alpha_start, float alpha_end, float growth, float width_start,
                            float width_end, float height_start, float height_end) {
    const GlFxKind* row = Gl_FxKind(kind);
    if (!row) return;
    SpawnEffect(row->picture, row->additive, row->tint, flags, origin, direction, life, alpha_start, alpha_end,
                growth, width_start, width_end, height_start, height_end);
}

// Each live effect at its age, ordinary ones first, then those that add
// light, each group by picture; an effect is drawn at least once, then
// dropped when its life is over.
void Gl_DrawEffects() {
    const float now = gl.view.time;
    bool any = false;
    for (GlEffect& e : gl.effects) {
        if (e.used && RefEffect_LivesOn(e, now, Gl_EffectAge)) any = true;
    }
    if (!any) return;
    for (int pass = 0; pass < 2; ++pass) {
        const bool additive = pass == 1;
        for (int picture = 0; picture < FX_PIC_COUNT; ++picture) {
            const GlImage* image = gl.fx_images[picture];
            BeginBlended(additive, image ? image->texture : gl.particle_texture);
            glBegin(GL_QUADS);
            for (const GlEffect& e : gl.effects)
                if (e.used && e.additive == additive && e.picture == picture) DrawEffect(e, now);
            glEnd();
            EndBlended();
        }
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
    // With the library's entity drawing beams add their light (after the
    // translucent surfaces), scaled inside the stencil pass's marked area by
    // how see-through it was on average.
    const bool additive = ref_patch_record.switches.entity_drawing != 0;
    const float alpha = Gl_StencilPassAlpha(gl.stencil, e->alpha > 0 ? std::min(e->alpha, 1.0f) : 1.0f, additive);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    if (additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    glColor4f(rgb[0], rgb[1], rgb[2], alpha);
    glBegin(GL_QUADS);
    glVertex3f(e->origin[0] + side[0], e->origin[1] + side[1], e->origin[2] + side[2]);
    glVertex3f(e->old_origin[0] + side[0], e->old_origin[1] + side[1], e->old_origin[2] + side[2]);
    glVertex3f(e->old_origin[0] - side[0], e->old_origin[1] - side[1], e->old_origin[2] - side[2]);
    glVertex3f(e->origin[0] - side[0], e->origin[1] - side[1], e->origin[2] - side[2]);
    glEnd();
    glDepthMask(GL_TRUE);
    if (additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
}

// Flare lights glow where they stand (their lens effects come through
// SpawnParticleEffect).
void Gl_DrawFlares() {
    if (!gl.view.flares || gl.view.flare_count <= 0) return;
    BeginBlended(true, gl.particle_texture);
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
    const float warm[3] = {1.0f, 0.8f, 0.5f};
    const float size = std::isfinite(value) ? std::clamp(value, 4.0f, 64.0f) : 4.0f;
    SpawnEffect(FX_PIC_GLOW, true, warm, 0, origin, Vector3{0, 0, 0}, 1.0f, 0.8f, 0.0f, 0.0f, size, size, size,
                size);
}
