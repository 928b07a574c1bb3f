// The stencil pass over translucency: while the translucent surfaces and
// models are drawn they mark the pixels they cover (the marking state); the
// beams and particles drawn after them are then drawn once outside the
// marked area as they are, and once inside it with their alpha scaled by
// how see-through the marking surfaces were on average (the drawing state).
// No GL: the arithmetic of the pass.
#pragma once

enum STENCIL_PASS_STATE : int {
    STENCIL_PASS_OFF = 0,
    STENCIL_PASS_MARKING = 1,
    STENCIL_PASS_DRAWING = 2,
};

constexpr int GL_STENCIL_MARK = 2;                     // the stencil value of the marked area
constexpr float GL_STENCIL_NO_SURFACE_AVERAGE = 0.66f; // the average when no surface was drawn
constexpr float GL_STENCIL_SCALE = 1.5151515f;         // the average 0.66 scales to 1

struct GlStencilPass {
    int state;           // STENCIL_PASS_STATE
    float alpha_sum;     // of the translucent surfaces drawn while marking
    int surfaces;        // how many
    float average;       // alpha_sum / surfaces, fixed when drawing starts
    float scaled;        // average x GL_STENCIL_SCALE
    float particle_add;  // 255 x scaled
};

// A new marking: sums cleared, state marking.
void Gl_StencilPassMark(GlStencilPass* pass);
// A translucent surface of alpha 0.33 or 0.66 drawn while marking (other
// states: nothing).
void Gl_StencilPassAddSurface(GlStencilPass* pass, float alpha);
// From marking to drawing: the average and the values derived from it.
void Gl_StencilPassDraw(GlStencilPass* pass);
// The alpha a colour is drawn with while drawing (other states: as given):
// additive colours (destination factor one) take the average; blended ones
// (scaled + alpha) / 2 of their own. Inside 0..1.
float Gl_StencilPassAlpha(const GlStencilPass& pass, float alpha, bool additive);
// A particle's alpha byte a while drawing: a x (a + 255 x scaled) / 512, at
// most 255 (other states: as given). Bytes outside 0..255 are clamped first.
int Gl_StencilPassParticleAlpha(const GlStencilPass& pass, int alpha);
