/*
 * Sorts a polygon's t range by whether it crosses or touches a texture edge, within half a texel.
 */
#include "renderer/gl/gl_fence.h"

#include <algorithm>
#include <cmath>

FENCE_FIT Gl_FenceFit(const float* t, int count, int height, float* shift) {
    *shift = 0;
    if (count < 1 || height < 1) return FENCE_REPEAT;
    const float lo = *std::min_element(t, t + count), hi = *std::max_element(t, t + count);
    const float h = 0.5f / float(height);   // half a texel
    // The h lets 0.999 at height 64 count as 1.
    const float l = std::floor(lo + h);
    if (hi - l - 1 >= h) return FENCE_REPEAT;
    *shift = l;
    return (-h < hi - l - 1 || lo - l < h) ? FENCE_CLAMP : FENCE_INSIDE;
}
