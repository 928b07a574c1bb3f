// A character with no route to a target it can see, on the route course:
// a pipe thug on the floor east of the ledge, the player (or a goal) up on
// the ledge in plain sight but out of straight reach, a route node behind
// the wall east of the thug (hidden from the ledge) and one on the ledge,
// with no route between them. The thug does not walk at what it has no
// route to: it counts its thinks without a route (five while the player
// watches it, else fifty), then takes cover from its enemy, or without an
// enemy stands for two seconds. A target in sight that no node reaches (the
// ledge without its node) it walks to straight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "game/characters/ai_local.h"
#include "game/characters/cast_types.h"
#include "memory_test_support.h"
#include "nav_test_support.h"

namespace {

constexpr Vector3 kThugAt = {820, -200, 24};
constexpr Vector3 kLedgeTop = {200, 160, 124.125f};     // the player up on the ledge
constexpr Vector3 kLedgeGoal = {250, 200, 125};         // a goal beside him
constexpr Vector3 kOnLedge = {280, 230, 124.125f};      // in the route grid's cell of both, clear of the player
constexpr Vector3 kBehindWall = {850, -420, 24.125f};   // hidden from the ledge by the wall
constexpr Vector3 kWestOfWall = {700, -420, 24.125f};   // where the player does not see the thug

struct NoRouteCase {
    const char* what;
    bool ledge_node;   // a route node on the ledge (else none reaches the target)
    bool enemy;        // the player on the ledge is the thug's enemy; else it heads for the goal there
    bool watched;      // the player sees the thug (else he stands west of the wall)
    int gives_up;      // the think (from 0) on which it takes cover or stands; -1 never
};

class NoRouteTest : public MemoryFixture<NavTest>, public ::testing::WithParamInterface<NoRouteCase> {};

float FlatDistance(const Vector3& a, const Vector3& b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

TEST_P(NoRouteTest, ATargetInSightWithoutARouteIsWalkedToOnlyWhenNoNodeReachesIt) {
    const NoRouteCase& c = GetParam();
    const auto text = [](const Vector3& v) {
        return std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]);
    };
    LoadGameMap("nav_course", WORLD_BLOCK + EntityBlock("info_player_start", {{"origin", "0 0 24"}}) +
                                  EntityBlock("cast_thug", {{"origin", text(kThugAt)},
                                                            {"angle", "135"},
                                                            {"spawnflags", std::to_string(CAST_SPAWNFLAG_PIPE)}}) +
                                  EntityBlock("info_notnull", {{"targetname", "ledge"}, {"origin", text(kLedgeGoal)}}));
    Fake_SetCvar("nav_dynamic", "0");   // no nodes dropped behind the player
    Edict* player = Join(0);
    player->client->pers.weapon = nullptr;   // unarmed: nothing to hide from at once
    player->client->pers.holsteredweapon = nullptr;
    RunFrames(12);   // past the first second, before which no cover is searched for
    Edict* thug = FindClass("cast_thug");
    ASSERT_NE(thug, nullptr);
    Place(player, c.watched ? kLedgeTop : kWestOfWall, 0.0f);
    RawNode(kBehindWall);
    if (c.ledge_node) {
        RawNode(kOnLedge);
    }
    Edict* target = player;
    if (c.enemy) {
        AI_MakeEnemy(thug, player, 0);
        thug->enemy = player;
    } else {
        target = G_PickTarget("ledge");
        ASSERT_NE(target, nullptr);
        thug->goal_ent = target;
    }
    ASSERT_TRUE(AI_ClearShot(thug, target, 0)) << "the target is in plain sight";
    ASSERT_EQ(AI_CanSee(player, thug), c.watched ? 1 : 0);
    AI_SetMove(thug, thug->move_run);

    const float start = FlatDistance(thug->s.origin, target->s.origin);
    float nearest = start;
    int frames = 0, covered_at = -1, held_at = -1;
    for (; frames < 60 && covered_at < 0 && held_at < 0; ++frames) {
        RunFrames(1);
        nearest = std::min(nearest, FlatDistance(thug->s.origin, target->s.origin));
        if (thug->combat_goalent && (thug->aiflags & AIFLAG_GOING_TO_COVER)) covered_at = frames;
        if (thug->hold_until > level.time) held_at = frames;
    }
    if (!c.ledge_node) {
        EXPECT_LT(nearest, start - 100) << "it walks straight at the target";
        EXPECT_EQ(covered_at, -1);
        return;
    }
    EXPECT_GT(nearest, start - 1) << "it does not walk at what it has no route to";
    if (c.enemy) {
        ASSERT_EQ(covered_at, c.gives_up) << "past the thinks without a route it takes cover from its enemy";
        EXPECT_EQ(thug->combat_goalent->s.origin, kBehindWall);
        EXPECT_EQ(thug->cover_ent, player);
        EXPECT_FALSE(thug->aiflags & AIFLAG_SCARED);
        EXPECT_EQ(thug->enemy, player);
    } else {
        ASSERT_EQ(held_at, c.gives_up) << "past the thinks without a route it stands";
        EXPECT_NEAR(thug->hold_until, level.time + 2.0f, 0.15f);
        EXPECT_EQ(thug->currentmove, thug->move_stand);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NoRouteTest,
                         ::testing::Values(NoRouteCase{"Enemy", true, true, true, 5},
                                           NoRouteCase{"Goal", true, false, true, 5},
                                           NoRouteCase{"GoalUnwatched", true, false, false, 50},
                                           NoRouteCase{"EnemyNoNodeReaches", false, true, true, -1}),
                         [](const ::testing::TestParamInfo<NoRouteCase>& param_info) { return param_info.param.what; });

}  // namespace
