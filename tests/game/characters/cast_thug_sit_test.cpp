// The seated thug: the think rises him once when his move leaves the seated
// idles (and never twice), the rise hands over to the chosen move, and his
// avoid reaction picks the walk that fits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/base/utils.h"
#include "game/characters/cast_thug_sit.h"
#include "game/services/character_services.h"
#include "support/game_fixture.h"

namespace {

constexpr CastFrame STILL[4] = {{nullptr, 0.0f, nullptr}, {nullptr, 0.0f, nullptr}, {nullptr, 0.0f, nullptr},
                                {nullptr, 0.0f, nullptr}};
const CastMove SEATED_IDLE = {47, 50, STILL, nullptr};
const CastMove PAIN = {500, 503, STILL, nullptr};
const CastMove CROUCH_WALK = {600, 603, STILL, nullptr};
const CastMove AVOID_WALK = {610, 613, STILL, nullptr};
const CastMove REVERSE_WALK = {620, 623, STILL, nullptr};

void OtherAvoid(Edict*, Edict*, int) {}

class SeatedTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        SpawnWorld();
        thug = ED_Alloc();
        thug->classname = "cast_thug_sit";
        thug->scale = 1.0f;
        thug->health = 100;
        thug->server_flags |= SERVER_FLAG_CHARACTER;
        thug->maxs = {16, 16, 48};
        thug->avoid = Cast_ThugSit_Avoid;
        thug->move_stand = &SEATED_IDLE;
        thug->currentmove = &SEATED_IDLE;
        thug->s.frame = 47;
        thug->s.parts[3].flags = 3;
        thug->s.parts[4].flags = 3;
        thug->groundentity = Ent(0);
        thug->move_avoid_crwalk = &CROUCH_WALK;
        thug->move_avoid_walk = &AVOID_WALK;
        thug->move_avoid_reverse_walk = &REVERSE_WALK;
    }

    Edict* thug = nullptr;
};

struct RiseCase {
    const char* name;
    int first_frame;
    int health;
    bool seated_avoid;
    bool rises;
};

class SeatedRiseTest : public SeatedTest, public ::testing::WithParamInterface<RiseCase> {};

TEST_P(SeatedRiseTest, OnlyAMoveOutsideTheSeatedIdlesRisesHim) {
    const RiseCase& c = GetParam();
    const CastMove chosen = {c.first_frame, c.first_frame + 3, STILL, nullptr};
    thug->currentmove = &chosen;
    thug->s.frame = c.first_frame;
    thug->health = c.health;
    if (!c.seated_avoid) {
        thug->avoid = OtherAvoid;
    }
    EXPECT_EQ(Cast_ThugSit_WantsToRise(thug), c.rises) << c.name;
    Cast_Think(thug);
    EXPECT_EQ(thug->currentmove == &CAST_THUG_SIT_MOVES[TS_RISE], c.rises) << c.name;
    EXPECT_EQ((thug->spawnflags & 0x80) != 0, c.rises) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, SeatedRiseTest,
                         ::testing::Values(RiseCase{"below_the_seated_idles", 46, 100, true, true},
                                           RiseCase{"first_seated_idle", 47, 100, true, false},
                                           RiseCase{"last_seated_idle", 396, 100, true, false},
                                           RiseCase{"above_the_seated_idles", 397, 100, true, true},
                                           RiseCase{"dead", 500, 0, true, false},
                                           RiseCase{"not_seated", 500, 100, false, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SeatedTest, HeRisesOnceThenPlaysTheChosenMove) {
    thug->currentmove = &PAIN;
    thug->s.frame = 500;
    Cast_Think(thug);
    EXPECT_EQ(thug->currentmove, &CAST_THUG_SIT_MOVES[TS_RISE]);
    EXPECT_EQ(thug->oldcurrentmove, &PAIN);
    EXPECT_EQ(thug->move_stand, &CAST_THUG_SIT_MOVES[TS_STAND]);
    EXPECT_EQ(thug->spawnflags & 0x80, 0x80);
    EXPECT_EQ(thug->s.parts[3].flags, 0);
    EXPECT_EQ(thug->s.parts[4].flags, 0);

    // Every frame of the rise shows once, then the chosen move from its start.
    std::vector<int> shown;
    while (shown.size() < 20 && thug->currentmove == &CAST_THUG_SIT_MOVES[TS_RISE]) {
        shown.push_back(thug->s.frame);
        Cast_Think(thug);
    }
    EXPECT_EQ(shown, (std::vector<int>{408, 409, 410, 411, 412, 413, 414, 415, 416}));
    EXPECT_EQ(thug->currentmove, &PAIN);
    EXPECT_EQ(thug->s.frame, 500);

    // Standing now: the chosen moves play without another rise.
    EXPECT_FALSE(Cast_ThugSit_WantsToRise(thug));
    for (int i = 0; i < 5; ++i) {
        Cast_Think(thug);
        EXPECT_EQ(thug->currentmove, &PAIN);
    }
}

struct AvoidCase {
    const char* name;
    float box_top;
    float distance;
    int face;
    bool on_ground;
    const CastMove* move;
};

class SeatedAvoidTest : public SeatedTest, public ::testing::WithParamInterface<AvoidCase> {};

TEST_P(SeatedAvoidTest, TheWalkFitsTheDistanceAndCrouch) {
    const AvoidCase& c = GetParam();
    Edict* other = ED_Alloc();
    other->s.origin = {c.distance, 0, 0};
    thug->maxs[2] = c.box_top;
    if (!c.on_ground) {
        thug->groundentity = nullptr;
    }
    level.time = 5.0f;
    Cast_ThugSit_Avoid(thug, other, c.face);
    EXPECT_EQ(thug->currentmove, c.move) << c.name;
    if (c.on_ground) {
        EXPECT_FLOAT_EQ(thug->avoid_time, 5.0f);
        EXPECT_EQ(thug->avoid_ent, c.face ? other : nullptr);
        EXPECT_FLOAT_EQ(thug->ideal_yaw, c.face ? 0.0f : 180.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SeatedAvoidTest,
                         ::testing::Values(AvoidCase{"crouched", 24, 200, 1, true, &CROUCH_WALK},
                                           AvoidCase{"far_facing", 48, 200, 1, true, &AVOID_WALK},
                                           AvoidCase{"near_facing", 48, 50, 1, true, &REVERSE_WALK},
                                           AvoidCase{"near_turning_away", 48, 50, 0, true, &AVOID_WALK},
                                           AvoidCase{"in_the_air", 48, 50, 1, false, &SEATED_IDLE}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
