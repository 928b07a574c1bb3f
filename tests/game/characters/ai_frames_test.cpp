// The frame AI routines and the run routine on the ground hall: walk caps
// and blocked steps, jump landings, crouched stand-up retries, followers and
// the start frame of moves that play backwards or have one frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/base/utils.h"
#include "game/characters/cast_thug.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "game/services/memory_services.h"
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

struct CornerCase {
    const char* name;
    bool enemy;
    float enemy_x;       // the enemy's place along the walker's line
    bool lets_go;        // the first corner is let go at once
};

class CastCornerTest : public AiFramesTest, public ::testing::WithParamInterface<CornerCase> {
protected:
    // A thug at x 900 facing west, sent to a character corner 500 units
    // ahead (within 512, in front of it), which leads on to a second one
    // when `chained`.
    Edict* Walker(bool chained) {
        std::vector<std::pair<std::string, std::string>> first = {{"targetname", "c1"}, {"origin", "400 -100 24"}};
        if (chained) first.push_back({"target", "c2"});
        LoadGameMap("cast_ground",
                    WORLD_BLOCK +
                        EntityBlock("cast_thug", {{"origin", "900 -100 24"}, {"angle", "180"}, {"target", "c1"}}) +
                        EntityBlock("path_corner_cast", first) +
                        EntityBlock("path_corner_cast", {{"targetname", "c2"}, {"origin", "-400 -100 24"}}));
        return FindClass("cast_thug");
    }
};

// A character corner is let go before it is reached only for an enemy near
// the corner or near the walker and ahead of it; a walker on its own keeps
// its corner (it used to let it go 500 units short, where the corner came in
// range ahead of it, and stand there).
TEST_P(CastCornerTest, ACornerIsLetGoEarlyOnlyForAnEnemy) {
    const CornerCase& c = GetParam();
    Edict* e = Walker(true);
    ASSERT_NE(e, nullptr);
    Edict* c1 = G_PickTarget("c1");
    Edict* c2 = G_PickTarget("c2");
    ASSERT_NE(c1, nullptr);
    if (c.enemy) {
        Edict* enemy = SpawnCharacter({c.enemy_x, -100, 24});
        enemy->health = 100;
        ASSERT_EQ(AI_RegisterCharacter(enemy), 1);
        AI_MakeEnemy(e, enemy, 0);
        e->enemy = enemy;
    }
    e->hold_until = 0.0f;
    e->goal_ent = c1;
    e->aiflags |= 0x200;   // a scripted goal: it wins over the enemy as the target
    e->currentmove = ThugMove(THUG_RUN);
    AI_FrameRun(e, 10.0f);
    EXPECT_EQ(e->goal_ent, c.lets_go ? c2 : c1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, CastCornerTest,
                         ::testing::Values(CornerCase{"alone", false, 0.0f, false},
                                           CornerCase{"enemy_by_the_corner", true, 300.0f, true},
                                           CornerCase{"enemy_ahead_of_the_walker", true, 600.0f, true},
                                           CornerCase{"enemy_behind_the_walker", true, 1000.0f, false}),
                         [](const auto& row) { return std::string(row.param.name); });

// Set going by its target as the level starts, the thug walks the 500 units
// to its corner and stops within reach of it (140).
TEST_F(CastCornerTest, AWalkerAloneComesWithinReachOfItsCorner) {
    Edict* e = Walker(false);
    ASSERT_NE(e, nullptr);
    float nearest = 1e9f;
    for (int frame = 0; frame < 600 && nearest >= 140.0f; ++frame) {
        Frame();
        nearest = std::min(nearest, std::fabs(e->s.origin[0] - 400.0f));
    }
    EXPECT_LT(nearest, 140.0f) << "stopped at " << e->s.origin[0];
}

struct DarkCase {
    const char* name;
    int episode;
    int seeker;       // the searching thug's name index
    bool fetches;     // it goes to the character with name index 5
};

class DarkSearchTest : public AiFramesTest, public ::testing::WithParamInterface<DarkCase> {};

// A thug whose enemy, a player in the dark, has been out of its sight for 6 s
// goes to where it last saw him; in the first episode the one with name
// index 8 goes to the one with name index 5 instead, and keeps him as its goal.
TEST_P(DarkSearchTest, AThugWhoLostAPlayerInTheDarkSearchesOrFetchesHelp) {
    const DarkCase& c = GetParam();
    const char* seeker_name = EP_CharacterName(c.seeker);
    const char* helper_name = EP_CharacterName(5);
    ASSERT_TRUE(seeker_name && helper_name);
    LoadGameMap("cast_ground",
                "{ \"classname\" \"worldspawn\" \"episode\" \"" + std::to_string(c.episode) + "\" }\n" +
                    EntityBlock("cast_thug", {{"origin", "-500 -100 24"}, {"name", seeker_name}}) +
                    EntityBlock("cast_thug", {{"origin", "500 -400 24"}, {"name", helper_name}}) +
                    EntityBlock("info_player_start", {{"origin", "0 -100 24"}}));
    RunFrames(3);
    Edict* seeker = FindClass("cast_thug");
    Edict* helper = FindClass("cast_thug", seeker);
    ASSERT_TRUE(seeker && helper);
    ASSERT_EQ(seeker->name_index, c.seeker);
    ASSERT_EQ(helper->name_index, 5);

    char info[MAX_INFO_STRING] = "\\name\\p\\skin\\male_thug/001\\ver\\120";
    ASSERT_EQ(exports->client_connect(Ent(1), info), 1);
    exports->client_begin(Ent(1));
    Edict* player = Ent(1);
    player->s.origin = {0, -100, 24};
    player->light = 10;
    g_engine.link_entity(player);
    AI_MakeEnemy(seeker, player, 0);
    SightingRecord* r = AI_GetSighting(seeker, player);
    ASSERT_NE(r, nullptr);
    r->last_seen_time = level.time - 6.0f;
    seeker->enemy = player;
    seeker->hold_until = 0.0f;
    seeker->currentmove = ThugMove(THUG_RUN);

    AI_FrameRun(seeker, 10.0f);
    EXPECT_EQ(seeker->goal_ent == helper, c.fetches) << c.name;
    EXPECT_EQ((helper->aiflags & 0x2000) != 0, c.fetches) << c.name << ": the helper stays the goal once reached";
    EXPECT_EQ(FindClass("cast_last_seen") != nullptr, !c.fetches) << c.name << ": the last-seen spot";
}

INSTANTIATE_TEST_SUITE_P(Cases, DarkSearchTest,
                         ::testing::Values(DarkCase{"first_episode", 1, 8, true},
                                           DarkCase{"another_episode", 2, 8, false},
                                           DarkCase{"another_name", 1, 9, false}),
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

// A character parked at a goal it keeps (the keep-goal flag), already
// facing it, still notices an enemy and goes for him; while it turns toward
// the goal it does not.
TEST_F(AiFramesTest, ACharacterFacingAKeptGoalStillTakesUpAnEnemy) {
    Edict* e = Thug("-500 -100 24", "0",
                    EntityBlock("info_notnull", {{"targetname", "spot"}, {"origin", "-400 -100 24"}}));
    ASSERT_NE(e, nullptr);
    Edict* goal = G_PickTarget("spot");
    ASSERT_NE(goal, nullptr);
    goal->aiflags |= 0x2000;
    e->goal_ent = goal;
    Edict* enemy = SpawnCharacter({-500, 300, 24});
    enemy->health = 100;
    ASSERT_EQ(AI_RegisterCharacter(enemy), 1);
    AI_MakeEnemy(e, enemy, 0);
    for (int frame = 0; frame < 100 && e->enemy != enemy; ++frame) {
        Frame();
    }
    EXPECT_EQ(e->enemy, enemy);
    EXPECT_EQ(e->goal_ent, goal) << "the kept goal stays";
}

// A scripted goal close by whose spot the body cannot stand on is given up,
// and going to cover with it.
TEST_F(AiFramesTest, AGoalCloseByOnABlockedSpotIsGivenUp) {
    Edict* e = Thug("-500 -100 24");
    ASSERT_NE(e, nullptr);
    SpawnBox({-450, -100, 24}, {-16, -16, -24}, {16, 16, 40}, MOVETYPE_NONE);   // a crate on the spot
    Edict* goal = ED_Alloc();
    goal->classname = "info_notnull";
    goal->s.origin = {-450, -100, 24};
    goal->radius = 16;
    e->goal_ent = goal;
    e->aiflags |= 0x200 | 0x80000;
    e->hold_until = 0.0f;
    e->currentmove = ThugMove(THUG_RUN);
    AI_FrameRun(e, 10.0f);
    EXPECT_EQ(e->goal_ent, nullptr);
    EXPECT_EQ(e->aiflags & 0x80000, 0);
}

}  // namespace
