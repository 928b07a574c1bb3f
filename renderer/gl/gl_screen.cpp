// The screen services of the renderer's patch record: the 2-D projection
// size, blended fills, picture colour modulation, dropping pictures by name
// and what the library may ask about a loaded model.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "renderer/gl/gl_local.h"

namespace {

// Infinities become 0 as well as NaN, which std::clamp would let through; finite values are
// clamped, so 1.5 gives 1 and -0.2 gives 0.
float Channel(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

void Set2dSize(int width, int height) {
    // One bad side voids both, so 640 x 0 is stored as 0 x 0. Without a context the size is only
    // stored.
    const bool valid = width > 0 && height > 0;
    gl.ortho_width = valid ? width : 0;
    gl.ortho_height = valid ? height : 0;
    if (gl.context) Gl_Set2D();
}

void FillRgba(int x, int y, int w, int h, const float* rgba) {
    if (!rgba || !gl.context) return;
    Gl_FillRectColor(x, y, w, h, Channel(rgba[0]), Channel(rgba[1]), Channel(rgba[2]), Channel(rgba[3]));
}

void PicColour(const float* rgba) {
    // Null turns modulation off and resets the stored colour to opaque white.
    gl.pic_modulated = rgba != nullptr;
    for (int k = 0; k < 4; ++k) gl.pic_colour[k] = rgba ? Channel(rgba[k]) : 1.0f;
}

// A picture's file path begins with the prefix (either of its two forms).
bool PicMatches(const char* name, const char* prefix, size_t length) {
    // The stored name is compared first; the game path is built only when that fails.
    if (!strncmp(name, prefix, length)) return true;
    char path[PIC_PATH_SIZE];
    return Pic_GamePath(name, path, sizeof(path), false) && !strncmp(path, prefix, length);
}

int DropPics(const char* prefix) {
    // An empty prefix has length 0 and strncmp would then match every picture, so it drops none.
    if (!prefix || !prefix[0]) return 0;
    const size_t length = strlen(prefix);
    int dropped = 0;
    for (int i = 0; i < gl.image_count; ++i) {
        GlImage& im = gl.images[i];
        if (!im.name[0] || im.kind != IMAGE_PIC || !PicMatches(im.name, prefix, length)) continue;
        // Deleting a texture needs a context, but the slot is cleared either way.
        if (im.texture && gl.context) glDeleteTextures(1, &im.texture);
        // The slot is emptied in place and image_count stays, so other images keep their index and
        // address; the empty name makes later passes skip it.
        im = GlImage{};
        ++dropped;
    }
    return dropped;
}

// The model behind a handle, when it is one of this renderer's.
const GlModel* Model(const RefModel* handle) {
    const auto* m = reinterpret_cast<const GlModel*>(handle);
    // The handle is checked against the model array before anything is read through it.
    if (!m || m < gl.models || m >= gl.models + gl.model_count) return nullptr;
    return m->name[0] ? m : nullptr;
}

int ModelKind(const RefModel* handle) {
    const GlModel* m = Model(handle);
    if (!m) return REF_MODEL_NONE;
    switch (m->kind) {
        case MODEL_BRUSH: return REF_MODEL_BRUSH;
        case MODEL_MD2: return REF_MODEL_MD2;
        case MODEL_MDX: return REF_MODEL_MDX;
        default: return REF_MODEL_NONE;
    }
}

int ModelLoaded(const RefModel* handle) {
    const GlModel* m = Model(handle);
    if (!m) return 0;
    // A brush model counts as loaded by its kind alone; other kinds need their alias data.
    return m->kind == MODEL_BRUSH || m->alias ? 1 : 0;
}

int ModelFrames(const RefModel* handle) {
    const GlModel* m = Model(handle);
    if (!m) return 0;
    if (m->kind == MODEL_BRUSH) return 1;
    return m->alias ? int(m->alias->frames.size()) : 0;
}

int ModelFrameBox(const RefModel* handle, int frame, float* mins, float* maxs) {
    const GlModel* m = Model(handle);
    // ModelFrames gives 0 for a non-brush model without alias data, so passing this range check
    // also guarantees that m->alias can be read below.
    if (!m || !mins || !maxs || frame < 0 || frame >= ModelFrames(handle)) return 0;
    if (m->kind == MODEL_BRUSH) {
        for (int k = 0; k < 3; ++k) {
            mins[k] = m->mins[k];
            maxs[k] = m->maxs[k];
        }
        return 1;
    }
    const GlAliasFrame& f = m->alias->frames[size_t(frame)];
    // The limits start inverted so that the first vertex replaces both.
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    // Each vertex takes four bytes; the first three are its packed coordinates and the fourth is
    // not needed for the box.
    const size_t count = f.verts.size() / 4;
    for (size_t v = 0; v < count; ++v)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], int(f.verts[v * 4 + size_t(k)]));
            hi[k] = std::max(hi[k], int(f.verts[v * 4 + size_t(k)]));
        }
    // Without vertices the inverted limits would survive; zeros shrink the box to the frame's
    // translate point.
    if (count == 0) lo[0] = lo[1] = lo[2] = hi[0] = hi[1] = hi[2] = 0;
    for (int k = 0; k < 3; ++k) {
        // Bytes are unpacked with the frame's own scale and offset: translate -16, scale 0.25 and
        // bytes 8 to 200 give -14 to 34.
        mins[k] = f.translate[k] + f.scale[k] * float(lo[k]);
        maxs[k] = f.translate[k] + f.scale[k] * float(hi[k]);
    }
    return 1;
}

}  // namespace

void Gl_InstallScreenServices(RefPatchRecord* record) {
    RefPatchScreen& s = record->screen;
    s.set_2d_size = Set2dSize;
    s.fill_rgba = FillRgba;
    s.pic_colour = PicColour;
    s.drop_pics = DropPics;
    s.model_kind = ModelKind;
    s.model_loaded = ModelLoaded;
    s.model_frames = ModelFrames;
    s.model_frame_box = ModelFrameBox;
}
