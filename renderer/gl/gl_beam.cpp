// Coloured laser beams from the patch library's table (its switch and slot
// in the patch record): after the translucent entities, each beam fired in
// the last 800 ms is drawn as two quads along it facing the viewer (the
// body, for its first 300 ms) and a glow where it ends, with the laser
// texture the renderer makes once.
#include <cmath>

#include "renderer/gl/gl_laser.h"
#include "renderer/gl/gl_local.h"

namespace {

// The body's texture runs along its first half, to the middle of its last
// texel column (the glow's first column, clear, is never blended in).
constexpr float kBodyEnd = (float(GL_LASER_WIDTH / 2) - 0.5f) / float(GL_LASER_WIDTH);

// A point or direction read from the library: finite and inside the world.
bool Usable(const Vector3& v, float limit) {
    for (float x : v)
        if (!std::isfinite(x) || std::fabs(x) > limit) return false;
    return true;
}

float Clamp01(float x) { return std::isfinite(x) ? std::fmin(std::fmax(x, 0.0f), 1.0f) : 0.0f; }

void Quad(const float* a, const float* b, const float* side, float s0, float s1) {
    glTexCoord2f(s0, 0);
    glVertex3f(a[0] + side[0], a[1] + side[1], a[2] + side[2]);
    glTexCoord2f(s1, 0);
    glVertex3f(b[0] + side[0], b[1] + side[1], b[2] + side[2]);
    glTexCoord2f(s1, 1);
    glVertex3f(b[0] - side[0], b[1] - side[1], b[2] - side[2]);
    glTexCoord2f(s0, 1);
    glVertex3f(a[0] - side[0], a[1] - side[1], a[2] - side[2]);
}

void DrawOne(const RefBeam& b) {
    GlLaserLook look;
    if (!Gl_LaserLookAt(float(b.age), &look)) return;
    constexpr float kWorld = 65536.0f;
    if (!Usable(b.start, kWorld) || !Usable(b.end, kWorld) || !Usable(b.normal, 2.0f)) return;
    const float colour[3] = {Clamp01(b.colour[0]), Clamp01(b.colour[1]), Clamp01(b.colour[2])};
    const float* start = b.start.data();
    const float* end = b.end.data();
    if (look.body) {
        // Across the beam and the line of sight: the quads face the viewer.
        float dir[3], to_view[3], side[3];
        for (int k = 0; k < 3; ++k) {
            dir[k] = end[k] - start[k];
            to_view[k] = gl.view.view_origin[size_t(k)] - start[k];
        }
        side[0] = dir[1] * to_view[2] - dir[2] * to_view[1];
        side[1] = dir[2] * to_view[0] - dir[0] * to_view[2];
        side[2] = dir[0] * to_view[1] - dir[1] * to_view[0];
        const float len = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
        if (len > 0) {
            for (const bool additive : {false, true}) {
                const float half = (additive ? look.outer_half : look.inner_half) / len;
                const float s[3] = {side[0] * half, side[1] * half, side[2] * half};
                glColor4f(colour[0], colour[1], colour[2], Gl_StencilPassAlpha(gl.stencil, look.body_alpha, additive));
                glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
                glBegin(GL_QUADS);
                Quad(start, end, s, 0.0f, kBodyEnd);
                glEnd();
            }
        }
    }
    // The end glow: a square facing the viewer, lifted off the surface on
    // the side the viewer is on.
    float at[3];
    float facing = 0;
    for (int k = 0; k < 3; ++k) facing += b.normal[size_t(k)] * (gl.view.view_origin[size_t(k)] - end[k]);
    const float lift = facing < 0 ? -1.0f : 1.0f;
    for (int k = 0; k < 3; ++k) at[k] = end[k] + lift * b.normal[size_t(k)];
    const float g = look.glow_size;
    glBlendFunc(GL_SRC_ALPHA, look.glow_additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(colour[0] * look.glow_shade, colour[1] * look.glow_shade, colour[2] * look.glow_shade,
              Gl_StencilPassAlpha(gl.stencil, look.glow_alpha, look.glow_additive));
    glBegin(GL_QUADS);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
        glTexCoord2f(c[0] < 0 ? 0.5f : 1.0f, c[1] < 0 ? 0.0f : 1.0f);
        glVertex3f(at[0] + g * (c[0] * gl.right[0] + c[1] * gl.up[0]), at[1] + g * (c[0] * gl.right[1] + c[1] * gl.up[1]),
                   at[2] + g * (c[0] * gl.right[2] + c[1] * gl.up[2]));
    }
    glEnd();
}

}  // namespace

void Gl_InitBeams() {
    uint8_t texels[GL_LASER_WIDTH * GL_LASER_HEIGHT * 4];
    Gl_LaserTexels(texels);
    glGenTextures(1, &gl.laser_texture);
    glBindTexture(GL_TEXTURE_2D, gl.laser_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GL_LASER_WIDTH, GL_LASER_HEIGHT, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void Gl_ShutdownBeams() {
    if (gl.laser_texture) glDeleteTextures(1, &gl.laser_texture);
    gl.laser_texture = 0;
}

void Gl_DrawLaserBeams() {
    if (!ref_patch_record.switches.laser_beams || !ref_patch_record.slots.beam_list || !gl.laser_texture) return;
    RefBeam beams[REF_MAX_BEAMS];
    const int count = ref_patch_record.slots.beam_list(beams, REF_MAX_BEAMS);
    if (count <= 0) return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, gl.laser_texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    for (int i = 0; i < count && i < REF_MAX_BEAMS; ++i) DrawOne(beams[i]);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
}
