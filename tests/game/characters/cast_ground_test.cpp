// Characters on a compiled map (support/maps/cast_ground.map): steps, ledges,
// lava and deep water, slope slides, tipping crates, the bounce off a head,
// drowning and liquid damage, footsteps, the drop to the floor at start, and
// the probes that need walls (clear shot, sidestep, ledge).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/base/utils.h"
#include "game/characters/cast_local.h"
#include "game/services/character_services.h"
#include "support/world_fixture.h"

namespace {

// Places characters and crates at chosen spots of one small map and calls the movement, ground,
// water and probe routines on them directly, then compares position, velocity, health, sounds and
// return values. No level frames run here: time moves only where a test changes level.time, and a
// water level is fresh only after Cast_CheckWaterLevel, which therefore comes before
// Cast_WaterEffects. Walker builds the body, and Standing also runs the ground check, for tests
// that must start with ground underfoot. Most behaviours are tables: a row struct, a fixture
// taking that row, one test body, and the rows with their names.
constexpr float ON_FLOOR = 24.03125f;     // a walker's origin standing on the floor at z 0
// The platform's top at 100, plus 24 from a walker's origin down to the bottom of its box, plus
// the 1/32 gap a trace leaves above a surface.
constexpr float ON_PLATFORM = 124.03125f;

// A move of the single frame 0. The landing test only compares its address with currentmove.
CastFrame CROUCH_FRAMES[1] = {{nullptr, 0.0f, nullptr}};
CastMove CROUCH = {0, 0, CROUCH_FRAMES, nullptr};

// One call of an avoid callback. The callback is a free function without access to the fixture, so
// its calls are collected in the vector below.
struct AvoidCall {
    Edict* self;
    Edict* other;
    int face;
};
std::vector<AvoidCall> avoid_calls;
void RecordAvoid(Edict* self, Edict* other, int face) {
    avoid_calls.push_back({self, other, face});
}

class CastGroundTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        LoadGameMap("cast_ground");
        // The vector is global and outlives each fixture object, so calls left from an earlier
        // test would otherwise count in the next.
        avoid_calls.clear();
    }

    // A walker-sized character standing (or hanging) at `origin`.
    Edict* Walker(const Vector3& origin, const char* classname = "cast_thug") {
        // The box is 72 high with the origin 24 above its bottom, which is why walkers on the
        // floor at z 0 are placed at ON_FLOOR.
        Edict* e = SpawnBox(origin, {-16, -16, -24}, {16, 16, 48}, MOVETYPE_STEP);
        e->classname = classname;
        e->server_flags |= SERVER_FLAG_CHARACTER;
        e->health = 100;
        e->health_max = 100;
        e->damage_mode = 2;
        e->view_height = 44;
        e->nav_node = -1;
        g_engine.link_entity(e);
        return e;
    }

    // Runs the ground check once, so groundentity is already set when the test body starts. A spot
    // without floor is reported through EXPECT, because ASSERT cannot be used in a function that
    // returns a value; the test then goes on with the ungrounded walker.
    Edict* Standing(const Vector3& origin, const char* classname = "cast_thug") {
        Edict* e = Walker(origin, classname);
        Cast_CheckGround(e);
        EXPECT_NE(e->groundentity, nullptr) << "fixture: the walker should stand at " << G_VectorToString(origin);
        return e;
    }
};

// `moved` is both the expected return value and the choice of the expected x: 28 further on when
// 1, unchanged when 0.
struct StepCase {
    const char* name;
    Vector3 origin;
    int aiflags;
    float water_level;
    int moved;
    float z_after;
};

class StepTest : public CastGroundTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepTest, WalkClimbsStepsAndKeepsOutOfLava) {
    const StepCase& c = GetParam();
    Edict* e = Standing(c.origin);
    e->aiflags = c.aiflags;
    // Set by hand instead of measured, so the two lava rows start from the same spot and differ in
    // this number alone.
    e->water_level = static_cast<int>(c.water_level);
    // Yaw 0 is +x, so the whole 28 units show up in origin[0].
    EXPECT_EQ(M_WalkInDirection(e, 0.0f, 28.0f), c.moved);
    EXPECT_NEAR(e->s.origin[0], c.origin[0] + (c.moved ? 28.0f : 0.0f), 0.01f);
    EXPECT_NEAR(e->s.origin[2], c.z_after, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepTest,
    ::testing::Values(StepCase{"open_floor", {-800, 384, ON_FLOOR}, 0, 0, 1, ON_FLOOR},
                      StepCase{"step_20_climbed", {70, 384, ON_FLOOR}, 0, 0, 1, 44.03f},
                      StepCase{"step_40_refused", {270, 384, ON_FLOOR}, 0, 0, 0, ON_FLOOR},
                      StepCase{"no_step_up_refuses_20", {70, 384, ON_FLOOR}, 0x400, 0, 0, ON_FLOOR},
                      StepCase{"feet_into_lava_refused", {90, 100, ON_FLOOR}, 0, 0, 0, ON_FLOOR},
                      StepCase{"waist_deep_may_wade_into_lava", {90, 100, ON_FLOOR}, 0, 2, 1, ON_FLOOR},
                      StepCase{"into_water_allowed", {290, 100, ON_FLOOR}, 0, 0, 1, ON_FLOOR}),
    [](const auto& row) { return std::string(row.param.name); });

struct LedgeCase {
    const char* name;
    Vector3 origin;
    int goal;          // 0 none, 1 on the floor below, 2 on the platform
    bool partial;
    int moved;
    bool jumped;       // velocity set to the move x 5
};

class LedgeTest : public CastGroundTest, public ::testing::WithParamInterface<LedgeCase> {};

TEST_P(LedgeTest, StepsOffOnlyTowardALowerGoal) {
    // The platform's west edge is at x 500, 100 above the floor.
    const LedgeCase& c = GetParam();
    Edict* e = Standing(c.origin);
    // Both goals are SOLID_NOT because the lower one lies in the way: it covers x 434 to 466, and
    // a walker that steps off from 530 ends at 480, covering 464 to 496. They have the walker's
    // own box, so their origins compare directly with its height.
    Edict* below = SpawnBox({450, 384, ON_FLOOR}, {-16, -16, -24}, {16, 16, 48}, MOVETYPE_NONE, SOLID_NOT);
    Edict* above = SpawnBox({900, 384, ON_PLATFORM}, {-16, -16, -24}, {16, 16, 48}, MOVETYPE_NONE, SOLID_NOT);
    e->goalentity = c.goal == 1 ? below : c.goal == 2 ? above : nullptr;
    if (c.partial) {
        e->flags |= CAST_FL_PARTIALGROUND;
    }
    const Vector3 before = e->s.origin;
    EXPECT_EQ(M_StepMove(e, {-50, 0, 0}, true), c.moved);
    if (c.moved) {
        EXPECT_NEAR(e->s.origin[0], before[0] - 50.0f, 0.01f);
        EXPECT_EQ(e->groundentity, nullptr);
    } else {
        // A refused move must leave the origin exactly as it was, hence no tolerance here.
        EXPECT_EQ(e->s.origin, before);
    }
    // Leaving for a lower goal adds a push of -50 x 5 = -250. The partial-ground row moves just as
    // far but gets no push.
    EXPECT_NEAR(e->velocity[0], c.jumped ? -250.0f : 0.0f, 0.01f);
}

// From x 530 a move of 50 ends at 480, with the box wholly past the edge at 500. From x 540 it
// ends at 490, covering 474 to 506, so 6 units would still rest over the platform; that step is
// refused even with the goal below.
INSTANTIATE_TEST_SUITE_P(
    Cases, LedgeTest,
    ::testing::Values(LedgeCase{"no_goal_stays", {530, 384, ON_PLATFORM}, 0, false, 0, false},
                      LedgeCase{"goal_below_jumps_off", {530, 384, ON_PLATFORM}, 1, false, 1, true},
                      LedgeCase{"goal_level_stays", {530, 384, ON_PLATFORM}, 2, false, 0, false},
                      LedgeCase{"partial_ground_just_moves", {530, 384, ON_PLATFORM}, 0, true, 1, false},
                      LedgeCase{"hanging_half_over_refused", {540, 384, ON_PLATFORM}, 1, false, 0, false}),
    [](const auto& row) { return std::string(row.param.name); });

// Here no goal entity is set, so the height of the route node alone decides.
TEST_F(CastGroundTest, ARouteNodeBelowAlsoLetsItDrop) {
    Edict* e = Standing({530, 384, ON_PLATFORM});
    NavNodeSet* set = level.node_set;
    for (const Vector3& origin : {Vector3{450, 384, ON_FLOOR}, Vector3{900, 384, ON_PLATFORM}}) {
        auto* node = static_cast<NavNode*>(g_engine.tag_alloc(sizeof(NavNode), ZONE_TAG_GAME));
        // The index is the node's place in the array, taken before count goes up. The goal numbers
        // used below rely on the set being empty when the loop starts, so that the nodes get 0 and
        // 1.
        node->index = set->count;
        node->origin = origin;
        node->paired = -1;
        set->nodes[set->count++] = node;
        NAV_GridInsert(set, node);
    }
    // nav_goal_node is one more than the node's index, which leaves 0 free to mean no goal. The
    // refused case has to come first: it leaves the walker at x 530, while the accepted one
    // carries it off the platform.
    e->nav_goal_node = 2;   // node 1: level with it
    EXPECT_EQ(M_StepMove(e, {-50, 0, 0}, true), 0);
    e->nav_goal_node = 1;   // node 0: below
    EXPECT_EQ(M_StepMove(e, {-50, 0, 0}, true), 1);
}

struct SlopeCase {
    const char* name;
    Vector3 origin;
    bool grounded;
    Vector3 velocity;
};

class SlopeTest : public CastGroundTest, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(SlopeTest, SteepFloorsSlideTheBodyOff) {
    const SlopeCase& c = GetParam();
    // Walker and not Standing, because the steep row must end without ground and Standing would
    // report that as a failure.
    Edict* e = Walker(c.origin);
    Cast_CheckGround(e);
    EXPECT_EQ(e->groundentity != nullptr, c.grounded);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(e->velocity[i], c.velocity[i], 0.2f) << i;
    }
}

// The gentle ramp is the one the crate test leans on, a slope of 45 degrees with a normal z of
// about 0.707, against 0.447 on the steep one. Holding there means ground and no velocity at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlopeTest,
    ::testing::Values(
        // Steep: normal (-0.894, 0, 0.447), velocity = normal x (0.547 x 200).
        SlopeCase{"steep_slides", {-560, 100, 136.1f}, false, {-97.9f, 0, 48.9f}},
        SlopeCase{"gentle_holds", {-850, 100, 90.1f}, true, {0, 0, 0}}),
    [](const auto& row) { return std::string(row.param.name); });

// `result` is M_AlignToSlope's return value and also the expected `tipping`; a result of 1 goes
// with the loss of groundentity in every row, pushed or not.
struct TipCase {
    const char* name;
    float x;
    bool pushed;
    int result;
    Vector3 velocity;
    int movetype;
};

class TipTest : public CastGroundTest, public ::testing::WithParamInterface<TipCase> {};

TEST_P(TipTest, CrateOverAnEdgeSlidesOff) {
    const TipCase& c = GetParam();
    // The platform's top at 100, plus the crate's half height of 16, plus the 1/32 gap.
    Edict* crate = SpawnBox({c.x, 384, 116.03125f}, {-16, -16, -16}, {16, 16, 16}, MOVETYPE_STEP);
    crate->tips_over = 1;
    crate->being_pushed = c.pushed ? 1 : 0;
    // Given the world as ground by hand, so that the last check can tell whether the call took it
    // away.
    crate->groundentity = &g_edicts[0];
    EXPECT_EQ(M_AlignToSlope(crate), c.result);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(crate->velocity[i], c.velocity[i], 0.01f) << i;
    }
    EXPECT_EQ(crate->movetype, c.movetype);
    EXPECT_EQ(crate->tipping, c.result);
    EXPECT_EQ(crate->groundentity == nullptr, c.result == 1);
}

// At x 498 the crate's centre is 2 units past the edge at 500, so it is thrown west and upward and
// switches to MOVETYPE_TOSS. While pushed it is still marked as tipping, but keeps its movetype
// and gets no velocity.
INSTANTIATE_TEST_SUITE_P(
    Cases, TipTest,
    ::testing::Values(TipCase{"on_the_platform_rests", 600, false, 0, {0, 0, 0}, MOVETYPE_STEP},
                      TipCase{"half_over_the_edge_slides_west", 498, false, 1, {-140, 0, 85}, MOVETYPE_TOSS},
                      TipCase{"pushed_stays_put", 498, true, 1, {0, 0, 0}, MOVETYPE_STEP}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CastGroundTest, CrateLeansWithTheRampAndOnlyTippersLean) {
    // The same place on the ramp as the gentle_holds walker, 8 lower because this box reaches 16
    // below its origin instead of 24.
    Edict* crate = SpawnBox({-850, 100, 82.1f}, {-16, -16, -16}, {16, 16, 16}, MOVETYPE_STEP);
    M_AlignToSlope(crate);
    EXPECT_EQ(crate->s.angles[0], 0.0f) << "a prop that does not tip over keeps its angles";
    crate->tips_over = 1;
    M_AlignToSlope(crate);
    EXPECT_NEAR(crate->s.angles[0], -45.0f, 0.5f) << "floor falling toward -x: pitch = minus the slope";
    EXPECT_NEAR(crate->s.angles[2], 0.0f, 0.5f);
}

TEST_F(CastGroundTest, FootingOfATipperUsesAnEighthOfItsBox) {
    // Hanging 14 of its 32 units over the edge: a character box loses its
    // footing, a tipping prop's small box still stands.
    Edict* crate = SpawnBox({514, 384, 116.03125f}, {-16, -16, -16}, {16, 16, 16}, MOVETYPE_STEP);
    EXPECT_EQ(M_CheckFooting(crate), 0);
    crate->tips_over = 1;
    EXPECT_EQ(M_CheckFooting(crate), 1);
    // Well inside the platform the full box stands too, which shows that the earlier 0 came from
    // the edge and not from the crate.
    crate->s.origin[0] = 600;
    crate->tips_over = 0;
    EXPECT_EQ(M_CheckFooting(crate), 1);
}

TEST_F(CastGroundTest, LandingOnAHeadBouncesAndTheOneBelowDucks) {
    Edict* below = Standing({-800, 300, ON_FLOOR});
    below->move_crouch_down = &CROUCH;
    below->avoid = RecordAvoid;
    // The lower walker's top is 48 above its origin and the upper one's bottom 24 below its own,
    // so 72 apart they touch; the extra 0.1 is a small gap.
    Edict* top = Walker({-800, 300, ON_FLOOR + 72.1f});
    top->nav_goal_node = 3;
    Cast_CheckGround(top);
    EXPECT_EQ(top->groundentity, nullptr);
    EXPECT_EQ(top->velocity[2], 200.0f);
    // The sideways push is random, so only its range is checked: from -200 up to but not including
    // 200 on each axis. The upward 200 is fixed.
    EXPECT_GE(top->velocity[0], -200.0f);
    EXPECT_LT(top->velocity[0], 200.0f);
    EXPECT_GE(top->velocity[1], -200.0f);
    EXPECT_LT(top->velocity[1], 200.0f);
    // The bounce also drops the route goal, 0 being the value for none.
    EXPECT_EQ(top->nav_goal_node, 0);
    EXPECT_EQ(below->currentmove, &CROUCH);
    EXPECT_EQ(below->maxs[2], 24.0f);
    ASSERT_EQ(avoid_calls.size(), 1u);
    EXPECT_EQ(avoid_calls[0].self, below);
    EXPECT_EQ(avoid_calls[0].other, top);
    EXPECT_EQ(avoid_calls[0].face, 0);

    // Already crouched and without callbacks: it is left alone.
    Edict* low = Standing({-600, 300, ON_FLOOR});
    low->maxs[2] = 24.0f;
    // Linked again because the box shrank: the world would otherwise keep the old top at 48, and
    // the second walker, placed only 48.1 higher (24 + 24 + 0.1), would start inside it.
    g_engine.link_entity(low);
    Edict* second = Walker({-600, 300, ON_FLOOR + 48.1f});
    Cast_CheckGround(second);
    // The bounce does not depend on the one below being able to duck.
    EXPECT_EQ(second->velocity[2], 200.0f);
    EXPECT_EQ(low->currentmove, nullptr);
}

// The rows fit 2 + 2 x whole seconds without air, capped at 15: 0.05 s gives 2, 5.5 s gives 2 + 10
// = 12, and 15.5 s gives 32, cut to 15.
struct DrownCase {
    const char* name;
    float seconds_since;
    int damage;
};

class DrownTest : public CastGroundTest, public ::testing::WithParamInterface<DrownCase> {};

TEST_P(DrownTest, DrowningGrowsTwoASecondUpTo15) {
    Edict* e = Standing({400, 100, ON_FLOOR});
    Cast_CheckWaterLevel(e);
    ASSERT_EQ(e->water_level, 3);
    // Puts the end of the breath into the past instead of waiting for it to run out.
    e->air_until = level.time - GetParam().seconds_since;
    Cast_WaterEffects(e);
    EXPECT_EQ(e->health, 100 - GetParam().damage);
    // level.time has not moved, so a second call in the same instant must not hurt again.
    Cast_WaterEffects(e);
    EXPECT_EQ(e->health, 100 - GetParam().damage) << "at most once a second";
}

INSTANTIATE_TEST_SUITE_P(Cases, DrownTest,
                         ::testing::Values(DrownCase{"just_out_of_breath", 0.05f, 2},
                                           DrownCase{"five_seconds", 5.5f, 12},
                                           DrownCase{"fifteen_seconds_caps", 15.5f, 15}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CastGroundTest, ABodyUnderWaterDrownsAfter12Seconds) {
    Edict* e = Standing({400, 100, ON_FLOOR});
    Edict* dry = Standing({-800, 300, ON_FLOOR});
    // Breath is refreshed while the head is out.
    e->water_level = 0;
    Cast_WaterEffects(e);
    const float went_under = level.time;
    EXPECT_FLOAT_EQ(e->air_until, went_under + 12.0f);
    float first_damage_at = -1.0f;
    for (int frame = 1; frame <= 130 && first_damage_at < 0.0f; ++frame) {
        // Worked out from the start each time, so rounding errors do not add up over the frames.
        // The limit of 130 frames is 13 seconds, a second more than the breath lasts.
        level.time = went_under + 0.1f * static_cast<float>(frame);
        Cast_CheckWaterLevel(e);
        Cast_WaterEffects(e);
        Cast_CheckWaterLevel(dry);
        Cast_WaterEffects(dry);
        if (e->health < 100) {
            first_damage_at = level.time - went_under;
        }
    }
    EXPECT_GT(first_damage_at, 11.95f);
    EXPECT_LT(first_damage_at, 12.15f);
    // The loop stops at the first damage, which falls within the first second without air and so
    // costs the smallest amount, 2.
    EXPECT_EQ(e->health, 98);
    EXPECT_EQ(dry->health, 100);
    EXPECT_NEAR(dry->air_until, level.time + 12.0f, 1e-3f);
}

TEST_F(CastGroundTest, LavaBurnsAndWaterSplashes) {
    level.time = 10.0f;
    Edict* hot = Standing({150, 100, ON_FLOOR});
    Cast_CheckWaterLevel(hot);
    ASSERT_EQ(hot->water_level, 1);
    ASSERT_NE(hot->water_type & CONTENTS_LAVA, 0);
    Cast_WaterEffects(hot);
    EXPECT_EQ(hot->health, 90) << "10 x level";
    // Flag 0x8 remembers that the body is in a liquid. It separates stepping in from staying in,
    // and is cleared again on the way out, as the end of this test checks.
    EXPECT_NE(hot->flags & 0x8, 0u);
    // Stepping in clears the burn time once, so the next think burns again;
    // after that at most once per 0.2 s.
    Cast_WaterEffects(hot);
    EXPECT_EQ(hot->health, 80);
    Cast_WaterEffects(hot);
    EXPECT_EQ(hot->health, 80);
    level.time += 0.3f;
    Cast_WaterEffects(hot);
    EXPECT_EQ(hot->health, 70);

    Edict* proof = Standing({150, 150, ON_FLOOR});
    // Flag 0x80 spares its bearer the lava damage.
    proof->flags |= 0x80;
    Cast_CheckWaterLevel(proof);
    Cast_WaterEffects(proof);
    EXPECT_EQ(proof->health, 100);

    Edict* wet = Standing({400, 100, ON_FLOOR});
    Cast_CheckWaterLevel(wet);
    // Emptied so that the counts below hold only this walker's splashes and nothing from the two
    // in the lava.
    Fake().sounds.clear();
    Cast_WaterEffects(wet);
    ASSERT_EQ(Fake().sounds.size(), 1u);
    // Sound indexes start at 1, while the list of names starts at 0.
    EXPECT_EQ(Fake().sound_names[Fake().sounds[0].index - 1], "actors/player/male/watr_in.wav");
    EXPECT_EQ(Fake().sounds[0].channel, 4);
    EXPECT_NE(wet->flags & 0x8, 0u);
    Cast_WaterEffects(wet);
    EXPECT_EQ(Fake().sounds.size(), 1u) << "one splash on the way in";
    wet->s.origin = {-800, 300, ON_FLOOR};
    // The move only changed the origin; the level has to be measured again, or the next call would
    // still take the body to be under water.
    Cast_CheckWaterLevel(wet);
    Cast_WaterEffects(wet);
    ASSERT_EQ(Fake().sounds.size(), 2u);
    EXPECT_EQ(Fake().sound_names[Fake().sounds[1].index - 1], "actors/player/male/watr_out.wav");
    EXPECT_EQ(wet->flags & 0x8, 0u);
}

struct FootstepCase {
    const char* name;
    const char* classname;
    Vector3 origin;
    int events[4];   // event after each of the four checks
};

class FootstepTest : public CastGroundTest, public ::testing::WithParamInterface<FootstepCase> {};

TEST_P(FootstepTest, OneStepPer40UnitsAtMostEvery02Seconds) {
    const FootstepCase& c = GetParam();
    // Not Standing: its ground check would use up the first contact before the timed checks begin.
    Edict* e = Walker(c.origin, c.classname);
    level.time = 10.0f;
    // moves of 0 (first contact), 50 after 0.3 s, 50 after 0.1 s, 10 after 0.3 s
    const float moves[4] = {0, 50, 50, 10};
    const float waits[4] = {0, 0.3f, 0.1f, 0.3f};
    for (int i = 0; i < 4; ++i) {
        e->s.origin[0] += moves[i];
        level.time += waits[i];
        g_engine.link_entity(e);
        // Cleared before each check, so a step left from the previous one is not read as new.
        e->s.event = 0;
        Cast_CheckGround(e);
        EXPECT_EQ(e->s.event, c.events[i]) << "check " << i;
    }
}

// Wood traced through: first contact gives 2; 50 units in 0.3 s give 9; 50 more after only 0.1 s
// give nothing; the last 10 units sound again, because distance and time count from the last step
// heard, 60 units and 0.4 s ago, and not from the last check.
INSTANTIATE_TEST_SUITE_P(
    Cases, FootstepTest,
    ::testing::Values(
        // The first contact sounds the kind found before (none yet: pavement).
        FootstepCase{"wood", "cast_thug", {-380, -400, 25.03125f}, {2, 9, 0, 9}},
        FootstepCase{"pavement", "cast_thug", {-900, -400, ON_FLOOR}, {2, 2, 0, 2}},
        FootstepCase{"in_water", "cast_thug", {310, 100, ON_FLOOR}, {2, 10, 0, 10}},
        FootstepCase{"dog_is_silent", "cast_dog", {-380, -400, 25.03125f}, {0, 0, 0, 0}}),
    [](const auto& row) { return std::string(row.param.name); });

struct DropCase {
    const char* name;
    float z;
    float z_after;
    bool grounded;
};

class DropTest : public CastGroundTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTest, SpawnedCharactersDropToTheFloorWithin256) {
    const DropCase& c = GetParam();
    Edict* e = Walker({-800, 300, c.z});
    Cast_DropToFloor(e);
    EXPECT_NEAR(e->s.origin[2], c.z_after, 0.05f);
    EXPECT_EQ(e->groundentity != nullptr, c.grounded);
}

// The body is raised by 1 and then looks 256 down. From 324 it starts at 325 and gets no lower
// than 69, well short of 24.03, so it keeps the raised place and no ground.
INSTANTIATE_TEST_SUITE_P(Cases, DropTest,
                         ::testing::Values(DropCase{"low_lands", 100, ON_FLOOR, true},
                                           DropCase{"drop_of_300_stays_one_higher", 324, 325, false}),
                         [](const auto& row) { return std::string(row.param.name); });

struct ShotCase {
    const char* name;
    Vector3 from;
    Vector3 to;
    int aim;
    int blocker;   // 0 none, 1 a plain box between, 2 a see-through box between
    int clear;
};

class ClearShotTest : public CastGroundTest, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(ClearShotTest, ShotsPassWhatShotsPass) {
    const ShotCase& c = GetParam();
    Edict* shooter = Walker(c.from);
    Edict* target = Walker(c.to);
    if (c.blocker) {
        // Halfway between the two and reaching from z 0 to 100, so it covers the walkers' eye
        // height of 24 + 44 = 68.
        Edict* box = SpawnBox({(c.from[0] + c.to[0]) * 0.5f, (c.from[1] + c.to[1]) * 0.5f, 50},
                              {-16, -16, -50}, {16, 16, 50}, MOVETYPE_NONE);
        if (c.blocker == 2) {
            box->s.light_flags |= 0x200;
        }
    }
    EXPECT_EQ(AI_ClearShot(shooter, target, c.aim), c.clear);
}

// The glass is tried with `aim` 1 and 0 from the same places, and passes both ways. The last
// target is only 10 units ahead but about 376 up; no box is spawned between, so the steepness
// alone refuses the shot.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClearShotTest,
    ::testing::Values(ShotCase{"open", {-900, -400, ON_FLOOR}, {-600, -400, ON_FLOOR}, 1, 0, 1},
                      ShotCase{"plain_entity_blocks", {-900, -400, ON_FLOOR}, {-600, -400, ON_FLOOR}, 1, 1, 0},
                      ShotCase{"see_through_entity_passes", {-900, -400, ON_FLOOR}, {-600, -400, ON_FLOOR}, 1, 2, 1},
                      ShotCase{"glass_passes_aimed", {-400, -125, ON_FLOOR}, {-100, -125, ON_FLOOR}, 1, 0, 1},
                      ShotCase{"glass_passes_sight_line", {-400, -125, ON_FLOOR}, {-100, -125, ON_FLOOR}, 0, 0, 1},
                      ShotCase{"pillar_blocks", {-400, -225, ON_FLOOR}, {-100, -225, ON_FLOOR}, 1, 0, 0},
                      ShotCase{"straight_above_never", {-900, -400, ON_FLOOR}, {-890, -400, 400}, 1, 0, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CastGroundTest, ClearShotWithoutShooterOrTargetIsNo) {
    Edict* e = Walker({-900, -400, ON_FLOOR});
    EXPECT_EQ(AI_ClearShot(nullptr, e, 1), 0);
    EXPECT_EQ(AI_ClearShot(e, nullptr, 1), 0);
}

TEST_F(CastGroundTest, ADeadShooterLowOnTheFloorLooksFromEyeHeight32) {
    // Behind the wall 20 high (x -760..-740) a body with its eyes at 4 sees
    // nothing until it looks from 32.
    Edict* shooter = Walker({-900, -400, ON_FLOOR});
    Edict* target = Walker({-600, -400, ON_FLOOR});
    target->view_height = 8;
    // Eyes at 24 - 20 = 4, the target's at 24 + 8 = 32. The line between them is only about 17
    // high where it meets the wall, below its top of 20. From 24 + 32 = 56 it passes at over 43.
    shooter->view_height = -20;
    EXPECT_EQ(AI_ClearShot(shooter, target, 0), 0) << "alive: no second look";
    shooter->dead_state = DEAD_DEAD;
    EXPECT_EQ(AI_ClearShot(shooter, target, 0), 1);
    // The second look stays written in view_height, so the living case has to be tried first.
    EXPECT_EQ(shooter->view_height, 32);
}

TEST_F(CastGroundTest, StepBackFromALedge) {
    Edict* e = Standing({600, 384, ON_PLATFORM});
    const Vector3 safe = e->s.origin;
    EXPECT_EQ(AI_StepBackFromLedge(e, safe), 1);
    e->s.origin[0] = 505;   // the west corners hang over the drop
    // 0 means the footing was bad and the body was put back at the given place. At x 505 the box
    // starts at 489, 11 units past the edge.
    EXPECT_EQ(AI_StepBackFromLedge(e, safe), 0);
    EXPECT_EQ(e->s.origin, safe);
}

// `side` is 1 for left, -1 for right and 0 for a random first choice; `result` is the side found
// free, or 0 when there is none.
struct SidestepCase {
    const char* name;
    Vector3 origin;
    int side;
    int result;
};

class SidestepTest : public CastGroundTest, public ::testing::WithParamInterface<SidestepCase> {};

TEST_P(SidestepTest, FindsTheFreeSideWithFloor) {
    const SidestepCase& c = GetParam();
    Edict* e = Standing(c.origin);
    e->s.angles = {0, 0, 0};   // facing +x: side 1 is +y
    EXPECT_EQ(AI_ProbeSidestep(e, 64.0f, 90.0f, c.side), c.result);
}

// With side 0 by the left wall the answer is -1 whichever side is drawn first, since only the
// right is free; asked for the left alone, the same spot gives 0. On the platform, 64 to the right
// of y 280 is 216, which puts the whole box beyond the edge at 256.
INSTANTIATE_TEST_SUITE_P(
    Cases, SidestepTest,
    ::testing::Values(SidestepCase{"open_left", {-800, 300, ON_FLOOR}, 1, 1},
                      SidestepCase{"open_right", {-800, 300, ON_FLOOR}, -1, -1},
                      SidestepCase{"wall_on_the_left", {-800, 470, ON_FLOOR}, 1, 0},
                      SidestepCase{"random_finds_the_other_side", {-800, 470, ON_FLOOR}, 0, -1},
                      // On the platform by its south edge (y 256): no floor on the right.
                      SidestepCase{"no_floor_on_the_right", {700, 280, ON_PLATFORM}, -1, 0}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
