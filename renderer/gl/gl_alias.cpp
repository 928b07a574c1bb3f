// Alias models: md2 and segmented mdx files (objects with skins of their
// own). The loader checks every count, offset and index against the file
// before it allocates anything; drawing interpolates between two frames
// (back_lerp), clamps frame numbers beyond the model, applies the entity's
// scale, part skins, light and translucency.
#include <algorithm>
#include <cmath>
#include <cstring>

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

const char* CheckLayout(const uint8_t* f, int length, MODEL_KIND kind, Layout& l) {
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
    if (l.skin_w <= 0 || l.skin_h <= 0 || l.skin_w > 4096 || l.skin_h > 4096) return "bad skin size";
    if (l.skins < 0 || l.skins > GL_MAX_MODEL_SKINS) return "bad skin count";
    if (l.verts < 1 || l.verts > kMaxVertices) return "bad vertex count";
    if (l.st < 1 || l.st > kMaxSt) return "bad texture coordinate count";
    if (l.tris < 1 || l.tris > kMaxTriangles) return "bad triangle count";
    if (l.frames < 1 || l.frames > kMaxFrames) return "bad frame count";
    if (kind == MODEL_MDX && (l.objects < 1 || l.objects > kMaxObjects)) return "bad object count";
    if (l.frame_size != kFrameHeader + 4 * l.verts && l.frame_size != kFrameHeader + 7 * l.verts)
        return "bad frame size";
    if (l.ofs_end < 0 || l.ofs_end > length) return "file shorter than its header says";
    if (!Region(length, l.ofs_skins, l.skins, kSkinName)) return "skin names outside the file";
    if (!Region(length, l.ofs_st, l.st, 4)) return "texture coordinates outside the file";
    if (!Region(length, l.ofs_tris, l.tris, 12)) return "triangles outside the file";
    if (!Region(length, l.ofs_frames, l.frames, l.frame_size)) return "frames outside the file";
    if (kind == MODEL_MDX && !Region(length, l.ofs_objects, l.objects, 32)) return "objects outside the file";
    return nullptr;
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

GlAliasData* Gl_LoadAlias(const char* name, const uint8_t* f, int length, MODEL_KIND kind, GlModel* model) {
    Layout l;
    if (const char* why = CheckLayout(f, length, kind, l)) {
        gl.ri.Print(REF_PRINT_ALL, "Mod_LoadAliasModel: %s: %s\n", name, why);
        return nullptr;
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
    if (kind == MODEL_MDX) {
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
        // High-precision frames keep their fraction bytes after the vertices;
        // the whole parts are enough here.
        fr.verts.assign(p + kFrameHeader, p + kFrameHeader + size_t(l.verts) * 4);
        for (int v = 0; v < l.verts; ++v)
            for (int k = 0; k < 3; ++k) {
                const float c = float(fr.verts[size_t(v) * 4 + size_t(k)]) * fr.scale[k] + fr.translate[k];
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

void Gl_DrawAliasModel(const RefEntity* e, const GlModel* model) {
    const GlAliasData* a = model->alias;
    if (!a || (e->flags & RENDER_VIEWERMODEL)) return;
    const int count = int(a->frames.size());
    int frame = e->frame, old = e->old_frame;
    if (frame < 0 || frame >= count) {
        gl.ri.Print(REF_PRINT_DEVELOPER, "R_DrawAliasModel %s: no such frame %d\n", model->name, frame);
        frame = 0;
    }
    if (old < 0 || old >= count) {
        gl.ri.Print(REF_PRINT_DEVELOPER, "R_DrawAliasModel %s: no such oldframe %d\n", model->name, old);
        old = 0;
    }
    float back = (gl.cv.lerpmodels && gl.cv.lerpmodels->value == 0) ? 0.0f : std::clamp(e->back_lerp, 0.0f, 1.0f);
    const float scale = 1.0f + e->scale;
    const float radius = model->radius * std::max(scale, 1.0f);
    const float mins[3] = {e->origin[0] - radius, e->origin[1] - radius, e->origin[2] - radius};
    const float maxs[3] = {e->origin[0] + radius, e->origin[1] + radius, e->origin[2] + radius};
    if (!(e->flags & RENDER_WEAPONMODEL) && Gl_CullBox(mins, maxs)) return;

    float light[3] = {1, 1, 1};
    if (!(e->flags & RENDER_FULLBRIGHT)) {
        Gl_LightPoint(e->origin.data(), light);
        const float floor_light = (e->flags & RENDER_MINLIGHT) ? 0.25f : 0.1f;
        for (float& c : light) c = std::clamp(c, floor_light, 1.5f);
    }
    const float alpha = (e->flags & RENDER_TRANSLUCENT) && e->alpha > 0 ? std::min(e->alpha, 1.0f) : 1.0f;

    // Interpolated vertices in model space.
    const GlAliasFrame& fr = a->frames[size_t(frame)];
    const GlAliasFrame& of = a->frames[size_t(old)];
    std::vector<float> pos(size_t(a->vertex_count) * 3);
    for (int v = 0; v < a->vertex_count; ++v)
        for (int k = 0; k < 3; ++k) {
            const float now = float(fr.verts[size_t(v) * 4 + size_t(k)]) * fr.scale[k] + fr.translate[k];
            const float then = float(of.verts[size_t(v) * 4 + size_t(k)]) * of.scale[k] + of.translate[k];
            pos[size_t(v) * 3 + size_t(k)] = Lerp(now, then, back);
        }

    glPushMatrix();
    glTranslatef(e->origin[0], e->origin[1], e->origin[2]);
    glRotatef(e->angles[1], 0, 0, 1);
    glRotatef(-e->angles[0], 0, 1, 0);
    glRotatef(-e->angles[2], 1, 0, 0);
    if (scale != 1.0f && scale > 0) glScalef(scale, scale, scale);
    if (e->flags & RENDER_DEPTHHACK) glDepthRange(0, 0.3);
    glEnable(GL_TEXTURE_2D);
    if (alpha < 1) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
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
            const float shade = len > 0 ? 0.7f + 0.3f * std::fabs(n[2] / len) : 1.0f;
            glColor4f(light[0] * shade, light[1] * shade, light[2] * shade, alpha);
            for (int k = 0; k < 3; ++k) {
                glTexCoord2f(a->st[size_t(tri[3 + k]) * 2], a->st[size_t(tri[3 + k]) * 2 + 1]);
                glVertex3fv(&pos[size_t(tri[k]) * 3]);
            }
        }
        glEnd();
    }
    if (alpha < 1) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    if (e->flags & RENDER_DEPTHHACK) glDepthRange(0, 1);
    glColor4f(1, 1, 1, 1);
    glPopMatrix();
}
