// Step movers (characters and props) on compiled maps: friction, steps,
// jumping up the staircase, the kick when stuck in the air, steering onto
// route jump nodes and climbing route-node ladders.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/services/character_services.h"
#include "game/physics/physics.h"
#include "game/base/utils.h"
#include "support/world_fixture.h"

namespace {

CastFrame one_frame[1] = {{nullptr, 0.0f, nullptr}};
CastMove end_climb = {0, 0, one_frame, nullptr};
CastMove jump = {1, 1, one_frame, nullptr};

class StepTest : public WorldTest {
protected:
    // Route nodes of the level (node 0 is never a jump node: 0 means none).
    void SetNodes(std::initializer_list<Vector3> origins) {
        NavNodeSet* set = level.node_set;
        for (const Vector3& origin : origins) {
            auto* node = static_cast<NavNode*>(g_engine.tag_alloc(sizeof(NavNode), ZONE_TAG_GAME));
            node->index = set->count;
            node->origin = origin;
            node->paired = -1;
            set->nodes[set->count++] = node;
            NAV_GridInsert(set, node);
        }
    }
};

struct FrictionCase {
    const char* name;
    Vector3 origin;
    int health;
    uint32_t flags;
    float speed;
    float speed_after;
};

class StepFrictionTest : public StepTest, public ::testing::WithParamInterface<FrictionCase> {};

TEST_P(StepFrictionTest, GroundAndFlyingFrictionSlowTheWalk) {
    // Stairs map: open floor at x < 0; the staircase's top (z 128) ends at
    // x 512 with a drop of 128 to the floor east of it.
    const FrictionCase& c = GetParam();
    LoadMap("stairs");
    Edict* e = SpawnCharacter(c.origin);
    e->health = c.health;
    e->dead_state = c.health > 0 ? DEAD_NO : DEAD_DEAD;
    e->flags = c.flags;
    e->velocity = {c.speed, 0, 0};
    RunPhysics(e);
    EXPECT_NEAR(e->velocity[0], c.speed_after, 0.001f) << c.name;
    EXPECT_NEAR(e->s.origin[0], c.origin[0] + c.speed_after * 0.1f, 0.01f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepFrictionTest,
    ::testing::Values(
        // new speed = speed - max(speed, 100) * 0.6
        FrictionCase{"fast", {-128, 0, 24.125f}, 100, 0, 200, 80},
        FrictionCase{"at_stop_speed", {-128, 0, 24.125f}, 100, 0, 100, 40},
        FrictionCase{"slow_stops", {-128, 0, 24.125f}, 100, 0, 50, 0},
        FrictionCase{"dead_on_floor", {-128, 0, 24.125f}, 0, 0, 200, 80},
        // A dead body hanging over the staircase's edge slides on.
        FrictionCase{"dead_over_edge", {514, 384, 152.125f}, 0, 0, 100, 100},
        FrictionCase{"alive_over_edge", {514, 384, 152.125f}, 100, 0, 100, 40},
        FrictionCase{"flying", {-128, 0, 100}, 100, FL_FLY, 200, 80}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(StepTest, WalkingIntoAStepStopsAtItsFace) {
    LoadMap("stairs");
    // Lane 0: a 16-unit step from x 0, y -288..-224.
    Edict* e = SpawnCharacter({-40, -256, 24.125f});
    for (int n = 0; n < 20; ++n) {
        e->velocity[0] = 300;
        Frame();
    }
    EXPECT_LE(e->s.origin[0], -16.0f);
    EXPECT_GT(e->s.origin[0], -16.5f);
    EXPECT_NEAR(e->s.origin[2], 24.0f, 0.2f);   // never got onto the step
}

TEST_F(StepTest, JumpingCharacterClimbsTheStaircase) {
    // Eight steps of 16 along +x in y 352..416, step i from x 32i, top at 128.
    LoadMap("stairs");
    Edict* e = SpawnCharacter({-40, 384, 24.125f});
    int jumps = 0;
    for (int n = 0; n < 300; ++n) {
        if (e->groundentity) {
            if (e->s.origin[2] > 150.0f) {
                break;
            }
            e->velocity = {120, 0, 260};
            e->groundentity = nullptr;
            ++jumps;
        }
        Frame();
        ASSERT_EQ(Phys_TestPosition(e), nullptr) << "frame " << n;
    }
    EXPECT_NEAR(e->s.origin[2], 152.0f, 0.2f);   // standing on the top step
    EXPECT_GE(e->s.origin[0], 224.0f);
    EXPECT_EQ(e->groundentity, Ent(0));
    EXPECT_GE(jumps, 2);
}

struct RiseCase {
    const char* name;
    float vz;
    float vx_after;
};

class RisingTest : public StepTest, public ::testing::WithParamInterface<RiseCase> {};

TEST_P(RisingTest, RisingCharacterKeepsItsHorizontalSpeedAgainstAWall) {
    const RiseCase& c = GetParam();
    LoadMap("box_room");
    Edict* e = SpawnCharacter({100, 0, 60});
    e->velocity = {300, 0, c.vz};
    RunPhysics(e);
    EXPECT_NEAR(e->s.origin[0], 112.0f, 0.1f) << c.name;   // against the east wall (x 128)
    EXPECT_FLOAT_EQ(e->velocity[0], c.vx_after) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RisingTest,
                         ::testing::Values(RiseCase{"rising", 300, 300}, RiseCase{"barely_rising", 140, 0},
                                           RiseCase{"falling", -100, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(StepTest, StuckInTheAirGetsAKickAtMostEveryTwoSeconds) {
    LoadMap("box_room");
    Edict* e = SpawnCharacter({0, 0, 64});
    e->gravity_scale = 0.0001f;   // hangs: moves far less than a unit a frame
    e->nav_jump_node = 1;

    level.time = 1.5f;   // within 2 s of the level start: not yet
    RunPhysics(e);
    EXPECT_FLOAT_EQ(e->velocity[0], 0.0f);

    // Each kick throws up to 300 each way and up to 350 up; one that sends
    // the character rising faster than 80 gets the horizontal speed from
    // before the move back (none here), like any other rise.
    int rising = 0;
    for (int kick = 0; kick < 12; ++kick) {
        const float now = 5.0f + 2.5f * static_cast<float>(kick);
        level.time = now;
        e->velocity = {0, 0, 0};
        e->s.origin = {0, 0, 64};
        e->nav_jump_node = 1;
        RunPhysics(e);
        EXPECT_FLOAT_EQ(e->air_kick_time, now);
        EXPECT_EQ(e->nav_jump_node, 0);
        EXPECT_GE(e->velocity[2], -1.0f);
        EXPECT_LE(e->velocity[2], 350.0f);
        const float speed = std::hypot(e->velocity[0], e->velocity[1]);
        if (e->velocity[2] > 80.0f) {
            ++rising;
            EXPECT_EQ(speed, 0.0f) << "kick " << kick << " rising at " << e->velocity[2];
        } else {
            EXPECT_LE(std::fabs(e->velocity[0]), 300.0f);
            EXPECT_LE(std::fabs(e->velocity[1]), 300.0f);
        }
    }
    EXPECT_GT(rising, 0);

    const float last = e->air_kick_time;
    e->velocity = {0, 0, 0};
    e->s.origin = {0, 0, 64};
    level.time = last + 1.9f;
    RunPhysics(e);
    EXPECT_FLOAT_EQ(e->velocity[0], 0.0f);
    EXPECT_FLOAT_EQ(e->air_kick_time, last);
    level.time = last + 2.1f;
    RunPhysics(e);
    EXPECT_FLOAT_EQ(e->air_kick_time, last + 2.1f);
}

struct JumpNodeCase {
    const char* name;
    Vector3 origin;        // the character, in the air, heading +x (away from the node)
    Vector3 node;
    bool set_down;         // put on the node, horizontal speed 0
    bool turned;           // heading turned toward the node
};

class JumpNodeTest : public StepTest, public ::testing::WithParamInterface<JumpNodeCase> {};

TEST_P(JumpNodeTest, AJumpGoingAstrayIsPutRight) {
    const JumpNodeCase& c = GetParam();
    LoadMap("stairs");
    // The landing node is node 0: nav_jump_node holds its number + 1.
    SetNodes({c.node});
    Edict* e = SpawnCharacter(c.origin);
    e->nav_jump_node = 1;
    e->velocity = {100, 0, 0};
    RunPhysics(e);
    if (c.set_down) {
        EXPECT_FLOAT_EQ(e->s.origin[0], c.node[0]) << c.name;
        EXPECT_FLOAT_EQ(e->s.origin[1], c.node[1]) << c.name;
        EXPECT_FLOAT_EQ(e->velocity[0], 0.0f) << c.name;
        EXPECT_FLOAT_EQ(e->velocity[1], 0.0f) << c.name;
    } else if (c.turned) {
        Vector3 want = {c.node[0] - e->s.origin[0], c.node[1] - e->s.origin[1], 0};
        Vec_Normalize(want);
        EXPECT_NEAR(e->velocity[0], want[0] * 100.0f, 0.5f) << c.name;
        EXPECT_NEAR(e->velocity[1], want[1] * 100.0f, 0.5f) << c.name;
    } else {
        EXPECT_FLOAT_EQ(e->velocity[0], 100.0f) << c.name;
        EXPECT_FLOAT_EQ(e->velocity[1], 0.0f) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JumpNodeTest,
    ::testing::Values(JumpNodeCase{"close_set_down", {-100, 0, 120}, {-115, 0, 40}, true, false},
                      JumpNodeCase{"far_high_turned", {-100, 0, 200}, {-100, -200, 40}, false, true},
                      JumpNodeCase{"far_low_kept", {-100, 0, 80}, {-100, -200, 40}, false, false},
                      JumpNodeCase{"heading_right_kept", {-100, 0, 200}, {100, 0, 40}, false, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(StepTest, LadderClimberRisesToTheJumpNodeAndStepsOffAtTheTop) {
    LoadMap("stairs");
    SetNodes({{-100, 0, 150}});
    Edict* e = SpawnCharacter({-100, 0, 24.125f});
    e->gender = 1;
    e->flags |= FL_FLY;
    e->nav_jump_node = 1;
    e->nav_node = 5;
    e->move_end_climb = &end_climb;
    int frames = 0;
    bool started_end = false;
    while ((e->flags & FL_FLY) && frames < 40) {
        const float z_before = e->s.origin[2];
        Frame();
        ++frames;
        if (e->currentmove == &end_climb && !started_end) {
            started_end = true;
            EXPECT_GT(z_before + 12.0f, 150.0f - 48.0f - 0.5f);   // only near the top
        }
    }
    ASSERT_EQ(e->flags & FL_FLY, 0u);
    EXPECT_TRUE(started_end);
    EXPECT_GT(e->s.origin[2], 150.0f);
    EXPECT_EQ(e->nav_jump_node, 0);
    EXPECT_EQ(e->nav_node, -1);
    EXPECT_FLOAT_EQ(e->velocity[2], 200.0f);
    EXPECT_FLOAT_EQ(e->velocity[0], 96.0f);   // facing +x: steps off forward
    EXPECT_EQ(e->currentmove, &end_climb);
}

struct ClimbStopCase {
    const char* name;
    int gender;
    bool someone_above;
    bool has_end_climb;
    bool node_exists;
};

class ClimbStopTest : public StepTest, public ::testing::WithParamInterface<ClimbStopCase> {};

TEST_P(ClimbStopTest, ClimbEndsWhenItCannotGoOn) {
    const ClimbStopCase& c = GetParam();
    LoadMap("stairs");
    SetNodes({{-100, 0, 200}});
    Edict* e = SpawnCharacter({-100, 0, 24.125f});
    e->gender = c.gender;
    e->flags |= FL_FLY;
    e->nav_jump_node = c.node_exists ? 1 : 7;
    e->move_jump = &jump;
    if (c.has_end_climb) {
        e->move_end_climb = &end_climb;
    }
    if (c.someone_above) {
        SpawnCharacter({-100, 0, 140});
    }
    RunPhysics(e);
    EXPECT_EQ(e->flags & FL_FLY, 0u) << c.name;
    if (!c.node_exists) {
        return;   // just no longer climbing
    }
    EXPECT_FLOAT_EQ(e->velocity[0], -64.0f) << c.name;   // backs away from the ladder
    EXPECT_EQ(e->nav_jump_node, 0) << c.name;
    EXPECT_EQ(e->currentmove, c.has_end_climb ? &end_climb : &jump) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ClimbStopTest,
                         ::testing::Values(ClimbStopCase{"no_gender", 0, false, true, true},
                                           ClimbStopCase{"character_above", 1, true, true, true},
                                           ClimbStopCase{"character_above_no_end_move", 2, true, false, true},
                                           ClimbStopCase{"node_gone", 1, false, true, false}),
                         [](const auto& row) { return std::string(row.param.name); });

struct SwimCase {
    int water_level;
    float vz;
    float vz_after;
};

class SwimTest : public StepTest, public ::testing::WithParamInterface<SwimCase> {};

TEST_P(SwimTest, WaterSlowsVerticalSwimming) {
    const SwimCase& c = GetParam();
    LoadMap("box_room");
    Edict* e = SpawnCharacter({0, 0, 64});
    e->flags |= FL_SWIM;
    e->water_level = c.water_level;
    e->velocity = {0, 0, c.vz};
    RunPhysics(e);
    EXPECT_NEAR(e->velocity[2], c.vz_after, 0.001f);
}

// Level 3 is submerged (no gravity); level 2 falls first: 200 - 80 = 120.
INSTANTIATE_TEST_SUITE_P(Levels, SwimTest,
                         ::testing::Values(SwimCase{3, 200, 140}, SwimCase{3, -50, -20}, SwimCase{2, 200, 96},
                                           SwimCase{3, 20, 0}));

int thinks;
void CountThink(Edict* /*self*/) {
    ++thinks;
}

TEST_F(StepTest, StandingStillStillThinks) {
    LoadMap("box_room");
    thinks = 0;
    Edict* e = SpawnCharacter({0, 0, 24.125f});
    e->think = CountThink;
    e->next_think = 0.2f;
    RunFrames(3);
    EXPECT_EQ(thinks, 1);
    // Not moved: only settled onto the floor by the ground check.
    EXPECT_EQ(e->s.origin[0], 0.0f);
    EXPECT_EQ(e->s.origin[1], 0.0f);
    EXPECT_NEAR(e->s.origin[2], 24.03125f, 0.001f);
}

}  // namespace
