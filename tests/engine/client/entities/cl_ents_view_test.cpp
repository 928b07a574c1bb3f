// The view of a rendered frame from the player states of the last two frames:
// origin with view offset and prediction, angles with kick, field of view and
// blend, teleports, the chase camera, the driving view and lean, and the view
// weapon.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/pm_fixture.h"
#include "support/ref_handles.h"
#include "engine/client/entities/cl_ents.h"
#include "engine/client/entities/entities_testing.h"
#include "engine/client/input/cl_input.h"
#include "engine/client/client.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/client/view/view_testing.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/zone.h"

namespace {

RefModel* Model(const std::string& name) { return FakeModelHandle(name); }
std::string NameOf(const void* m) { return FakeHandleName(m); }

// Compares axis by axis and names the failing one. The tolerance absorbs rounding from
// trigonometry and from the short fixed-point origins.
void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "axis " << i;
}


class ClEntsViewTest : public ::testing::Test {
protected:
    // The current and the previous player state. Both point into the global cl, so tests can edit
    // them in place after SetUp and the next CL_AddEntities sees the change.
    PlayerState* ps = nullptr;
    PlayerState* ops = nullptr;

    void SetUp() override {
        Z_Init();
        Cbuf_Create();
        Cmd_RegisterBuiltins();
        Cvar_RegisterCommands();
        View_Init();
        View_ResetHooks();
        // The key states are globals outside cl and are not covered by the wipes below. A key left
        // held by the thruster test would otherwise lean the vehicle in a later one.
        in_moveleft.state = in_moveright.state = 0;
        CL_ResetEntityView();
        ref.LoadModel = [](const char* name) { return Model(name); };

        memset(&cl, 0, sizeof(cl));
        memset(cl_entities, 0, sizeof(cl_entities));
        memset(&cl_view, 0, sizeof(cl_view));
        cls.state = CONN_ACTIVE;
        // Well above zero, so that tests can place a step time in the past by subtracting from it.
        cls.real_time = 50000;
        cl.time = 950;   // lerp 0.5
        cl.frame.valid = 1;
        cl.frame.server_frame = 10;
        cl.frame.server_time = 1000;
        // The previous frame is looked up by number in this ring, so both its slot and its
        // server_frame must match frame 9 for interpolation to take place.
        ClientFrame& old = cl.frames[9 & CL_FRAME_MASK];
        old.valid = 1;
        old.server_frame = 9;
        ps = &cl.frame.player_state;
        ops = &old.player_state;
        // Both states start out equal and unpredicted, so the view comes from interpolating them,
        // and a test changes only what it wants to see move. Tests of prediction override these
        // two move fields.
        for (PlayerState* p : {ps, ops}) {
            p->fov = 90;
            p->move.move_type = PMT_CORPSE;
            p->move.move_flags = MOVE_NOT_PREDICTED;
        }
        for (int i = 1; i < 16; ++i)
            Str_Copy(cl.config_strings[CONFIG_MODELS + i], ("models/m" + std::to_string(i)).c_str(),
                     CONFIGSTRING_SIZE);
        View_ClearScene();
    }
    const RefDefinition& Def() const { return cl_view.def; }
};

// Player origins are stored in eighths of a unit, so 80 and 160 mean 10 and 20, and halfway from
// zero gives 5 and 10. The view offset adds (22 + 26) / 2 = 24. The blend is not interpolated: it
// comes whole from the current state.
TEST_F(ClEntsViewTest, UnpredictedViewIsLerpedFromThePlayerStates) {
    ops->view_offset = {0, 0, 22};
    ps->move.origin[0] = 80;
    ps->move.origin[1] = 160;
    ps->view_offset = {0, 0, 26};
    ps->fov = 60;
    ps->kick_angles = {2, 0, -4};
    ps->view_angles = {0, 90, 0};
    ps->blend[0] = 1;
    ps->blend[3] = 0.5f;
    CL_AddEntities();

    ExpectNear(Def().view_origin, {5, 10, 24});
    // The view angles contribute {0, 45, 0} and the kick {1, 0, -2}.
    ExpectNear(Def().view_angles, {1, 45, -2});   // lerped angles plus lerped kick
    EXPECT_FLOAT_EQ(Def().fov_x, 75);
    EXPECT_EQ(Def().blend[0], 1);
    EXPECT_EQ(Def().blend[3], 0.5f);
    // The view vectors are those of the final angles.
    Vector3 forward;
    Ang_ToVectors(Def().view_angles, &forward, nullptr, nullptr);
    ExpectNear(cl_view.forward, forward);
}

// The limit is 256 units, or 2048 eighths. At exactly that distance the view is still halfway, 100
// - 128 = -28; one eighth more and it jumps to the current 100. A previous frame with the wrong
// number is ignored even though its slot holds data.
TEST_F(ClEntsViewTest, TeleportsAndMissingFramesShowNoInterpolation) {
    const struct {
        const char* name;
        int old_x;          // 1/8 units
        int old_frame;
        int no_lerp_stat;
        float x;
    } cases[] = {
        {"moved 256 units: still lerped", -2048 + 800, 9, 0, 100 - 128},
        {"moved more than 256 units", -2049 + 800, 9, 0, 100},
        {"status value 31 set", 0, 9, 1, 100},
        {"previous slot holds another frame", 0, 9 - 16, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ps->move.origin[0] = 800;
        ps->fov = 80;
        ps->stats[31] = int16_t(c.no_lerp_stat);
        ops->move.origin[0] = int16_t(c.old_x);
        cl.frames[9 & CL_FRAME_MASK].server_frame = c.old_frame;
        CL_AddEntities();
        EXPECT_FLOAT_EQ(Def().view_origin[0], c.x);
        // The field of view shows the same choice independently: 85 is the midpoint of 90 and 80,
        // and 80 is the current value alone.
        EXPECT_FLOAT_EQ(Def().fov_x, c.x == 100 ? 80 : 85);
    }
}

// The prediction error fades with the remaining half of the interval: x 100 - 2 / 2 = 99 and y 200
// + 4 / 2 = 202. The view offset is interpolated to 22, and a step of 8 taken 40 ms ago still
// lowers the view by 8 x 0.6 = 4.8.
TEST_F(ClEntsViewTest, PredictedViewDecaysTheErrorAndSmoothsSteps) {
    for (PlayerState* p : {ps, ops}) {
        p->move.move_type = PMT_WALK;
        p->move.move_flags = 0;
    }
    ops->view_offset = {0, 0, 20};
    ps->view_offset = {0, 0, 24};
    ps->kick_angles = {0, 4, 0};
    cl.predicted_origin = {100, 200, 300};
    cl.predicted_angles = {10, 20, 0};
    cl.prediction_error = {2, -4, 0};
    cl.predicted_step = 8;
    cl.predicted_step_time = cls.real_time - 40;   // 60 ms of the step left
    CL_AddEntities();

    ExpectNear(Def().view_origin, {100 - 1, 200 + 2, 300 + 22 - 8 * 0.6f});
    // Predicted angles are used as they are, and only the kick is interpolated: 20 + 4 / 2 = 22.
    ExpectNear(Def().view_angles, {10, 22, 0});

    // After 100 ms the step is gone; cl_predict 0 falls back to the lerp.
    cl.predicted_step_time = cls.real_time - 100;
    CL_AddEntities();
    EXPECT_FLOAT_EQ(Def().view_origin[2], 322);
    Cvar_SetString("cl_predict", "0");
    CL_AddEntities();
    // Both player origins are zero here, so only the interpolated view offset is left.
    ExpectNear(Def().view_origin, {0, 0, 22});
}

// The weapon's main model, m3, does not appear as a record. Only the parts that have a model are
// drawn, so the empty part 1 is skipped.
TEST_F(ClEntsViewTest, ViewWeaponIsDrawnFromItsPartsAtTheView) {
    ps->weapon_model = 3;
    ps->weapon_parts[0].model_index = 4;
    ps->weapon_parts[0].flags = 2;
    ps->weapon_parts[0].skins[1] = 9;
    ps->weapon_parts[2].model_index = 5;
    ps->weapon_offset = {2, 0, 0};
    ps->weapon_angles = {0, 10, 0};
    ps->weapon_frame = 4;
    ops->weapon_frame = 3;
    ps->render_flags = 8;
    // The same height in both states, 80 eighths, keeps the view at z = 10, so the expected gun
    // origin shows only the interpolated offset of 2 / 2 = 1.
    ps->move.origin[2] = 80;
    ops->move.origin[2] = 80;
    cl_ent_view.local_light_refs.count = 2;
    CL_AddEntities();

    ASSERT_EQ(view_scene.entity_count, 2);
    EXPECT_EQ(NameOf(view_scene.entities[0].model), "models/m4");
    EXPECT_EQ(NameOf(view_scene.entities[1].model), "models/m5");
    const RefEntity& g = view_scene.entities[0];
    ExpectNear(g.origin, {1, 0, 10});
    EXPECT_EQ(g.old_origin, g.origin);
    ExpectNear(g.angles, {0, 5, 0});
    EXPECT_EQ(g.frame, 4);
    EXPECT_EQ(g.old_frame, 3);
    EXPECT_EQ(g.flags, 0x15);
    // The 8 comes from the player state's render flags and is merged with a fixed bit.
    EXPECT_EQ(g.light_flags, 0x400 | 8);
    EXPECT_FLOAT_EQ(g.back_lerp, 0.5f);
    EXPECT_EQ(g.part_flag, 2);
    EXPECT_EQ(g.part_skins[1], 9);
    EXPECT_EQ(g.part_skins_valid, 1);
    // The gun shares the light references kept for the local player, so the count set before the
    // call must reappear here.
    EXPECT_EQ(g.light_refs.count, 2);
}

// Frame 0 starts a new sequence, so the old frame becomes 0 as well and not the previous state's
// 6, which would blend two unrelated animations. A gun_frame of 0 means no override, and a
// gun_model draws even when the player has no weapon.
TEST_F(ClEntsViewTest, ViewWeaponCases) {
    ps->weapon_model = 3;
    ps->weapon_parts[0].model_index = 4;
    ps->weapon_frame = 0;
    ops->weapon_frame = 6;
    const struct {
        const char* name;
        const char* gun;
        float fov;
        int weapon_model;
        int gun_frame;
        bool gun_model;
        int drawn, frame, old_frame;
    } cases[] = {
        {"frame 0 has no old frame", "1", 90, 3, 0, false, 1, 0, 0},
        {"zoomed views hide it", "1", 91, 3, 0, false, 0, 0, 0},
        {"cl_gun 0 hides it", "0", 90, 3, 0, false, 0, 0, 0},
        {"no weapon model", "1", 90, 0, 0, false, 0, 0, 0},
        {"gun_frame overrides both frames", "1", 90, 3, 7, false, 1, 7, 7},
        {"gun_model stands in for the model", "1", 90, 0, 0, true, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cvar_SetString("cl_gun", c.gun);
        // Set in both states so that the interpolated field of view is exactly the case's value;
        // 90 still shows the gun and 91 hides it.
        ps->fov = ops->fov = c.fov;
        ps->weapon_model = c.weapon_model;
        cl_view.gun_frame = c.gun_frame;
        cl_view.gun_model = c.gun_model ? Model("debug") : nullptr;
        View_ClearScene();
        CL_AddEntities();
        ASSERT_EQ(view_scene.entity_count, c.drawn);
        if (c.drawn) {
            EXPECT_EQ(view_scene.entities[0].frame, c.frame);
            EXPECT_EQ(view_scene.entities[0].old_frame, c.old_frame);
        }
    }
}

// The camera keeps its horizontal direction and the time of its last update between calls, so the
// steps of this test build on one another and can't be reordered.
TEST_F(ClEntsViewTest, ChaseCameraSitsBehindAndLooksAtTheAimPoint) {
    for (PlayerState* p : {ps, ops}) {
        p->move.move_type = PMT_WALK;
        p->move.move_flags = MOVE_CHASE_VIEW;
    }
    // The player does have a weapon to draw, so an empty scene below shows that the chase view is
    // what hides it.
    ps->weapon_model = 3;
    ps->weapon_parts[0].model_index = 4;
    cl.predicted_angles = {0, 0, 0};   // looking along +x
    CL_AddEntities();

    // First use (no walls): straight behind, cam_dist 45, raised by cam_zofs - 12.
    ExpectNear(Def().view_origin, {-45, 0, 18});
    Vector3 expected_angles;
    Vec_ToAngles({64 + 45, 0, -12 - 18}, expected_angles);
    // The camera at (-45, 0, 18) looks at the point (64, 0, -12), so the direction is the
    // difference, (109, 0, -30).
    ExpectNear(Def().view_angles, expected_angles);
    EXPECT_EQ(cl_ent_view.camera_time, 950);
    ExpectNear(cl_ent_view.camera_dir, {-45, 0, 0});
    // No view weapon in the chase view.
    EXPECT_EQ(view_scene.entity_count, 0);

    // 50 ms later, turned to +y: the camera swings a fifth of the way
    // (0.05 s x cam_speed 4) toward its new place.
    cl.time = 1000;
    cl.predicted_angles = {0, 90, 0};
    CL_AddEntities();
    // One fifth of the way from (-45, 0, 0) to (0, -45, 0) is (-36, -9, 0). The move is a straight
    // blend, so the length is not kept at 45 on the way.
    ExpectNear(cl_ent_view.camera_dir, {-36, -9, 0}, 1e-3f);

    // A wall stops the camera's box (8 units) where it touches: the room's
    // west wall at x = -128, the player 28 units from it at height 64.
    std::string error;
    ASSERT_TRUE(PmFixture_LoadMap("box_room", &error)) << error;
    for (PlayerState* p : {ps, ops}) {
        p->move.origin[0] = -100 * 8;   // eighths of a unit
        p->move.origin[1] = 0;
        p->move.origin[2] = 64 * 8;
    }
    cl.predicted_origin = {-100, 0, 64};
    cl.predicted_angles = {0, 0, 0};
    cl.time = 5000;   // over a second later: placed behind again
    // Raised together with cl.time, or the clamp would pull the client time back to 1000 and the
    // gap of over a second would never be seen.
    cl.frame.server_time = 5000;
    // Slot 49 of the ring, after masking, holds no frame numbered 49, so this view has no previous
    // frame to interpolate from.
    cl.frame.server_frame = 50;
    CL_AddEntities();
    // From (-100, 0, 64) toward (-145, 0, 82): stopped at x = -120, 20/45 of the way.
    ExpectNear(Def().view_origin, {-120, 0, 64 + 18 * 20.0f / 45}, 0.1f);
}

// The view takes the model's angles with the roll's sign flipped and adds the kick: pitch 5 + 1 =
// 6, yaw 30, roll -10. The eye height of 20 is measured along the leaned up vector, not straight
// up, so the eye tilts with the vehicle.
TEST_F(ClEntsViewTest, DrivingFirstPersonViewFollowsTheLeaningModel) {
    for (PlayerState* p : {ps, ops}) {
        p->move.move_type = PMT_TEST_BIKE;
        p->move.move_flags = MOVE_NOT_PREDICTED;
        p->view_offset = {0, 0, 20};
        p->kick_angles = {1, 0, 0};
    }
    cl_ent_view.model_angles = {5, 30, 10};
    CL_AddEntities();
    ExpectNear(Def().view_angles, {6, 30, -10});
    Vector3 up;
    Ang_ToVectors({6, 30, -10}, nullptr, nullptr, &up);
    ExpectNear(Def().view_origin, {20 * up[0], 20 * up[1], 20 * up[2]});
    ExpectNear(cl_view.up, up);
}

TEST_F(ClEntsViewTest, ThrusterLeansIntoItsSideKeys) {
    ps->move.move_type = PMT_TEST_THRUSTER;
    // Velocity is in eighths of a unit too, so this is 600 units per second.
    ps->move.velocity[0] = 600 * 8;   // full lean limit: 56
    cls.frame_time = 0.1f;
    cl.predicted_angles = {12, 0, 0};
    in_moveleft.state = 1;   // the side keys as the input layer holds them

    RefEntity e{};
    CL_ApplyDriveLean(e, PMT_TEST_THRUSTER);   // the first call only starts the timer
    EXPECT_EQ(cl_ent_view.lean_current[ROLL], 0);
    // A fresh entity for each call, so its angles come from that call alone, while the lean itself
    // persists in cl_ent_view.
    e = RefEntity{};
    CL_ApplyDriveLean(e, PMT_TEST_THRUSTER);
    // Error 56, gain min(60, 2 x 29) = 58: the rate steps to 58 x 0.1 x 7.5.
    EXPECT_FLOAT_EQ(cl_ent_view.lean_target[ROLL], 56);
    EXPECT_FLOAT_EQ(cl_ent_view.lean_rate[ROLL], 43.5f);
    // The new rate is applied at once over the same tenth of a second: 43.5 x 0.1 = 4.35.
    EXPECT_FLOAT_EQ(cl_ent_view.lean_current[ROLL], 4.35f);
    EXPECT_FLOAT_EQ(e.angles[ROLL], 4.35f);
    EXPECT_FLOAT_EQ(e.angles[PITCH], 12);   // the model takes the view pitch
    EXPECT_EQ(cl_ent_view.model_angles, e.angles);

    // The other key leans the other way.
    in_moveleft.state = 0;
    in_moveright.state = 1;
    float before = cl_ent_view.lean_current[ROLL];
    for (int i = 0; i < 10; ++i) {
        e = RefEntity{};
        CL_ApplyDriveLean(e, PMT_TEST_THRUSTER);
    }
    EXPECT_FLOAT_EQ(cl_ent_view.lean_target[ROLL], -56);
    // Ten calls cover one second. Only the direction of change is checked, because the earlier
    // rate first has to be overcome.
    EXPECT_LT(cl_ent_view.lean_current[ROLL], before);
}

// The yaw jumps by 40 degrees per pass while no time passes, so a turn rate worked out by plain
// division would be infinite or not a number. Such a value would also stay in the stored lean and
// spoil later frames.
TEST_F(ClEntsViewTest, LeanSurvivesAFrameOfNoLength) {
    cls.frame_time = 0;
    for (int i = 0; i < 3; ++i) {
        cl.predicted_angles = {0, float(i * 40), 0};
        RefEntity e{};
        CL_ApplyDriveLean(e, PMT_TEST_CAR);
        for (float a : e.angles) EXPECT_TRUE(std::isfinite(a));
    }
}

TEST_F(ClEntsViewTest, CarLeansAgainstATurn) {
    cls.frame_time = 0.1f;
    RefEntity e{};
    cl.predicted_angles = {0, 0, 0};
    // This call records the starting yaw, so the second one has a known turn of 10 degrees to
    // measure.
    CL_ApplyDriveLean(e, PMT_TEST_CAR);
    e = RefEntity{};
    cl.predicted_angles = {0, 10, 0};   // 10 degrees in a tenth of a second
    CL_ApplyDriveLean(e, PMT_TEST_CAR);
    // dy = last - now = -10: target roll = +7 x 10 / 9.
    EXPECT_FLOAT_EQ(cl_ent_view.lean_target[ROLL], 7 * 10 / 9.0f);
    EXPECT_EQ(cl_ent_view.lean_timer, 0);
    // The lean only starts toward its target of about 7.8 degrees here, so its sign is checked and
    // not its size.
    EXPECT_GT(cl_ent_view.lean_current[ROLL], 0);
}

}  // namespace
