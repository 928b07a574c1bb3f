// The arithmetic under the GL renderer's drawing: how fence polygons lie
// against their texture's height, how dark a shadow is at a height, the
// least light a face keeps, and the light entities read from a map's entity
// text (which comes from the map file: bad text is skipped, never trusted),
// how a laser beam looks over its life, and how the stencil pass over
// translucency scales what is drawn inside the area it marked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "renderer/gl/gl_fence.h"
#include "renderer/gl/gl_laser.h"
#include "renderer/gl/gl_lights.h"
#include "renderer/gl/gl_stencil_pass.h"

namespace {

TEST(DrawRules, FencePolygonsClampOnlyWhenTheyFitOneRepeat) {
    struct Case {
        std::vector<float> t;   // in repeats
        int height;
        FENCE_FIT fit;
        float shift;
    } const cases[] = {
        {{0, 1, 1, 0}, 64, FENCE_CLAMP, 0},            // exactly one texture high
        {{2, 3, 3, 2}, 64, FENCE_CLAMP, 2},            // one repeat further up: moved back
        {{-1, 0}, 64, FENCE_CLAMP, -1},
        {{0.001f, 0.999f}, 64, FENCE_CLAMP, 0},        // within half a texel of both edges
        {{0.25f, 0.75f}, 64, FENCE_INSIDE, 0},         // well inside: wrapping never shows
        {{0, 2}, 64, FENCE_REPEAT, 0},                 // two repeats keep wrapping
        {{0.5f, 1.5f}, 64, FENCE_REPEAT, 0},           // one high but across a repeat's edge
        {{0, 1.02f}, 64, FENCE_REPEAT, 0},             // more than half a texel over
        {{0, 1.005f}, 64, FENCE_CLAMP, 0},             // less than half a texel over
        {{0, 1}, 0, FENCE_REPEAT, 0},                  // no height
    };
    for (const Case& c : cases) {
        float shift = 99;
        EXPECT_EQ(Gl_FenceFit(c.t.data(), int(c.t.size()), c.height, &shift), c.fit)
            << c.t.front() << ".." << c.t.back() << " of " << c.height;
        EXPECT_EQ(shift, c.shift) << c.t.front() << ".." << c.t.back();
    }
}

TEST(DrawRules, ShadowsFadeWithHeightAndFacesKeepAFloorOfLight) {
    const struct {
        float height, alpha;
    } shadows[] = {{0, 0.5f}, {50, 0.5f}, {100, 0.3f}, {150, 0.1f}, {174, 0.004f}, {175, 0}, {400, 0}, {-10, 0.5f}};
    for (const auto& c : shadows) EXPECT_NEAR(Gl_ShadowAlpha(c.height), c.alpha, 1e-5f) << c.height;

    const struct {
        float normal_z;
        bool fullbright;
        float ambient, shade;
    } shades[] = {
        {1, false, 1, 0.6f},  {0, false, 1, 0.6f},    {-1, false, 1, 0.1f}, {-0.5f, false, 0.5f, 0.175f},
        {1, true, 1, 1.0f},   {-1, true, 0.8f, 0.08f}, {1, false, 3, 1.0f},  // never above 1
    };
    for (const auto& c : shades)
        EXPECT_NEAR(Gl_ShadeMinimum(c.normal_z, c.fullbright, c.ambient), c.shade, 1e-5f) << c.normal_z << " " << c.ambient;
}

TEST(DrawRules, LightEntitiesOfTheEntityText) {
    const std::string text =
        "{ \"classname\" \"worldspawn\" \"light\" \"50\" }\n"
        "{ \"classname\" \"light\" \"origin\" \"1 2 3\" }\n"                            // reach 300, white
        "{ \"origin\" \"10 0 0\" \"light\" \"120\" \"classname\" \"light_spot\" \"_color\" \"2 1 0\" }\n"
        "{ \"classname\" \"light\" \"light\" \"80\" }\n"                                // no origin: left out
        "{ \"classname\" \"light\" \"origin\" \"1 2\" }\n"                              // bad origin
        "{ \"classname\" \"light\" \"origin\" \"0 0 0\" \"light\" \"-5\" \"_color\" \"0 0 0\" }\n"  // bad values
        "{ \"classname\" \"light\" \"origin\" \"nan 0 0\" }\n"
        "{ \"classname\" \"info_player_start\" \"origin\" \"0 0 0\" }\n";
    GlLightSource lights[8];
    ASSERT_EQ(Gl_ParseLightSources(text.c_str(), text.size(), lights, 8), 3);
    EXPECT_EQ(lights[0].origin[2], 3);
    EXPECT_EQ(lights[0].radius, 300);
    EXPECT_EQ(lights[1].radius, 120);
    EXPECT_EQ(lights[1].colour[0], 1);
    EXPECT_EQ(lights[1].colour[1], 0.5f);
    EXPECT_EQ(lights[1].colour[2], 0);
    EXPECT_EQ(lights[2].radius, 300);
    EXPECT_EQ(lights[2].colour[1], 1);

    // Cut anywhere, or with an unterminated text, or with more lights than
    // room: never more than the whole entities read, never past the end.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        const std::vector<char> part(text.begin(), text.begin() + long(cut));
        EXPECT_LE(Gl_ParseLightSources(part.data(), part.size(), lights, 8), 3) << cut;
    }
    const std::string open = "{ \"classname\" \"light\" \"origin\" \"1 2 3";
    EXPECT_EQ(Gl_ParseLightSources(open.c_str(), open.size(), lights, 8), 0);
    std::string many;
    for (int i = 0; i < 20; ++i) many += "{ \"classname\" \"light\" \"origin\" \"0 0 " + std::to_string(i) + "\" }";
    EXPECT_EQ(Gl_ParseLightSources(many.c_str(), many.size(), lights, 8), 8);
    EXPECT_EQ(lights[7].origin[2], 7);
}

// A beam lives 800 ms: its body shows for the first 300 ms, fading from
// 60 ms on and widening its outer quad past 0.7 of that; the end glow grows
// for 48 ms, then shrinks and fades, darkening from 240 ms to a quarter of
// the beam's colour, and adds light once the body is gone.
TEST(DrawRules, LaserBeamsOverTheirLife) {
    struct Case {
        float age;
        bool drawn, body;
        float body_alpha, outer_half, glow_size, glow_alpha, glow_shade;
        bool glow_additive;
    } const cases[] = {
        {0, true, true, 1, 2.5f, 2, 1, 1, false},
        {40, true, true, 1, 2.5f, 5.0f, 1, 1, false},               // growing glow: (30e + 1) x 2
        {75, true, true, 0.9f, 2.5f, 5.225f, 0.9563f, 1, false},    // fading (f = 0.25 > 0.2), glow shrinking
        {150, true, true, 0.6f, 2.5f, 4.85f, 0.8625f, 1, false},
        {230, true, true, 0.28f, 3.0f, 4.45f, 0.7625f, 1, false},   // f = 0.77: widened by 1.2
        {260, true, true, 0.16f, 3.75f, 4.3f, 0.725f, 0.8125f, false},   // darkening from 240 ms
        {299, true, true, 0.004f, 4.7251f, 4.105f, 0.6763f, 0.6906f, false},
        {300, true, false, 0, 0, 4.1f, 0.675f, 0.6875f, true},      // body gone, the glow adds light
        {440, true, false, 0, 0, 3.4f, 0.5f, 0.25f, true},          // darkened to its floor
        {799, true, false, 0, 0, 1.605f, 0.0513f, 0.25f, true},
        {800, false, false, 0, 0, 0, 0, 0, false},
        {-1, false, false, 0, 0, 0, 0, 0, false},
        {NAN, false, false, 0, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("age " + std::to_string(c.age));
        GlLaserLook l{};
        ASSERT_EQ(Gl_LaserLookAt(c.age, &l), c.drawn);
        if (!c.drawn) continue;
        EXPECT_EQ(l.body, c.body);
        if (c.body) {
            EXPECT_NEAR(l.body_alpha, c.body_alpha, 2e-3);
            EXPECT_FLOAT_EQ(l.inner_half, 1.25f);
            EXPECT_NEAR(l.outer_half, c.outer_half, 2e-3);
        }
        EXPECT_NEAR(l.glow_size, c.glow_size, 2e-3);
        EXPECT_NEAR(l.glow_alpha, c.glow_alpha, 2e-3);
        EXPECT_NEAR(l.glow_shade, c.glow_shade, 2e-3);
        EXPECT_EQ(l.glow_additive, c.glow_additive);
    }
}

// The laser texture: white; clear on its edge rows and on the body's first
// column; the body fades in over its first 8 columns and is whole after;
// the glow half is a soft spot that reaches 255 in its middle.
TEST(DrawRules, LaserTextureProfile) {
    std::vector<uint8_t> t(GL_LASER_WIDTH * GL_LASER_HEIGHT * 4);
    Gl_LaserTexels(t.data());
    auto alpha = [&](int row, int column) { return int(t[size_t((row * GL_LASER_WIDTH + column) * 4 + 3)]); };
    for (size_t i = 0; i < t.size(); i += 4) {
        EXPECT_EQ(t[i], 255);
        EXPECT_EQ(t[i + 1], 255);
        EXPECT_EQ(t[i + 2], 255);
    }
    for (int c = 0; c < GL_LASER_WIDTH; ++c) {
        EXPECT_EQ(alpha(0, c), 0) << c;
        EXPECT_EQ(alpha(15, c), 0) << c;   // sin^2(pi): clear again
    }
    // Row 7 and 8 are the middle (m = sin^2(7 pi / 15) = 0.989).
    EXPECT_EQ(alpha(7, 0), 0);
    for (int c = 1; c < 8; ++c) EXPECT_GT(alpha(7, c), alpha(7, c - 1)) << "fade in at " << c;
    for (int c = 8; c < 16; ++c) EXPECT_EQ(alpha(7, c), 252) << c;
    EXPECT_EQ(alpha(7, 16), 0);
    EXPECT_EQ(alpha(7, 23), 255) << "the glow's middle is capped";
    EXPECT_LT(alpha(7, 31), 100) << "the glow's far edge is soft";
    for (int r = 1; r < 8; ++r) EXPECT_GT(alpha(r, 12), alpha(r - 1, 12)) << "across the rows at " << r;
}

// The stencil pass: the average of the marking surfaces (0.66 when none)
// scales what is drawn inside the marked area: additive colours by the
// average, blended ones by (scaled + alpha) / 2, particle bytes by
// a x (a + 255 x scaled) >> 9. Outside the drawing state nothing changes.
TEST(DrawRules, TheStencilPassScalesByTheMarkingSurfacesAverage) {
    struct Case {
        const char* what;
        std::vector<float> surfaces;
        float average;
        float blended_half, additive_half;   // the alphas of a colour of 0.5
        int particle_128, particle_255;      // of particle bytes 128 and 255
    } const cases[] = {
        {"no surface", {}, 0.66f, 0.5f * (1.0f + 0.5f) * 0.5f, 0.33f, 128 * (128 + 255) >> 9, 255 * (255 + 255) >> 9},
        {"one 66 window", {0.66f}, 0.66f, 0.375f, 0.33f, 95, 254},
        {"one 33 window", {0.33f}, 0.33f, 0.5f * (0.5f + 0.5f) * 0.5f, 0.165f, 128 * (128 + 127) >> 9, 255 * (255 + 127) >> 9},
        {"33 and 66", {0.33f, 0.66f}, 0.495f, 0.5f * (0.75f + 0.5f) * 0.5f, 0.2475f, 128 * (128 + 191) >> 9, 255 * (255 + 191) >> 9},
        {"not a number left out", {0.66f, NAN}, 0.66f, 0.375f, 0.33f, 95, 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GlStencilPass pass;
        Gl_StencilPassMark(&pass);
        EXPECT_EQ(pass.state, STENCIL_PASS_MARKING);
        for (float a : c.surfaces) Gl_StencilPassAddSurface(&pass, a);
        // While marking nothing is scaled.
        EXPECT_EQ(Gl_StencilPassAlpha(pass, 0.5f, false), 0.5f);
        EXPECT_EQ(Gl_StencilPassParticleAlpha(pass, 128), 128);
        Gl_StencilPassDraw(&pass);
        EXPECT_EQ(pass.state, STENCIL_PASS_DRAWING);
        EXPECT_NEAR(pass.average, c.average, 1e-5f);
        EXPECT_NEAR(pass.scaled, c.average * 1.5151515f, 1e-5f);
        EXPECT_NEAR(Gl_StencilPassAlpha(pass, 0.5f, false), c.blended_half, 1e-3f);
        EXPECT_NEAR(Gl_StencilPassAlpha(pass, 0.5f, true), c.additive_half, 1e-3f);
        EXPECT_NEAR(Gl_StencilPassParticleAlpha(pass, 128), c.particle_128, 1);
        EXPECT_NEAR(Gl_StencilPassParticleAlpha(pass, 255), c.particle_255, 1);
        // Surfaces drawn after the marking ended do not move the average.
        Gl_StencilPassAddSurface(&pass, 0.33f);
        EXPECT_NEAR(pass.average, c.average, 1e-5f);
        // Bad input stays inside its range.
        EXPECT_EQ(Gl_StencilPassParticleAlpha(pass, -40), 0);
        EXPECT_LE(Gl_StencilPassParticleAlpha(pass, 4000), 255);
        EXPECT_EQ(Gl_StencilPassAlpha(pass, NAN, false), 0.0f);
        EXPECT_LE(Gl_StencilPassAlpha(pass, 7.0f, false), 1.0f);
    }
    // Off: every value as given.
    const GlStencilPass off{};
    EXPECT_EQ(Gl_StencilPassAlpha(off, 0.25f, true), 0.25f);
    EXPECT_EQ(Gl_StencilPassParticleAlpha(off, 77), 77);
}

}  // namespace
