// The scene lists: their hard limits, the light-style table, the field-of-view
// conversion, the entity order handed to the renderer and the debugging fills.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/client/view/view.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/zone.h"

namespace {

// Feeds the scene lists through the view's add functions and reads the results straight from the
// shared view_scene, with no renderer involved. The tests overfill the lists, check the stored
// fields, sort entities and let the debugging fills write over the lists from the axes in cl_view.
// Values out of range are expected to raise a ComError, which the tests catch and inspect. Because
// view_scene outlives a single test, the setup empties it each time, with the flare count reset by
// hand since clearing the scene does not touch it.
class ViewSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Z_Init();
        Cbuf_Create();
        Cmd_RegisterBuiltins();
        Cvar_RegisterCommands();
        View_ClearScene();
        view_scene.flare_count = 0;
    }
};

// One list and how to drive it. The add function stores i in a field of the entry, so the
// survivors can be recognised afterwards, and the count is a function because it has to be read
// after the adds.
struct ListCase {
    const char* name;
    int limit;
    std::function<void(int)> add;   // adds entry i
    std::function<int()> count;
};

TEST_F(ViewSceneTest, FullListsDropFurtherAddsSilently) {
    const Vector3 o{1, 2, 3};
    const ListCase cases[] = {
        {"entities", 128,
         [](int i) {
             RefEntity e{};
             e.frame = i;
             View_AddRenderEntity(e);
         },
         [] { return view_scene.entity_count; }},
        {"particles", 4096, [&](int i) { View_AddParticle(o, i, 1, 0, 0); }, [] { return view_scene.particle_count; }},
        {"weather", 6000, [&](int i) { View_AddWeatherParticle(o, i, 1, 0, 0); },
         [] { return view_scene.weather_count; }},
        {"lights", 32, [&](int i) { View_AddDynamicLight(o, float(i), 1, 1, 1); },
         [] { return view_scene.light_count; }},
        {"flares", 64, [&](int i) { View_AddFlareLight(o, float(i), 1, 1, 1); },
         [] { return view_scene.flare_count; }},
        {"marks", 32, [&](int i) { View_AddSurfaceMark(o, float(i), -1, 1, 1, 1); },
         [] { return view_scene.mark_count; }},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Goes five past the limit. For the lights that is i = 0 to 36, of which 0 to 31 must
        // stay.
        for (int i = 0; i < c.limit + 5; ++i) c.add(i);
        EXPECT_EQ(c.count(), c.limit);
    }
    // The entries that fit are the first ones; later adds did not overwrite them.
    EXPECT_EQ(view_scene.entities[127].frame, 127);
    // Particles carry i as their colour, so the last slot must hold 4095 and not one of the five
    // later values.
    EXPECT_EQ(view_scene.particles[4095].colour, 4095);
    EXPECT_EQ(view_scene.weather[5999].colour, 5999);
    EXPECT_EQ(view_scene.lights[31].intensity, 31);
    EXPECT_EQ(view_scene.flares[63].intensity, 63);
    EXPECT_EQ(view_scene.marks[31].radius, 31);

    // Clearing the scene leaves the flare list to the flare pass.
    View_ClearScene();
    EXPECT_EQ(view_scene.entity_count, 0);
    EXPECT_EQ(view_scene.particle_count, 0);
    EXPECT_EQ(view_scene.weather_count, 0);
    EXPECT_EQ(view_scene.light_count, 0);
    EXPECT_EQ(view_scene.mark_count, 0);
    // Still the full 64 from the loop above.
    EXPECT_EQ(view_scene.flare_count, 64);
}

TEST_F(ViewSceneTest, AddedRecordsCarryTheirFields) {
    View_AddParticle({1, 2, 3}, 7, 0.5f, 50, -999000);
    const SceneParticle& p = view_scene.particles[0];
    EXPECT_EQ(p.origin, (Vector3{1, 2, 3}));
    EXPECT_EQ(p.colour, 7);
    EXPECT_EQ(p.alpha, 0.5f);
    EXPECT_EQ(p.kind, 50);
    EXPECT_EQ(p.stamp, -999000);

    View_AddDynamicLight({4, 5, 6}, 200, 1, 0.5f, 0.25f);
    const SceneLight& l = view_scene.lights[0];
    EXPECT_EQ(l.origin, (Vector3{4, 5, 6}));
    EXPECT_EQ(l.intensity, 200);
    EXPECT_EQ(l.red, 1);
    EXPECT_EQ(l.green, 0.5f);
    EXPECT_EQ(l.blue, 0.25f);
    EXPECT_EQ(l.flags, 0);
    // The combined value is 0 only if all three spare fields are 0.
    EXPECT_EQ(l.spare[0] | l.spare[1] | l.spare[2], 0);

    View_AddSurfaceMark({7, 8, 9}, 96, -1, 1, 0.5f, 0);
    const SceneMark& m = view_scene.marks[0];
    EXPECT_EQ(m.spare, 0);
    EXPECT_EQ(m.origin, (Vector3{7, 8, 9}));
    EXPECT_EQ(m.radius, 96);
    EXPECT_EQ(m.strength, -1);
    EXPECT_EQ(m.green, 0.5f);
}

TEST_F(ViewSceneTest, LightStylesAreIndexedAndBounded) {
    View_SetLightStyle(0, 0.5f, 0.25f, 0.125f);
    View_SetLightStyle(255, 1, 1, 1);
    // White is the sum of the three colours: 0.5 + 0.25 + 0.125 = 0.875. These fractions are exact
    // in binary, so a plain equality check works.
    EXPECT_EQ(view_scene.light_styles[0].white, 0.875f);
    EXPECT_EQ(view_scene.light_styles[255].white, 3);

    // 256 is the first index past the table, whose last valid one, 255, was set above.
    for (int bad : {-1, 256, 100000}) {
        try {
            View_SetLightStyle(bad, 1, 1, 1);
            // Reached only if the call returned without throwing.
            ADD_FAILURE() << bad;
        } catch (const ComError& e) {
            EXPECT_EQ(e.level, ERROR_ABORT_GAME);
            EXPECT_EQ(std::string(e.what()), "Bad light style " + std::to_string(bad));
        }
    }
    // A clear of the scene keeps the styles.
    View_ClearScene();
    EXPECT_EQ(view_scene.light_styles[255].white, 3);
}

TEST_F(ViewSceneTest, FieldOfViewConversion) {
    // 90 degrees across a 4:3 view is about 73.74 degrees down it.
    EXPECT_NEAR(View_ComputeFovY(90, 640, 480), 73.7398f, 1e-3f);
    // In a square view both angles are the same.
    EXPECT_NEAR(View_ComputeFovY(90, 100, 100), 90, 1e-4f);
    // The ends of the allowed range are accepted.
    EXPECT_GT(View_ComputeFovY(1, 640, 480), 0);
    EXPECT_LT(View_ComputeFovY(179, 640, 480), 180);

    // NaN compares false with everything, so a test for "below 1 or above 179" alone would let it
    // through. It has to be rejected like the others.
    for (float bad : {0.5f, 179.5f, -90.0f, std::nanf("")}) {
        try {
            View_ComputeFovY(bad, 640, 480);
            ADD_FAILURE() << bad;
        } catch (const ComError& e) {
            EXPECT_EQ(e.level, ERROR_ABORT_GAME);
            // Only the start of the message is compared, which leaves open how the number is
            // printed.
            EXPECT_EQ(std::string(e.what()).rfind("Bad fov: ", 0), 0u) << e.what();
        }
    }
}

TEST_F(ViewSceneTest, EntitiesAreOrderedByModelThenSkin) {
    // The handles are addresses within one array, so their order is simply the order of the
    // numbers. They are only compared, never read as models or images.
    static char store[8];
    auto model = [](int n) { return reinterpret_cast<RefModel*>(&store[n]); };
    auto skin = [](int n) { return reinterpret_cast<RefImage*>(&store[n]); };
    const struct {
        // The tag records the order of adding and travels in the frame field. Model 1 gives tag 3
        // (skin 1), then 1 and 4 (both skin 2); model 3 gives tag 2 (skin 0), then 0 (skin 1).
        int model, skin, tag;
    } order[] = {{3, 1, 0}, {1, 2, 1}, {3, 0, 2}, {1, 1, 3}, {1, 2, 4}};
    for (const auto& o : order) {
        RefEntity e{};
        e.model = model(o.model);
        e.skin = skin(o.skin);
        e.frame = o.tag;
        View_AddRenderEntity(e);
    }
    View_SortEntities();
    std::string tags;
    for (int i = 0; i < view_scene.entity_count; ++i) tags += char('0' + view_scene.entities[i].frame);
    // Equal model and skin keep their order of adding.
    EXPECT_EQ(tags, "31420");
}

TEST_F(ViewSceneTest, TestFillsFollowTheViewAxes) {
    cl_view.def.view_origin = {100, 200, 300};
    cl_view.forward = {1, 0, 0};
    cl_view.right = {0, -1, 0};
    cl_view.up = {0, 0, 1};

    Cvar_SetString("cl_testparticles", "0.25");
    // Marks a slot before the fill, to show which fields the fill leaves alone.
    view_scene.particles[9].kind = 77;
    View_TestParticles();
    EXPECT_EQ(view_scene.particle_count, 4096);
    // i = 9: d = 2.25, r = 4 * (1 - 3.5) = -10, u = 4 * (1 - 3.5) = -10.
    const SceneParticle& p = view_scene.particles[9];
    // Right points along -y, so r = -10 moves the point from 200 to 210, and u = -10 lowers it
    // from 300 to 290.
    EXPECT_EQ(p.origin, (Vector3{102.25f, 210, 290}));
    EXPECT_EQ(p.colour, 8);
    // The variable's value is also the particles' alpha.
    EXPECT_EQ(p.alpha, 0.25f);
    EXPECT_EQ(p.kind, 77);   // kind and stamp are left as they were

    // One light is already in the list, yet the count ends at 32: the fill replaces the list
    // instead of adding to it.
    View_AddDynamicLight({0, 0, 0}, 5, 1, 1, 1);
    View_TestLights();
    EXPECT_EQ(view_scene.light_count, 32);
    // Light 5: r = 1, forward 3 x 64, side -0.5 x 64; k = 6 gives (0, 1, 1).
    const SceneLight& l = view_scene.lights[5];
    // Forward adds 192 to 100, and -32 along the right vector (-y) adds 32 to 200. The height
    // stays at 300.
    EXPECT_EQ(l.origin, (Vector3{292, 232, 300}));
    // The bits of k switch the colours, the lowest being red: 6 is 110 in binary, so red is off
    // while green and blue are on.
    EXPECT_EQ(l.red, 0);
    EXPECT_EQ(l.green, 1);
    EXPECT_EQ(l.blue, 1);
    EXPECT_EQ(l.intensity, 200);
    // Light 0: k = 1 gives red.
    EXPECT_EQ(view_scene.lights[0].red, 1);
    EXPECT_EQ(view_scene.lights[0].green, 0);
}

}  // namespace
