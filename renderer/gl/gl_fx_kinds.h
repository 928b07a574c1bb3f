// The renderer's own particle effects (SpawnParticleEffect): which picture
// each effect kind is drawn with, whether it adds light, and its tint. The
// pictures lie in the game's pack ("pics/fx/"); a kind missing from the table
// is not drawn at all (the kind can come straight from a server message).
#pragma once

#include <array>

enum GL_FX_PICTURE : int {
    FX_PIC_SMOKE = 0,   // soft grey puff: smoke, dust, steam
    FX_PIC_FIRE,        // flame tongue: fire, flame streams, burning debris
    FX_PIC_GLOW,        // round white glow: flashes, flares, beam trails
    FX_PIC_BLOOD,       // blood drop and blood on walls
    FX_PIC_MARK,        // dark scorch: bullet holes
    FX_PIC_RIPPLE,      // pale ring: ripples on water
    FX_PIC_COUNT
};

inline constexpr std::array<const char*, FX_PIC_COUNT> GL_FX_PICTURES = {
    "pics/fx/smoke.tga", "pics/fx/fire.tga", "pics/fx/glow.tga",
    "pics/fx/blood.tga", "pics/fx/mark.tga", "pics/fx/ripple.tga",
};

struct GlFxKind {
    int kind;
    GL_FX_PICTURE picture;
    bool additive;     // always adds light (else only with the effect flag)
    float tint[3];     // multiplies the picture (a colour given by the caller replaces it)
};

inline constexpr GlFxKind GL_FX_KINDS[] = {
    {0, FX_PIC_BLOOD, false, {0.55f, 0.05f, 0.05f}},    // blood on a wall
    {1, FX_PIC_MARK, false, {1, 1, 1}},                 // bullet hole
    {2, FX_PIC_RIPPLE, false, {1, 1, 1}},               // ripple
    {5, FX_PIC_BLOOD, false, {0.45f, 0.04f, 0.04f}},    // pool of blood
    {8, FX_PIC_SMOKE, false, {0.78f, 0.72f, 0.62f}},    // impact and dust puffs
    {9, FX_PIC_SMOKE, false, {0.6f, 0.6f, 0.6f}},       // smoke puff
    {10, FX_PIC_SMOKE, false, {1, 1, 1}},               // steam, flare halo
    {17, FX_PIC_GLOW, true, {1, 1, 1}},                 // flares
    {18, FX_PIC_GLOW, true, {1, 1, 1}},
    {19, FX_PIC_GLOW, true, {1, 1, 1}},
    {20, FX_PIC_GLOW, true, {1, 0.92f, 0.75f}},         // explosion flash, glows
    {23, FX_PIC_GLOW, true, {0.75f, 0.85f, 1}},         // piercing-beam trail
    {71, FX_PIC_BLOOD, false, {1, 1, 1}},               // blood drops
    {72, FX_PIC_BLOOD, false, {1, 1, 1}},
    {73, FX_PIC_BLOOD, false, {1, 1, 1}},
    {74, FX_PIC_BLOOD, false, {1, 1, 1}},
    {75, FX_PIC_BLOOD, false, {1, 1, 1}},
    {76, FX_PIC_BLOOD, false, {1, 1, 1}},
    {77, FX_PIC_BLOOD, false, {1, 1, 1}},
    {78, FX_PIC_BLOOD, false, {1, 1, 1}},
    {79, FX_PIC_BLOOD, false, {1, 1, 1}},
    {110, FX_PIC_FIRE, true, {1, 1, 1}},                // fire, burning debris, flame rows
    {111, FX_PIC_FIRE, true, {1, 0.85f, 0.6f}},         // fire, yellower
    {116, FX_PIC_FIRE, true, {1, 0.7f, 0.45f}},         // big fire
    {122, FX_PIC_FIRE, true, {1, 0.9f, 0.8f}},          // flame-thrower muzzle
    {128, FX_PIC_SMOKE, false, {0.22f, 0.22f, 0.22f}},  // dark smoke
};

// The table row of an effect kind, nullptr for a kind the renderer does not
// draw.
constexpr const GlFxKind* Gl_FxKind(int kind) {
    for (const GlFxKind& k : GL_FX_KINDS)
        if (k.kind == kind) return &k;
    return nullptr;
}
