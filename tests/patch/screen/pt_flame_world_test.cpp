// The own flame stream with the library bound, run by the engine's stream
// routine through the real trace of a compiled room: its reach passes an
// entity marked 0x200 and ends at the wall behind it (bodies are outside its
// trace mask), and the muzzle flare's own-view flag follows the view's
// prediction.
#include "tests/engine/client/effects/fx_test_env.h"

#include "shared/patch_layout.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"
#include "patch/client/pt_demo_control.h"
#include "patch/screen/pt_flame.h"
#include "patch/screen/screen_testing.h"
#include "patch/screen/pt_smooth.h"
#include "support/pm_fixture.h"
#include "engine/client/cl_main.h"

namespace {

using namespace fxenv;

constexpr int kOwn = 1;
constexpr int kStanding = 0x2062;   // 16 across, 24 below the origin, 32 above

class PtFlameWorld : public ::testing::Test {
protected:
    void SetUp() override {
        Start();
        std::string error;
        ASSERT_TRUE(PmFixture_LoadMap("box_room", &error)) << error;
        saved_ = engine_patch_record;
        CL_InstallPatchRecord();
        engine_patch_record.fingerprint = Patch_EngineFingerprint();
        ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
        Patch_ResetTempEntities();
        Patch_Demo().effects_freeze = 0;
        Patch_Demo().free_look = false;
        // The viewer (entity 1) near the west side of the room, looking east
        // at the wall at x 128; one more entity between them.
        cl.player_number = kOwn - 1;
        cl_view.def.view_origin = {-100, 0, 64};
        cl_view.def.view_angles = {0, 0, 0};
        cl.frame.first_entity = 0;
        cl.frame.entity_count = 2;
        Place(0, kOwn, -100, 0);
    }
    void TearDown() override {
        CL_FreeFlames();
        engine_patch_record = saved_;
    }
    static void Place(int index, int number, float x, int render_flags) {
        EntityState& s = cl.parse_ring[index];
        s = EntityState{};
        s.number = number;
        s.origin = {x, 0, 40};
        s.render_flags = render_flags;
        s.solid = kStanding;
        cl_entities[number].current = s;
        cl_entities[number].previous = s;
    }
    // Runs the view's own stream for some frames at 90 a second, the way
    // the view step calls it.
    static void RunOwnStream(int frames) {
        EntityState s{};
        s.number = kOwn;
        s.light_flags = ELF_FLAME_STREAM;
        RefEntity ent{};
        for (int i = 0; i < frames; ++i) {
            cl.time += 11;
            engine_patch_record.view.hooks.flame_stream(&ent, &s, 1);
        }
    }
    PatchRecord saved_{};
};

TEST_F(PtFlameWorld, TheOwnReachPassesMarkedEntitiesAndStopsAtTheWall) {
    struct Case {
        const char* what;
        int render_flags;
        float end_x;   // where the reach's trace ends (its box is 2 across)
    };
    // The stream's mask holds walls, windows and liquids: a body's box is
    // not among them, marked or not.
    const Case cases[] = {
        {"marked 0x200: passed, the wall stops it", 0x200, 126},
        {"a plain body: passed too", 0, 126},
    };
    for (const Case& c : cases) {
        CL_FreeFlames();
        Place(1, 2, 0, c.render_flags);
        RunOwnStream(1);
        EXPECT_NEAR(Patch_FlameAim().end[0], c.end_x, 0.2f) << c.what;
        EXPECT_EQ(cl.parse_ring[1].solid, kStanding) << c.what << ": the entity's solid is back";
        EXPECT_EQ(cl.player_number, kOwn - 1) << c.what;
    }
}

TEST_F(PtFlameWorld, TheFlaresOwnFlagFollowsPrediction) {
    Place(1, 2, 0, 0x200);
    struct Case {
        const char* what;
        int move_flags;
        int flare_flags;
    };
    const Case cases[] = {
        {"predicted", 0, 0xc6 | 0x10},
        {"not predicted", MOVE_NOT_PREDICTED, 0xc6},
    };
    for (const Case& c : cases) {
        CL_FreeFlames();
        ClearRecords();
        cl.frame.player_state.move.move_flags = uint8_t(c.move_flags);
        RunOwnStream(6);
        int flares = 0;
        for (const EffectCall& e : effects) {
            if (e.kind != 122) continue;
            ++flares;
            EXPECT_EQ(e.flags, c.flare_flags) << c.what;
        }
        EXPECT_GT(flares, 0) << c.what << ": the stream reaches far enough to flare";
    }
}

// Another player's stream fired across the room at the east wall: with
// liquid where the stream starts, a node that hits the wall nearly stops
// (0.05 of its speed instead of half) and its end size is halved; the
// wall itself is dry, so the node's own place decides nothing.
TEST_F(PtFlameWorld, LiquidAtTheStreamsStartSlowsItsBouncingNodes) {
    struct Case {
        const char* what;
        bool wet_start;
        float speed, size;   // factors at the first bounce
    };
    const Case cases[] = {
        {"dry", false, 0.5f, 1},
        {"water at the start", true, 0.05f, 0.5f},
    };
    static bool wet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CL_FreeFlames();
        wet = c.wet_start;
        // Water over the west part of the room, where the shooter stands.
        engine_patch_record.view.services.point_contents = [](const Vector3* p) {
            return wet && (*p)[0] < -50 ? CONTENTS_WATER : 0;
        };
        Place(1, 2, -100, 0);
        cl.parse_ring[1].origin[1] = -60;
        cl_entities[2].current.origin[1] = cl_entities[2].previous.origin[1] = -60;
        EntityState s = cl.parse_ring[1];
        s.light_flags = ELF_FLAME_STREAM;
        RefEntity ent{};
        ent.origin = s.origin;
        ent.angles = {0, 20, 0};
        for (int i = 0; i < 30; ++i) {
            cl.time += 11;
            engine_patch_record.view.hooks.flame_stream(&ent, &s, 0);
        }
        int bounced = 0;
        for (const FlameNode* n = CL_FlameList(2, false); n; n = n->next) {
            if (!n->bounced) continue;
            ++bounced;
            // Along the east wall: what is left of 900 x sin 20 degrees.
            const float speed = std::sqrt(n->velocity[0] * n->velocity[0] + n->velocity[1] * n->velocity[1] +
                                          n->velocity[2] * n->velocity[2]);
            EXPECT_NEAR(speed, 900 * std::sin(20 * 3.14159265f / 180) * c.speed, 2) << "node " << bounced;
            // Still growing when it hit: three quarters of its end size, then the factor.
            const float r = n->width_start / 8 - 1;
            EXPECT_NEAR(n->width_end, 300 * r * 0.75f * c.size, 0.5f) << "node " << bounced;
            EXPECT_NEAR(n->height_end, 223 * r * 0.75f * c.size, 0.5f) << "node " << bounced;
        }
        EXPECT_GT(bounced, 0);
    }
}

}  // namespace
