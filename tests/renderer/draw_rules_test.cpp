// The arithmetic under the GL renderer's drawing: how fence polygons lie
// against their texture's height, how dark a shadow is at a height, the
// least light a face keeps, and the light entities read from a map's entity
// text (which comes from the map file: bad text is skipped, never trusted).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "renderer/gl/gl_fence.h"
#include "renderer/gl/gl_lights.h"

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

}  // namespace
