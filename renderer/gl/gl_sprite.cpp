// Sprites (".sp2"): a list of frames, each a picture drawn as a square that
// faces the view with its hot spot on the entity's origin. The file is
// checked whole before anything of it is used.
#include <algorithm>
#include <cstring>

#include "renderer/gl/gl_local.h"
#include "shared/bytes.h"

namespace {

constexpr int kHeader = 12;
constexpr int kFrameBytes = 16 + GL_SPRITE_NAME;
constexpr int kMaxSize = 1024;

}  // namespace

GlSpriteData* Gl_LoadSprite(const char* name, const uint8_t* f, int length) {
    const char* bad = nullptr;
    int count = 0;
    if (length < kHeader || memcmp(f, "BVS2", 4) != 0) bad = "wrong magic";
    else if (Le_I32(f + 4) != 2) bad = "wrong version number";
    else if ((count = Le_I32(f + 8)) < 1 || count > GL_SPRITE_FRAMES) bad = "bad frame count";
    else if (length < kHeader + count * kFrameBytes) bad = "frames outside the file";
    if (bad) {
        gl.ri.Print(REF_PRINT_ALL, "%s: %s\n", name, bad);
        return nullptr;
    }
    auto* sprite = new GlSpriteData{};
    sprite->count = count;
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = f + kHeader + i * kFrameBytes;
        GlSpriteFrame& frame = sprite->frames[i];
        frame.width = Le_I32(p);
        frame.height = Le_I32(p + 4);
        frame.origin_x = Le_I32(p + 8);
        frame.origin_y = Le_I32(p + 12);
        char picture[GL_SPRITE_NAME];
        memcpy(picture, p + 16, sizeof(picture));
        picture[GL_SPRITE_NAME - 1] = 0;
        if (frame.width < 1 || frame.width > kMaxSize || frame.height < 1 || frame.height > kMaxSize) {
            gl.ri.Print(REF_PRINT_ALL, "%s: frame %d has a bad size\n", name, i);
            delete sprite;
            return nullptr;
        }
        frame.image = picture[0] ? Gl_FindImage(picture, IMAGE_SKIN) : nullptr;
    }
    return sprite;
}

void Gl_FreeSprite(GlSpriteData* sprite) {
    delete sprite;
}

// A sprite the new level asked for keeps its pictures through the end of
// the load, as a model keeps its skins.
void Gl_TouchSprite(const GlSpriteData* sprite) {
    if (!sprite) return;
    for (int i = 0; i < sprite->count; ++i)
        if (sprite->frames[i].image) sprite->frames[i].image->registration = gl.registration;
}

void Gl_DrawSprite(const RefEntity* e, const GlModel* model) {
    const GlSpriteData* sprite = model->sprite;
    if (!sprite || sprite->count < 1) return;
    const GlSpriteFrame& frame = sprite->frames[std::clamp(e->frame, 0, sprite->count - 1)];
    const float alpha = (e->flags & RENDER_TRANSLUCENT) && e->alpha > 0 ? std::min(e->alpha, 1.0f) : 1.0f;
    glEnable(GL_TEXTURE_2D);
    // A missing picture shows the checker, as a missing skin does.
    glBindTexture(GL_TEXTURE_2D, frame.image && frame.image->texture ? frame.image->texture : gl.checker_texture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glColor4f(1, 1, 1, alpha);
    // Corners from the hot spot: left = -x, right = w - x, top = y, bottom = y - h.
    const float left = -static_cast<float>(frame.origin_x);
    const float right = static_cast<float>(frame.width - frame.origin_x);
    const float top = static_cast<float>(frame.origin_y);
    const float bottom = static_cast<float>(frame.origin_y - frame.height);
    const auto corner = [&](float s, float t, float across, float up) {
        glTexCoord2f(s, t);
        glVertex3f(e->origin[0] + gl.right[0] * across + gl.up[0] * up,
                   e->origin[1] + gl.right[1] * across + gl.up[1] * up,
                   e->origin[2] + gl.right[2] * across + gl.up[2] * up);
    };
    glBegin(GL_QUADS);
    corner(0, 0, left, top);
    corner(1, 0, right, top);
    corner(1, 1, right, bottom);
    corner(0, 1, left, bottom);
    glEnd();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
}
