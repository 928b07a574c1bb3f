/*
 * Adjusts the alpha of later drawing by the average alpha of the translucent surfaces before it.
 * Marking clears the sums, surfaces add to them, and the step to drawing fixes the average that
 * both alpha functions read; outside the drawing state they return their input unchanged.
 */
#include "renderer/gl/gl_stencil_pass.h"

#include <algorithm>
#include <cmath>

void Gl_StencilPassMark(GlStencilPass* pass) {
    *pass = GlStencilPass{};
    pass->state = STENCIL_PASS_MARKING;
}

void Gl_StencilPassAddSurface(GlStencilPass* pass, float alpha) {
    if (pass->state != STENCIL_PASS_MARKING || !std::isfinite(alpha)) return;
    pass->alpha_sum += std::clamp(alpha, 0.0f, 1.0f);
    pass->surfaces++;
}

void Gl_StencilPassDraw(GlStencilPass* pass) {
    pass->average = pass->surfaces > 0 ? pass->alpha_sum / float(pass->surfaces) : GL_STENCIL_NO_SURFACE_AVERAGE;
    pass->scaled = pass->average * GL_STENCIL_SCALE;
    pass->particle_add = 255.0f * pass->scaled;
    pass->state = STENCIL_PASS_DRAWING;
}

float Gl_StencilPassAlpha(const GlStencilPass& pass, float alpha, bool additive) {
    if (pass.state != STENCIL_PASS_DRAWING) return alpha;
    const float a = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 0.0f;
    const float out = additive ? a * pass.average : a * (pass.scaled + a) * 0.5f;
    return std::clamp(out, 0.0f, 1.0f);
}

int Gl_StencilPassParticleAlpha(const GlStencilPass& pass, int alpha) {
    if (pass.state != STENCIL_PASS_DRAWING) return alpha;
    const int a = std::clamp(alpha, 0, 255);
    const int add = int(pass.particle_add);
    // The shift divides by 512: an average of 0.33 gives add 127, so alpha 200 becomes 200 x 327 /
    // 512 = 127.
    return std::min((a * (a + add)) >> 9, 255);
}
