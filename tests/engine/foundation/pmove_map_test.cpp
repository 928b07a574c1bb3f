// Player movement on compiled maps through the real trace: walking, jumping,
// crouching, stairs, slopes, liquids, ladders, currents, materials, the
// movement types and the write-back into 1/8 units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/foundation/pmove.h"
#include "support/pm_fixture.h"

namespace {

// Interior x -512..512, y -256..256. Ground at z 0 from x -256 east; west of
// it a pool with its bottom at z -136 and still water up to z -8, so its east
// edge is a ledge 8 units above the water. A slab from z 56 up over x 0..128
// leaves a tunnel a crouched player fits through. East of the tunnel the strip
// y -256..-128 is a conveyor floor pushing east.
const char* kPoolTunnelMap = R"(
entity {
  "classname" "worldspawn"
  box ( -528 -272 -152 ) ( 528 272 -136 )
  box ( -528 -272 256 ) ( 528 272 272 )
  box ( -528 -272 -136 ) ( -512 272 256 )
  box ( 512 -272 -136 ) ( 528 272 256 )
  box ( -512 -272 -136 ) ( 512 -256 256 )
  box ( -512 256 -136 ) ( 512 272 256 )
  box ( -256 -256 -136 ) ( 256 256 0 )
  box ( 256 -128 -136 ) ( 512 256 0 )
  box ( 256 -256 -136 ) ( 512 -128 0 ) contents solid|current_east texture floor/belt
  box ( -512 -256 -136 ) ( -256 256 -8 ) contents water texture liquid/water
  box ( 0 -256 56 ) ( 128 256 256 )
}
entity {
  "classname" "info_player_start"
  "origin" "-128 0 24"
}
)";

// A player's origin resting on a floor at height h: the box bottom stays
// 1/8 above it (the nearest free grid point over the trace's 1/32 margin).
float StandZ(float floor) {
    return floor + 24.125f;
}

void LoadMap(const char* name) {
    std::string error;
    ASSERT_TRUE(PmFixture_LoadMap(name, &error)) << error;
}

void LoadText(const char* text) {
    std::string error;
    ASSERT_TRUE(PmFixture_LoadMapText(text, &error)) << error;
}

PlayerMoveState Standing(float x, float y, float floor, int type = PMT_WALK) {
    PlayerMoveState s = PmFixture_StateAt(x, y, StandZ(floor), type);
    s.move_flags = MOVE_GROUNDED;
    return s;
}

float Speed2D(const PlayerMoveState& s) {
    return std::sqrt(float(s.velocity[0]) * s.velocity[0] + float(s.velocity[1]) * s.velocity[1]) / 8.0f;
}

// ---------------------------------------------------------------------------
// Walking.

TEST(PmoveWalk, AccelerationFrictionAndStop) {
    LoadMap("stairs");
    PlayerMoveState s = Standing(-200, 0, 0);
    const UserCommand run = PmFixture_Command(16, 400, 0, 0);
    PmFixture_Run(s, run, 1);
    // One command: 10 x 0.016 x 300.
    EXPECT_NEAR(s.velocity[0] / 8.0f, 48.0f, 0.125f);
    PmFixture_Run(s, run, 30);
    EXPECT_NEAR(s.velocity[0] / 8.0f, 300.0f, 0.125f);
    EXPECT_EQ(s.velocity[1], 0);
    EXPECT_TRUE(s.move_flags & MOVE_GROUNDED);
    EXPECT_EQ(s.origin[2], StandZ(0) * 8);

    // Friction brings a 300 units/s walker to rest in about 21 commands and
    // leaves it there.
    PmFixture_Run(s, PmFixture_Command(16, 0, 0, 0), 25);
    EXPECT_EQ(s.velocity[0], 0);
    const int16_t x = s.origin[0];
    PmFixture_Run(s, PmFixture_Command(16, 0, 0, 0), 10);
    EXPECT_EQ(s.origin[0], x);
}

TEST(PmoveWalk, WishSpeedLimits) {
    // The long hall of the materials map (x -704..704), on plain tiles.
    LoadMap("materials");
    struct Case {
        float x, yaw;
        int forward, side, up;
        float speed;
    } cases[] = {
        {-600, 0, 400, 0, 0, 300},
        // Forward and right together point along +x when facing 45 degrees.
        {-600, 45, 400, 400, 0, 300},
        {-600, 0, 100, 0, 0, 100},
        {300, 0, -400, 0, 0, 300},
        // Crouched: 100.
        {-600, 0, 400, 0, -400, 100},
    };
    for (const Case& c : cases) {
        PlayerMoveState s = Standing(c.x, 0, 0);
        PmFixture_Run(s, PmFixture_Command(16, c.forward, c.side, c.up, 0, c.yaw), 60);
        EXPECT_NEAR(Speed2D(s), c.speed, 0.3f) << c.forward << " " << c.side << " " << c.up;
    }
}

TEST(PmoveWalk, WallStopsTheBoxOnAFreeGridPoint) {
    LoadMap("box_room");
    PlayerMoveState s = Standing(64, 0, 0);
    const PlayerMove pm = PmFixture_Run(s, PmFixture_Command(16, 400, 0, 0), 40);
    // The wall is at x 128: the box's front stays 1/32 short, written back as
    // the grid point below (111.875), which is free.
    EXPECT_EQ(s.origin[0], 895);
    EXPECT_EQ(s.velocity[0], 0);
    EXPECT_EQ(pm.steep_hit, 1);
    ASSERT_GE(pm.touch_count, 3);
    for (int i = 0; i < pm.touch_count; i++) {
        EXPECT_EQ(pm.touched[i], PmFixture_World());
    }
}

TEST(PmoveWalk, TouchedListPerSituation) {
    LoadMap("box_room");
    struct Case {
        const char* what;
        PlayerMoveState state;
        UserCommand cmd;
        int min_count, max_count;
        int steep;
    } cases[] = {
        // Ground from both classifications.
        {"standing", Standing(0, 0, 0), PmFixture_Command(16, 0, 0, 0), 2, 2, 0},
        // The jump leaves the ground: only the first classification finds it.
        {"jumping", Standing(0, 0, 0), PmFixture_Command(16, 0, 0, 400), 1, 1, 0},
        {"in the air", PmFixture_StateAt(0, 0, 64), PmFixture_Command(16, 0, 0, 0), 0, 0, 0},
    };
    for (const Case& c : cases) {
        PlayerMove pm = PmFixture_Record(c.state, c.cmd);
        Pm_PlayerMove(&pm);
        EXPECT_GE(pm.touch_count, c.min_count) << c.what;
        EXPECT_LE(pm.touch_count, c.max_count) << c.what;
        EXPECT_EQ(pm.steep_hit, c.steep) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Jumping and landing.

TEST(PmoveJump, JumpHeightLatchAndLanding) {
    LoadMap("box_room");
    PlayerMoveState s = Standing(0, 0, 0);
    const UserCommand hold = PmFixture_Command(16, 0, 0, 400);
    PmFixture_Run(s, hold, 1);
    EXPECT_NEAR(s.velocity[2] / 8.0f, 270.0f - 12.8f, 0.125f);
    EXPECT_FALSE(s.move_flags & MOVE_GROUNDED);
    EXPECT_TRUE(s.move_flags & MOVE_JUMP_LATCH);

    // Holding the key: one jump only.
    float top = 0;
    int jumps = 0;
    bool was_grounded = false;
    for (int i = 0; i < 150; i++) {
        const PlayerMove pm = PmFixture_Run(s, hold, 1);
        top = std::max(top, s.origin[2] / 8.0f - StandZ(0));
        if (was_grounded && !pm.ground) jumps++;
        was_grounded = pm.ground != nullptr;
    }
    // 270^2 / 1600 = 45.6 for a smooth rise; the 16 ms steps (gravity is
    // taken before the first one) and the 1/8 write-back keep it near 42.
    EXPECT_NEAR(top, 42.5f, 1.0f);
    EXPECT_EQ(jumps, 0);
    EXPECT_TRUE(s.move_flags & MOVE_GROUNDED);
    EXPECT_EQ(s.origin[2], StandZ(0) * 8);

    // Releasing clears the latch; the next press jumps again.
    PmFixture_Run(s, PmFixture_Command(16, 0, 0, 0), 1);
    EXPECT_FALSE(s.move_flags & MOVE_JUMP_LATCH);
    PmFixture_Run(s, hold, 1);
    EXPECT_GT(s.velocity[2], 200 * 8);
}

// Reaching the ground at speed sets the landed flag and its timer (counted
// down by the move's 16 ms = 2 units at once); it keeps the player from
// jumping.
TEST(PmoveJump, LandingTable) {
    LoadMap("box_room");
    struct Case {
        float vz;
        bool landed;
        int timer;
    } cases[] = {
        {-450, true, 23}, {-401, true, 23}, {-400, true, 16}, {-300, true, 16}, {-201, true, 16}, {-200, false, 0},
        {-150, false, 0},
    };
    for (const Case& c : cases) {
        PlayerMoveState s = Standing(0, 0, 0);
        s.move_flags = 0;
        s.velocity[2] = static_cast<int16_t>(c.vz * 8);
        PlayerMove pm = PmFixture_Record(s, PmFixture_Command(16, 0, 0, 400));
        Pm_PlayerMove(&pm);
        EXPECT_EQ((pm.state.move_flags & MOVE_LANDED) != 0, c.landed) << c.vz;
        EXPECT_EQ(pm.state.move_timer, c.timer) << c.vz;
        // The jump is refused while landed, and taken otherwise.
        EXPECT_EQ(pm.ground != nullptr, c.landed) << c.vz;
        EXPECT_EQ((pm.state.move_flags & MOVE_GROUNDED) != 0, c.landed) << c.vz;
    }
}

// ---------------------------------------------------------------------------
// Crouching, zero-length commands and the start position.

TEST(PmoveCrouch, CrouchesStaysUnderTheSlabAndStandsInTheOpen) {
    LoadText(kPoolTunnelMap);
    PlayerMoveState s = Standing(-64, 0, 0);
    // A zero-length command still crouches, and moves nothing.
    PlayerMove pm = PmFixture_Run(s, PmFixture_Command(0, 400, 0, -400), 1);
    EXPECT_TRUE(s.move_flags & MOVE_CROUCHED);
    EXPECT_EQ(pm.box_max[2], 24.0f);
    EXPECT_EQ(pm.view_height, 18.0f);
    EXPECT_EQ(s.origin[0], -64 * 8);

    // Crawl into the tunnel (56 high: a standing box of 72 does not fit).
    PmFixture_Run(s, PmFixture_Command(16, 400, 0, -400), 70);
    EXPECT_GT(s.origin[0] / 8.0f, 20.0f);
    // Letting go of crouch under the slab keeps the player crouched.
    pm = PmFixture_Run(s, PmFixture_Command(16, 400, 0, 0), 10);
    EXPECT_TRUE(s.move_flags & MOVE_CROUCHED);
    EXPECT_EQ(pm.box_max[2], 24.0f);
    EXPECT_LT(s.origin[0] / 8.0f, 112.0f);
    // Out the other side the player stands up by itself.
    pm = PmFixture_Run(s, PmFixture_Command(16, 400, 0, 0), 70);
    EXPECT_GT(s.origin[0] / 8.0f, 144.0f);
    EXPECT_FALSE(s.move_flags & MOVE_CROUCHED);
    EXPECT_EQ(pm.box_max[2], 48.0f);
}

TEST(PmoveStart, StuckStartIsFreedOnlyWhenAsked) {
    LoadMap("box_room");
    struct Case {
        float x;
        int snap;
        int expect[3];   // eighths, after a zero-length command
        bool can_walk_away;
    } cases[] = {
        // A box touching the east wall (x 112 + 16 = 128) counts as inside it.
        // The snap tries z, then y, then x in steps of +1, 0, -1 eighth and
        // takes the first free position.
        {112, 1, {895, 1, 194}, true},
        // Without it the box stays put, though moving away is still allowed.
        {112, 0, {896, 0, 193}, true},
        // A free start is left where it is.
        {0, 1, {0, 0, 193}, true},
        // Deep in the wall: no free neighbour, nothing changes.
        {136, 1, {136 * 8, 0, 193}, false},
    };
    for (const Case& c : cases) {
        PlayerMove pm = PmFixture_Record(Standing(c.x, 0, 0), PmFixture_Command(0, 0, 0, 0));
        pm.snap_on_entry = c.snap;
        Pm_PlayerMove(&pm);
        PlayerMoveState s = pm.state;
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(s.origin[i], c.expect[i]) << c.x << " snap " << c.snap << " axis " << i;
        }
        PmFixture_Run(s, PmFixture_Command(16, -400, 0, 0), 5);
        EXPECT_EQ(s.origin[0] < c.expect[0], c.can_walk_away) << c.x << " snap " << c.snap;
    }
}

TEST(PmoveStart, ZeroLengthCommandClassifiesWithoutMoving) {
    LoadMap("box_room");
    PlayerMoveState s = Standing(0, 0, 0);
    s.move_flags = 0;
    s.velocity[0] = 300 * 8;
    PlayerMove pm = PmFixture_Record(s, PmFixture_Command(0, 400, 0, 0));
    pm.snap_on_entry = 1;
    Pm_PlayerMove(&pm);
    EXPECT_EQ(pm.state.origin[0], s.origin[0]);
    EXPECT_EQ(pm.state.origin[2], s.origin[2]);
    EXPECT_EQ(pm.state.velocity[0], 300 * 8);
    EXPECT_TRUE(pm.state.move_flags & MOVE_GROUNDED);
    EXPECT_EQ(pm.ground, PmFixture_World());
}

// ---------------------------------------------------------------------------
// Stairs and slopes.

// Lanes of single steps 16..20 high: the step height of 18 climbs up to 18.
TEST(PmoveStairs, WhichStepsAreClimbed) {
    LoadMap("stairs");
    struct Case {
        int height;
        bool climbed;
    } cases[] = {{16, true}, {17, true}, {18, true}, {19, false}, {20, false}};
    for (const Case& c : cases) {
        const float lane_y = -256.0f + 128.0f * (c.height - 16);
        PlayerMoveState s = Standing(-64, lane_y, 0);
        PmFixture_Run(s, PmFixture_Command(16, 400, 0, 0), 60);
        const Vector3 o = PmFixture_Origin(s);
        if (c.climbed) {
            EXPECT_GT(o[0], 150.0f) << c.height;
            EXPECT_EQ(o[2], StandZ(c.height)) << c.height;
        } else {
            EXPECT_EQ(o[0], -16.125f) << c.height;
            EXPECT_EQ(o[2], StandZ(0)) << c.height;
        }
        EXPECT_EQ(o[1], lane_y) << c.height;
        EXPECT_TRUE(s.move_flags & MOVE_GROUNDED) << c.height;
    }
}

TEST(PmoveStairs, UpAndDownTheStaircase) {
    LoadMap("stairs");
    PlayerMoveState s = Standing(-64, 384, 0);
    float last_z = 0;
    for (int i = 0; i < 90; i++) {
        PmFixture_Run(s, PmFixture_Command(16, 400, 0, 0), 1);
        const float z = PmFixture_Origin(s)[2];
        EXPECT_GE(z, last_z) << "command " << i;   // never falls back on the way up
        last_z = z;
    }
    EXPECT_EQ(PmFixture_Origin(s)[2], StandZ(128));
    EXPECT_GT(PmFixture_Origin(s)[0], 240.0f);

    // Back down, facing west: the player drops step by step to the floor and
    // keeps going.
    PmFixture_Run(s, PmFixture_Command(16, 0, 0, 0), 30);
    float last_x = PmFixture_Origin(s)[0];
    for (int i = 0; i < 120; i++) {
        PmFixture_Run(s, PmFixture_Command(16, 400, 0, 0, 0, 180), 1);
        const float x = PmFixture_Origin(s)[0];
        EXPECT_LT(x, last_x) << "command " << i;
        last_x = x;
    }
    EXPECT_EQ(PmFixture_Origin(s)[2], StandZ(0));
    EXPECT_LT(last_x, -20.0f);
}

// Ramps on both sides of the walkable limit (normal z 0.7).
TEST(PmoveSlopes, WalkableLimit) {
    LoadMap("slopes");
    struct Case {
        float lane_y, rise;
        bool walkable;
    } cases[] = {{-192, 64, true}, {0, 120, true}, {192, 136, false}};
    for (const Case& c : cases) {
        // Walking up until the landing (x 128..256) is reached, for at most 3 s.
        PlayerMoveState s = Standing(-64, c.lane_y, 0);
        for (int i = 0; i < 190 && PmFixture_Origin(s)[0] < 150.0f; i++) {
            PmFixture_Run(s, PmFixture_Command(16, 400, 0, 0), 1);
        }
        const Vector3 o = PmFixture_Origin(s);
        if (c.walkable) {
            EXPECT_GE(o[0], 150.0f) << c.rise;
            EXPECT_EQ(o[2], StandZ(c.rise)) << c.rise;
        } else {
            // Off the ground on the steep ramp, only the weak air control
            // pushes up it: a crawl that does not get halfway.
            EXPECT_LT(o[0], 64.0f) << c.rise;
            EXPECT_FALSE(s.move_flags & MOVE_GROUNDED) << c.rise;
        }

        // Standing still halfway up: held on a walkable ramp, sliding down a
        // steep one. Dropped from just above the ramp under the box's uphill edge.
        s = PmFixture_StateAt(64, c.lane_y, c.rise * 80.0f / 128.0f + 28.0f);
        PmFixture_Run(s, PmFixture_Command(16, 0, 0, 0), 60);   // fall onto it and settle
        const Vector3 settled = PmFixture_Origin(s);
        PlayerMove pm = PmFixture_Run(s, PmFixture_Command(16, 0, 0, 0), 30);
        const Vector3 later = PmFixture_Origin(s);
        if (c.walkable) {
            EXPECT_EQ(later[0], settled[0]) << c.rise;
            EXPECT_EQ(later[2], settled[2]) << c.rise;
            EXPECT_EQ(pm.ground, PmFixture_World()) << c.rise;
        } else {
            EXPECT_LT(later[0], 8.0f) << c.rise;
            EXPECT_LT(later[2], StandZ(8)) << c.rise;
        }
    }
}

// ---------------------------------------------------------------------------
// Materials.

TEST(PmoveMaterials, FootstepKindPerTile) {
    LoadMap("materials");
    const int expect[] = {FOOTSTEP_PAVEMENT,    FOOTSTEP_RUG,  FOOTSTEP_GRAVEL, FOOTSTEP_HEAVY_METAL,
                          FOOTSTEP_LIGHT_METAL, FOOTSTEP_TIN,  FOOTSTEP_MARBLE, FOOTSTEP_WOOD,
                          FOOTSTEP_WATER,       FOOTSTEP_PAVEMENT /* slick */,    FOOTSTEP_PAVEMENT /* none */};
    for (int tile = 0; tile < 11; tile++) {
        PlayerMove pm = PmFixture_Record(Standing(-640.0f + 128.0f * tile, 0, 0), PmFixture_Command(16, 0, 0, 0));
        Pm_PlayerMove(&pm);
        EXPECT_EQ(pm.footstep_kind, expect[tile]) << "tile " << tile;
    }
}

TEST(PmoveMaterials, SlipperyFloorHasNoFriction) {
    LoadMap("materials");
    struct Case {
        float x;
        float speed_after;
    } cases[] = {{460, 100}, {200, 0}};
    for (const Case& c : cases) {
        PlayerMoveState s = Standing(c.x, 0, 0);
        s.velocity[0] = 100 * 8;
        PmFixture_Run(s, PmFixture_Command(16, 0, 0, 0), 30);
        EXPECT_EQ(s.velocity[0] / 8.0f, c.speed_after) << c.x;
    }
}

// ---------------------------------------------------------------------------
// Liquids, currents, ladders and the leap out of water.

TEST(PmoveWater, DepthLevels) {
    LoadMap("liquids");
    // Water x -480..-224 up to z 128; samples at the feet + 1, + 30, + 60.
    struct Case {
        float z;
        int depth;
    } cases[] = {{152, 0}, {150, 1}, {122.5f, 1}, {121, 2}, {92.5f, 2}, {91, 3}, {24.125f, 3}};
    for (const Case& c : cases) {
        PlayerMove pm = PmFixture_Record(PmFixture_StateAt(-352, 0, c.z), PmFixture_Command(0, 0, 0, 0));
        Pm_PlayerMove(&pm);
        EXPECT_EQ(pm.water_depth, c.depth) << c.z;
        EXPECT_EQ(pm.water_kind, c.depth ? (CONTENTS_WATER | CONTENTS_CURRENT_0) : 0) << c.z;
        if (c.depth == 1) {
            EXPECT_EQ(pm.footstep_kind, FOOTSTEP_WATER) << c.z;
        }
    }
}

// A jump in a liquid gives a kick that depends on the liquid.
TEST(PmoveWater, JumpKickPerLiquid) {
    LoadMap("liquids");
    struct Case {
        float x, y;
        int depth;
        float vz;
    } cases[] = {
        {-352, 0, 3, 100},   // water
        {-48, -96, 3, 80},   // slime
        {-48, 128, 2, 50},   // lava
    };
    for (const Case& c : cases) {
        PlayerMove pm = PmFixture_Record(Standing(c.x, c.y, 0), PmFixture_Command(0, 0, 0, 400));
        Pm_PlayerMove(&pm);
        EXPECT_EQ(pm.water_depth, c.depth) << c.x << " " << c.y;
        EXPECT_EQ(pm.state.velocity[2], c.vz * 8) << c.x << " " << c.y;
    }
}

TEST(PmoveWater, CurrentsPushThePlayer) {
    LoadMap("liquids");
    struct Case {
        float x, y, z;
        int axis;
        float sign;
    } cases[] = {
        {-352, 0, 24.125f, 0, 1.0f},    // water, east
        {-48, -96, 24.125f, 1, 1.0f},   // slime, north
        {192, -128, 24.125f, 2, 1.0f},  // water, up
    };
    for (const Case& c : cases) {
        PlayerMoveState s = PmFixture_StateAt(c.x, c.y, c.z);
        const Vector3 start = PmFixture_Origin(s);
        PmFixture_Run(s, PmFixture_Command(16, 0, 0, 0), 30);
        const Vector3 end = PmFixture_Origin(s);
        for (int i = 0; i < 3; i++) {
            const float moved = end[i] - start[i];
            if (i == c.axis) {
                EXPECT_GT(moved * c.sign, 10.0f) << c.x << " axis " << i;
            } else if (i != 2) {
                EXPECT_EQ(moved, 0.0f) << c.x << " axis " << i;
            }
        }
    }
}

TEST(PmoveWater, SwimUpAndSink) {
    LoadText(kPoolTunnelMap);
    PlayerMoveState s = Standing(-384, 0, -136);
    PlayerMove pm = PmFixture_Run(s, PmFixture_Command(16, 0, 0, 200), 60);
    // Swimming rises at most at half the top speed: 150 units/s.
    const float risen = PmFixture_Origin(s)[2] - StandZ(-136);
    EXPECT_GT(risen, 80.0f);
    EXPECT_LT(risen, 150.0f);
    EXPECT_GE(pm.water_depth, 2);
    // Without input the player sinks back to the bottom.
    pm = PmFixture_Run(s, PmFixture_Command(16, 0, 0, 0), 300);
    EXPECT_EQ(PmFixture_Origin(s)[2], StandZ(-136));
    EXPECT_EQ(pm.water_depth, 3);
}

TEST(PmoveWater, LeapOutOntoTheLedge) {
    LoadText(kPoolTunnelMap);
    // Swimming waist deep against the pool's east edge: its top is 20 above
    // the feet.
    PlayerMoveState s = PmFixture_StateAt(-272.125f, 0, -16);
    PlayerMove pm = PmFixture_Run(s, PmFixture_Command(16, 400, 0, 0), 1);
    EXPECT_TRUE(s.move_flags & MOVE_WATER_EXIT);
    EXPECT_GT(s.velocity[2], 300 * 8);
    EXPECT_GT(s.move_timer, 200);
    pm = PmFixture_Run(s, PmFixture_Command(16, 400, 0, 0), 60);
    EXPECT_EQ(PmFixture_Origin(s)[2], StandZ(0));
    EXPECT_GT(PmFixture_Origin(s)[0], -240.0f);
    EXPECT_FALSE(s.move_flags & MOVE_WATER_EXIT);
    EXPECT_EQ(s.move_timer, 0);
    EXPECT_EQ(pm.water_depth, 0);

    // No leap with the edge out of reach, or with the head under water.
    for (const Vector3 start : {Vector3{-320, 0, -16}, Vector3{-272.125f, 0, -48}}) {
        s = PmFixture_StateAt(start[0], start[1], start[2]);
        pm = PmFixture_Run(s, PmFixture_Command(16, 400, 0, 0), 1);
        EXPECT_FALSE(s.move_flags & MOVE_WATER_EXIT) << start[0] << " " << start[2];
    }
}

TEST(PmoveLadder, ClimbHangAndDescend) {
    LoadMap("liquids");
    // The ladder covers x 320..384 of the north wall (y 240); face north.
    struct Case {
        float pitch;
        int forward, up;
        int direction;
    } cases[] = {
        {-30, 200, 0, 1}, {30, 200, 0, -1}, {0, 0, 200, 1}, {0, 0, -200, -1}, {0, 0, 0, 0}, {0, 200, 0, 0},
    };
    for (const Case& c : cases) {
        PlayerMoveState s = PmFixture_StateAt(352, 223.875f, 100);
        const float z0 = PmFixture_Origin(s)[2];
        PmFixture_Run(s, PmFixture_Command(16, c.forward, 0, c.up, c.pitch, 90), 25);
        const float dz = PmFixture_Origin(s)[2] - z0;
        if (c.direction > 0) {
            EXPECT_GT(dz, 40.0f) << c.pitch << " " << c.forward << " " << c.up;
        } else if (c.direction < 0) {
            EXPECT_LT(dz, -40.0f) << c.pitch << " " << c.forward << " " << c.up;
        } else {
            EXPECT_NEAR(dz, 0.0f, 1.0f) << c.pitch << " " << c.forward << " " << c.up;
        }
        // Held at the ladder.
        EXPECT_NEAR(PmFixture_Origin(s)[1], 223.875f, 0.2f);
    }
    // Away from the ladder the same wall is plain: the player falls.
    PlayerMoveState s = PmFixture_StateAt(200, 223.875f, 100);
    PmFixture_Run(s, PmFixture_Command(16, 200, 0, 0, -30, 90), 25);
    EXPECT_LT(PmFixture_Origin(s)[2], 80.0f);
}

TEST(PmoveConveyor, FloorCurrentCarriesAStandingPlayer) {
    LoadText(kPoolTunnelMap);
    PlayerMoveState s = Standing(300, -192, 0);
    PmFixture_Run(s, PmFixture_Command(16, 0, 0, 0), 60);
    EXPECT_NEAR(s.velocity[0] / 8.0f, 100.0f, 0.5f);
    EXPECT_GT(PmFixture_Origin(s)[0], 340.0f);
    EXPECT_EQ(PmFixture_Origin(s)[1], -192.0f);
    // Next to the belt nothing moves.
    s = Standing(300, 0, 0);
    PmFixture_Run(s, PmFixture_Command(16, 0, 0, 0), 60);
    EXPECT_EQ(PmFixture_Origin(s)[0], 300.0f);
}

// ---------------------------------------------------------------------------
// The other movement types on a map.

TEST(PmoveTypesOnMap, NoclipFliesThroughWalls) {
    LoadMap("box_room");
    PlayerMoveState s = PmFixture_StateAt(0, 0, 64, PMT_NOCLIP);
    PmFixture_Run(s, PmFixture_Command(16, 400, 0, 0), 60);
    EXPECT_GT(PmFixture_Origin(s)[0], 300.0f);
    EXPECT_EQ(PmFixture_Origin(s)[2], 64.0f);
}

TEST(PmoveTypesOnMap, CorpseSlidesToAStop) {
    LoadMap("stairs");
    PlayerMoveState s = Standing(-200, 0, 0, PMT_CORPSE);
    s.velocity[0] = 300 * 8;
    PlayerMove pm = PmFixture_Run(s, PmFixture_Command(16, 400, 0, 400), 20);
    EXPECT_EQ(s.velocity[0], 0);
    EXPECT_TRUE(s.move_flags & MOVE_CROUCHED);
    EXPECT_EQ(pm.box_max[2], 24.0f);
    EXPECT_GT(PmFixture_Origin(s)[0], -200.0f);
    EXPECT_LT(PmFixture_Origin(s)[0], -170.0f);
    // No jump and no walking: the moves are ignored.
    EXPECT_EQ(PmFixture_Origin(s)[2], StandZ(0));
}

TEST(PmoveTypesOnMap, VehicleCoastsOnTheGround) {
    LoadMap("stairs");
    PlayerMoveState s = Standing(-200, 0, 0, PMT_VEHICLE);
    s.velocity[0] = 200 * 8;
    PmFixture_Run(s, PmFixture_Command(16, 0, 400, 0), 20);
    EXPECT_EQ(s.velocity[0], 200 * 8);
    EXPECT_EQ(s.velocity[1], 0);
    // 20 x 3.2 units; each write-back truncates toward zero, which for a
    // negative x gains 0.4 eighth per command.
    EXPECT_EQ(PmFixture_Origin(s)[0], -200.0f + 20 * 3.2f + 1.0f);
}

// The test car has no gravity: its up move flies it, and the jump key adds a
// lift only within 48 units of the ground.
TEST(PmoveTypesOnMap, CarLiftNearTheGroundOnly) {
    LoadMap("stairs");
    struct Case {
        float z;
        bool lift;
    } cases[] = {{2.125f, true}, {40, true}, {60, false}, {200, false}};
    for (const Case& c : cases) {
        PlayerMoveState s = PmFixture_StateAt(-200, 0, c.z, PMT_TEST_CAR);
        PmFixture_Run(s, PmFixture_Command(16, 0, 0, 400), 1);
        // The lift is 500 x 0.016 = 8; the up move's own push is under 1.
        EXPECT_EQ(s.velocity[2] / 8.0f >= 8.0f, c.lift) << c.z;
        EXPECT_GT(s.velocity[2], 0) << c.z;
        EXPECT_FALSE(s.move_flags & MOVE_JUMP_LATCH) << c.z;
    }
}

// Driving forward while facing across the motion turns the car toward the
// facing, keeping most of its speed.
TEST(PmoveTypesOnMap, CarSteersTowardItsFacing) {
    LoadMap("stairs");
    PlayerMoveState s = PmFixture_StateAt(-200, -192, 2.125f, PMT_TEST_CAR);
    s.velocity[0] = 200 * 8;
    const PlayerMove pm = PmFixture_Run(s, PmFixture_Command(16, 400, 0, 0, 0, 90), 40);
    EXPECT_EQ(pm.box_max[0], 32.0f);
    EXPECT_GT(s.velocity[1], 2 * s.velocity[0]);
    EXPECT_GT(Speed2D(s), 150.0f);
}

// The thruster and the vehicle bounce off a wall they hit at an angle; a
// walker slides along it.
TEST(PmoveTypesOnMap, BounceOffWalls) {
    LoadMap("box_room");
    struct Case {
        int type;
        float floor;   // the box bottom of the test vehicles is 2 below the origin
        bool bounces;
    } cases[] = {{PMT_TEST_THRUSTER, -22, true}, {PMT_VEHICLE, 0, true}, {PMT_WALK, 0, false}};
    for (const Case& c : cases) {
        PlayerMoveState s = Standing(80, -40, c.floor, c.type);
        s.velocity[0] = 340 * 8;
        s.velocity[1] = 340 * 8;
        bool hit = false;
        for (int i = 0; i < 10 && !hit; i++) {
            const PlayerMove pm = PmFixture_Run(s, PmFixture_Command(16, 0, 0, 0, 0, 45), 1);
            hit = pm.steep_hit;
        }
        ASSERT_TRUE(hit) << c.type;
        if (c.bounces) {
            EXPECT_LT(s.velocity[0], -100 * 8) << c.type;
            EXPECT_GT(s.velocity[1], 340 * 8) << c.type;
        } else {
            // Only the slight push off the wall (the clip over-shoots by 1%).
            EXPECT_LE(s.velocity[0], 0) << c.type;
            EXPECT_GE(s.velocity[0], -2 * 8) << c.type;
            EXPECT_GT(s.velocity[1], 100 * 8) << c.type;
        }
    }
}

TEST(PmoveTypesOnMap, BikeTiltFollowsTheRamp) {
    LoadMap("slopes");
    // The 64-high ramp rises 26.57 degrees along +x.
    const float slope = std::atan2(64.0f, 128.0f) * 180.0f / 3.14159265f;
    struct Case {
        float yaw;
        float pitch, roll;
    } cases[] = {{0, -slope, 0}, {180, slope, 0}, {90, 0, slope}, {270, 0, -slope}};
    for (const Case& c : cases) {
        PlayerMoveState s = PmFixture_StateAt(64, -192, 32 + 10, PMT_TEST_BIKE);
        PmFixture_Run(s, PmFixture_Command(16, 0, 0, 0, 0, c.yaw), 20);
        EXPECT_NEAR(pm_ground_tilt[PITCH], c.pitch, 1.0f) << c.yaw;
        EXPECT_EQ(pm_ground_tilt[YAW], 0.0f);
        EXPECT_NEAR(pm_ground_tilt[ROLL], c.roll, 1.0f) << c.yaw;
    }
}

}  // namespace
