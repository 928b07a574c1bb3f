// Route queries on the route course: the walk and line tests, the closest
// node and its cache, routes toward players and characters, and the drawn
// debug path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "game/base/utils.h"
#include "game/player/player_commands_local.h"
#include "game/services/cast_routines.h"
#include "nav_test_support.h"

namespace {

struct WalkCase {
    const char* name;
    Vector3 from;
    Vector3 to;
    int water_from;
    int water_to;
    int ducking;
    bool walkable;
};

class NavWalkTest : public NavTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(NavWalkTest, TheGroundDecides) {
    const WalkCase& c = GetParam();
    LoadCourse();
    EXPECT_EQ(NAV_CanWalkBetween(c.from, c.to, c.water_from, c.water_to, c.ducking, 4), c.walkable) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavWalkTest,
    ::testing::Values(
        WalkCase{"open_floor", {0, -100, 24.125f}, {700, -100, 24.125f}, 0, 0, 0, true},
        WalkCase{"across_the_lava_trench", {1450, 0, 24.125f}, {1700, 0, 24.125f}, 0, 0, 0, false},
        WalkCase{"along_the_lava_trench", {1568, -400, -39.875f}, {1568, 400, -39.875f}, 0, 0, 0, false},
        WalkCase{"over_the_pit", {950, 384, 24.125f}, {1350, 384, 24.125f}, 0, 0, 0, false},
        WalkCase{"through_the_vent_crouched", {300, -448, 24.125f}, {480, -448, 24.125f}, 0, 0, 1, true},
        WalkCase{"through_the_vent_standing", {300, -448, 24.125f}, {480, -448, 24.125f}, 0, 0, 0, false},
        WalkCase{"off_the_ledge", {480, 160, 124.125f}, {620, 160, 24.125f}, 0, 0, 0, false},
        WalkCase{"both_under_water", {1150, 384, -615.875f}, {1150, 384, -300}, 3, 3, 0, true},
        WalkCase{"into_water_not_much_higher", {950, 384, 24.125f}, {1150, 384, 39}, 0, 3, 0, true},
        WalkCase{"into_water_higher_up", {950, 384, 24.125f}, {1150, 384, 41}, 0, 3, 0, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(NavTest, ALineEndingAtItsTargetIsClear) {
    LoadCourse();
    Fake_SetCvar("nav_dynamic", "0");   // characters block lines
    Edict* target = SpawnCharacter({400, -100, 24.125f});
    Edict* at_start = SpawnCharacter({100, -100, 24.125f});
    EXPECT_TRUE(NAV_LineClear(at_start->s.origin, target->s.origin, NAV_BOX_STANDING, 0));
    EXPECT_FALSE(NAV_LineClear(at_start->s.origin, {600, -100, 24.125f}, NAV_BOX_STANDING, 0));
    EXPECT_FALSE(NAV_LineClear({0, -100, 24.125f}, {600, -100, 24.125f}, NAV_BOX_STANDING, 0));
    // While nodes are dropped, characters do not block.
    Fake_SetCvar("nav_dynamic", "1");
    EXPECT_TRUE(NAV_LineClear({0, -100, 24.125f}, {600, -100, 24.125f}, NAV_BOX_STANDING, 0));
    // Solid is solid either way.
    EXPECT_FALSE(NAV_LineClear({700, -400, 24.125f}, {900, -400, 24.125f}, NAV_BOX_STANDING, 0));
}

class NavRouteTest : public NavTest {
protected:
    // Nodes every 100 units along y = -100 from x 0 to 1000 (node i at
    // x = 100 i): each newer node finds the one before in its grid cell.
    void Chain() {
        LoadCourse();
        level.time = 1.0f;
        for (float x = 0.0f; x <= 1000.0f; x += 100.0f) {
            ASSERT_NE(Create({x, -100, 24.125f}), nullptr);
        }
    }

    Edict* PlayerAt(const Vector3& origin) {
        Edict* p = SpawnBox(origin, {-16, -16, -24}, {16, 16, 48}, MOVETYPE_WALK);
        p->nav_route = NAV_StartPlayerTrack(p);
        return p;
    }
};

TEST_F(NavRouteTest, TheClosestNodeIsCachedForHalfASecond) {
    Chain();
    Edict* walker = SpawnCharacter({390, -100, 24.125f});
    EXPECT_EQ(NAV_ClosestNode(walker, NAV_BOX_STANDING, 0, 0), 4);   // (400, -100)
    EXPECT_EQ(walker->nav_node, 4);
    EXPECT_FLOAT_EQ(walker->nav_node_time, level.time);
    walker->s.origin = {810, -100, 24.125f};
    g_engine.link_entity(walker);
    level.time += 0.4f;
    EXPECT_EQ(NAV_ClosestNode(walker, NAV_BOX_STANDING, 0, 0), 4);   // cached
    EXPECT_EQ(NAV_ClosestNode(walker, NAV_BOX_STANDING, 1, 0), 8);   // refreshed: (800, -100)
    // An old cached node far away is searched again.
    walker->s.origin = {210, -100, 24.125f};
    g_engine.link_entity(walker);
    level.time += 0.6f;
    EXPECT_EQ(NAV_ClosestNode(walker, NAV_BOX_STANDING, 0, 0), 2);
    // A character that found nothing does not look again for 0.2 s.
    walker->s.origin = {1150, 384, -615.875f};   // down the pit
    g_engine.link_entity(walker);
    level.time += 0.6f;
    EXPECT_EQ(NAV_ClosestNode(walker, NAV_BOX_STANDING, 0, 0), -1);
    walker->s.origin = {210, -100, 24.125f};
    g_engine.link_entity(walker);
    level.time += 0.1f;
    EXPECT_EQ(NAV_ClosestNode(walker, NAV_BOX_STANDING, 0, 0), -1);
    level.time += 0.15f;
    EXPECT_EQ(NAV_ClosestNode(walker, NAV_BOX_STANDING, 0, 0), 2);
}

TEST_F(NavRouteTest, ACharacterGoesStraightToANearPlayerAndByNodesToAFarCharacter) {
    Chain();
    Edict* walker = SpawnCharacter({0, -100, 24.125f});
    Edict* player = PlayerAt({1000, -100, 24.125f});
    NavHop hop{-5, -5};
    EXPECT_EQ(NAV_RouteToEntity(walker, -1, player, NAV_BOX_STEP, 1, &hop), 2);
    EXPECT_EQ(hop.next, -1);
    EXPECT_EQ(hop.distance, 1000);

    Edict* other = SpawnCharacter({1000, -100, 24.125f});
    player->s.origin = {1000, 400, 24.125f};   // out of the way
    g_engine.link_entity(player);
    EXPECT_EQ(NAV_RouteToEntity(walker, -1, other, NAV_BOX_STEP, 1, &hop), 1);
    // The look-ahead moves on to the hops the walker reaches directly; on
    // this straight chain what is left is the rest of the way.
    const NavNode* hop_node = NAV_Node(hop.next);
    ASSERT_NE(hop_node, nullptr);
    EXPECT_GT(hop.next, Set()->nodes[0]->routes[10].next);
    EXPECT_EQ(hop.distance, hop_node->routes[10].distance);
    EXPECT_EQ(hop_node->origin[0] + static_cast<float>(hop.distance), 1000.0f);

    // A target without a node of its own: no route.
    Edict* lost = SpawnCharacter({1150, 384, -615.875f});
    EXPECT_EQ(NAV_RouteToEntity(walker, -1, lost, NAV_BOX_STEP, 1, &hop), 0);
    EXPECT_EQ(hop.next, -1);
}

// A crate across the chain between nodes 4 and 5, put there after the
// routes were made: from node 4 the route's next hops are out of direct
// reach.
class NavBlockedRouteTest : public NavRouteTest {
protected:
    void SetUp() override {
        NavRouteTest::SetUp();
        Chain();
        SpawnBox({450, -100, 24.125f}, {-8, -40, -24}, {8, 40, 32}, MOVETYPE_NONE);
    }
};

TEST_F(NavBlockedRouteTest, ACharacterOnItsClosestNodeHeadsForTheNextOneThoughItIsOutOfReach) {
    Edict* other = SpawnCharacter({1000, -100, 24.125f});
    NavHop hop{-5, -5};
    const int after_four = Set()->nodes[4]->routes[10].next;
    ASSERT_GT(after_four, 4);
    struct Case {
        float x;
        bool heading_on;  // already on its way from node 4 to the next
        int next;
    } cases[] = {
        {405.0f, false, after_four},   // on node 4: on along the route, behind the crate
        {360.0f, false, 4},            // short of node 4: node 4 first
        {424.0f, true, after_four},    // its first steps on took it off node 4: it keeps on
        {424.0f, false, 4},            // come from elsewhere: node 4 first
    };
    for (const Case& c : cases) {
        Edict* walker = SpawnCharacter({c.x, -100, 24.125f});
        walker->nav_goal_node = static_cast<int16_t>(c.heading_on ? after_four + 1 : 0);
        EXPECT_EQ(NAV_RouteToEntity(walker, -1, other, NAV_BOX_STANDING, 1, &hop), 1) << c.x << " " << c.heading_on;
        EXPECT_EQ(hop.next, c.next) << c.x << " " << c.heading_on;
        EXPECT_EQ(NAV_RouteVia(walker, -1, 10, NAV_BOX_STANDING, 1, 0, &hop), 1) << c.x << " " << c.heading_on;
        EXPECT_EQ(hop.next, c.next) << c.x << " " << c.heading_on;
        walker->in_use = 0;
        g_engine.unlink_entity(walker);
    }
}

// A character running home along the chain that reaches node 4 with the
// crate ahead goes on toward node 5 instead of circling node 4.
TEST_F(NavBlockedRouteTest, ARunnerLeavesTheNodeItReachedForTheNextOne) {
    Edict* home = SpawnBox({1000, -100, 24.125f}, {-16, -16, -24}, {16, 16, 32}, MOVETYPE_NONE, SOLID_NOT);
    Edict* walker = SpawnCharacter({340, -100, 24.125f});
    walker->groundentity = g_edicts;
    walker->turn_speed = 20.0f;
    walker->goal_ent = home;
    const NavNode* four = Set()->nodes[4];
    float farthest_past = 0.0f;
    for (int frame = 0; frame < 60; ++frame) {
        level.time += 0.1f;
        AI_FrameRun(walker, 13.5f);
        if (walker->s.origin[0] > four->origin[0]) {
            farthest_past = std::max(farthest_past, walker->s.origin[0] - four->origin[0]);
        }
    }
    EXPECT_GT(farthest_past, 20.0f) << "it stays by node 4, at " << walker->s.origin[0] << " "
                                    << walker->s.origin[1];
}

// A character walking home, 24 units past node 4 on its way to the route's
// next node, with home 176 units ahead: with the straight line clear it
// drops its route and walks there; with someone standing in that line it
// keeps on toward the next node instead of turning back to node 4 (and
// circling it, as the street's door man did with a passer-by between him and
// his spot).
TEST_F(NavRouteTest, AHomeNearButBehindSomeoneKeepsTheRouteOnTowardTheNextNode) {
    Chain();
    Fake_SetCvar("nav_dynamic", "0");   // characters block lines
    const int after_four = Set()->nodes[4]->routes[6].next;
    ASSERT_GT(after_four, 4);
    for (const bool someone_between : {false, true}) {
        SCOPED_TRACE(someone_between ? "someone between" : "a clear line");
        Edict* home = SpawnBox({600, -100, 24.125f}, {-16, -16, -24}, {16, 16, 32}, MOVETYPE_NONE, SOLID_NOT);
        Edict* between = someone_between ? SpawnCharacter({540, -70, 24.125f}) : nullptr;
        Edict* walker = SpawnCharacter({424, -100, 24.125f});
        walker->groundentity = g_edicts;
        walker->turn_speed = 20.0f;
        walker->goal_ent = home;
        walker->nav_goal_node = static_cast<int16_t>(after_four + 1);
        level.time += 0.1f;
        AI_FrameRun(walker, 13.5f);
        EXPECT_EQ(walker->goal_ent, home);
        EXPECT_EQ(walker->nav_goal_node, someone_between ? after_four + 1 : 0);
        for (Edict* e : {home, between, walker}) {
            if (e) {
                e->in_use = 0;
                g_engine.unlink_entity(e);
            }
        }
    }
}

TEST_F(NavRouteTest, ALookAheadThatReachesTheTargetNodeGivesThatNodeAsTheRoute) {
    // Straight lines not allowed: the five-hop look-ahead from node 4 runs
    // into node 8 itself, the node the walker heads for, with no way left.
    Chain();
    Edict* walker = SpawnCharacter({390, -100, 24.125f});
    NavHop hop{-5, -5};
    EXPECT_EQ(NAV_RouteVia(walker, -1, 8, NAV_BOX_STEP, 1, 0, &hop), 1);
    EXPECT_EQ(hop.next, 8);
    EXPECT_EQ(hop.distance, 0);
}

TEST_F(NavRouteTest, NodeReachesAnEntityStraightOrByRoute) {
    Chain();
    Edict* near = SpawnCharacter({30, -100, 24.125f});
    NavHop hop{};
    EXPECT_EQ(NAV_NodeReaches(0, near, NAV_BOX_STANDING, &hop), 2);
    EXPECT_EQ(hop.distance, 30);
    Edict* far = SpawnCharacter({990, -100, 24.125f});
    EXPECT_EQ(NAV_NodeReaches(0, far, NAV_BOX_STANDING, &hop), 1);
    EXPECT_EQ(hop.next, Set()->nodes[0]->routes[10].next);
    EXPECT_GT(hop.next, 0);
    EXPECT_EQ(hop.distance, 1000);
    EXPECT_EQ(NAV_NodeReaches(-1, far, NAV_BOX_STANDING, &hop), 0);
    EXPECT_EQ(NAV_NodeReaches(NAV_MAX_NODES + 5, far, NAV_BOX_STANDING, &hop), 0);
}

TEST_F(NavRouteTest, TheDebugPathIsDrawnHopByHopWithItsLength) {
    Chain();
    Edict* player = Ent(1);
    ASSERT_NE(player->client, nullptr);
    player->in_use = 1;
    player->s.origin = {-20, -100, 24.125f};
    Edict* dest = SpawnCharacter({1000, -100, 24.125f});
    dest->classname = "nav_debug_dest";
    Fake().multicasts.clear();
    const int length = NAV_Debug_DrawPath(player, dest);
    EXPECT_EQ(length, 20 + 1000);
    ASSERT_FALSE(Fake().client_prints.empty());
    EXPECT_EQ(Fake().client_prints.back().second, "Path distance = 1020\n");
    // From the player to the node the route starts at, then hop by hop.
    int hops = 0;
    for (int at = NAV_Node(Set()->nodes[0]->routes[10].next) ? 0 : -1; at >= 0 && at != 10;
         at = Set()->nodes[at]->routes[10].next) {
        ++hops;
    }
    EXPECT_GE(Fake().multicasts.size(), 2u);
    EXPECT_LE(Fake().multicasts.size(), static_cast<size_t>(hops + 1));
    for (const FakeMulticast& m : Fake().multicasts) {
        ASSERT_GE(m.writes.size(), 2u);
        EXPECT_EQ(m.writes[1], "b 25");
    }

    // A broken hop stops the drawing.
    for (int i = 1; i <= 9; ++i) {
        Set()->nodes[i]->routes[10].next = -1;
    }
    EXPECT_EQ(NAV_Debug_DrawPath(player, dest), -1);
    EXPECT_TRUE(Fake().Printed("NAV_Debug_DrawPath: broken link in route\n"));
}

// nav_showpath marks where the player stands; from a place no route leads
// back to it, the next frame start says so once and the display goes off,
// leaving no marker.
TEST_F(NavRouteTest, ShowPathToAMarkerNoRouteReachesSaysSoOnceAndFreesIt) {
    Chain();
    Fake_SetCvar("nav_dynamic", "0");
    char info[MAX_INFO_STRING] = "\\name\\ann\\skin\\male_thug/001 002 003\\ver\\120";
    ASSERT_EQ(exports->client_connect(Ent(1), info), 1);
    exports->client_begin(Ent(1));
    Edict* player = Ent(1);
    const auto place = [&](const Vector3& origin) {
        player->s.origin = origin;
        player->velocity = {};
        g_engine.link_entity(player);
    };
    place({1700, 0, 24.125f});   // beyond the lava trench
    Fake().args = {"nav_showpath"};
    exports->client_command(player);
    ASSERT_TRUE(Player_RouteDebugOn());
    ASSERT_NE(G_FindByField(nullptr, &Edict::classname, "nav_debug_dest"), nullptr);

    place({500, -100, 24.125f});   // on the chain, across the trench
    Fake().dev_prints.clear();
    Fake().client_prints.clear();
    RunFrames(5);
    const auto said = std::count(Fake().dev_prints.begin(), Fake().dev_prints.end(),
                                 std::string("NAV_Debug_DrawPath: No path to destination\n"));
    EXPECT_EQ(said, 1);
    EXPECT_FALSE(Player_RouteDebugOn());
    EXPECT_EQ(G_FindByField(nullptr, &Edict::classname, "nav_debug_dest"), nullptr) << "no marker left behind";
    for (const auto& p : Fake().client_prints) {
        EXPECT_EQ(p.second.find("Path distance"), std::string::npos) << p.second;
    }
}

}  // namespace
