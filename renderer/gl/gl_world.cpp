// World surfaces: lightmap blocks and their per-frame rebuild under the 256
// light styles and the dynamic lights, the visible leaves of the view's
// cluster and area bits, the world walk with its surface lists (opaque by
// texture, sky, warped liquids, translucent far to near), brush models of
// entities, the sky and the light under a point for models.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "renderer/gl/gl_local.h"

namespace {

constexpr int kMaxDynamicLights = 32;

struct DynamicLight {
    float origin[3];
    float radius;
    float colour[3];   // scaled by strength; negative darkens
};

DynamicLight g_dlights[kMaxDynamicLights];
int g_dlight_count;
int g_block_heights[GL_MAX_LIGHTMAPS][GL_LIGHTMAP_SIZE];
std::vector<GlSurface*> g_opaque, g_sky, g_warp;

float PlaneDist(const GlPlane* p, const float* v) {
    return p->normal[0] * v[0] + p->normal[1] * v[1] + p->normal[2] * v[2] - p->dist;
}

// Where a brush entity's model lies in the world: its origin and the
// world directions of the model's x, y and z (the world's own for none).
struct Placement {
    float origin[3];
    float axes[3][3];
};

Placement PlacementOf(const RefEntity* e) {
    Placement p{};
    if (!e) {
        for (int k = 0; k < 3; ++k) p.axes[k][k] = 1;
        return p;
    }
    float f[3], r[3], u[3];
    Gl_AngleVectors(e->angles, f, r, u);
    for (int k = 0; k < 3; ++k) {
        p.origin[k] = e->origin[size_t(k)];
        p.axes[0][k] = f[k];
        p.axes[1][k] = -r[k];
        p.axes[2][k] = u[k];
    }
    return p;
}

void ToModel(const Placement& p, const float* world, float* local) {
    const float d[3] = {world[0] - p.origin[0], world[1] - p.origin[1], world[2] - p.origin[2]};
    for (int i = 0; i < 3; ++i) local[i] = d[0] * p.axes[i][0] + d[1] * p.axes[i][1] + d[2] * p.axes[i][2];
}

void ToWorld(const Placement& p, const float* local, float* world) {
    for (int k = 0; k < 3; ++k)
        world[k] = p.origin[k] + local[0] * p.axes[0][k] + local[1] * p.axes[1][k] + local[2] * p.axes[2][k];
}

// The GL transform of a brush entity's placement (pushed; none for the
// world's surfaces).
void PushPlacement(const RefEntity* e) {
    glPushMatrix();
    if (!e) return;
    glTranslatef(e->origin[0], e->origin[1], e->origin[2]);
    glRotatef(e->angles[1], 0, 0, 1);
    glRotatef(-e->angles[0], 0, 1, 0);
    glRotatef(-e->angles[2], 1, 0, 0);
}

// Reserves w x h texels in a lightmap block; false when every block is full.
bool AllocBlock(int w, int h, int* block, int* x, int* y) {
    for (int b = 0; b < GL_MAX_LIGHTMAPS; ++b) {
        if (b >= gl.lightmap_count) {
            gl.lightmap_count = b + 1;
            memset(g_block_heights[b], 0, sizeof(g_block_heights[b]));
        }
        int best = GL_LIGHTMAP_SIZE, best_x = -1;
        for (int i = 0; i + w <= GL_LIGHTMAP_SIZE; ++i) {
            int top = 0, j = 0;
            for (; j < w; ++j) {
                if (g_block_heights[b][i + j] >= best) break;
                top = std::max(top, g_block_heights[b][i + j]);
            }
            if (j == w) {
                best = top;
                best_x = i;
            }
        }
        if (best_x < 0 || best + h > GL_LIGHTMAP_SIZE) continue;
        for (int i = 0; i < w; ++i) g_block_heights[b][best_x + i] = best + h;
        *block = b;
        *x = best_x;
        *y = best;
        return true;
    }
    return false;
}

const SceneLightStyle* StyleOf(int style) {
    static const SceneLightStyle kFull{1, 1, 1, 3};
    if (!gl.view.light_styles || style < 0 || style >= MAX_LIGHT_STYLES) return &kFull;
    return &gl.view.light_styles[style];
}

bool Chained();

// The surface's lightmap texels: its styles scaled by the style values, the
// dynamic lights that reach it, times gl_modulate. A brush entity's surface
// lies in its model's space: the lights are taken there (owner null: the
// world's).
void BuildSurfaceLight(GlSurface* s, uint8_t* out, const RefEntity* owner = nullptr) {
    const int w = s->light_size[0], h = s->light_size[1], n = w * h;
    float acc[GL_MAX_LIGHT_SAMPLES * GL_MAX_LIGHT_SAMPLES][3] = {};
    for (int st = 0; st < s->style_count; ++st) {
        const SceneLightStyle* ls = StyleOf(s->styles[st]);
        const float scale[3] = {ls->red, ls->green, ls->blue};
        const uint8_t* src = s->samples + size_t(st) * size_t(n) * 3;
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) acc[i][k] += float(src[i * 3 + k]) * scale[k];
        for (int k = 0; k < 3; ++k) s->cached_styles[st][k] = scale[k];
    }
    s->lit_dynamic = false;
    if (s->dlight_frame == gl.frame && s->dlight_bits) {
        // With the library a darkening light (a burnt-out one has a negative
        // strength) takes a texel down to a quarter of its own light at most.
        float floor_light[GL_MAX_LIGHT_SAMPLES * GL_MAX_LIGHT_SAMPLES][3];
        if (Chained())
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < 3; ++k) floor_light[i][k] = acc[i][k] * 0.25f;
        const float* sv = s->texinfo->vecs[0];
        const float* tv = s->texinfo->vecs[1];
        // With the library's chains distances in the texture's axes are
        // turned back into world units (a scaled texture lights as far as
        // any other); without, they stay in texels.
        float unit_s = 1, unit_t = 1;
        if (Chained()) {
            const float ls = std::sqrt(sv[0] * sv[0] + sv[1] * sv[1] + sv[2] * sv[2]);
            const float lt = std::sqrt(tv[0] * tv[0] + tv[1] * tv[1] + tv[2] * tv[2]);
            if (ls > 0) unit_s = 1.0f / ls;
            if (lt > 0) unit_t = 1.0f / lt;
        }
        const Placement space = PlacementOf(owner);
        for (int d = 0; d < g_dlight_count; ++d) {
            if (!(s->dlight_bits & (1u << d))) continue;
            DynamicLight dl = g_dlights[d];
            ToModel(space, g_dlights[d].origin, dl.origin);
            const float dist = PlaneDist(s->plane, dl.origin);
            const float rad = dl.radius - std::fabs(dist);
            if (rad <= 0) continue;
            float local[3];
            for (int k = 0; k < 3; ++k) local[k] = dl.origin[k] - s->plane->normal[k] * dist;
            const float ls = local[0] * sv[0] + local[1] * sv[1] + local[2] * sv[2] + sv[3] - float(s->light_mins[0]);
            const float lt = local[0] * tv[0] + local[1] * tv[1] + local[2] * tv[2] + tv[3] - float(s->light_mins[1]);
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i) {
                    const float ds = (ls - float(i * GL_LIGHT_GRID)) * unit_s;
                    const float dt = (lt - float(j * GL_LIGHT_GRID)) * unit_t;
                    const float r = std::sqrt(ds * ds + dt * dt);
                    if (r >= rad) continue;
                    for (int k = 0; k < 3; ++k) acc[j * w + i][k] += (rad - r) * dl.colour[k];
                }
            s->lit_dynamic = true;
        }
        if (Chained() && s->lit_dynamic)
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < 3; ++k) acc[i][k] = std::max(acc[i][k], floor_light[i][k]);
    }
    const float modulate = gl.cv.modulate ? std::max(gl.cv.modulate->value, 0.0f) : 1.0f;
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) out[i * 4 + k] = uint8_t(std::clamp(acc[i][k] * modulate, 0.0f, 255.0f));
        out[i * 4 + 3] = 255;
    }
}

bool StylesChanged(const GlSurface* s) {
    for (int st = 0; st < s->style_count; ++st) {
        const SceneLightStyle* ls = StyleOf(s->styles[st]);
        if (ls->red != s->cached_styles[st][0] || ls->green != s->cached_styles[st][1] ||
            ls->blue != s->cached_styles[st][2])
            return true;
    }
    return false;
}

// Rebuilds and uploads the lightmap when a style changed or a dynamic light
// reaches it now or did last time.
void UpdateSurfaceLight(GlSurface* s, const RefEntity* owner) {
    if (!s->samples || s->lightmap < 0) return;
    const bool dynamic = s->dlight_frame == gl.frame && s->dlight_bits;
    if (!dynamic && !s->lit_dynamic && !StylesChanged(s)) return;
    uint8_t texels[GL_MAX_LIGHT_SAMPLES * GL_MAX_LIGHT_SAMPLES * 4];
    BuildSurfaceLight(s, texels, owner);
    glBindTexture(GL_TEXTURE_2D, gl.lightmaps[s->lightmap]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, s->lightmap_x, s->lightmap_y, s->light_size[0], s->light_size[1], GL_RGBA,
                    GL_UNSIGNED_BYTE, texels);
}

float ImageWidth(const GlSurface* s) {
    const GlImage* im = s->texinfo->image;
    return im && im->width > 0 ? float(im->width) : 64.0f;
}
float ImageHeight(const GlSurface* s) {
    const GlImage* im = s->texinfo->image;
    return im && im->height > 0 ? float(im->height) : 64.0f;
}

void BindSurfaceTexture(const GlSurface* s) {
    const GlImage* im = s->texinfo->image;
    if (gl.cv.lightmap && gl.cv.lightmap->value != 0) glBindTexture(GL_TEXTURE_2D, gl.white_texture);
    else glBindTexture(GL_TEXTURE_2D, im && im->texture ? im->texture : gl.checker_texture);
}

void TexturedPolygon(const GlSurface* s) {
    const GlVertex* v = &gl.world->vertices[size_t(s->first_vertex)];
    const float iw = 1.0f / ImageWidth(s), ih = 1.0f / ImageHeight(s);
    glBegin(GL_POLYGON);
    for (int i = 0; i < s->vertex_count; ++i) {
        glTexCoord2f(v[i].s * iw, v[i].t * ih);
        glVertex3fv(v[i].xyz);
    }
    glEnd();
}

void LightmapPolygon(const GlSurface* s) {
    const GlVertex* v = &gl.world->vertices[size_t(s->first_vertex)];
    glBegin(GL_POLYGON);
    for (int i = 0; i < s->vertex_count; ++i) {
        glTexCoord2f(v[i].ls, v[i].lt);
        glVertex3fv(v[i].xyz);
    }
    glEnd();
}

// Liquids ripple: each texture coordinate is pushed by a sine of the other.
void WarpPolygon(const GlSurface* s, float alpha) {
    const GlVertex* v = &gl.world->vertices[size_t(s->first_vertex)];
    const float iw = 1.0f / ImageWidth(s), ih = 1.0f / ImageHeight(s);
    const float t = gl.view.time;
    glColor4f(1, 1, 1, alpha);
    glBegin(GL_POLYGON);
    for (int i = 0; i < s->vertex_count; ++i) {
        const float os = v[i].s, ot = v[i].t;
        glTexCoord2f((os + 8.0f * std::sin(ot * 0.0625f + t)) * iw, (ot + 8.0f * std::sin(os * 0.0625f + t)) * ih);
        glVertex3fv(v[i].xyz);
    }
    glEnd();
}

float SurfaceAlpha(const GlSurface* s) {
    if (s->texinfo->flags & 0x10) return 0.33f;
    if (s->texinfo->flags & 0x20) return 0.66f;
    return 1.0f;
}

bool IsFence(const GlSurface* s);

// With the library's chains a fence whose image is marked to be sorted
// (marks 2 and 3: edges mostly clear, soft texels) is drawn among the
// translucent surfaces, back to front.
bool SortedFence(const GlSurface* s) {
    return Chained() && IsFence(s) && (s->texinfo->image->transparency & 2);
}

// Sorts a surface into its list. Opaque ones get their light updated.
void AddSurface(GlSurface* s) {
    const int flags = s->texinfo->flags;
    if (flags & 0x4) g_sky.push_back(s);
    else if (flags & (0x10 | 0x20)) gl.translucent.push_back({s, nullptr});
    else if (flags & 0x8) g_warp.push_back(s);
    else if (SortedFence(s)) gl.translucent.push_back({s, nullptr});
    else g_opaque.push_back(s);
}

bool FacesView(const GlSurface* s, const float* view) {
    const float d = PlaneDist(s->plane, view);
    return s->flipped ? d < 0 : d > 0;
}

void WalkNode(int n) {
    GlBrushData* w = gl.world;
    if (n < 0) {
        GlLeaf& leaf = w->leaves[size_t(-1 - n)];
        if (leaf.visible_frame != gl.vis_frame || Gl_CullBox(leaf.mins, leaf.maxs)) return;
        for (int i = 0; i < leaf.mark_count; ++i) w->surfaces[size_t(w->marks[size_t(leaf.first_mark + i)])].visible_frame = gl.frame;
        return;
    }
    GlNode& node = w->nodes[size_t(n)];
    if (node.visible_frame != gl.vis_frame || Gl_CullBox(node.mins, node.maxs)) return;
    const float d = PlaneDist(node.plane, gl.view.view_origin.data());
    const int side = d >= 0 ? 0 : 1;
    WalkNode(node.child[side]);
    for (int i = 0; i < node.surface_count; ++i) {
        GlSurface* s = &w->surfaces[size_t(node.first_surface + i)];
        if (s->visible_frame != gl.frame) continue;
        const bool two_sided = s->texinfo->flags & (0x8 | 0x10 | 0x20);
        if (!two_sided && !FacesView(s, gl.view.view_origin.data())) continue;
        AddSurface(s);
    }
    WalkNode(node.child[side ^ 1]);
}

bool Chained() { return ref_patch_record.switches.world_chains != 0; }

// With the library gl_dynamic 1 lights surfaces and models, other values
// models only.
bool LightsMarkSurfaces() { return !(Chained() && gl.cv.dynamic && gl.cv.dynamic->value != 1); }

// A light reaches a surface that is translucent, or that it lies on or
// before, when it is closer than its radius to the plane and its foot on the
// plane lies within the surface's texture extents widened by what is left of
// the radius there.
bool LightReaches(const GlSurface& s, const DynamicLight& dl, float plane_dist) {
    const bool translucent = s.texinfo->flags & (0x10 | 0x20);
    const float facing = s.flipped ? -plane_dist : plane_dist;
    if (!translucent && facing < 0) return false;
    const float b = dl.radius - std::fabs(plane_dist);
    if (b <= 0) return false;
    float foot[3];
    for (int k = 0; k < 3; ++k) foot[k] = dl.origin[k] - s.plane->normal[k] * plane_dist;
    for (int axis = 0; axis < 2; ++axis) {
        const float* a = s.texinfo->vecs[axis];
        const float length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        const float at = foot[0] * a[0] + foot[1] * a[1] + foot[2] * a[2] + a[3];
        const float start = float(s.light_mins[axis]);
        const float end = start + float(std::max(s.light_size[axis] - 1, 0) * GL_LIGHT_GRID);
        if (at < start - b * length || at > end + b * length) return false;
    }
    return true;
}

void MarkLightNode(int n, int bit, const DynamicLight& dl) {
    GlBrushData* w = gl.world;
    while (n >= 0) {
        GlNode& node = w->nodes[size_t(n)];
        const float d = PlaneDist(node.plane, dl.origin);
        if (d > dl.radius) {
            n = node.child[0];
            continue;
        }
        if (d < -dl.radius) {
            n = node.child[1];
            continue;
        }
        for (int i = 0; i < node.surface_count; ++i) {
            GlSurface& s = w->surfaces[size_t(node.first_surface + i)];
            const float sd = PlaneDist(s.plane, dl.origin);
            if (Chained()) {
                if (!LightReaches(s, dl, sd)) continue;
            } else if ((s.flipped ? -sd : sd) < 0) {
                continue;  // the light is behind the face
            }
            if (s.dlight_frame != gl.frame) {
                s.dlight_bits = 0;
                s.dlight_frame = gl.frame;
            }
            s.dlight_bits |= 1u << bit;
        }
        MarkLightNode(node.child[0], bit, dl);
        n = node.child[1];
    }
}

// Opaque surfaces by texture, then their lightmaps multiplied over them.
void DrawOpaque(std::vector<GlSurface*>& list, const RefEntity* owner) {
    std::sort(list.begin(), list.end(), [](const GlSurface* a, const GlSurface* b) {
        return a->texinfo->image < b->texinfo->image;
    });
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    for (GlSurface* s : list) {
        BindSurfaceTexture(s);
        TexturedPolygon(s);
    }
    if (gl.cv.fullbright && gl.cv.fullbright->value != 0) return;
    std::sort(list.begin(), list.end(), [](const GlSurface* a, const GlSurface* b) { return a->lightmap < b->lightmap; });
    for (GlSurface* s : list) UpdateSurfaceLight(s, owner);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_SRC_COLOR);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    int bound = -2;
    for (GlSurface* s : list) {
        if (!s->samples || s->lightmap < 0) continue;
        if (s->lightmap != bound) {
            glBindTexture(GL_TEXTURE_2D, gl.lightmaps[s->lightmap]);
            bound = s->lightmap;
        }
        LightmapPolygon(s);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Wrap state the chains left on each image's texture: clamped in t, and for
// which texture name. A texture made again for the record (a new level's
// image in a freed record, images loaded again) starts wrapping, whatever
// the record's last texture was left at.
struct WrapState {
    GLuint texture;
    bool clamped;
};
WrapState g_wrap[GL_MAX_IMAGES];

// The wrap is known only for the texture it was set on (name 0: unknown,
// set again at the next use).
bool Known(const GlImage* im, bool* clamped) {
    const WrapState& w = g_wrap[im - gl.images];
    *clamped = w.clamped;
    return w.texture != 0 && w.texture == im->texture;
}

bool IsFence(const GlSurface* s) {
    const GlImage* im = s->texinfo->image;
    return (s->texinfo->flags & 0x1000) && im && im->transparency && im->texture;
}

// A fence's polygon that fits one repeat of its texture's height is clamped
// at the edge; the texture's wrap follows the polygon being drawn.
void ApplyFenceWrap(GlSurface* s) {
    const GlImage* im = s->texinfo->image;
    const GlVertex* v = &gl.world->vertices[size_t(s->first_vertex)];
    if (!s->fence_fit) {
        float t[64];
        const int n = std::min(s->vertex_count, 64);
        const float ih = 1.0f / ImageHeight(s);
        for (int i = 0; i < n; ++i) t[i] = v[i].t * ih;
        s->fence_fit = Gl_FenceFit(t, n, int(ImageHeight(s)), &s->t_shift);
    }
    if (s->fence_fit == FENCE_INSIDE) return;
    const bool clamp = s->fence_fit == FENCE_CLAMP;
    bool now = false;
    if (Known(im, &now) && now == clamp) return;
    g_wrap[im - gl.images] = WrapState{im->texture, clamp};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
}

// A texture the chains clamped wraps again for other surfaces.
void RestoreWrap(const GlSurface* s) {
    const GlImage* im = s->texinfo->image;
    if (!im || im < gl.images || im >= gl.images + GL_MAX_IMAGES || !im->texture) return;
    bool now = false;
    if (Known(im, &now) && !now) return;
    g_wrap[im - gl.images] = WrapState{im->texture, false};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

// One polygon with the texture on unit 0 and the lightmap on unit 1.
void MultiPolygon(const GlSurface* s, float t_shift) {
    const GlVertex* v = &gl.world->vertices[size_t(s->first_vertex)];
    const float iw = 1.0f / ImageWidth(s), ih = 1.0f / ImageHeight(s);
    glBegin(GL_POLYGON);
    for (int i = 0; i < s->vertex_count; ++i) {
        glMultiTexCoord2f(GL_TEXTURE0, v[i].s * iw, v[i].t * ih - t_shift);
        glMultiTexCoord2f(GL_TEXTURE1, v[i].ls, v[i].lt);
        glVertex3fv(v[i].xyz);
    }
    glEnd();
}

// Binds a surface's texture on unit 0 and draws it over its lightmap on
// unit 1; fences are alpha-tested and clamped where they fit one repeat.
void ChainSurface(GlSurface* s, float alpha) {
    BindSurfaceTexture(s);
    const bool fence = IsFence(s) && !(gl.cv.lightmap && gl.cv.lightmap->value != 0);
    float shift = 0;
    if (fence) {
        ApplyFenceWrap(s);
        if (s->fence_fit != FENCE_REPEAT) shift = s->t_shift;
        glEnable(GL_ALPHA_TEST);
        // A fence whose edges are mostly clear keeps its thin texels.
        glAlphaFunc(GL_GREATER, s->texinfo->image->transparency == IMAGE_SPARSE_ALPHA ? 0.05f : 0.4f);
    } else {
        RestoreWrap(s);
    }
    glColor4f(1, 1, 1, alpha);
    MultiPolygon(s, shift);
    if (fence) glDisable(GL_ALPHA_TEST);
}

// Unit 1 holds the lightmaps (white for r_fullbright and unlit faces).
void BeginChains() {
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, gl.white_texture);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void EndChains() {
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glColor4f(1, 1, 1, 1);
}

void BindLightmapUnit(const GlSurface* s, int* bound) {
    const bool fullbright = gl.cv.fullbright && gl.cv.fullbright->value != 0;
    const int want = fullbright || !s->samples ? -1 : s->lightmap;
    if (want == *bound) return;
    *bound = want;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, want < 0 ? gl.white_texture : gl.lightmaps[want]);
    glActiveTexture(GL_TEXTURE0);
}

// Opaque surfaces in chains, one per lightmap block, each drawn in one pass
// with two texture units; changed lightmaps are uploaded first.
void DrawChains(std::vector<GlSurface*>& list, const RefEntity* owner) {
    std::sort(list.begin(), list.end(), [](const GlSurface* a, const GlSurface* b) {
        return a->lightmap != b->lightmap ? a->lightmap < b->lightmap : a->texinfo->image < b->texinfo->image;
    });
    if (!(gl.cv.fullbright && gl.cv.fullbright->value != 0))
        for (GlSurface* s : list) UpdateSurfaceLight(s, owner);
    BeginChains();
    int bound = -2;
    for (GlSurface* s : list) {
        BindLightmapUnit(s, &bound);
        ChainSurface(s, 1.0f);
    }
    EndChains();
}

// The sky picture seen through sky faces: coordinates from the direction of
// each corner, turned by the sky's motion.
void DrawSky() {
    if (g_sky.empty()) return;
    const GlImage* im = gl.sky_image;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, im && im->texture ? im->texture : gl.checker_texture);
    const float angle = gl.sky_rotate * gl.view.time * float(M_PI) / 180.0f;
    const float c = std::cos(angle), sn = std::sin(angle);
    for (const GlSurface* s : g_sky) {
        const GlVertex* v = &gl.world->vertices[size_t(s->first_vertex)];
        glBegin(GL_POLYGON);
        for (int i = 0; i < s->vertex_count; ++i) {
            float d[3];
            for (int k = 0; k < 3; ++k) d[k] = v[i].xyz[k] - gl.view.view_origin[size_t(k)];
            const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (len > 0)
                for (float& x : d) x /= len;
            const float x = d[0] * c - d[1] * sn, y = d[0] * sn + d[1] * c;
            const float k = 1.0f / (d[2] + 1.2f);
            const float shade = 0.8f + 0.3f * (1.0f - std::fabs(d[2]));
            glColor4f(shade, shade, shade, 1);
            glTexCoord2f(0.5f + x * k * 0.75f, 0.5f + y * k * 0.75f + gl.view.time * 0.01f);
            glVertex3fv(v[i].xyz);
        }
        glEnd();
    }
    glColor4f(1, 1, 1, 1);
}

void DrawWarps(std::vector<GlSurface*>& list) {
    glEnable(GL_TEXTURE_2D);
    for (const GlSurface* s : list) {
        BindSurfaceTexture(s);
        WarpPolygon(s, 1.0f);
    }
}

// The lit face a line straight down meets first, and where.
struct LightHit {
    const GlSurface* surface;
    float point[3];
};

// Colour of the light under a point: the first lit face a line straight
// down crosses.
bool LightUnder(int n, const float* start, const float* end, float* colour, LightHit* hit) {
    GlBrushData* w = gl.world;
    if (n < 0) return false;
    const GlNode& node = w->nodes[size_t(n)];
    const float front = PlaneDist(node.plane, start), back = PlaneDist(node.plane, end);
    const int side = front < 0;
    if ((back < 0) == side) return LightUnder(node.child[side], start, end, colour, hit);
    const float frac = front / (front - back);
    float mid[3];
    for (int k = 0; k < 3; ++k) mid[k] = start[k] + (end[k] - start[k]) * frac;
    if (LightUnder(node.child[side], start, mid, colour, hit)) return true;
    for (int i = 0; i < node.surface_count; ++i) {
        const GlSurface& s = w->surfaces[size_t(node.first_surface + i)];
        if (!s.samples || (s.texinfo->flags & (0x4 | 0x8))) continue;
        const float* sv = s.texinfo->vecs[0];
        const float* tv = s.texinfo->vecs[1];
        const int ds = int(mid[0] * sv[0] + mid[1] * sv[1] + mid[2] * sv[2] + sv[3]) - s.light_mins[0];
        const int dt = int(mid[0] * tv[0] + mid[1] * tv[1] + mid[2] * tv[2] + tv[3]) - s.light_mins[1];
        if (ds < 0 || dt < 0 || ds > (s.light_size[0] - 1) * GL_LIGHT_GRID || dt > (s.light_size[1] - 1) * GL_LIGHT_GRID)
            continue;
        const int i0 = ds / GL_LIGHT_GRID, j0 = dt / GL_LIGHT_GRID;
        const int n_samples = s.light_size[0] * s.light_size[1];
        colour[0] = colour[1] = colour[2] = 0;
        for (int st = 0; st < s.style_count; ++st) {
            const SceneLightStyle* ls = StyleOf(s.styles[st]);
            const uint8_t* p = s.samples + (size_t(st) * n_samples + size_t(j0 * s.light_size[0] + i0)) * 3;
            colour[0] += p[0] * ls->red / 255.0f;
            colour[1] += p[1] * ls->green / 255.0f;
            colour[2] += p[2] * ls->blue / 255.0f;
        }
        hit->surface = &s;
        for (int k = 0; k < 3; ++k) hit->point[k] = mid[k];
        return true;
    }
    return LightUnder(node.child[side ^ 1], mid, end, colour, hit);
}

// How far a dynamic light lies from a model at p, and the reach it has
// left there (on return *dist < *reach: it adds reach - dist). Without the
// library's chains: the straight line, the whole radius. With them the
// model takes the light as the face under it does: the reach is what the
// light's height over the face leaves of its radius, the distance is
// measured from the light's foot along the face's texture axes, each
// turned into world units, except that a distance under one light sample
// (16 texels) on a texture drawn at least at its size keeps its texel count.
void ModelLightDistance(const DynamicLight& d, const float* p, const LightHit& under, float* dist, float* reach) {
    if (!Chained() || !under.surface) {
        float sq = 0;
        for (int k = 0; k < 3; ++k) sq += (p[k] - d.origin[k]) * (p[k] - d.origin[k]);
        *dist = std::sqrt(sq);
        *reach = d.radius;
        return;
    }
    const GlSurface& s = *under.surface;
    const float height = PlaneDist(s.plane, d.origin);
    *reach = d.radius - std::fabs(height);
    float apart[3];
    for (int k = 0; k < 3; ++k) apart[k] = d.origin[k] - s.plane->normal[k] * height - under.point[k];
    float sum = 0;
    for (int axis = 0; axis < 2; ++axis) {
        const float* a = s.texinfo->vecs[axis];
        const float length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        const float unit = length > 0 ? 1.0f / length : 1.0f;
        float texels = std::fabs(apart[0] * a[0] + apart[1] * a[1] + apart[2] * a[2]);
        if (!(texels < GL_LIGHT_GRID && unit >= 1)) texels *= unit;
        sum += texels * texels;
    }
    *dist = std::sqrt(sum);
}

// The light bytes of a translucent surface, every style, set to the
// modulate level's full value (the one copy the renderer keeps: its lighting
// starts from it every time).
void FillSurfaceLight(GlSurface& s) {
    if (!s.samples) return;
    std::vector<uint8_t>& light = gl.world->light;
    const size_t at = size_t(s.samples - light.data());
    const size_t count = size_t(s.style_count) * size_t(s.light_size[0]) * size_t(s.light_size[1]) * 3;
    if (at > light.size() || count > light.size() - at) return;
    const float modulate = gl.cv.modulate ? gl.cv.modulate->value : 1.0f;
    const uint8_t level = uint8_t(std::clamp(modulate * 255.0f, 0.0f, 255.0f));
    std::fill_n(light.begin() + std::ptrdiff_t(at), count, level);
}

// A translucent surface lies in a solid or a window when the point one unit
// before its middle does (contents 1 or 2).
bool SurfaceInSolid(const GlSurface& s) {
    float p[3];
    const float side = s.flipped ? -1.0f : 1.0f;
    for (int k = 0; k < 3; ++k) p[k] = s.centre[k] + s.plane->normal[k] * side;
    return (gl.world->leaves[size_t(Gl_LeafAtPoint(gl.world, p))].contents & 3) != 0;
}

}  // namespace

void Gl_FreeLightmaps() {
    if (gl.lightmap_count) glDeleteTextures(gl.lightmap_count, gl.lightmaps);
    memset(gl.lightmaps, 0, sizeof(gl.lightmaps));
    gl.lightmap_count = 0;
}

// Places every lit surface in a lightmap block and uploads the blocks.
// With the library's chains translucent surfaces are lit evenly (their light
// filled at gl_modulate's full level) and those lying in a solid or a window
// are marked to be drawn unlit.
void Gl_BuildLightmaps() {
    Gl_FreeLightmaps();
    if (!gl.world) return;
    std::vector<uint8_t> blocks;
    for (GlSurface& s : gl.world->surfaces) {
        s.lightmap = -1;
        s.dlight_frame = -1;
        s.visible_frame = -1;
        s.fence_fit = 0;
        s.in_solid = Chained() && (s.texinfo->flags & 0x30) && SurfaceInSolid(s);
        if (Chained() && (s.texinfo->flags & 0x30) && !(s.texinfo->flags & 0x11000)) FillSurfaceLight(s);
        if (!s.samples) continue;
        int b, x, y;
        if (!AllocBlock(s.light_size[0], s.light_size[1], &b, &x, &y)) {
            s.samples = nullptr;  // no room: drawn unlit
            continue;
        }
        s.lightmap = b;
        s.lightmap_x = x;
        s.lightmap_y = y;
        for (int i = 0; i < s.vertex_count; ++i) {
            GlVertex& v = gl.world->vertices[size_t(s.first_vertex + i)];
            v.ls = (v.s - float(s.light_mins[0]) + float(x * GL_LIGHT_GRID) + GL_LIGHT_GRID / 2.0f) /
                   float(GL_LIGHTMAP_SIZE * GL_LIGHT_GRID);
            v.lt = (v.t - float(s.light_mins[1]) + float(y * GL_LIGHT_GRID) + GL_LIGHT_GRID / 2.0f) /
                   float(GL_LIGHTMAP_SIZE * GL_LIGHT_GRID);
        }
    }
    blocks.assign(size_t(gl.lightmap_count) * GL_LIGHTMAP_SIZE * GL_LIGHTMAP_SIZE * 4, 0);
    for (GlSurface& s : gl.world->surfaces) {
        if (s.lightmap < 0) continue;
        uint8_t texels[GL_MAX_LIGHT_SAMPLES * GL_MAX_LIGHT_SAMPLES * 4];
        BuildSurfaceLight(&s, texels);
        uint8_t* block = blocks.data() + size_t(s.lightmap) * GL_LIGHTMAP_SIZE * GL_LIGHTMAP_SIZE * 4;
        for (int j = 0; j < s.light_size[1]; ++j)
            memcpy(block + (size_t(s.lightmap_y + j) * GL_LIGHTMAP_SIZE + size_t(s.lightmap_x)) * 4,
                   texels + size_t(j * s.light_size[0]) * 4, size_t(s.light_size[0]) * 4);
    }
    glGenTextures(gl.lightmap_count, gl.lightmaps);
    for (int b = 0; b < gl.lightmap_count; ++b) {
        glBindTexture(GL_TEXTURE_2D, gl.lightmaps[b]);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GL_LIGHTMAP_SIZE, GL_LIGHTMAP_SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     blocks.data() + size_t(b) * GL_LIGHTMAP_SIZE * GL_LIGHTMAP_SIZE * 4);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    }
}

// The leaves the view's cluster can see, in the areas the frame lets through;
// every parent of a marked leaf is marked too.
void Gl_MarkLeaves() {
    GlBrushData* w = gl.world;
    const int leaf = Gl_LeafAtPoint(w, gl.view.view_origin.data());
    const int cluster = w->leaves[size_t(leaf)].cluster;
    uint8_t areas[32];
    if (gl.view.area_bits) memcpy(areas, gl.view.area_bits, sizeof(areas));
    else memset(areas, 0xff, sizeof(areas));
    if (gl.cv.lockpvs && gl.cv.lockpvs->value != 0 && gl.view_cluster != -2) return;
    if (cluster == gl.view_cluster && !memcmp(areas, gl.old_area_bits, sizeof(areas)) && gl.vis_frame) return;
    gl.view_cluster = cluster;
    memcpy(gl.old_area_bits, areas, sizeof(areas));
    gl.vis_frame++;
    std::vector<uint8_t> row;
    const bool all = (gl.cv.novis && gl.cv.novis->value != 0) || cluster < 0 || w->clusters <= 0;
    if (!all) Gl_ClusterVis(w, cluster, row);
    for (GlLeaf& l : w->leaves) {
        if (!all) {
            if (l.cluster < 0 || !(row[size_t(l.cluster >> 3)] & (1 << (l.cluster & 7)))) continue;
            if (l.area >= 0 && l.area < 256 && !(areas[l.area >> 3] & (1 << (l.area & 7)))) continue;
        }
        if (l.visible_frame == gl.vis_frame) continue;
        l.visible_frame = gl.vis_frame;
        for (int p = l.parent; p >= 0; p = w->nodes[size_t(p)].parent) {
            if (w->nodes[size_t(p)].visible_frame == gl.vis_frame) break;
            w->nodes[size_t(p)].visible_frame = gl.vis_frame;
        }
    }
}

// Dynamic lights, flare lights and surface marks of the frame mark the
// surfaces they reach (gl_dynamic 0: none).
void Gl_MarkLights() {
    g_dlight_count = 0;
    if (gl.cv.dynamic && gl.cv.dynamic->value == 0) return;
    auto add = [](const Vector3& o, float radius, float r, float g, float b) {
        if (g_dlight_count >= kMaxDynamicLights || radius <= 0) return;
        DynamicLight& d = g_dlights[g_dlight_count++];
        for (int k = 0; k < 3; ++k) d.origin[k] = o[size_t(k)];
        d.radius = radius;
        d.colour[0] = r;
        d.colour[1] = g;
        d.colour[2] = b;
    };
    for (int i = 0; i < gl.view.light_count && gl.view.lights; ++i) {
        const SceneLight& l = gl.view.lights[i];
        add(l.origin, l.intensity, l.red, l.green, l.blue);
    }
    for (int i = 0; i < gl.view.mark_count && gl.view.marks; ++i) {
        const SceneMark& m = gl.view.marks[i];
        add(m.origin, m.radius, m.red * m.strength, m.green * m.strength, m.blue * m.strength);
    }
    for (int i = 0; i < gl.view.flare_count && gl.view.flares; ++i) {
        const SceneLight& l = gl.view.flares[i];
        add(l.origin, l.intensity, l.red * 0.5f, l.green * 0.5f, l.blue * 0.5f);
    }
    if (!gl.world || !LightsMarkSurfaces()) return;
    for (int i = 0; i < g_dlight_count; ++i) MarkLightNode(gl.world->submodels[0].head, i, g_dlights[i]);
}

void Gl_DrawWorld() {
    g_opaque.clear();
    g_sky.clear();
    g_warp.clear();
    gl.translucent.clear();
    gl.translucent_open = true;
    if (!gl.world || (gl.cv.drawworld && gl.cv.drawworld->value == 0) || (gl.view.render_flags & VIEW_NO_WORLD_MODEL))
        return;
    Gl_MarkLeaves();
    WalkNode(gl.world->submodels[0].head);
    DrawSky();
    if (Chained()) DrawChains(g_opaque, nullptr);
    else DrawOpaque(g_opaque, nullptr);
    DrawWarps(g_warp);
}

// A door, lift or other inline model, moved and turned by its entity. The
// frame's dynamic lights mark its surfaces, taken into the model's space.
// With the library's chains its translucent surfaces and sorted fences join
// the world's translucent list (drawn lit, in order with the world's glass,
// in the entity's place), unless that list is already being drawn (a
// translucent entity's own surfaces are drawn at once, unlit).
void Gl_DrawBrushModel(const RefEntity* e, const GlModel* model) {
    if (!gl.world || model->submodel <= 0 || model->submodel >= int(gl.world->submodels.size())) return;
    const GlSubModel& sm = gl.world->submodels[size_t(model->submodel)];
    const bool turned = e->angles[0] != 0 || e->angles[1] != 0 || e->angles[2] != 0;
    float mins[3], maxs[3];
    for (int k = 0; k < 3; ++k) {
        const float r = turned ? model->radius : 0;
        mins[k] = e->origin[size_t(k)] + (turned ? -r : sm.mins[k]);
        maxs[k] = e->origin[size_t(k)] + (turned ? r : sm.maxs[k]);
    }
    if (Gl_CullBox(mins, maxs)) return;
    // The view in the model's own space, for facing tests.
    const Placement space = PlacementOf(e);
    float local[3];
    ToModel(space, gl.view.view_origin.data(), local);
    if (LightsMarkSurfaces())
        for (int i = 0; i < g_dlight_count; ++i) {
            DynamicLight dl = g_dlights[i];
            ToModel(space, g_dlights[i].origin, dl.origin);
            MarkLightNode(sm.head, i, dl);
        }
    const bool route = Chained() && gl.translucent_open && gl.pending.empty();
    PushPlacement(e);
    std::vector<GlSurface*> opaque, warp, translucent;
    for (int i = 0; i < sm.surface_count; ++i) {
        GlSurface* s = &gl.world->surfaces[size_t(sm.first_surface + i)];
        const int flags = s->texinfo->flags;
        if (route && ((flags & (0x10 | 0x20)) || (!(flags & (0x4 | 0x8)) && SortedFence(s))))
            gl.translucent.push_back({s, e});
        else if (flags & (0x10 | 0x20)) translucent.push_back(s);
        else if (flags & 0x8) warp.push_back(s);
        else if (!(flags & 0x4) && FacesView(s, local)) opaque.push_back(s);
    }
    // A translucent entity drawn among the translucent surfaces is drawn
    // without the chains.
    if (Chained() && gl.pending.empty()) DrawChains(opaque, e);
    else DrawOpaque(opaque, e);
    DrawWarps(warp);
    if (!translucent.empty()) {
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        for (const GlSurface* s : translucent) {
            BindSurfaceTexture(s);
            glColor4f(1, 1, 1, SurfaceAlpha(s));
            TexturedPolygon(s);
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glColor4f(1, 1, 1, 1);
    }
    glPopMatrix();
}

void Gl_ModelToWorld(const RefEntity* owner, const float* local, float* world) {
    if (!owner) {
        for (int k = 0; k < 3; ++k) world[k] = local[k];
        return;
    }
    ToWorld(PlacementOf(owner), local, world);
}

namespace {

// The line from the view to p crosses surface s's plane between them, at a
// point inside all of s's edges: s hides p. A brush entity's surface is
// tested in its model's space.
bool Hides(const GlTranslucent& t, const float* world_p) {
    const GlSurface* s = t.surface;
    float o[3], p[3];
    const Placement space = PlacementOf(t.owner);
    ToModel(space, gl.view.view_origin.data(), o);
    ToModel(space, world_p, p);
    const float dv = PlaneDist(s->plane, o), dp = PlaneDist(s->plane, p);
    if ((dv > 0) == (dp > 0) || dv == dp) return false;
    const float f = dv / (dv - dp);
    float x[3];
    for (int k = 0; k < 3; ++k) x[k] = o[k] + (p[k] - o[k]) * f;
    const GlVertex* v = &gl.world->vertices[size_t(s->first_vertex)];
    const float* n = s->plane->normal;
    int sign = 0;
    for (int i = 0; i < s->vertex_count; ++i) {
        const float* a = v[i].xyz;
        const float* b = v[(i + 1) % s->vertex_count].xyz;
        const float e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float d[3] = {x[0] - a[0], x[1] - a[1], x[2] - a[2]};
        // (e x d) . n: which side of the edge the crossing lies on.
        const float c = (e[1] * d[2] - e[2] * d[1]) * n[0] + (e[2] * d[0] - e[0] * d[2]) * n[1] +
                        (e[0] * d[1] - e[1] * d[0]) * n[2];
        const int side = c > 0.01f ? 1 : c < -0.01f ? -1 : 0;
        if (!side) continue;
        if (sign && side != sign) return false;
        sign = side;
    }
    return true;
}

// The middle of a translucent surface in the world.
void WorldCentre(const GlTranslucent& t, float* centre) { Gl_ModelToWorld(t.owner, t.surface->centre, centre); }

// Back to front: each surface goes before the first one placed that hides
// it (taken far to near by their centres).
void OrderTranslucent(std::vector<GlTranslucent>& list) {
    const float* o = gl.view.view_origin.data();
    std::vector<std::pair<float, GlTranslucent>> far;
    far.reserve(list.size());
    for (const GlTranslucent& t : list) {
        float c[3], d = 0;
        WorldCentre(t, c);
        for (int k = 0; k < 3; ++k) d += (c[k] - o[k]) * (c[k] - o[k]);
        far.emplace_back(d, t);
    }
    std::stable_sort(far.begin(), far.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < far.size(); ++i) list[i] = far[i].second;
    if (!Chained()) return;
    std::vector<GlTranslucent> placed;
    placed.reserve(list.size());
    for (const GlTranslucent& t : list) {
        float c[3];
        WorldCentre(t, c);
        auto at = std::find_if(placed.begin(), placed.end(), [&](const GlTranslucent& p) { return Hides(p, c); });
        placed.insert(at, t);
    }
    list.swap(placed);
}

void DrawTranslucentEntity(const RefEntity* e) {
    glDepthMask(GL_TRUE);
    // A depth-hacked model (the view weapon) is not part of what is seen
    // through: it leaves the stencil pass's area unmarked.
    gl.stencil_unmarked = (e->flags & RENDER_DEPTHHACK) != 0;
    if (gl.stencil_unmarked) Gl_StencilPassApply();
    Gl_DrawEntity(*e);
    if (gl.stencil_unmarked) {
        gl.stencil_unmarked = false;
        Gl_StencilPassApply();
    }
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
}

}  // namespace

// Translucent world surfaces after everything opaque, back to front; the
// pending translucent entities are drawn just before the first surface that
// hides them, the rest at the end.
namespace {

// A sorted fence in the translucent pass: over its lightmap as in the chains,
// alpha-tested and blended.
void DrawSortedFence(GlSurface* s, const RefEntity* owner) {
    if (!(gl.cv.fullbright && gl.cv.fullbright->value != 0)) UpdateSurfaceLight(s, owner);
    BeginChains();
    int bound = -2;
    BindLightmapUnit(s, &bound);
    ChainSurface(s, 1.0f);
    EndChains();
    glEnable(GL_TEXTURE_2D);
}

// A translucent surface over its lightmap, with its alpha.
void DrawLitTranslucent(GlSurface* s, const RefEntity* owner) {
    if (!(gl.cv.fullbright && gl.cv.fullbright->value != 0)) UpdateSurfaceLight(s, owner);
    BeginChains();
    int bound = -2;
    BindLightmapUnit(s, &bound);
    // An alpha-tested texture is drawn whole: its texels' own alpha is tested.
    ChainSurface(s, (s->texinfo->flags & 0x1000) ? 1.0f : SurfaceAlpha(s));
    EndChains();
    glEnable(GL_TEXTURE_2D);
}

// One surface of the translucent list, in its entity's place.
void DrawTranslucent(GlSurface* s, const RefEntity* owner) {
    if (SortedFence(s)) {
        DrawSortedFence(s, owner);
        return;
    }
    Gl_StencilPassAddSurface(&gl.stencil, SurfaceAlpha(s));
    if (s->texinfo->flags & 0x8) {
        BindSurfaceTexture(s);
        WarpPolygon(s, SurfaceAlpha(s));
        return;
    }
    // With the chains a surface is drawn over its lightmap, unless it
    // lies in a solid (drawn unlit, wrapping again).
    if (Chained() && !s->in_solid) {
        DrawLitTranslucent(s, owner);
        return;
    }
    if (Chained()) RestoreWrap(s);
    BindSurfaceTexture(s);
    glColor4f(1, 1, 1, SurfaceAlpha(s));
    TexturedPolygon(s);
}

}  // namespace

void Gl_DrawTranslucentSurfaces() {
    gl.translucent_open = false;
    if (gl.translucent.empty() && gl.pending.empty()) return;
    OrderTranslucent(gl.translucent);
    // With the stencil pass every pixel drawn from here on is marked.
    Gl_StencilPassBegin();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const GlTranslucent& t : gl.translucent) {
        for (auto it = gl.pending.begin(); it != gl.pending.end();) {
            float centre[3];
            Gl_EntityCentre(**it, centre);
            if (!Hides(t, centre)) {
                ++it;
                continue;
            }
            DrawTranslucentEntity(*it);
            it = gl.pending.erase(it);
        }
        PushPlacement(t.owner);
        DrawTranslucent(t.surface, t.owner);
        glPopMatrix();
    }
    for (const RefEntity* e : gl.pending) DrawTranslucentEntity(e);
    gl.pending.clear();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
}

void Gl_SetSky(const char* name, float rotate, const float* axis) {
    char path[PIC_PATH_SIZE];
    snprintf(path, sizeof(path), "env/%s", name && name[0] ? name : "sky");
    gl.sky_image = Gl_FindImage(path, IMAGE_SKY);
    gl.sky_rotate = rotate;
    for (int k = 0; k < 3; ++k) gl.sky_axis[k] = axis ? axis[k] : 0;
}

int Gl_DynamicLightCount() { return g_dlight_count; }

void Gl_DynamicLight(int i, float* origin, float* radius, float* colour) {
    const DynamicLight& d = g_dlights[i];
    for (int k = 0; k < 3; ++k) {
        origin[k] = d.origin[k];
        colour[k] = d.colour[k];
    }
    *radius = d.radius;
}

// The ground under a point: the top of the first solid leaf a line straight
// down meets within `depth` units (found to a quarter unit).
bool Gl_GroundBelow(const float* p, float depth, float* ground) {
    if (!gl.world) return false;
    auto solid = [](float x, float y, float z) {
        const float q[3] = {x, y, z};
        return (gl.world->leaves[size_t(Gl_LeafAtPoint(gl.world, q))].contents & 1) != 0;
    };
    if (solid(p[0], p[1], p[2])) return false;
    float above = p[2];
    for (float z = p[2] - 4; z >= p[2] - depth; z -= 4) {
        if (!solid(p[0], p[1], z)) {
            above = z;
            continue;
        }
        float below = z;
        while (above - below > 0.25f) {
            const float mid = (above + below) * 0.5f;
            (solid(p[0], p[1], mid) ? below : above) = mid;
        }
        *ground = below;
        return true;
    }
    return false;
}

// Light at a point for models: the lit face under it, plus the frame's
// dynamic lights that reach the point. Returns the brightest channel.
float Gl_LightPoint(const float* p, float* colour, float depth, float none) {
    colour[0] = colour[1] = colour[2] = 1;
    if (!gl.world || (gl.cv.fullbright && gl.cv.fullbright->value != 0)) return 1;
    const float end[3] = {p[0], p[1], p[2] - depth};
    LightHit under{};
    if (!LightUnder(gl.world->submodels[0].head, p, end, colour, &under)) colour[0] = colour[1] = colour[2] = none;
    const float modulate = gl.cv.modulate ? gl.cv.modulate->value : 1.0f;
    for (int k = 0; k < 3; ++k) colour[k] *= modulate;
    // With the library a demo held at speed 0 keeps its models' light: the
    // lights of the frozen moment do not add to it.
    const bool held = ref_patch_record.rules.demo_paused && ref_patch_record.rules.demo_paused();
    for (int i = 0; i < g_dlight_count && !held; ++i) {
        const DynamicLight& d = g_dlights[i];
        float dist, reach;
        ModelLightDistance(d, p, under, &dist, &reach);
        if (dist >= reach) continue;
        for (int k = 0; k < 3; ++k) colour[k] += (reach - dist) * d.colour[k] / 256.0f;
    }
    return std::max({colour[0], colour[1], colour[2]});
}

void Gl_ResetWrapStates() {
    for (WrapState& w : g_wrap) w = WrapState{};
}
