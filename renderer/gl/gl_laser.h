// The look of a coloured laser beam over its life: its texture and, at each
// age, the widths, alphas and glow of what is drawn. No GL: plain functions.
#pragma once

#include <cstdint>

constexpr int GL_LASER_WIDTH = 32, GL_LASER_HEIGHT = 16;
constexpr float GL_LASER_BODY_MS = 300.0f;   // the beam's body shows this long; its end glow 800 ms

// The laser texture, 32 x 16 RGBA, white: across the rows a soft profile
// (sin^2); along the first half (the body) a fade in over 8 columns, the
// second half (the end glow) a soft spot, stronger, capped at 255.
void Gl_LaserTexels(uint8_t* rgba);

struct GlLaserLook {
    bool body;             // the two quads along the beam are drawn
    float body_alpha;      // of both quads (times the beam colour)
    float inner_half;      // half-width of the blended quad
    float outer_half;      // half-width of the additive quad
    float glow_size;       // half-size of the end glow's square
    float glow_alpha;
    float glow_shade;      // the end glow's colour is the beam's times this
    bool glow_additive;    // else blended
};

// The look at an age in ms (0..799; outside that nothing is drawn and
// false is returned).
bool Gl_LaserLookAt(float age_ms, GlLaserLook* look);
