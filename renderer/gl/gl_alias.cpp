// Alias models: md2 and segmented mdx files (objects with skins of their
// own). The loader checks every count, offset and index against the file
// before it allocates anything; drawing interpolates between two frames
// (back_lerp), clamps frame numbers beyond the model, applies the entity's
// scale, part skins, light and translucency.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "renderer/gl/gl_dewobble.h"
#include "renderer/gl/gl_local.h"
#include "shared/bytes.h"

namespace {

constexpr int kMaxFrames = 1024, kMaxVertices = 4096, kMaxTriangles = 8192, kMaxSt = 16384, kMaxObjects = 8;
constexpr int kFrameHeader = 40, kSkinName = 64;

// A file's float that is not finite reads as 0.
float F32(const uint8_t* p) {
    const float f = Le_F32(p);
    return std::isfinite(f) ? f : 0.0f;
}

struct Layout {
    int skin_w, skin_h, frame_size, skins, verts, st, tris, frames, objects;
    int ofs_skins, ofs_st, ofs_tris, ofs_frames, ofs_objects, ofs_end;
};

bool Region(int length, int ofs, int count, int size) {
    return ofs >= 0 && count >= 0 && int64_t(ofs) + int64_t(count) * size <= length;
}

// Header words of an mdx file that hold offsets (and its size).
constexpr int kMdxOffsetWords[] = {10, 11, 13, 14, 15, 20, 21};

bool ModelFixes() { return ref_patch_record.switches.model_fixes != 0; }

// The fields of the header; a file too short for the header itself is refused.
const char* ReadHeader(const uint8_t* f, int length, MODEL_KIND kind, Layout& l) {
    const int words = kind == MODEL_MDX ? 23 : 17;
    if (length < words * 4) return "file shorter than its header";
    if (memcmp(f, kind == MODEL_MDX ? "BVMX" : "BVM2", 4) != 0) return "wrong magic";
    if (Le_I32(f + 4) != (kind == MODEL_MDX ? 1 : 8)) return "wrong version number";
    l = Layout{};
    l.skin_w = Le_I32(f + 8);
    l.skin_h = Le_I32(f + 12);
    l.frame_size = Le_I32(f + 16);
    l.skins = Le_I32(f + 20);
    l.verts = Le_I32(f + 24);
    l.st = Le_I32(f + 28);
    l.tris = Le_I32(f + 32);
    if (kind == MODEL_MDX) {
        l.frames = Le_I32(f + 36);
        l.ofs_skins = Le_I32(f + 40);
        l.ofs_st = Le_I32(f + 44);
        l.objects = Le_I32(f + 48);
        l.ofs_tris = Le_I32(f + 52);
        l.ofs_frames = Le_I32(f + 56);
        l.ofs_objects = Le_I32(f + 60);
        l.ofs_end = Le_I32(f + 84);
    } else {
        l.frames = Le_I32(f + 40);
        l.ofs_skins = Le_I32(f + 44);
        l.ofs_st = Le_I32(f + 48);
        l.ofs_tris = Le_I32(f + 52);
        l.ofs_frames = Le_I32(f + 56);
        l.ofs_end = Le_I32(f + 64);
    }
    return nullptr;
}

// Counts against their limits and tables against the file. A short file
// (lenient): after the warning, only the skin names and whole frames that lie
// inside the file are kept; the other tables must be whole.
const char* CheckLayout(const char* name, int length, MODEL_KIND kind, bool lenient, Layout& l) {
    if (l.skin_w <= 0 || l.skin_h <= 0 || l.skin_w > 4096 || l.skin_h > 4096) return "bad skin size";
    if (l.skins < 0 || l.skins > GL_MAX_MODEL_SKINS) return "bad skin count";
    if (l.verts < 1 || l.verts > kMaxVertices) return "bad vertex count";
    if (l.st < 1 || l.st > kMaxSt) return "bad texture coordinate count";
    if (l.tris < 1 || l.tris > kMaxTriangles) return "bad triangle count";
    if (l.frames < 1 || l.frames > kMaxFrames) return "bad frame count";
    if (kind == MODEL_MDX && (l.objects < 1 || l.objects > kMaxObjects)) return "bad object count";
    if (l.frame_size != kFrameHeader + 4 * l.verts && l.frame_size != kFrameHeader + 7 * l.verts)
        return "bad frame size";
    if (l.ofs_end < 0) return "bad file size";
    if (l.ofs_end > length) {
        if (!lenient) return "file shorter than its header says";
        gl.ri.Print(REF_PRINT_ALL, "warning: %s has a bad filesize (%d < %d)\n", name, length, l.ofs_end);
        if (l.ofs_skins >= 0)
            while (l.skins > 0 && !Region(length, l.ofs_skins, l.skins, kSkinName)) l.skins--;
        if (l.ofs_frames >= 0 && l.ofs_frames < length)
            l.frames = int(std::min<int64_t>(l.frames, (length - l.ofs_frames) / l.frame_size));
        if (l.frames < 1) return "no whole frame inside the file";
        // Without its object table an mdx model is drawn as one object.
        if (kind == MODEL_MDX && !Region(length, l.ofs_objects, l.objects, 32)) l.objects = 0;
    }
    if (!Region(length, l.ofs_skins, l.skins, kSkinName)) return "skin names outside the file";
    if (!Region(length, l.ofs_st, l.st, 4)) return "texture coordinates outside the file";
    if (!Region(length, l.ofs_tris, l.tris, 12)) return "triangles outside the file";
    if (!Region(length, l.ofs_frames, l.frames, l.frame_size)) return "frames outside the file";
    if (kind == MODEL_MDX && l.objects && !Region(length, l.ofs_objects, l.objects, 32))
        return "objects outside the file";
    return nullptr;
}

// Which step met a missing frame, for naming each missing frame once.
enum FRAME_WARNING : int { WARN_CULL_FRAME, WARN_CULL_OLDFRAME, WARN_DRAW_FRAME, WARN_DRAW_OLDFRAME };

// True the first time a step meets this missing frame of the model: a model
// drawn every frame with a frame it lacks would otherwise fill the console
// with the same line many times a second.
bool FirstFrameWarning(const GlModel* model, FRAME_WARNING step, int frame) {
    const int64_t key = (int64_t(step) << 32) | int64_t(uint32_t(frame));
    for (int i = 0; i < model->frame_warning_count; ++i)
        if (model->frame_warnings[size_t(i)] == key) return false;
    if (model->frame_warning_count >= GL_MODEL_FRAME_WARNINGS) return false;
    model->frame_warnings[size_t(model->frame_warning_count++)] = key;
    return true;
}

// The frame number used for drawing: a missing one is named (as a warning
// with the library, once) and 0 is drawn.
int DrawnFrame(const GlModel* model, int frame, int count, bool old) {
    if (frame >= 0 && frame < count) return frame;
    if (FirstFrameWarning(model, old ? WARN_DRAW_OLDFRAME : WARN_DRAW_FRAME, frame))
        gl.ri.Print(ModelFixes() ? REF_PRINT_ALL : REF_PRINT_DEVELOPER, "R_DrawAliasModel %s: no such %s %d\n",
                model->name, old ? "oldframe" : "frame", frame);
    return 0;
}

// The cull step looks at both frames before it may drop the entity: a
// missing one is named (as a warning with the library, once) under the cull step's
// name, its mdx form for segmented models; the box is then taken from frame 0.
void CullFrameWarnings(const GlModel* model, int frame, int old_frame, int count) {
    const char* step = model->kind == MODEL_MDX ? "R_CullAliasModel_MDX" : "R_CullAliasModel";
    const int level = ModelFixes() ? REF_PRINT_ALL : REF_PRINT_DEVELOPER;
    if ((frame < 0 || frame >= count) && FirstFrameWarning(model, WARN_CULL_FRAME, frame))
        gl.ri.Print(level, "%s %s: no such frame %d\n", step, model->name, frame);
    if ((old_frame < 0 || old_frame >= count) && FirstFrameWarning(model, WARN_CULL_OLDFRAME, old_frame))
        gl.ri.Print(level, "%s %s: no such oldframe %d\n", step, model->name, old_frame);
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

GlAliasData* Gl_LoadAlias(const char* name, const uint8_t* f, int length, MODEL_KIND kind, GlModel* model) {
    Layout l;
    const char* why = ReadHeader(f, length, kind, l);
    if (!why) why = CheckLayout(name, length, kind, ModelFixes(), l);
    if (why) {
        gl.ri.Print(REF_PRINT_ALL, "Mod_LoadAliasModel: %s: %s\n", name, why);
        return nullptr;
    }
    model->high_precision = l.frame_size == kFrameHeader + 7 * l.verts;
    // Animated mdx models in the standard form are dewobbled into a copy,
    // which is loaded in their place.
    if (kind == MODEL_MDX && ModelFixes() && !model->high_precision && gl.cv.dewobble &&
        gl.cv.dewobble->value != 0) {
        const DewobbleLayout d{l.frames, l.verts, l.frame_size, l.ofs_frames, length, l.ofs_end, kMdxOffsetWords,
                               int(std::size(kMdxOffsetWords))};
        std::vector<uint8_t> copy;
        if (Dewobble_File(f, d, copy)) {
            GlAliasData* a = Gl_LoadAlias(name, copy.data(), int(copy.size()), kind, model);
            if (a) {
                model->dewobbled = true;
                model->high_precision = false;
            }
            return a;
        }
    }
    // Indices before anything is allocated.
    for (int i = 0; i < l.tris; ++i) {
        const uint8_t* t = f + l.ofs_tris + i * 12;
        for (int k = 0; k < 3; ++k) {
            const int v = uint16_t(Le_I16(t + k * 2)), st = uint16_t(Le_I16(t + 6 + k * 2));
            if (v >= l.verts || st >= l.st) {
                gl.ri.Print(REF_PRINT_ALL, "Mod_LoadAliasModel: %s: bad triangle %d\n", name, i);
                return nullptr;
            }
        }
    }
    std::vector<GlAliasData::Object> objects;
    if (kind == MODEL_MDX && l.objects) {
        for (int i = 0; i < l.objects; ++i) {
            const uint8_t* o = f + l.ofs_objects + i * 32;
            const int first = Le_I32(o), count = Le_I32(o + 4);
            if (first < 0 || count < 0 || int64_t(first) + count > l.tris) {
                gl.ri.Print(REF_PRINT_ALL, "Mod_LoadAliasModel: %s: bad object %d\n", name, i);
                return nullptr;
            }
            objects.push_back({first, count});
        }
    } else {
        objects.push_back({0, l.tris});
    }
    GlAliasData* a = new GlAliasData;
    a->skin_width = l.skin_w;
    a->skin_height = l.skin_h;
    a->vertex_count = l.verts;
    a->objects = std::move(objects);
    a->triangles.resize(size_t(l.tris) * 6);
    for (int i = 0; i < l.tris * 6; ++i) a->triangles[size_t(i)] = uint16_t(Le_I16(f + l.ofs_tris + i * 2));
    a->st.resize(size_t(l.st) * 2);
    for (int i = 0; i < l.st; ++i) {
        a->st[size_t(i) * 2] = (float(Le_I16(f + l.ofs_st + i * 4)) + 0.5f) / float(l.skin_w);
        a->st[size_t(i) * 2 + 1] = (float(Le_I16(f + l.ofs_st + i * 4 + 2)) + 0.5f) / float(l.skin_h);
    }
    a->frames.resize(size_t(l.frames));
    float mins[3] = {1e9f, 1e9f, 1e9f}, maxs[3] = {-1e9f, -1e9f, -1e9f};
    for (int i = 0; i < l.frames; ++i) {
        const uint8_t* p = f + l.ofs_frames + int64_t(i) * l.frame_size;
        GlAliasFrame& fr = a->frames[size_t(i)];
        for (int k = 0; k < 3; ++k) {
            fr.scale[k] = F32(p + k * 4);
            fr.translate[k] = F32(p + 12 + k * 4);
        }
        fr.verts.assign(p + kFrameHeader, p + kFrameHeader + size_t(l.verts) * 4);
        // High-precision frames keep a signed fraction (1/256) of each
        // coordinate after the vertices.
        if (l.frame_size == kFrameHeader + 7 * l.verts) {
            const uint8_t* q = p + kFrameHeader + size_t(l.verts) * 4;
            fr.fractions.assign(q, q + size_t(l.verts) * 3);
        }
        for (int v = 0; v < l.verts; ++v)
            for (int k = 0; k < 3; ++k) {
                const float c = Gl_AliasCoordinate(fr, v, k) * fr.scale[k] + fr.translate[k];
                mins[k] = std::min(mins[k], c);
                maxs[k] = std::max(maxs[k], c);
            }
    }
    float r2 = 0;
    for (int k = 0; k < 3; ++k) {
        model->mins[k] = mins[k];
        model->maxs[k] = maxs[k];
        const float m = std::max(std::fabs(mins[k]), std::fabs(maxs[k]));
        r2 += m * m;
    }
    model->radius = std::sqrt(r2);
    for (int i = 0; i < l.skins && model->skin_count < GL_MAX_MODEL_SKINS; ++i) {
        char skin[kSkinName + 1] = {};
        memcpy(skin, f + l.ofs_skins + i * kSkinName, kSkinName);
        if (!skin[0]) continue;
        GlImage* image = Gl_FindImage(skin, IMAGE_SKIN);
        if (image) model->skins[model->skin_count++] = image;
    }
    return a;
}

namespace {

bool EntityDrawing() { return ref_patch_record.switches.entity_drawing != 0; }

// A light that reaches an entity: the way to it (a unit vector) and its
// colour scaled by its strength there (reach left / 255).
struct EntityLight {
    float dir[3];
    float colour[3];
    float near_add[3];   // a light within 60 units: its colour x intensity / 256, else 0
};

constexpr float kNearLight = 60.0f;
// View flags of a view drawn without the world (0x40) or apart from it
// (0x02): its entities get no directional light and cast no shadow.
constexpr int kViewSkipsLights = 0x42;

// Up to GL_MAX_ENTITY_LIGHTS of the level's light sources and the frame's
// dynamic lights that reach `at`, strongest first; a light on the point
// itself is left out.
int GatherLights(const float* at, bool weapon, EntityLight* out) {
    struct Found {
        float strength;
        EntityLight light;
    } found[GL_MAX_ENTITY_LIGHTS];
    int count = 0;
    auto consider = [&](const float* origin, float radius, const float* colour) {
        float d[3] = {origin[0] - at[0], origin[1] - at[1], origin[2] - at[2] + (weapon ? 30.0f : 0.0f)};
        const float dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const float strength = radius - dist;
        if (dist < 1 || strength <= 0) return;
        Found f;
        f.strength = strength;
        for (int k = 0; k < 3; ++k) {
            f.light.dir[k] = d[k] / dist;
            f.light.colour[k] = colour[k] * strength / 255.0f;
            f.light.near_add[k] = dist < kNearLight ? colour[k] * strength / 256.0f : 0.0f;
        }
        if (count < GL_MAX_ENTITY_LIGHTS) {
            found[count++] = f;
            return;
        }
        Found* weakest = std::min_element(found, found + count, [](const Found& a, const Found& b) { return a.strength < b.strength; });
        if (weakest->strength < strength) *weakest = f;
    };
    if (gl.world)
        for (const GlLightSource& l : gl.world->lights) consider(l.origin, l.radius, l.colour);
    for (int i = 0; i < Gl_DynamicLightCount(); ++i) {
        float origin[3], radius, colour[3];
        Gl_DynamicLight(i, origin, &radius, colour);
        // Dynamic light colours are per unit of reach: brought to 0..1.
        const float top = std::max({colour[0], colour[1], colour[2], 1e-6f});
        for (float& c : colour) c /= top;
        consider(origin, radius, colour);
    }
    // Strongest first; a dozen entries at most, so an insertion sort.
    for (int i = 1; i < count; ++i) {
        const Found f = found[i];
        int j = i;
        for (; j > 0 && found[j - 1].strength < f.strength; --j) found[j] = found[j - 1];
        found[j] = f;
    }
    for (int i = 0; i < count; ++i) out[i] = found[i].light;
    return count;
}

// Where a shadow falls from: the light with the best score (brightest part x
// reach / distance, above 2) not more than 24 units below the entity; none
// (straight down) otherwise.
bool ShadowLight(const float* at, float* light) {
    float best = 2;
    bool any = false;
    auto consider = [&](const float* origin, float radius, const float* colour) {
        const float dz = origin[2] - at[2];
        if (dz < -24) return;
        const float d[3] = {origin[0] - at[0], origin[1] - at[1], std::max(dz, 0.1f)};
        const float dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const float score = std::max({colour[0], colour[1], colour[2]}) * radius / std::max(dist, 1.0f);
        if (score <= best) return;
        best = score;
        any = true;
        light[0] = origin[0];
        light[1] = origin[1];
        light[2] = at[2] + std::max(dz, 0.1f);
    };
    if (gl.world)
        for (const GlLightSource& l : gl.world->lights) consider(l.origin, l.radius, l.colour);
    const int dynamic = Gl_DynamicLightCount();
    for (int i = 0; i < dynamic; ++i) {
        float origin[3], radius, colour[3];
        Gl_DynamicLight(i, origin, &radius, colour);
        if (dynamic > 1 && origin[2] - at[2] > 150) continue;
        const float top = std::max({colour[0], colour[1], colour[2], 1e-6f});
        for (float& c : colour) c /= top;
        consider(origin, radius, colour);
    }
    return any;
}

// World position of a model-space point.
void ToWorld(const RefEntity* e, const float* axes, float scale, const float* p, float* out) {
    for (int k = 0; k < 3; ++k)
        out[k] = e->origin[size_t(k)] + scale * (p[0] * axes[k] - p[1] * axes[3 + k] + p[2] * axes[6 + k]);
}

// The model's shadow on the ground under it, black at the alpha its height
// gives, thrown away from the strongest light near it; each pixel is
// darkened once (the stencil buffer, or the shadow's own depth).
void DrawShadow(const RefEntity* e, const GlAliasData* a, const std::vector<float>& pos, const float* axes,
                float scale, float entity_alpha) {
    if (e->flags & (RENDER_WEAPONMODEL | RENDER_NOSHADOW)) return;
    float ground;
    if (!Gl_GroundBelow(e->origin.data(), 1024, &ground) || ground >= gl.view.view_origin[2]) return;
    float alpha = Gl_ShadowAlpha(e->origin[2] - ground);
    if (e->flags & RENDER_TRANSLUCENT) alpha *= entity_alpha;
    if (alpha <= 0) return;
    float light[3];
    const bool lean = ShadowLight(e->origin.data(), light);
    std::vector<float> flat(pos.size());
    for (size_t v = 0; v * 3 < pos.size(); ++v) {
        float w[3];
        ToWorld(e, axes, scale, &pos[v * 3], w);
        const float h = std::max(w[2] - ground, 0.0f);
        float dx = 0, dy = 0;
        if (lean && light[2] > w[2] + 1) {
            const float f = h / (light[2] - w[2]);
            dx = (w[0] - light[0]) * f;
            dy = (w[1] - light[1]) * f;
            const float len = std::sqrt(dx * dx + dy * dy), most = 1.5f * h;
            if (len > most) {
                dx *= most / len;
                dy *= most / len;
            }
        }
        flat[v * 3] = w[0] + dx;
        flat[v * 3 + 1] = w[1] + dy;
        flat[v * 3 + 2] = ground;
    }
    const bool stencil = ref_patch_record.switches.stencil_pass && ref_patch_record.gl.stencil_bits > 0;
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -2);
    if (stencil) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, 0, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        glDepthMask(GL_FALSE);
    } else {
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
    }
    glColor4f(0, 0, 0, alpha);
    const size_t triangles = a->triangles.size() / 6;
    if (stencil) {
        glBegin(GL_TRIANGLES);
        for (size_t t = 0; t < triangles; ++t)
            for (int k = 0; k < 3; ++k) glVertex3fv(&flat[size_t(a->triangles[t * 6 + size_t(k)]) * 3]);
        glEnd();
    } else {
        // Without a stencil buffer each triangle lies a step of depth below
        // the one before it, so where one was drawn the next fails the test.
        for (size_t t = 0; t < triangles; ++t) {
            glPolygonOffset(-1, -float(triangles - t) - 2);
            glBegin(GL_TRIANGLES);
            for (int k = 0; k < 3; ++k) glVertex3fv(&flat[size_t(a->triangles[t * 6 + size_t(k)]) * 3]);
            glEnd();
        }
    }
    // The translucency pass, when one is marking, goes on.
    if (stencil) Gl_StencilPassApply();
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
}

// A face's colour from the lights near the entity: a floor from the light
// under it (less for faces turned down), plus each light on the faces turned
// to it; brought back under 1 by the brightest channel.
// The floor: with "h~brido" (2 and above) and for full-bright entities a
// minimum from the ambient light (less for faces turned down); with
// "original" (1) the renderer's own shade of the face.
void DirectionalShade(const RefEntity* e, const float* axes, const float* n, float len, const float* ambient,
                      const float* own, const EntityLight* lights, int count, bool hybrid, float* out) {
    float w[3] = {0, 0, 1};
    if (len > 0)
        for (int k = 0; k < 3; ++k) w[k] = (n[0] * axes[k] - n[1] * axes[3 + k] + n[2] * axes[6 + k]) / len;
    const bool bright = e->flags & RENDER_FULLBRIGHT;
    for (int k = 0; k < 3; ++k) out[k] = bright || hybrid ? Gl_ShadeMinimum(w[2], bright, ambient[k]) : own[k];
    for (int i = 0; i < count; ++i) {
        const float facing = w[0] * lights[i].dir[0] + w[1] * lights[i].dir[1] + w[2] * lights[i].dir[2];
        if (facing > 0)
            for (int k = 0; k < 3; ++k) out[k] += facing * lights[i].colour[k];
        for (int k = 0; k < 3; ++k) out[k] += lights[i].near_add[k];
    }
    const float top = std::max({out[0], out[1], out[2]});
    if (top > 1)
        for (int k = 0; k < 3; ++k) out[k] /= top;
    if (e->flags & RENDER_PULSE) {
        const float pulse = 0.02f * std::sin(7.0f * gl.view.time);
        for (int k = 0; k < 3; ++k) out[k] = std::max(out[k] + pulse, 0.2f * out[k]);
    }
}

// The view weapon's own projection: a wide view draws it at a narrower
// field (74 plus 0.4 of the rest, at most 95).
void BeginWeaponProjection() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    const float fov_x = std::min(74.0f + (gl.view.fov_x - 74.0f) * 0.4f, 95.0f);
    const float aspect = gl.view.height > 0 ? float(gl.view.width) / float(gl.view.height) : 1.0f;
    const float xmax = 4.0f * std::tan(fov_x * float(M_PI) / 360.0f), ymax = xmax / aspect;
    glLoadIdentity();
    glFrustum(-xmax, xmax, -ymax, ymax, 4.0, 8192.0);
    glMatrixMode(GL_MODELVIEW);
}

void EndWeaponProjection() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace

void Gl_DrawAliasModel(const RefEntity* e, const GlModel* model) {
    const GlAliasData* a = model->alias;
    if (!a || (e->flags & RENDER_VIEWERMODEL)) return;
    const int count = int(a->frames.size());
    // The view weapon is never culled, so only the drawing checks its frames.
    if (!(e->flags & RENDER_WEAPONMODEL)) CullFrameWarnings(model, e->frame, e->old_frame, count);
    float back = (gl.cv.lerpmodels && gl.cv.lerpmodels->value == 0) ? 0.0f : std::clamp(e->back_lerp, 0.0f, 1.0f);
    const float scale = 1.0f + e->scale;
    const float radius = model->radius * std::max(scale, 1.0f);
    const float mins[3] = {e->origin[0] - radius, e->origin[1] - radius, e->origin[2] - radius};
    const float maxs[3] = {e->origin[0] + radius, e->origin[1] + radius, e->origin[2] + radius};
    if (!(e->flags & RENDER_WEAPONMODEL) && Gl_CullBox(mins, maxs)) return;
    const int frame = DrawnFrame(model, e->frame, count, false), old = DrawnFrame(model, e->old_frame, count, true);

    float light[3] = {1, 1, 1};
    if (!(e->flags & RENDER_FULLBRIGHT)) {
        Gl_LightPoint(e->origin.data(), light);
        const float floor_light = (e->flags & RENDER_MINLIGHT) ? 0.25f : 0.1f;
        for (float& c : light) c = std::clamp(c, floor_light, 1.5f);
    }
    float alpha = (e->flags & RENDER_TRANSLUCENT) && e->alpha > 0 ? std::min(e->alpha, 1.0f) : 1.0f;
    const bool patched = EntityDrawing();
    const bool weapon = e->flags & RENDER_WEAPONMODEL;
    // With the library the view weapon takes cl_gunalpha, unless the
    // client's scene hook already made it see-through by that alpha.
    if (patched && weapon && !(e->flags & RENDER_TRANSLUCENT) && gl.cv.gunalpha && gl.cv.gunalpha->value < 1)
        alpha *= std::max(gl.cv.gunalpha->value, 0.0f);
    // Directional light: the lights near the entity shade the faces turned
    // to them, over a floor from the light under it.
    EntityLight lights[GL_MAX_ENTITY_LIGHTS];
    int light_count = 0;
    // A view without the world (a menu's model view, flags 0x42) is not lit
    // by the last level's lights.
    const float setting = gl.cv.directional ? gl.cv.directional->value : 0.0f;
    const bool directional = patched && setting != 0 && !(gl.cv.fullbright && gl.cv.fullbright->value != 0) &&
                             !(gl.view.render_flags & kViewSkipsLights);
    const bool hybrid = setting >= 2;
    if (directional) light_count = GatherLights(e->origin.data(), weapon, lights);
    // Ambient: white for full-bright entities, else the light under it
    // within 1024 units (white when there is no face that near).
    float ambient[3] = {1, 1, 1};
    if (directional && !(e->flags & RENDER_FULLBRIGHT)) Gl_LightPoint(e->origin.data(), ambient, 1024, 1);
    float axes[9];
    Gl_AngleVectors(e->angles, axes, axes + 3, axes + 6);

    // Interpolated vertices in model space.
    const GlAliasFrame& fr = a->frames[size_t(frame)];
    const GlAliasFrame& of = a->frames[size_t(old)];
    std::vector<float> pos(size_t(a->vertex_count) * 3);
    for (int v = 0; v < a->vertex_count; ++v)
        for (int k = 0; k < 3; ++k) {
            const float now = Gl_AliasCoordinate(fr, v, k) * fr.scale[k] + fr.translate[k];
            const float then = Gl_AliasCoordinate(of, v, k) * of.scale[k] + of.translate[k];
            pos[size_t(v) * 3 + size_t(k)] = Lerp(now, then, back);
        }

    if (patched && !(gl.view.render_flags & kViewSkipsLights)) DrawShadow(e, a, pos, axes, scale > 0 ? scale : 1.0f, alpha);
    if (patched && weapon && gl.view.fov_x > 74) BeginWeaponProjection();

    glPushMatrix();
    glTranslatef(e->origin[0], e->origin[1], e->origin[2]);
    glRotatef(e->angles[1], 0, 0, 1);
    glRotatef(-e->angles[0], 0, 1, 0);
    glRotatef(-e->angles[2], 1, 0, 0);
    if (scale != 1.0f && scale > 0) glScalef(scale, scale, scale);
    if (e->flags & RENDER_DEPTHHACK) glDepthRange(0, 0.3);
    glEnable(GL_TEXTURE_2D);
    // A see-through view weapon shows only its near side: its depth is laid
    // first, then its faces blend where they are nearest.
    if (patched && weapon && alpha < 1) {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glBegin(GL_TRIANGLES);
        for (size_t t = 0; t * 6 < a->triangles.size(); ++t)
            for (int k = 0; k < 3; ++k) glVertex3fv(&pos[size_t(a->triangles[t * 6 + size_t(k)]) * 3]);
        glEnd();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if (alpha < 1) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    }
    // Bright team skins: the skin doubled over a fixed shade of 0.75.
    const bool bright = ref_patch_record.switches.bright_skins && (e->flags & RENDER_BRIGHTSKIN);
    if (bright) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0f);
    }
    for (size_t o = 0; o < a->objects.size(); ++o) {
        // The object's skin: the entity's own picture, a part skin, the
        // numbered skin, or the model's first.
        const GlImage* skin = nullptr;
        if (e->skin) skin = reinterpret_cast<const GlImage*>(e->skin);
        else {
            int index = e->skin_number;
            if (e->part_skins_valid && o < size_t(MAX_PART_SKINS)) index = e->part_skins[o];
            if (index >= 0 && index < model->skin_count) skin = model->skins[index];
            else if (model->skin_count > 0) skin = model->skins[0];
        }
        glBindTexture(GL_TEXTURE_2D, skin && skin->texture ? skin->texture : gl.checker_texture);
        const GlAliasData::Object& ob = a->objects[o];
        glBegin(GL_TRIANGLES);
        for (int t = ob.first_triangle; t < ob.first_triangle + ob.triangle_count; ++t) {
            const uint16_t* tri = &a->triangles[size_t(t) * 6];
            const float* p0 = &pos[size_t(tri[0]) * 3];
            const float* p1 = &pos[size_t(tri[1]) * 3];
            const float* p2 = &pos[size_t(tri[2]) * 3];
            // Shade by the triangle's facing: lit from above.
            const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (bright) {
                glColor4f(0.75f, 0.75f, 0.75f, alpha);
            } else if (directional) {
                // A face looks the way its winding says (counter-clockwise
                // seen from outside). Guessing from the model's middle turned
                // the tops of flat parts lying below it (a tray under its
                // bottles, papers beside a can) to the floor: near black.
                float c[3];
                const float shade = len > 0 ? 0.7f + 0.3f * std::fabs(n[2] / len) : 1.0f;
                const float own[3] = {light[0] * shade, light[1] * shade, light[2] * shade};
                DirectionalShade(e, axes, n, len, ambient, own, lights, light_count, hybrid, c);
                glColor4f(c[0], c[1], c[2], alpha);
            } else {
                const float shade = len > 0 ? 0.7f + 0.3f * std::fabs(n[2] / len) : 1.0f;
                glColor4f(light[0] * shade, light[1] * shade, light[2] * shade, alpha);
            }
            for (int k = 0; k < 3; ++k) {
                glTexCoord2f(a->st[size_t(tri[3 + k]) * 2], a->st[size_t(tri[3 + k]) * 2 + 1]);
                glVertex3fv(&pos[size_t(tri[k]) * 3]);
            }
        }
        glEnd();
    }
    if (bright) {
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    if (alpha < 1) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    if (e->flags & RENDER_DEPTHHACK) glDepthRange(0, 1);
    glColor4f(1, 1, 1, 1);
    glPopMatrix();
    if (patched && weapon && gl.view.fov_x > 74) EndWeaponProjection();
}
