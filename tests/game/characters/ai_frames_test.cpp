// The frame AI routines and the run routine on the ground hall: walk caps
// and blocked steps, jump landings, crouched stand-up retries, followers and
// the start frame of moves that play backwards or have one frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "game/base/utils.h"
#include "game/characters/cast_thug.h"
#include "game/services/character_services.h"
#include "support/world_fixture.h"

namespace {

const CastMove* ThugMove(THUG_MOVE m) {
    return &CAST_THUG_MOVES[m];
}

class AiFramesTest : public WorldTest {
protected:
    Edict* Thug(const char* origin, const char* angle = "0", const std::string& extra = "") {
        LoadGameMap("cast_ground", WORLD_BLOCK + EntityBlock("cast_thug", {{"origin", origin}, {"angle", angle}}) +
                                       extra);
        Edict* e = FindClass("cast_thug");
        RunFrames(3);
        return e;
    }
};

struct WalkCase {
    const char* name;
    float distance;
    float moved;
};

class WalkCapTest : public AiFramesTest, public ::testing::WithParamInterface<WalkCase> {};

// The frame caps at 32; a character's single step is capped lower still (28).
TEST_P(WalkCapTest, AWalkFrameWalksAtMost32) {
    const WalkCase& c = GetParam();
    Edict* e = Thug("-500 -100 24");
    ASSERT_NE(e, nullptr);
    const float x = e->s.origin[0];
    AI_FrameWalk(e, c.distance);
    EXPECT_NEAR(e->s.origin[0] - x, c.moved, 0.01f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, WalkCapTest,
                         ::testing::Values(WalkCase{"short", 10.0f, 10.0f}, WalkCase{"capped", 40.0f, 28.0f}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(AiFramesTest, ABlockedStepEndsTheMoveOnlyWithoutALeader) {
    // Facing the hall's east wall, 20 units from it.
    for (bool with_leader : {false, true}) {
        Restart({});
        Edict* e = Thug("1000 -100 24");
        ASSERT_NE(e, nullptr);
        Edict* leader = with_leader ? SpawnCharacter({900, -100, 24}) : nullptr;
        e->leader = leader;
        e->currentmove = ThugMove(THUG_AVOID_WALK);
        e->s.frame = 680;
        AI_FrameWalk(e, 30.0f);
        if (with_leader) {
            EXPECT_EQ(e->currentmove, ThugMove(THUG_AVOID_WALK));
        } else {
            EXPECT_NE(e->aiflags & 0x8000000, 0);
            EXPECT_EQ(e->currentmove, ThugMove(THUG_STAND)) << "ended through the generic end";
        }
    }
}

struct LandingCase {
    const char* name;
    float fall;
    int damage;
    bool ended;
};

class LandingTest : public AiFramesTest, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(LandingTest, ALongFallHurtsAndAShortOneEndsTheJump) {
    const LandingCase& c = GetParam();
    Edict* e = Thug("-500 -100 24");
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->groundentity, nullptr);
    const int health = e->health;
    e->currentmove = ThugMove(THUG_JUMP);
    e->s.frame = 263;
    e->jump_top = e->s.origin[2] + c.fall;
    AI_JumpThink(e);
    EXPECT_EQ(health - e->health, c.damage) << c.name;
    if (c.damage == 0) {   // a hurt character plays its pain instead
        EXPECT_EQ(e->currentmove != ThugMove(THUG_JUMP), c.ended) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LandingTest,
                         ::testing::Values(LandingCase{"from_300", 300.0f, 11, false},
                                           LandingCase{"from_200", 200.0f, 0, false},
                                           LandingCase{"from_30", 30.0f, 0, true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(AiFramesTest, InTheAirAJumpHoldsItsFrame) {
    Edict* e = Thug("-500 -100 24");
    ASSERT_NE(e, nullptr);
    e->groundentity = nullptr;
    e->currentmove = ThugMove(THUG_JUMP);
    e->s.frame = 263;
    AI_JumpThink(e);
    EXPECT_EQ(e->s.frame, 262);
}

TEST_F(AiFramesTest, ACrouchedCharacterThatCannotStandTriesAgainThreeSecondsLater) {
    Edict* e = Thug("-500 -100 24");
    ASSERT_NE(e, nullptr);
    Edict* lid = SpawnBox({-500, -100, 60}, {-16, -16, 0}, {16, 16, 8}, MOVETYPE_NONE);
    e->maxs[2] = 24.0f;
    e->currentmove = ThugMove(THUG_CRSTAND);
    e->stand_up_time = level.time;
    AI_FrameStand(e, 0.0f);
    EXPECT_FLOAT_EQ(e->maxs[2], 24.0f) << "the lid keeps it down";
    level.time += 0.6f;
    AI_FrameStand(e, 0.0f);
    EXPECT_FLOAT_EQ(e->stand_up_time, level.time + 3.0f);
    ED_Free(lid);
    level.time = e->stand_up_time + 0.1f;
    AI_FrameStand(e, 0.0f);
    EXPECT_FLOAT_EQ(e->maxs[2], 48.0f);
    EXPECT_EQ(e->currentmove, ThugMove(THUG_STAND_UP));
}

struct FollowCase {
    const char* name;
    float gap;
    bool fast;
};

class FollowTest : public AiFramesTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(FollowTest, AFarFollowerRunsFastAndANearOneWalks) {
    const FollowCase& c = GetParam();
    Edict* e = Thug("-600 -100 24");
    ASSERT_NE(e, nullptr);
    Edict* leader = SpawnCharacter({-600 + c.gap, -100, 24});
    leader->nav_node_set = level.node_set;
    leader->velocity = {100, 0, 0};
    e->leader = leader;
    e->currentmove = ThugMove(THUG_RUN);
    AI_FrameRun(e, 20.0f);
    EXPECT_EQ((e->aiflags & 0x10000000) != 0, c.fast) << c.name;
    if (!c.fast) {
        EXPECT_EQ(e->currentmove, ThugMove(THUG_RUNWALK)) << c.name;
    }
    EXPECT_GT(e->s.origin[0], -600.0f) << c.name << ": moved toward the leader";
}

INSTANTIATE_TEST_SUITE_P(Cases, FollowTest,
                         ::testing::Values(FollowCase{"at_400", 400.0f, true}, FollowCase{"at_200", 200.0f, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(AiFramesTest, StartFramesStayInsideBackwardAndOneFrameMoves) {
    static const CastFrame FRAMES[8] = {};
    const CastMove backward = {10, 4, FRAMES, nullptr};
    const CastMove single = {5, 5, FRAMES, nullptr};
    for (const CastMove* move : {&backward, &single}) {
        for (int i = 0; i < 8; ++i) {
            Restart({});
            SpawnWorld();
            Edict* e = SpawnCharacter({0, 0, 24});
            e->currentmove = move;
            ASSERT_EQ(Cast_StartCommon(e), 1);
            EXPECT_GE(e->s.frame, std::min(move->first_frame, move->last_frame));
            EXPECT_LE(e->s.frame, std::max(move->first_frame, move->last_frame));
        }
    }
}

struct RunSpotCase {
    const char* name;
    bool someone_in_front;
    float spot_x;   // where the beam stops
};

class RunSpotTest : public AiFramesTest, public ::testing::WithParamInterface<RunSpotCase> {};

// A character carrying a light runs and casts a spot where its beam stops:
// on the wall ahead, or on someone standing in its way; the spot lives 0.1 s.
TEST_P(RunSpotTest, TheBeamLeavesAShortLivedSpotWhereItStops) {
    const RunSpotCase& c = GetParam();
    // Along the wooden plate: nothing stands between it and the east wall.
    Edict* e = Thug("-500 -400 24");
    ASSERT_NE(e, nullptr);
    if (c.someone_in_front) {
        // Someone as tall as the runner's eyes.
        Edict* other = SpawnBox({200, -400, 24}, {-16, -16, -24}, {16, 16, 48}, MOVETYPE_STEP);
        other->server_flags |= SERVER_FLAG_CHARACTER;
    }
    AI_FrameRunSpot(e, 0.0f);
    Edict* spot = FindClass("light_spot");
    ASSERT_NE(spot, nullptr) << c.name;
    EXPECT_NEAR(spot->s.origin[0], c.spot_x, 12.0f) << c.name;
    EXPECT_NEAR(spot->s.origin[1], -400.0f, 40.0f) << c.name << ": the beam jitters by 1.5 degrees at most";
    EXPECT_NE(spot->s.render_flags & 0x80, 0) << c.name;
    EXPECT_NE(spot->s.effects & 0x200000, 0) << c.name;
    RunFrames(2);
    EXPECT_EQ(FindClass("light_spot"), nullptr) << c.name << ": gone after 0.1 s";
}

INSTANTIATE_TEST_SUITE_P(Cases, RunSpotTest,
                         ::testing::Values(RunSpotCase{"on_the_wall", false, 1024.0f - 8.0f},
                                           RunSpotCase{"on_someone_ahead", true, 200.0f - 16.0f - 8.0f}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
