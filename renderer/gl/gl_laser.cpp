/*
 * Computes the laser texture's texels and the beam's look at a given age, keeping no state between
 * calls. The texture's left half serves the body, its right half the end glow. Age becomes a 0 to
 * 1 fraction that drives the fades.
 */
#include "renderer/gl/gl_laser.h"

#include <algorithm>
#include <cmath>

namespace {

float SinSquared(float x) {
    const float s = std::sin(x);
    return s * s;
}

constexpr float kPi = 3.14159265358979f;

}  // namespace

void Gl_LaserTexels(uint8_t* rgba) {
    for (int r = 0; r < GL_LASER_HEIGHT; ++r) {
        const float m = SinSquared(kPi * float(r) / 15.0f);
        for (int c = 0; c < GL_LASER_WIDTH; ++c) {
            float a;
            if (c < 8) a = 255.0f * m * SinSquared(kPi * float(c) / 15.0f);
            else if (c < 16) a = 255.0f * m;
            else a = std::min(255.0f, 1.5f * 255.0f * m * SinSquared(kPi * float(c - 16) / 15.0f));
            uint8_t* p = rgba + (r * GL_LASER_WIDTH + c) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(std::clamp(a, 0.0f, 255.0f));
        }
    }
}

bool Gl_LaserLookAt(float age_ms, GlLaserLook* look) {
    // The negated range also refuses a NaN age; look is then left unwritten.
    if (!(age_ms >= 0.0f && age_ms < 800.0f)) return false;
    // e: the age as a part of the 800 ms the beam lives.
    const float e = age_ms * 0.00125f;
    GlLaserLook l{};
    l.body = e < 0.375f;
    if (l.body) {
        // f runs from 0 to about 1 over the body's life: at 150 ms it is 0.5, so body_alpha is
        // 0.6.
        const float f = 2.6667f * e;
        l.body_alpha = f > 0.2f ? 1.2f - 1.2f * f : 1.0f;
        l.inner_half = 1.25f;
        l.outer_half = 2.5f * (f > 0.7f ? 1.0f + 3.0f * (f - 0.7f) : 1.0f);
    }
    // Grows from 2 to nearly 5.6 in the first 48 ms, then shrinks towards 1.6.
    l.glow_size = 2.0f * (e < 0.06f ? 30.0f * e + 1.0f : 2.8f - 2.0f * e);
    l.glow_alpha = e < 0.06f ? 1.0f : 1.05f - e;
    l.glow_shade = e >= 0.3f ? std::max(0.25f, 1.625f - 2.5f * e) : 1.0f;
    l.glow_additive = e >= 0.375f;
    *look = l;
    return true;
}
