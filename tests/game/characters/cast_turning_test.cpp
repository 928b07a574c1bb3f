// Turning toward the ideal yaw and the facing questions (in front, facing
// squarely, which side, leader too near or too far): pure geometry, no map.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/base/utils.h"
#include "game/services/character_services.h"
#include "support/game_fixture.h"

namespace {

// Drives the turning and facing helpers with two bare entities whose angles, origins and
// velocities are written straight into their fields. Each test sets up a pose, calls a helper and
// compares the yaw, velocity or small integer code that comes back. The tables run through
// parameterised fixtures derived from the shared one, so every row gets a fresh pair of entities.
// Only the one-frame walk move lives outside the fixture and carries its last value from row to
// row.
class CastFacingTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        SpawnWorld();
        self = ED_Alloc();
        other = ED_Alloc();
    }

    // Puts `other` at `distance` units from self, `degrees` off self's facing.
    void PlaceOther(float distance, float degrees, float height = 0.0f) {
        // The angle is measured from +x around the map's origin, so it is off self's facing only
        // while self stands there with yaw 0, as FacingTest has it. The distance is horizontal: 10
        // units with height 100 is really about 100.5 units away.
        const float r = degrees * static_cast<float>(M_PI) / 180.0f;
        other->s.origin = {distance * std::cos(r), distance * std::sin(r), height};
    }

    Edict* self = nullptr;
    Edict* other = nullptr;
};

// Not const, because TurnTest writes the distance of its single frame before each use. Rows with
// move_distance 0 never point currentmove at it, so a value left by an earlier row cannot reach
// them.
CastFrame WALK_FRAMES[1] = {{nullptr, 0.0f, nullptr}};
CastMove WALK = {0, 0, WALK_FRAMES, nullptr};

struct TurnCase {
    const char* name;
    float yaw;
    float ideal;
    float speed;
    // An enemy makes the turn four times as fast, up to 80 degrees: 10 becomes 40, but 30 gives 80
    // and not 120.
    bool enemy;
    float move_distance;   // first frame distance of the current move; 0 none
    // Expected in 0 to 360, also when the start was negative: -90 counts as 270, and 10 degrees
    // toward 0 gives 280.
    float yaw_after;
};

class TurnTest : public CastFacingTest, public ::testing::WithParamInterface<TurnCase> {};

// From 350 to 10 the plain difference is -340, but the short way is +20. Speed 30 covers that and
// stops on 10 without overshooting; speed 5 ends at 355.
TEST_P(TurnTest, TurnsTheShortWayWithinTheSpeed) {
    const TurnCase& c = GetParam();
    self->s.angles[1] = c.yaw;
    self->ideal_yaw = c.ideal;
    self->turn_speed = c.speed;
    if (c.enemy) {
        self->enemy = other;
    }
    if (c.move_distance != 0.0f) {
        WALK_FRAMES[0].distance = c.move_distance;
        self->currentmove = &WALK;
    }
    M_TurnToIdealYaw(self);
    EXPECT_NEAR(self->s.angles[1], c.yaw_after, 1e-3f);
}

// A turn of exactly 180 degrees has no short way. The capped enemy row expects 80 and not 280,
// which fixes the choice: yaw increases.
INSTANTIATE_TEST_SUITE_P(
    Cases, TurnTest,
    ::testing::Values(TurnCase{"through_zero", 350, 10, 30, false, 0, 10},
                      TurnCase{"through_zero_limited", 350, 10, 5, false, 0, 355},
                      TurnCase{"back_through_zero", 10, 350, 5, false, 0, 5},
                      TurnCase{"negative_yaw_brought_round", -90, 0, 10, false, 0, 280},
                      TurnCase{"enemy_four_times_capped_at_80", 0, 180, 30, true, 0, 80},
                      TurnCase{"enemy_four_times", 0, 90, 10, true, 0, 40},
                      TurnCase{"walk_distance_speeds_up", 0, 90, 20, false, 32, 40},
                      TurnCase{"slow_walk_at_least_20", 0, 90, 10, false, 4, 20},
                      TurnCase{"fast_run_at_most_60", 0, 170, 20, false, 100, 60},
                      TurnCase{"already_there", 90, 90, 20, false, 0, 90}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CastFacingTest, FastTurnUsesThePlainSpeed) {
    self->s.angles[1] = 0;
    self->ideal_yaw = 180;
    self->turn_speed = 30;
    self->enemy = other;
    M_TurnToIdealYawFast(self);
    EXPECT_NEAR(self->s.angles[1], 30, 1e-3f) << "30 degrees, not four times that for the enemy";
}

struct FacingCase {
    const char* name;
    // Positive pitch looks down. At 85 the forward vector keeps only cos 85, about 0.087, of its
    // level length.
    float pitch;
    float distance;
    float degrees;
    float height;
    int in_front;
    int squarely;
};

class FacingTest : public CastFacingTest, public ::testing::WithParamInterface<FacingCase> {};

TEST_P(FacingTest, InFrontAndSquarely) {
    const FacingCase& c = GetParam();
    self->s.angles = {c.pitch, 0, 0};
    PlaceOther(c.distance, c.degrees, c.height);
    // The two questions differ in what they look at. AI_InFront works in three dimensions, so a
    // target 10 units off and 100 up has a dot of about 0.1 and fails. AI_FacesSquarely leaves out
    // pitch and height and still answers 1 there.
    EXPECT_EQ(AI_InFront(self, other), c.in_front);
    EXPECT_EQ(AI_FacesSquarely(self, other), c.squarely);
}

// The allowance for near targets must stop at zero beyond 1024 units. At 2000 it would otherwise
// raise the limit to about 1.075, which no dot can reach, yet 10 degrees (0.985) has to pass and
// 12 degrees (0.978) has to fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, FacingTest,
    ::testing::Values(
        // Squarely: dot above 0.98 less (1 - d/1024) x 0.1: about 0.881 at 10 units.
        FacingCase{"close_27_degrees_square", 0, 10, 27, 0, 1, 1},
        FacingCase{"close_30_degrees_not_square", 0, 10, 30, 0, 1, 0},
        FacingCase{"far_10_degrees_square", 0, 2000, 10, 0, 1, 1},
        FacingCase{"far_12_degrees_not_square", 0, 2000, 12, 0, 1, 0},
        // In front: dot above 0.2 (about 78 degrees), pitch counts.
        FacingCase{"side_75_degrees_in_front", 0, 100, 75, 0, 1, 0},
        FacingCase{"side_80_degrees_not", 0, 100, 80, 0, 0, 0},
        FacingCase{"behind", 0, 100, 180, 0, 0, 0},
        FacingCase{"looking_down_steeply_misses_level_target", 85, 100, 0, 0, 0, 1},
        FacingCase{"target_far_above_not_in_front", 0, 10, 0, 100, 0, 1}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CastFacingTest, AnglesPointAtNeedsADotAbove098) {
    const Vector3 from = {0, 0, 0};
    // The dot is the cosine of the angle off the line: 100 / 100.5 is about 0.995 and passes, 100
    // / 103.1 is about 0.970 and does not.
    EXPECT_EQ(AI_AnglesPointAt({0, 0, 0}, from, {100, 10, 0}), 1);    // about 5.7 degrees
    EXPECT_EQ(AI_AnglesPointAt({0, 0, 0}, from, {100, 25, 0}), 0);    // about 14 degrees
    EXPECT_EQ(AI_AnglesPointAt({0, 90, 0}, from, {0, 100, 0}), 1);
}

struct SideCase {
    const char* name;
    Vector3 other;
    // 2 is right, 1 is left, and 0 means neither: a target 3 units to the right counts as ahead,
    // just like one dead centre.
    int side;
};

class SideTest : public CastFacingTest, public ::testing::WithParamInterface<SideCase> {};

TEST_P(SideTest, SideOfNeedsEightUnitsDifference) {
    self->s.angles = {0, 90, 0};   // facing +y: right is +x
    other->s.origin = GetParam().other;
    EXPECT_EQ(AI_SideOf(self, other), GetParam().side);
}

INSTANTIATE_TEST_SUITE_P(Cases, SideTest,
                         ::testing::Values(SideCase{"right", {100, 50, 0}, 2}, SideCase{"left", {-100, 50, 0}, 1},
                                           SideCase{"ahead", {0, 100, 0}, 0},
                                           SideCase{"slightly_right", {3, 100, 0}, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

struct LeaderCase {
    const char* name;
    float distance;
    bool leader_moves;
    bool leader_faces_follower;
    // 1 stands for too near and too far alike; the result does not say which.
    int out;
};

class LeaderRangeTest : public CastFacingTest, public ::testing::WithParamInterface<LeaderCase> {};

TEST_P(LeaderRangeTest, TooNearOrTooFar) {
    const LeaderCase& c = GetParam();
    Edict* leader = other;
    leader->s.origin = {c.distance, 0, 0};
    // The leader is on the +x axis and the follower at the origin, so yaw 180 looks back at the
    // follower and yaw 0 away from it.
    leader->s.angles = {0, c.leader_faces_follower ? 180.0f : 0.0f, 0};
    // Movement is along +x in every moving row, even where the leader faces the follower. The near
    // limit grows with movement: 50 units is fine for a leader standing still, 70 is too near for
    // a walking one.
    leader->velocity = {c.leader_moves ? 100.0f : 0.0f, 0, 0};
    EXPECT_EQ(AI_LeaderOutOfRange(self, leader), c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeaderRangeTest,
    ::testing::Values(LeaderCase{"walking_away_beyond_105", 110, true, false, 1},
                      LeaderCase{"walking_away_within_105", 100, true, false, 0},
                      LeaderCase{"still_facing_within_140", 139, false, true, 0},
                      LeaderCase{"still_facing_beyond_140", 141, false, true, 1},
                      LeaderCase{"still_too_near", 40, false, true, 1},
                      LeaderCase{"walking_too_near_below_72", 70, true, true, 1},
                      LeaderCase{"still_not_too_near_at_50", 50, false, true, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CastFacingTest, LeaderOnAMover) {
    Edict* mover = ED_Alloc();
    Edict* leader = other;
    leader->s.origin = {40, 0, 0};
    leader->groundentity = mover;
    // The follower is not on it: follow.
    EXPECT_EQ(AI_LeaderOutOfRange(self, leader), 1);
    // Both ride it: only when close and the leader moves.
    self->groundentity = mover;
    // The same 40 units gave 1 while only the leader was on the mover. Sharing it turns the answer
    // to 0 until the leader itself moves.
    EXPECT_EQ(AI_LeaderOutOfRange(self, leader), 0);
    leader->velocity = {50, 0, 0};
    EXPECT_EQ(AI_LeaderOutOfRange(self, leader), 1);
    leader->s.origin = {100, 0, 0};
    EXPECT_EQ(AI_LeaderOutOfRange(self, leader), 0);
}

TEST_F(CastFacingTest, NearMovingEntity) {
    other->s.origin = {60, 0, 0};
    EXPECT_EQ(AI_NearMovingEntity(self, other), 0) << "standing still";
    other->velocity = {10, 0, 0};
    EXPECT_EQ(AI_NearMovingEntity(self, other), 1);
    other->s.origin = {80, 0, 0};
    EXPECT_EQ(AI_NearMovingEntity(self, other), 0) << "beyond 72";
    Edict* mover = ED_Alloc();
    other->s.origin = {60, 0, 0};
    // Other keeps its own velocity of 10 from above, so the 0 expected next shows that for a rider
    // the mover's velocity decides.
    other->groundentity = mover;
    EXPECT_EQ(AI_NearMovingEntity(self, other), 0) << "riding a mover that stands still";
    // Purely vertical motion counts too, as on a lift.
    mover->velocity = {0, 0, 40};
    EXPECT_EQ(AI_NearMovingEntity(self, other), 1);
}

TEST_F(CastFacingTest, LeapAndTurnAway) {
    self->s.angles = {0, 90, 0};
    // Standing on the world first gives the null check below something to prove: the leap has to
    // take the character off the ground.
    self->groundentity = &g_edicts[0];
    // A negative speed leaps the way the character faces: at yaw 90, -300 gives +300 along y, with
    // 300 upward as well.
    AI_Leap(self, -300);
    EXPECT_NEAR(self->velocity[0], 0, 1e-3f);
    EXPECT_NEAR(self->velocity[1], 300, 1e-3f);
    EXPECT_NEAR(self->velocity[2], 300, 1e-3f);
    EXPECT_EQ(self->groundentity, nullptr);

    other->s.origin = {-100, 0, 0};   // away from it is yaw 0
    for (int i = 0; i < 20; ++i) {
        AI_TurnAwayFrom(self, other);
        // Shifting by 45 turns the range from -45 to 45 around yaw 0 into 0 to 90, with no break
        // at zero. An ideal yaw of 330 gives 735, then 15; -30 gives 15 too. The extra 360 keeps
        // fmod from returning a negative remainder.
        const float off = std::fmod(self->ideal_yaw + 360.0f + 45.0f, 360.0f);
        EXPECT_GE(off, 0.0f);
        EXPECT_LT(off, 90.0f) << self->ideal_yaw;
    }
}

}  // namespace
