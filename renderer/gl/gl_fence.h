// Fence textures (see-through texels, alpha-tested) on polygons that span
// one repeat of the texture's height are clamped at its edges, so that the
// linear filter does not bring the texture's far edge in as a seam. Plain
// arithmetic: no GL.
#pragma once

// How a fence polygon's t coordinates lie against its texture's height.
enum FENCE_FIT : int {
    FENCE_REPEAT = 0x100,   // spans more than one repeat: the texture wraps
    FENCE_CLAMP = 0x200,    // fits one repeat and touches its edge: clamped there
    FENCE_INSIDE = 0x300,   // fits one repeat well inside it: either wrapping does
};

// Classifies a polygon's t coordinates (in repeats, count of them) against a
// texture of `height` texels; *shift gets the whole repeats to take off every
// t (0 for FENCE_REPEAT).
FENCE_FIT Gl_FenceFit(const float* t, int count, int height, float* shift);
