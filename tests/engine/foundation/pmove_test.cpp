// Player movement where the world does not matter: open space (nothing is
// ever hit), the input handling, the movement types that ignore the world and
// the write-back into 1/8 units.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/foundation/pmove.h"
#include "support/pm_fixture.h"

namespace {

SurfaceInfo open_surface;

TraceResult OpenTrace(const Vector3&, const Vector3&, const Vector3&, const Vector3& end) {
    TraceResult tr{};
    tr.fraction = 1.0f;
    tr.end = end;
    tr.surface = &open_surface;
    return tr;
}

int OpenContents(const Vector3&) {
    return 0;
}

PlayerMove OpenRecord(const PlayerMoveState& state, const UserCommand& cmd) {
    PlayerMove pm{};
    pm.state = state;
    pm.command = cmd;
    pm.trace_fn = OpenTrace;
    pm.contents_fn = OpenContents;
    return pm;
}

PlayerMoveState StateWithVelocity(int type, float vx, float vy, float vz) {
    PlayerMoveState s = PmFixture_StateAt(0, 0, 1000, type);
    s.velocity[0] = static_cast<int16_t>(vx * 8);
    s.velocity[1] = static_cast<int16_t>(vy * 8);
    s.velocity[2] = static_cast<int16_t>(vz * 8);
    return s;
}

TEST(PmoveClip, ClipToPlaneTable) {
    struct Case {
        Vector3 in, normal;
        float factor;
        Vector3 out;
    } cases[] = {
        // Straight into a floor: pushed out a little by the over-clip.
        {{0, 0, -100}, {0, 0, 1}, 1.01f, {0, 0, 1}},
        // Along a wall, the part into it removed.
        {{100, 50, 0}, {-1, 0, 0}, 1.0f, {0, 50, 0}},
        // Tiny leftovers are snapped to zero, bigger ones kept.
        {{10, 0.05f, -10}, {0, 0, 1}, 1.0f, {10, 0, 0}},
        {{10, 0.2f, -10}, {0, 0, 1}, 1.0f, {10, 0.2f, 0}},
        // Moving away from the plane is still clipped (callers only pass planes hit).
        {{0, 0, 50}, {0, 0, 1}, 1.0f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Vector3 out;
        Pm_ClipToPlane(c.in, c.normal, out, c.factor);
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(out[i], c.out[i], 1e-4f) << "component " << i << " of in " << c.in[0] << "," << c.in[1]
                                                 << "," << c.in[2];
        }
    }
}

TEST(PmoveAngles, ViewAnglesTable) {
    struct Case {
        int16_t cmd_pitch, cmd_yaw, off_pitch, off_yaw;
        uint8_t flags;
        float pitch, yaw;
    } cases[] = {
        {0, 16384, 0, 0, 0, 0.0f, 90.0f},
        // The sum is kept to 16 bits: 30000 + 10000 wraps to -25536.
        {0, 30000, 0, 10000, 0, 0.0f, -25536 * 360.0f / 65536.0f},
        // Looking down past 89 degrees is held at 89; looking up is not limited here.
        {17000, 0, 0, 0, 0, 89.0f, 0.0f},
        {-17000, 0, 0, 0, 0, -17000 * 360.0f / 65536.0f, 0.0f},
        {16000, 0, 1000, 0, 0, 89.0f, 0.0f},
        // Teleported: only yaw, and the sum is not wrapped.
        {5000, 30000, 300, 10000, MOVE_TELEPORTED, 0.0f, 40000 * 360.0f / 65536.0f},
    };
    for (const Case& c : cases) {
        PlayerMoveState s = StateWithVelocity(PMT_WALK, 0, 0, 0);
        s.angle_offsets[PITCH] = c.off_pitch;
        s.angle_offsets[YAW] = c.off_yaw;
        s.move_flags = c.flags;
        s.move_timer = c.flags ? 100 : 0;
        UserCommand cmd{};
        cmd.msec = 16;
        cmd.angles[PITCH] = c.cmd_pitch;
        cmd.angles[YAW] = c.cmd_yaw;
        cmd.angles[ROLL] = 1000;
        PlayerMove pm = OpenRecord(s, cmd);
        Pm_PlayerMove(&pm);
        EXPECT_FLOAT_EQ(pm.view_angles[PITCH], c.pitch) << c.cmd_pitch << " + " << c.off_pitch;
        EXPECT_FLOAT_EQ(pm.view_angles[YAW], c.yaw) << c.cmd_yaw << " + " << c.off_yaw;
        EXPECT_FLOAT_EQ(pm.view_angles[ROLL], c.flags ? 0.0f : 1000 * 360.0f / 65536.0f);
    }
}

// Types that take no input, and types this build does not know.
TEST(PmoveTypes, FrozenCorpseGibbedAndUnknown) {
    struct Case {
        int type;
        bool state_unchanged;
        bool moves_cleared;
    } cases[] = {
        {PMT_WALK, false, false}, {PMT_CORPSE, false, true}, {PMT_GIBBED, false, true},
        {PMT_FROZEN, true, true}, {10, true, true},          {-1, true, true},
        {0x7fffffff, true, true},
    };
    for (const Case& c : cases) {
        PlayerMoveState s = StateWithVelocity(c.type, 100, 0, 0);
        s.move_flags = MOVE_CHASE_VIEW;
        const UserCommand cmd = PmFixture_Command(50, 200, 100, 100);
        PlayerMove pm = OpenRecord(s, cmd);
        Pm_PlayerMove(&pm);
        EXPECT_EQ(pm.state == s, c.state_unchanged) << "type " << c.type;
        EXPECT_EQ(pm.state.move_type, c.type);
        const bool cleared = pm.command.forward_move == 0 && pm.command.side_move == 0 && pm.command.up_move == 0;
        EXPECT_EQ(cleared, c.moves_cleared) << "type " << c.type;
    }
}

TEST(PmoveTypes, BoxAndEyeHeightPerType) {
    struct Case {
        int type;
        uint8_t flags;
        Vector3 mins, maxs;
        float view_height;
    } cases[] = {
        {PMT_WALK, 0, {-16, -16, -24}, {16, 16, 48}, 36},
        {PMT_JETPACK, 0, {-16, -16, -24}, {16, 16, 48}, 36},
        {PMT_CORPSE, 0, {-16, -16, -24}, {16, 16, 24}, 18},
        {PMT_GIBBED, 0, {-16, -16, 0}, {16, 16, 16}, 8},
        {PMT_TEST_CAR, 0, {-32, -32, -2}, {32, 32, 48}, 36},
        // The test vehicles keep a crouch flag as it came.
        {PMT_TEST_BIKE, MOVE_CROUCHED, {-32, -32, -2}, {32, 32, 24}, 18},
        {PMT_TEST_THRUSTER, 0, {-32, -32, -2}, {32, 32, 48}, 36},
        {PMT_VEHICLE, 0, {-16, -16, -24}, {16, 16, 48}, 36},
        // A crouched walker with room above stands up.
        {PMT_WALK, MOVE_CROUCHED, {-16, -16, -24}, {16, 16, 48}, 36},
    };
    for (const Case& c : cases) {
        PlayerMoveState s = StateWithVelocity(c.type, 0, 0, 0);
        s.move_flags = c.flags;
        PlayerMove pm = OpenRecord(s, PmFixture_Command(16, 0, 0, 0));
        Pm_PlayerMove(&pm);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(pm.box_min[i], c.mins[i]) << "type " << c.type;
            EXPECT_EQ(pm.box_max[i], c.maxs[i]) << "type " << c.type;
        }
        EXPECT_EQ(pm.view_height, c.view_height) << "type " << c.type;
    }
}

// The jet pack's up move: a push up is added (capped at 500), a push down
// drops at 300 unless already rising at 300 or more. A zero-length command
// shows the jump step alone (no friction, no movement).
TEST(PmoveJetpack, UpMoveTable) {
    struct Case {
        float vz;
        int up;
        int msec;
        float expect_vz;
    } cases[] = {
        {350, -200, 0, 350}, {300, -200, 0, 300}, {250, -200, 0, -300}, {-50, -200, 0, -300},
        {0, 0, 0, 0},        {100, 400, 0, 100},
        // 3 x 400 x 0.1 = 120 added, then the air friction takes 2 x 0.1 of the speed.
        {0, 400, 100, 96},
        // Capped at 500 before the friction.
        {480, 400, 100, 400},
    };
    for (const Case& c : cases) {
        const PlayerMoveState s = StateWithVelocity(PMT_JETPACK, 0, 0, c.vz);
        PlayerMove pm = OpenRecord(s, PmFixture_Command(c.msec, 0, 0, c.up));
        Pm_PlayerMove(&pm);
        EXPECT_NEAR(pm.state.velocity[2] / 8.0f, c.expect_vz, 0.25f) << "vz " << c.vz << " up " << c.up;
        EXPECT_EQ(pm.state.velocity[0], 0);
    }
}

// The jet pack hovers: no gravity while off the ground.
TEST(PmoveJetpack, HoversWithoutInput) {
    PlayerMoveState s = StateWithVelocity(PMT_JETPACK, 0, 0, 0);
    const PlayerMoveState start = s;
    PmFixture_Run(s, PmFixture_Command(16, 0, 0, 0), 100);
    EXPECT_EQ(s.origin[2], start.origin[2]);
    EXPECT_EQ(s.velocity[2], 0);
}

TEST(PmoveFriction, SlowPlayerLosesHorizontalSpeedOnly) {
    // |v| = 0.93: under 1, so the horizontal part is dropped; gravity still pulls.
    PlayerMoveState s = StateWithVelocity(PMT_WALK, 0, 0, 0);
    s.velocity[0] = 4;
    s.velocity[1] = 2;
    s.velocity[2] = -6;
    PlayerMove pm = OpenRecord(s, PmFixture_Command(16, 0, 0, 0));
    Pm_PlayerMove(&pm);
    EXPECT_EQ(pm.state.velocity[0], 0);
    EXPECT_EQ(pm.state.velocity[1], 0);
    // -0.75 - 800 x 0.016 = -13.55 units/s, truncated in eighths.
    EXPECT_EQ(pm.state.velocity[2], -108);
}

TEST(PmoveAir, FallingAccumulatesGravityAndAirControlIsWeak) {
    PlayerMoveState s = StateWithVelocity(PMT_WALK, 0, 0, 0);
    const UserCommand cmd = PmFixture_Command(16, 400, 0, 0);
    PmFixture_Run(s, cmd, 50);
    // 50 x 12.8 = 640 units/s down; each write-back truncates less than 1/8.
    EXPECT_LE(s.velocity[2] / 8.0f, -640.0f + 50 * 0.125f);
    EXPECT_GE(s.velocity[2] / 8.0f, -640.0f);
    // Air acceleration only reaches 30 units/s along the wish.
    EXPECT_NEAR(s.velocity[0] / 8.0f, 30.0f, 0.5f);
    EXPECT_EQ(s.move_flags & MOVE_GROUNDED, 0);
}

// Speeds and positions beyond the 16-bit range are held at its ends: a long
// fall never turns into a rise.
TEST(PmoveQuantize, OutOfRangeIsHeldNotWrapped) {
    PlayerMoveState s = StateWithVelocity(PMT_WALK, 0, 0, 0);
    s.velocity[2] = -32700;
    s.origin[2] = -32000;
    PlayerMove pm = OpenRecord(s, PmFixture_Command(250, 0, 0, 0));
    Pm_PlayerMove(&pm);
    EXPECT_EQ(pm.state.velocity[2], -32768);
    EXPECT_EQ(pm.state.origin[2], -32768);

    s = StateWithVelocity(PMT_NOCLIP, 0, 0, 0);
    s.origin[0] = 32760;
    s.velocity[0] = 32000;
    pm = OpenRecord(s, PmFixture_Command(250, 400, 0, 0));
    Pm_PlayerMove(&pm);
    EXPECT_EQ(pm.state.origin[0], 32767);
}

TEST(PmoveQuantize, GridPositionsAreKept) {
    for (int eighths : {0, 1, -1, 7, -9, 8000, -8001}) {
        PlayerMoveState s = StateWithVelocity(PMT_NOCLIP, 0, 0, 0);
        s.origin[0] = static_cast<int16_t>(eighths);
        s.origin[1] = static_cast<int16_t>(-eighths);
        PlayerMove pm = OpenRecord(s, PmFixture_Command(16, 0, 0, 0));
        Pm_PlayerMove(&pm);
        EXPECT_EQ(pm.state.origin[0], eighths);
        EXPECT_EQ(pm.state.origin[1], -eighths);
    }
}

TEST(PmoveNoclip, AcceleratesOnlyWhileAskedAndHasEyeAt40) {
    PlayerMoveState s = StateWithVelocity(PMT_NOCLIP, 0, 0, 0);
    // Forward is tripled: 400 x 3 is over the limit of 900.
    PlayerMove pm = PmFixture_Run(s, PmFixture_Command(16, 400, 0, 0), 1);
    EXPECT_EQ(pm.view_height, 40.0f);
    // 10 x 0.016 x 900 = 144 units/s after one command.
    EXPECT_NEAR(s.velocity[0] / 8.0f, 144.0f, 0.2f);
    PmFixture_Run(s, PmFixture_Command(16, 400, 0, 0), 200);
    // Friction and acceleration settle at the limit.
    EXPECT_NEAR(s.velocity[0] / 8.0f, 900.0f, 0.2f);
    // Without a wish the speed decays but the position stays.
    const int16_t x = s.origin[0];
    PmFixture_Run(s, PmFixture_Command(16, 0, 0, 0), 5);
    EXPECT_EQ(s.origin[0], x);
    EXPECT_LT(s.velocity[0], 900 * 8 * 6 / 10);
    // The side move is not tripled.
    s = StateWithVelocity(PMT_NOCLIP, 0, 0, 0);
    PmFixture_Run(s, PmFixture_Command(16, 0, 400, 0), 1);
    EXPECT_NEAR(s.velocity[1] / 8.0f, -64.0f, 0.2f);
}

// The bike's gravity is scaled into the record; the bike and thruster write
// the ground tilt, which is level in open space.
TEST(PmoveVehicles, BikeGravityAndTilt) {
    PlayerMoveState s = StateWithVelocity(PMT_TEST_BIKE, 0, 0, 0);
    s.gravity = 800;
    pm_ground_tilt = {5, 5, 5};
    PlayerMove pm = OpenRecord(s, PmFixture_Command(16, 0, 0, 0));
    Pm_PlayerMove(&pm);
    EXPECT_EQ(pm.state.gravity, 320);
    EXPECT_NEAR(pm.state.velocity[2] / 8.0f, -320 * 0.016f, 0.2f);
    EXPECT_EQ(pm_ground_tilt[0], 0.0f);
    EXPECT_EQ(pm_ground_tilt[1], 0.0f);
    EXPECT_EQ(pm_ground_tilt[2], 0.0f);
}

TEST(PmoveTimer, TimedFlagsCountDownInEightMillisecondUnits) {
    struct Case {
        uint8_t timer;
        int msec;
        uint8_t expect_timer;
        bool flag_left;
    } cases[] = {
        {10, 16, 8, true}, {10, 0, 9, true}, {10, 7, 9, true}, {2, 16, 0, false}, {1, 250, 0, false},
    };
    for (const Case& c : cases) {
        PlayerMoveState s = StateWithVelocity(PMT_WALK, 0, 0, 0);
        s.move_flags = MOVE_TELEPORTED;
        s.move_timer = c.timer;
        const PlayerMoveState start = s;
        PlayerMove pm = OpenRecord(s, PmFixture_Command(c.msec, 400, 0, 0));
        Pm_PlayerMove(&pm);
        EXPECT_EQ(pm.state.move_timer, c.expect_timer) << int(c.timer) << " " << c.msec;
        EXPECT_EQ((pm.state.move_flags & MOVE_TELEPORTED) != 0, c.flag_left);
        if (c.flag_left) {
            // Held in place while teleported.
            EXPECT_EQ(pm.state.origin[0], start.origin[0]);
            EXPECT_EQ(pm.state.origin[2], start.origin[2]);
        }
    }
}

}  // namespace
