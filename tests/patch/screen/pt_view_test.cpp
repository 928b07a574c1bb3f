// The view and prediction rules of the library (field of view on wide
// screens, pitch clamp, position snap, stair-step records) and their hooks
// bound to the engine's record: the pass-through trace, the entity carrying
// the view, the stair steps of the frame's entities, the scene-entity limit.
// Without the library (a default record, or one of another build) the
// engine keeps its own view.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/client/client.h"
#include "engine/client/entities/cl_ents.h"
#include "engine/client/view/view.h"
#include "engine/foundation/cvar.h"
#include "shared/patch_layout.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"
#include "patch/client/pt_demo_control.h"
#include "patch/net/pt_net.h"
#include "patch/screen/pt_view.h"
#include "patch/screen/screen_testing.h"
#include "support/command_layers.h"
#include "engine/client/entities/cl_predict.h"
#include "engine/client/cl_main.h"

namespace {

// ---- Rules ----

TEST(PtViewRules, FieldOfViewFollowsTheScreenShape) {
    struct Case {
        float width, height, fov;
        bool adjust;
        float want_x, want_y;
    };
    const Case cases[] = {
        {1920, 1080, 90, true, 106.26f, 73.74f},    // 16:9 widened, height of 4:3 kept
        {1920, 1080, 90, false, 90, 58.72f},        // the engine's own
        {1024, 768, 90, true, 90, 73.74f},          // 4:3 unchanged
        {2560, 1080, 90, true, 121.28f, 73.74f},    // 21:9
        {2560, 1080, 150, true, 160, 134.63f},      // capped at 160
    };
    for (const Case& c : cases) {
        float fov_x = c.fov;
        const float fov_y = View_AdjustedFov(&fov_x, c.width, c.height, c.adjust);
        EXPECT_NEAR(fov_x, c.want_x, 0.01f) << c.width << "x" << c.height << " fov " << c.fov;
        EXPECT_NEAR(fov_y, c.want_y, 0.01f) << c.width << "x" << c.height << " fov " << c.fov;
    }
    // A bad fov or an empty view is refused, never computed from.
    for (const float bad : {0.0f, 180.0f, std::nanf("")}) {
        float fov_x = bad;
        EXPECT_TRUE(std::isnan(View_AdjustedFov(&fov_x, 1920, 1080, true))) << bad;
    }
    float fov_x = 90;
    EXPECT_TRUE(std::isnan(View_AdjustedFov(&fov_x, 0, 1080, true)));
}

TEST(PtViewRules, PitchIsClampedAroundTheDeltaAngle) {
    struct Case {
        float view, delta, want;
    };
    const Case cases[] = {
        {80, 30, 59},        // looking straight down: 59 + 30 = 89
        {-100, 30, -100},    // -70 in total: within range
        {-130, 30, -119},    // -100 clamps to -89
        {200, 30, -119},     // 230 wraps to -130, clamps to -89
        {-10, -175, 264},    // -185 wraps to 175, clamps to 89
        {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(View_ClampedPitch(c.view, c.delta), c.want) << c.view << " " << c.delta;
}

TEST(PtViewRules, PositionSnapRoundsAndGivesTheSearchDirection) {
    struct Case {
        float origin;
        bool round;
        int stored, direction;
    };
    const Case cases[] = {
        {-0.0625f, true, -1, 1},     // -0.5 rounded away from zero
        {-0.0625f, false, 0, -1},    // truncated toward zero: try below
        {0.0625f, true, 1, -1},
        {0.0625f, false, 0, 1},
        {1.0f, true, 8, 0},          // on the grid
        {1.0f, false, 8, 0},
        {5000.0f, true, 32767, 1},   // outside 16 bits: clamped
        {-5000.0f, false, -32768, -1},
        {std::nanf(""), true, 0, 0},
    };
    for (const Case& c : cases) {
        int stored = 99, direction = 99;
        View_SnapAxis(c.origin, c.round, &stored, &direction);
        EXPECT_EQ(stored, c.stored) << c.origin << " round " << c.round;
        EXPECT_EQ(direction, c.direction) << c.origin << " round " << c.round;
    }
}

TEST(PtViewRules, StairStepsCarryTheUnsmoothedPartOfTheLastStep) {
    struct Step {
        int t;
        float rise, want_offset;
    };
    // A 16-unit stair at a 50 ms frame interval; the second step 40 ms later
    // adds 60 % of the first; a step 150 ms after that stands alone.
    const Step steps[] = {{1000, 16, 16}, {1040, 16, 25.6f}, {1190, 16, 16}};
    EntityLerpRecord r{};
    for (const Step& s : steps) {
        View_RecordStep(&r, s.t, s.rise);
        EXPECT_EQ(r.step_time, s.t);
        EXPECT_NEAR(r.step_offset, s.want_offset, 1e-4f) << s.t;
    }
}

// ---- Bound to the engine ----

// A stand-in collision world: entities are boxes along x; traces run along
// +x from the start and hit the nearest solid entity's near face.
struct FakeWorld {
    float wall_x = 1000;   // the world's wall
    int clips = 0;
    bool throw_on_clip = false;
    std::vector<int> player_numbers;   // cl.player_number seen by each clip
    int masks_seen = 0;
};
FakeWorld g_world;
int g_computed = 0, g_added = 0, g_player_during_add = -99;

TraceResult WorldTrace(const Vector3* start, const Vector3* end, const Vector3*, const Vector3*, int) {
    TraceResult tr{};
    tr.fraction = 1;
    tr.end = *end;
    if ((*end)[0] > g_world.wall_x && (*start)[0] < g_world.wall_x) {
        tr.fraction = (g_world.wall_x - (*start)[0]) / ((*end)[0] - (*start)[0]);
        tr.end = {g_world.wall_x, (*start)[1], (*start)[2]};
        tr.plane.normal = {-1, 0, 0};
    }
    return tr;
}

void ClipEntities(const Vector3* start, const Vector3*, const Vector3*, const Vector3* end, TraceResult* tr) {
    ++g_world.clips;
    g_world.player_numbers.push_back(cl.player_number);
    g_world.masks_seen = engine_patch_record.view.clip_mask;
    if (g_world.throw_on_clip) throw std::runtime_error("clip failed");
    const float length = (*end)[0] - (*start)[0];
    for (int i = 0; i < cl.frame.entity_count; ++i) {
        const EntityState& s = cl.parse_ring[(cl.frame.first_entity + i) & (MAX_PARSE_ENTITIES - 1)];
        if (!s.solid || s.number == cl.player_number + 1) continue;
        const float f = (s.origin[0] - 8 - (*start)[0]) / length;
        if (f < 0 || f >= tr->fraction) continue;
        tr->fraction = f;
        tr->end = {s.origin[0] - 8, (*start)[1], (*start)[2]};
        tr->entity = CL_TraceMarker(s.number);
        tr->contents = 0;
    }
}

void ComputeView() { ++g_computed; }
void AddEntities(const ClientFrame*) {
    ++g_added;
    g_player_during_add = cl.player_number;
}

class PtViewBound : public ::testing::Test {
protected:
    void SetUp() override {
        StartCommandLayers();
        saved_ = engine_patch_record;
        CL_InstallPatchRecord();
        engine_patch_record.fingerprint = Patch_EngineFingerprint();
        ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
        Reset();
    }
    void TearDown() override { engine_patch_record = saved_; }

    // Fake world and an empty frame, as bound.
    static void Reset() {
        PatchViewServices& s = engine_patch_record.view.services;
        s.trace_world = WorldTrace;
        s.clip_to_entities = ClipEntities;
        s.compute_view_origin = ComputeView;
        s.add_frame_entities = AddEntities;
        g_world = FakeWorld{};
        g_computed = g_added = 0;
        g_player_during_add = -99;
        cl = ClientLevelState{};
        for (ClientEntity& ce : cl_entities) ce = ClientEntity{};
        cl.frame.server_frame = 100;
        cl.frame.server_time = 5000;
        cl.time = 4980;
        Patch_ResetLerpRecords();
        Patch_ConnectReset();
        Patch_Demo().free_look = false;
    }

    // Adds an entity to the current frame.
    static EntityState& Add(int number, float x, int solid, int render_flags = 0) {
        EntityState& s = cl.parse_ring[cl.frame.entity_count++];
        s = EntityState{};
        s.number = number;
        s.origin = {x, 0, 0};
        s.solid = solid;
        s.render_flags = render_flags;
        cl_entities[number].current = s;
        cl_entities[number].previous = s;
        return s;
    }
    PatchRecord saved_{};
};

TEST_F(PtViewBound, TracePassesMarkedEntitiesUpToEight) {
    struct Case {
        int marked;            // marked entities in a row at x 100, 120, ...
        int mask;
        float want_end_x;      // where the trace stops
    };
    const Case cases[] = {
        {2, 3, 1000},                  // both passed, the wall behind stops it
        {2, 3 | 0x80, 92},             // the mask asks for marked entities: the first stops it
        {9, 3, 100 + 20 * 8 - 8},      // eight passed, the ninth stops it
    };
    for (const Case& c : cases) {
        cl.frame.entity_count = 0;
        for (int i = 0; i < c.marked; ++i) Add(2 + i, float(100 + 20 * i), 0x101, 0x200);
        const TraceResult tr = Patch_TracePassEntities({0, 0, 0}, {2000, 0, 0}, nullptr, nullptr, c.mask);
        EXPECT_FLOAT_EQ(tr.end[0], c.want_end_x) << c.marked << " mask " << c.mask;
        EXPECT_EQ(g_world.masks_seen, c.mask);
        for (int i = 0; i < c.marked; ++i) EXPECT_EQ(cl.parse_ring[i].solid, 0x101) << "solid restored";
        EXPECT_EQ(engine_patch_record.view.clip_mask, 0);
    }
    // An unmarked entity stops the trace where it stands.
    cl.frame.entity_count = 0;
    Add(2, 100, 0x101, 0x200);
    Add(3, 140, 0x101, 0);
    EXPECT_FLOAT_EQ(Patch_TracePassEntities({0, 0, 0}, {2000, 0, 0}, nullptr, nullptr, 3).end[0], 132);
}

TEST_F(PtViewBound, TraceRestoresSolidsAndMaskWhenAnErrorUnwinds) {
    Add(2, 100, 0x101, 0x200);
    Add(3, 120, 0x101, 0x200);
    // The second clip (after the first entity was passed) fails.
    engine_patch_record.view.services.clip_to_entities = [](const Vector3* a, const Vector3* b, const Vector3* c,
                                                            const Vector3* d, TraceResult* tr) {
        g_world.throw_on_clip = g_world.clips >= 1;
        ClipEntities(a, b, c, d, tr);
    };
    EXPECT_THROW(Patch_TracePassEntities({0, 0, 0}, {2000, 0, 0}, nullptr, nullptr, 3), std::runtime_error);
    EXPECT_EQ(cl.parse_ring[0].solid, 0x101);
    EXPECT_EQ(cl.parse_ring[1].solid, 0x101);
    EXPECT_EQ(engine_patch_record.view.clip_mask, 0);
}

TEST_F(PtViewBound, CarrierIsAClientStandingAtTheMoveOrigin) {
    struct Case {
        const char* max_clients;   // configstring 30 (server text)
        int want_carrier;
    };
    // Entity 3 (a client slot) stands where the player-move origin is.
    const Case cases[] = {{"4", 3}, {"2", -1}, {"9999", 3}, {"junk", -1}, {"", -1}};
    for (const Case& c : cases) {
        Reset();
        Str_Copy(cl.config_strings[CONFIG_MAX_CLIENTS], c.max_clients, CONFIGSTRING_SIZE);
        cl.player_number = 0;
        cl.frame.player_state.weapon_model = 5;
        cl.frame.player_state.move.origin[0] = 200 * 8;
        Add(2, 100, 0x101);
        Add(3, 200, 0);
        Patch_PrepareEntities(&cl.frame);
        EXPECT_EQ(Patch_ViewState().carrier, c.want_carrier) << c.max_clients;
        EXPECT_EQ(g_player_during_add, c.want_carrier > 0 ? c.want_carrier - 1 : 0) << c.max_clients;
        EXPECT_EQ(cl.player_number, 0) << "restored";
        EXPECT_EQ(g_computed, 1);
        EXPECT_EQ(g_added, 1);
    }
    // No view weapon: nobody carries the view.
    Reset();
    Str_Copy(cl.config_strings[CONFIG_MAX_CLIENTS], "4", CONFIGSTRING_SIZE);
    cl.frame.player_state.move.origin[0] = 200 * 8;
    Add(3, 200, 0);
    Patch_PrepareEntities(&cl.frame);
    EXPECT_EQ(Patch_ViewState().carrier, -1);
}

TEST_F(PtViewBound, StairStepsAreRecordedOnlyAbove10UpdatesASecond) {
    for (const int rate : {20, 10}) {
        Reset();
        char line[32];
        snprintf(line, sizeof line, "\x7Fp upd %d 1", rate);
        ASSERT_EQ(Patch_ServerLine(line), 1);
        // A walking entity 16 units up since the last frame, on the ground.
        EntityState& s = Add(4, 300, 0x101);
        s.origin[2] = 16;
        cl_entities[4].current.origin[2] = 16;
        engine_patch_record.view.services.trace_world = [](const Vector3*, const Vector3* end, const Vector3*,
                                                           const Vector3*, int) {
            TraceResult tr{};
            tr.fraction = 0.5f;
            tr.end = *end;
            return tr;
        };
        Patch_PrepareEntities(&cl.frame);
        const EntityLerpRecord& r = Patch_LerpRecords()[4];
        if (rate == 20) {
            EXPECT_EQ(r.step_time, 5000 - 50);
            EXPECT_FLOAT_EQ(r.step_offset, 16);
        } else {
            EXPECT_EQ(r.step_time, 0);
        }
    }
}

TEST_F(PtViewBound, SceneHoldsTwiceTheEngineEntities) {
    EXPECT_EQ(engine_patch_record.view.max_entities, 256);
    View_ClearScene();
    RefEntity e{};
    for (int i = 0; i < 300; ++i) View_AddRenderEntity(e);
    EXPECT_EQ(view_scene.entity_count, 256);
}

TEST(PtViewUnbound, WithoutTheLibraryTheEngineKeepsItsOwnView) {
    StartCommandLayers();
    const PatchRecord saved = engine_patch_record;
    CL_InstallPatchRecord();
    // A library built for another engine binds nothing.
    engine_patch_record.fingerprint = Patch_EngineFingerprint();
    EXPECT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint() + 1), PATCH_BINDING_MISMATCH);
    const PatchViewHooks& h = engine_patch_record.view.hooks;
    EXPECT_EQ(h.adjust_fov, nullptr);
    EXPECT_EQ(h.prepare_entities, nullptr);
    EXPECT_EQ(h.snap_position, nullptr);
    View_ClearScene();
    RefEntity e{};
    for (int i = 0; i < 300; ++i) View_AddRenderEntity(e);
    EXPECT_EQ(view_scene.entity_count, 128);
    // The engine's pitch clamp and fov.
    EXPECT_NEAR(View_ComputeFovY(90, 1920, 1080), 58.72f, 0.01f);
    engine_patch_record = saved;
}

TEST_F(PtViewBound, PitchClampIsSkippedDuringDemoFreeLook) {
    float pitch = 80;
    engine_patch_record.view.hooks.clamp_pitch(&pitch, 30);
    EXPECT_FLOAT_EQ(pitch, 59);
    Patch_Demo().free_look = true;
    pitch = 80;
    engine_patch_record.view.hooks.clamp_pitch(&pitch, 30);
    EXPECT_FLOAT_EQ(pitch, 80);
}

}  // namespace
