// The firing-position search on the route course: the nearest node with a
// clear shot round the wall's end wins, one search runs a frame, blocked
// nodes and other gangs' turf are passed over, and a route that turns away
// from the target is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/base/ai_flags.h"
#include "game/services/cast_routines.h"
#include "game/services/character_services.h"
#include "game/services/memory_services.h"
#include "nav_test_support.h"

namespace {

constexpr float FLOOR_Z = 24.125f;

class NavRouteStepTest : public NavTest {
protected:
    void SetUp() override {
        NavTest::SetUp();
        LoadCourse();
        level.time = 1.0f;
        level.framenum = 10;
    }

    Edict* Character(const Vector3& origin) {
        Edict* e = SpawnCharacter(origin);
        e->view_height = 28;
        return e;
    }

    // Every node looks for its neighbours again (the older ones too), and
    // whole optimiser passes, a tenth of a second apart, run until fifty in a
    // row improve nothing.
    void Settle() {
        for (int n = 0; n < Set()->count; ++n) {
            NAV_FindVisibleNodes(Set(), Set()->nodes[n]);
        }
        NAV_RebuildRoutes(Set());
        Fake_SetCvar("nav_optimize", "1000000");
        int quiet = 0;
        for (int slice = 0; slice < 5000 && quiet < 50; ++slice) {
            level.time += 0.1f;
            quiet = NAV_OptimizeStep(Set()) ? 0 : quiet + 1;
        }
        ASSERT_EQ(quiet, 50) << "routes still changing";
    }

    void NextFrame() {
        ++level.framenum;
        level.time += 0.1f;
    }

    // The search's answer, or a point far off the map for none.
    Vector3 Step(Edict* self, Edict* target, int near_only = 0) {
        Vector3 spot{-9999, -9999, -9999};
        if (!NAV_RouteStep(self, target, near_only, spot)) {
            return {-9999, -9999, -9999};
        }
        return spot;
    }
};

// West of the wall (x 768..784, y -512..-256) a character looks for a place
// to shoot at a target east of it.
TEST_F(NavRouteStepTest, TheNearestNodeWithAClearShotWins) {
    NavNode* behind_wall = Create({650, -450, FLOOR_Z});       // the wall hides the target
    NavNode* past_the_end = Create({700, -150, FLOOR_Z});      // shoots past the wall's end
    NavNode* wide = Create({600, 0, FLOOR_Z});                 // shoots too, farther away
    NavNode* blind = Create({400, -100, FLOOR_Z});             // the wall is in the way
    ASSERT_TRUE(behind_wall && past_the_end && wide && blind);
    Settle();
    Edict* self = Character({600, -450, FLOOR_Z});
    Edict* target = Character({1000, -450, FLOOR_Z});

    const Vector3 spot = Step(self, target);
    EXPECT_EQ(spot, past_the_end->origin);
    EXPECT_EQ(self->cover_ent, target);

    // One search a frame, for all characters.
    Edict* other = Character({700, -400, FLOOR_Z});
    EXPECT_EQ(Step(other, target), (Vector3{-9999, -9999, -9999}));
    NextFrame();
    EXPECT_EQ(Step(other, target), past_the_end->origin);

    // A blocked node is passed over.
    past_the_end->blocked_until = level.time + 1.0f;
    NextFrame();
    EXPECT_EQ(Step(self, target), wide->origin);

    // Near only: the target must be within 256.
    past_the_end->blocked_until = 0.0f;
    NextFrame();
    EXPECT_EQ(Step(self, target, 1), (Vector3{-9999, -9999, -9999}));
}

const CastFrame RUN_FRAMES[1] = {{AI_FrameRun, 0.0f, nullptr}};
const CastMove RUN_MOVE = {0, 0, RUN_FRAMES, nullptr};
const CastFrame STAND_FRAMES[1] = {{nullptr, 0.0f, nullptr}};
const CastMove STAND_MOVE = {0, 0, STAND_FRAMES, nullptr};

// The run routine itself: a character that cannot shoot its enemy round the
// wall and takes no cover heads for the firing position as its spot; once
// the route set is cleared that spot is let go and nothing is left of it.
TEST_F(NavRouteStepTest, TheRunRoutineHeadsForAFiringPositionAndLetsItGoWithTheRoutes) {
    NavNode* past_the_end = Create({700, -150, FLOOR_Z});
    Create({400, -100, FLOOR_Z});
    ASSERT_NE(past_the_end, nullptr);
    Settle();
    Edict* self = Character({600, -450, FLOOR_Z});
    Edict* enemy = Character({1000, -450, FLOOR_Z});
    for (Edict* e : {self, enemy}) {
        e->classname = "cast_test";
        e->move_run = &RUN_MOVE;
        e->move_stand = &STAND_MOVE;
        e->currentmove = &RUN_MOVE;
        e->groundentity = g_edicts;
        e->turn_speed = 20.0f;
        ASSERT_EQ(AI_RegisterCharacter(e), 1);
    }
    self->cast_group = 2;
    enemy->cast_group = 3;
    self->aiflags |= AIFLAG_NEVER_COVER;
    AI_RecordSighting(self, enemy, Vec_Distance(self->s.origin, enemy->s.origin));
    self->enemy = enemy;
    ASSERT_FALSE(AI_ClearShot(self, enemy, 1)) << "the wall is between them";
    NextFrame();
    AI_FrameRun(self, 10.0f);
    Edict* spot = self->combat_goalent;
    ASSERT_NE(spot, nullptr) << "a firing position became its spot";
    EXPECT_STREQ(spot->classname, "cast_route_step");
    EXPECT_EQ(spot->s.origin, past_the_end->origin);
    EXPECT_EQ(spot->owner, self);

    // The routes are cleared: the spot leads nowhere and is let go; with
    // the route trace on, the missing route is told.
    ASSERT_TRUE(NAV_ClearLevelNodes());
    Fake_SetCvar("nav_aipath", "1");
    Fake().dev_prints.clear();
    NextFrame();
    AI_FrameRun(self, 10.0f);
    EXPECT_EQ(self->combat_goalent, nullptr);
    std::string told;
    for (const std::string& line : Fake().dev_prints) {
        told += line;
    }
    EXPECT_NE(told.find("cast_test has no route to cast_test\n"), std::string::npos) << told;
    Fake_SetCvar("nav_aipath", "0");
    // The marker frees itself unused; nobody keeps it.
    for (int i = 0; i < 60; ++i) {
        NextFrame();
        if (spot->in_use && spot->next_think <= level.time) {
            spot->think(spot);
        }
    }
    EXPECT_FALSE(spot->in_use);
    EXPECT_NE(self->movetarget, spot);
    EXPECT_NE(self->goalentity, spot);
}

// The firing position lies behind the crate, out of direct reach: the run
// routine hops over another node to get there, and the hop neither moves
// the firing spot nor stands in for it; the character comes to the spot.
TEST_F(NavRouteStepTest, AFiringPositionBehindAnotherNodeIsReachedItself) {
    NavNode* hop = Create({620, -180, FLOOR_Z});        // east of the crate; the wall hides the enemy
    NavNode* firing = Create({570, -20, FLOOR_Z});      // north of the crate, past the wall's end
    ASSERT_TRUE(hop && firing);
    Settle();
    Edict* self = Character({560, -320, FLOOR_Z});     // south of the crate
    Edict* enemy = Character({1000, -400, FLOOR_Z});
    for (Edict* e : {self, enemy}) {
        e->classname = "cast_test";
        e->move_run = &RUN_MOVE;
        e->move_stand = &STAND_MOVE;
        e->currentmove = &RUN_MOVE;
        e->groundentity = g_edicts;
        e->turn_speed = 40.0f;
        ASSERT_EQ(AI_RegisterCharacter(e), 1);
    }
    self->cast_group = 2;
    enemy->cast_group = 3;
    self->aiflags |= AIFLAG_NEVER_COVER;
    AI_RecordSighting(self, enemy, Vec_Distance(self->s.origin, enemy->s.origin));
    self->enemy = enemy;
    ASSERT_FALSE(AI_ClearShot(self, enemy, 1)) << "the wall is between them";
    ASSERT_FALSE(NAV_CanWalkBetween(self->s.origin, firing->origin, 0, 0, 0, 32)) << "the crate is in the way";

    NextFrame();
    AI_FrameRun(self, 10.0f);
    Edict* spot = self->combat_goalent;
    ASSERT_NE(spot, nullptr);
    ASSERT_EQ(spot->s.origin, firing->origin);
    const float fallback = self->cover_reached_time;
    float nearest = Vec_Distance(self->s.origin, firing->origin);
    for (int frame = 0; frame < 200 && self->currentmove == &RUN_MOVE; ++frame) {
        NextFrame();
        AI_FrameRun(self, 10.0f);
        if (self->combat_goalent == spot) {
            ASSERT_EQ(spot->s.origin, firing->origin) << "frame " << frame << ": the spot stays put";
            ASSERT_EQ(spot->count, firing->index + 1) << "frame " << frame;
        }
        nearest = std::min(nearest, Vec_Distance(self->s.origin, firing->origin));
    }
    EXPECT_LT(nearest, 16.0f) << "it stopped at " << self->s.origin[0] << " " << self->s.origin[1];
    EXPECT_EQ(self->cover_reached_time, fallback) << "reaching a spot is no fall-back";
}

struct TurfCase {
    const char* name;
    int group;
    bool leader;
    float turf_age;   // seconds since the character touched a territory; 0 never
    bool takes_other_turf;
};

class NavRouteStepTurfTest : public NavRouteStepTest, public ::testing::WithParamInterface<TurfCase> {};

TEST_P(NavRouteStepTurfTest, AnotherGangsTurfIsUsedOnlyWhenAllowed) {
    const TurfCase& c = GetParam();
    NavNode* near = Create({700, -150, FLOOR_Z});
    NavNode* far = Create({600, 0, FLOOR_Z});
    ASSERT_TRUE(near && far);
    Settle();
    near->territory = 5;
    Edict* self = Character({600, -450, FLOOR_Z});
    Edict* target = Character({1000, -450, FLOOR_Z});
    Edict* leader = Character({100, -450, FLOOR_Z});
    self->cast_group = c.group;
    self->leader = c.leader ? leader : nullptr;
    level.time = 20.0f;
    self->territory_time = c.turf_age > 0.0f ? level.time - c.turf_age : 0.0f;
    EXPECT_EQ(Step(self, target), c.takes_other_turf ? near->origin : far->origin) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavRouteStepTurfTest,
    ::testing::Values(TurfCase{"neutral", 0, false, 0.0f, false},
                      TurfCase{"own_gang", 5, false, 0.0f, true},
                      TurfCase{"friend_alone", 1, false, 0.0f, false},
                      TurfCase{"friend_with_leader", 1, true, 0.0f, true},
                      TurfCase{"gang_never_on_turf", 2, false, 0.0f, false},
                      TurfCase{"gang_just_left_its_turf", 2, false, 3.0f, false},
                      TurfCase{"gang_long_off_its_turf", 2, false, 8.0f, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(NavRouteStepTest, ARouteThatTurnsAwayIsRefused) {
    // The only way round the wall: north, east past its end, then south.
    Create({700, -420, FLOOR_Z});
    Create({700, -200, FLOOR_Z});
    Create({850, -200, FLOOR_Z});
    NavNode* east = Create({850, -420, FLOOR_Z});
    ASSERT_NE(east, nullptr);
    Settle();
    Edict* self = Character({700, -450, FLOOR_Z});
    Edict* target = Character({1000, -450, FLOOR_Z});
    EXPECT_EQ(Step(self, target), (Vector3{-9999, -9999, -9999}));
    EXPECT_EQ(self->cover_ent, target);

    // From the north, past the wall's end, the nodes east of it lie ahead.
    NextFrame();
    self->s.origin = {850, -100, FLOOR_Z};
    g_engine.link_entity(self);
    self->nav_node = -1;
    self->nav_node_time = 0.0f;
    const Vector3 spot = Step(self, target);
    EXPECT_NE(spot, (Vector3{-9999, -9999, -9999}));
    EXPECT_GT(spot[0], 800.0f);
}

}  // namespace
