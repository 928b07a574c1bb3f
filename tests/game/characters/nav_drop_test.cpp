// Nodes dropped behind a moving player on the route course: crouching
// through the vent, jumping onto the crate, off the ledge and into the pit.
// Each command moves the player a little, as the movement code would.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "nav_test_support.h"

namespace {

class NavDropTest : public NavTest {
protected:
    void SetUp() override {
        NavTest::SetUp();
        LoadCourse();
        Fake_SetCvar("nav_debug", "1");
        Fake_SetCvar("developer", "1");
        level.time = 1.0f;
    }

    void PlacePlayer(const Vector3& origin) {
        player = SpawnBox(origin, {-16, -16, -24}, {16, 16, 48}, MOVETYPE_WALK);
        player->groundentity = Ent(0);
        player->nav_route = NAV_StartPlayerTrack(player);
        Command(origin, true);
    }

    // One movement command that leaves the player at `origin`.
    void Command(const Vector3& origin, bool on_ground, bool crouched = false, const Vector3& velocity = {}) {
        player->s.origin = origin;
        player->groundentity = on_ground ? Ent(0) : nullptr;
        player->maxs[2] = crouched ? 4.0f : 48.0f;
        player->velocity = velocity;
        g_engine.link_entity(player);
        level.time += 0.001f;
        NAV_DropNodes(player);
    }

    // Commands along a straight line on the ground, `step` units apart.
    void Walk(const Vector3& from, const Vector3& to, bool crouched = false, float step = 8.0f) {
        const float length = Vec_Distance(from, to);
        const int steps = std::max(1, static_cast<int>(length / step));
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            Command({from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t,
                     from[2] + (to[2] - from[2]) * t},
                    true, crouched);
        }
    }

    // A jump from `takeoff` (on the ground) to `landing`: a rising and falling
    // arc in the air, then the landing command.
    void Jump(const Vector3& takeoff, const Vector3& landing, float rise, const Vector3& launch,
              const Vector3& arrival) {
        for (int i = 1; i < 20; ++i) {
            const float t = static_cast<float>(i) / 20.0f;
            Command({takeoff[0] + (landing[0] - takeoff[0]) * t, takeoff[1] + (landing[1] - takeoff[1]) * t,
                     takeoff[2] + (landing[2] - takeoff[2]) * t + rise * 4.0f * t * (1.0f - t)},
                    false, false, i == 1 ? launch : arrival);
        }
        Command({landing[0], landing[1], landing[2] + 0.5f}, false, false, arrival);
        Command(landing, true, false, arrival);
    }

    std::vector<const NavNode*> NodesFrom(int first) {
        std::vector<const NavNode*> out;
        for (int i = first; i < Set()->count; ++i) out.push_back(Set()->nodes[i]);
        return out;
    }

    int CountFlagged(uint16_t flag) {
        int n = 0;
        for (int i = 0; i < Set()->count; ++i) n += (Set()->nodes[i]->flags & flag) ? 1 : 0;
        return n;
    }

    static bool Said(const std::string& part) { return Fake().DevText().find(part) != std::string::npos; }

    Edict* player = nullptr;
};

TEST_F(NavDropTest, TheFirstCommandDropsANodeAndWalkingDropsMoreOutOfReach) {
    PlacePlayer({0, -200, 24.125f});
    ASSERT_EQ(Set()->count, 1);
    EXPECT_EQ(Set()->nodes[0]->origin, (Vector3{0, -200, 24.125f}));
    EXPECT_EQ(player->nav_route->current, 0);
    EXPECT_TRUE(Fake().Printed("New  node #  1:  0 vis,   0 noroute\n"));
    Walk({0, -200, 24.125f}, {100, -200, 24.125f});
    EXPECT_EQ(Set()->count, 1);   // still within 128
    Walk({100, -200, 24.125f}, {400, -200, 24.125f});
    ASSERT_GE(Set()->count, 3);
    for (int i = 1; i < Set()->count; ++i) {
        const NavNode* n = Set()->nodes[i];
        EXPECT_EQ(n->flags, 0);
        // Each one is dropped where the last one went out of reach.
        EXPECT_NEAR(Vec_Distance(n->origin, Set()->nodes[i - 1]->origin), 128.0f, 8.0f);
        EXPECT_EQ(n->routes[i - 1].next, i - 1);
    }
    // Nothing in no-clip or while not solid.
    const int count = Set()->count;
    player->solid = SOLID_NOT;
    Walk({400, -200, 24.125f}, {900, -100, 24.125f});
    EXPECT_EQ(Set()->count, count);
    EXPECT_EQ(player->nav_route->current, -1);
}

TEST_F(NavDropTest, CrouchingThroughTheVentLeavesDuckingNodes) {
    // The vent: x 256..512, y -512..-384 under a ceiling at z 40.
    PlacePlayer({100, -448, 24.125f});
    Walk({100, -448, 24.125f}, {200, -448, 24.125f});
    Command({200, -448, 24.125f}, true, true);   // crouch
    Walk({200, -448, 24.125f}, {580, -448, 24.125f}, true);
    Command({580, -448, 24.125f}, true, false);   // stand up past the vent

    const NavNode* crouch_start = nullptr;
    const NavNode* stood_up = nullptr;
    int inside = 0;
    for (const NavNode* n : NodesFrom(0)) {
        const float x = n->origin[0];
        if (x == 200.0f) crouch_start = n;
        if (x == 580.0f) stood_up = n;
        if (x > 256.0f - 16.0f && x < 512.0f + 16.0f) {
            EXPECT_EQ(n->flags, NAV_NODE_DUCKING) << x;
            ++inside;
        }
    }
    ASSERT_NE(crouch_start, nullptr);
    EXPECT_EQ(crouch_start->flags, NAV_NODE_DUCKING);
    EXPECT_GE(inside, 2);
    ASSERT_NE(stood_up, nullptr);
    EXPECT_EQ(stood_up->flags, NAV_NODE_DUCKING);
    EXPECT_TRUE(Said("New   (ducking) node #"));
    // The ducking nodes join through the vent: the first node routes to
    // the one past it.
    EXPECT_GE(Set()->nodes[0]->routes[stood_up->index].next, 0);
}

struct JumpCase {
    const char* name;
    Vector3 walk_from;
    Vector3 takeoff;
    Vector3 landing;
    float rise;
    // Node kinds made at the landing, in order (0 = plain).
    std::vector<uint16_t> made;
    bool return_pair;
};

class NavJumpDropTest : public NavDropTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(NavJumpDropTest, LandingMakesTheNodesTheJumpNeeds) {
    const JumpCase& c = GetParam();
    PlacePlayer(c.walk_from);
    Walk(c.walk_from, c.takeoff);
    const int before = Set()->count;
    const Vector3 launch = {250, 0, 270};
    const Vector3 arrival = {250, 0, -150};
    Jump(c.takeoff, c.landing, c.rise, launch, arrival);
    const std::vector<const NavNode*> made = NodesFrom(before);
    ASSERT_EQ(made.size(), c.made.size()) << c.name;
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i]->flags, c.made[i]) << c.name << " node " << i;
    }
    if (c.made.size() >= 2 && c.made[0] == NAV_NODE_LAND) {
        const NavNode* land = made[0];
        const NavNode* jump = made[1];
        EXPECT_EQ(land->origin, c.landing);
        EXPECT_EQ(jump->origin, c.takeoff);
        EXPECT_EQ(jump->paired, land->index);
        EXPECT_EQ(land->paired, jump->index);
        EXPECT_EQ(jump->velocity, launch);
        EXPECT_EQ(jump->visible[0], land->index);
        EXPECT_EQ(jump->routes[land->index].next, land->index);
        EXPECT_TRUE(Said("LAND node #"));
        EXPECT_TRUE(Said("JUMP node #"));
    }
    if (c.return_pair) {
        const NavNode* back_land = made[2];
        const NavNode* back_jump = made[3];
        EXPECT_EQ(back_land->origin, c.takeoff);
        EXPECT_EQ(back_jump->origin, c.landing);
        EXPECT_EQ(back_jump->paired, back_land->index);
        EXPECT_EQ(back_land->paired, back_jump->index);
        // The arrival speed thrown back, its upward part set to 310.
        EXPECT_EQ(back_jump->velocity, (Vector3{-500, 0, 310}));
        EXPECT_FLOAT_EQ(back_jump->time, level.time - 0.01f);
        EXPECT_EQ(back_jump->routes[back_land->index].next, back_land->index);
    }
    // The player now stands at the landing's node.
    if (c.made.size() >= 2) {
        EXPECT_EQ(Vec_Distance(NAV_Node(player->nav_route->current)->origin, c.landing), 0.0f);
    }
    EXPECT_EQ(player->nav_route->flags & NAV_TRACK_JUMPING, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavJumpDropTest,
    ::testing::Values(
        // The crate: x 512..576, y -192..-128, top at z 40.
        JumpCase{"onto_the_crate", {400, -160, 24.125f}, {470, -160, 24.125f}, {544, -160, 64.125f}, 60,
                 {NAV_NODE_LAND, NAV_NODE_JUMP, NAV_NODE_LAND, NAV_NODE_JUMP}, true},
        // The ledge: top at z 100 up to x 512; the floor below is 100 lower.
        // Its edge is never walkable (the ground probe reaches 44 down), so
        // the drop needs a jump node, and there is no jumping back up.
        JumpCase{"off_the_ledge", {400, 160, 124.125f}, {490, 160, 124.125f}, {600, 160, 24.125f}, 20,
                 {NAV_NODE_LAND, NAV_NODE_JUMP}, false},
        // A hop round the end of the wall (x 768..784, y up to -256) that
        // lands a little lower: the last node cannot see the landing, but
        // take-off and landing are clear and walkable both ways: two plain
        // nodes.
        JumpCase{"hop_round_the_wall", {700, -300, 24.25f}, {700, -200, 24.25f}, {860, -200, 24.125f}, 40,
                 {0, 0}, false},
        // The pit: 640 down. No jump nodes; the player is simply elsewhere,
        // and a plain node is dropped where he came down.
        JumpCase{"into_the_pit", {900, 384, 24.125f}, {1000, 384, 24.125f}, {1150, 384, -615.875f}, 10, {0},
                 false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(NavDropTest, AJumpAlreadyJoinedByARouteMakesNoNodes) {
    // Round the crate on foot first, then hop the same way along the floor.
    PlacePlayer({400, -250, 24.125f});
    Walk({400, -250, 24.125f}, {700, -250, 24.125f});
    const int count = Set()->count;
    Walk({700, -250, 24.125f}, {420, -250, 24.125f});
    Jump({420, -250, 24.25f}, {600, -250, 24.125f}, 40, {250, 0, 270}, {250, 0, -150});
    EXPECT_EQ(Set()->count, count);
}

TEST_F(NavDropTest, UnderWaterOrNearlyFullNothingIsDropped) {
    PlacePlayer({0, -200, 24.125f});
    player->water_level = 3;
    Walk({0, -200, 24.125f}, {400, -200, 24.125f});
    EXPECT_EQ(Set()->count, 1);
    player->water_level = 0;
    while (Set()->count < NAV_DROP_LIMIT) {
        NAV_CreateNode(nullptr, {-3000.0f + static_cast<float>(Set()->count % 30) * 200.0f,
                                 -3000.0f + static_cast<float>(Set()->count / 30) * 200.0f, 0.0f},
                       Vector3{}, 0, -1, 0);
    }
    Walk({400, -200, 24.125f}, {0, -200, 24.125f});
    EXPECT_EQ(Set()->count, NAV_DROP_LIMIT);
}

// Through the player's own think: the first node is plain even when he
// crouches as it is made.
TEST_F(NavDropTest, TheFirstNodeIsPlainWhenThePlayerCrouches) {
    Fake_SetCvar("nav_dynamic", "1");
    ASSERT_EQ(Set()->count, 0);
    char info[MAX_INFO_STRING] = "\\name\\p\\skin\\male_thug/001\\ver\\120";
    ASSERT_EQ(exports->client_connect(Ent(1), info), 1);
    exports->client_begin(Ent(1));
    Edict* walker = Ent(1);
    for (int i = 0; i < 50 && Set()->count == 0; ++i) {
        UserCommand cmd{};
        cmd.msec = 100;
        cmd.up_move = -200;   // crouching
        exports->client_think(walker, &cmd);
        RunFrames(1);
    }
    ASSERT_EQ(Set()->count, 1);
    ASSERT_LT(walker->maxs[2], 30.0f) << "he crouches";
    EXPECT_EQ(Set()->nodes[0]->flags, 0);
}

// The node that fills the set turns dropping off and says so to a developer
// who does not trace routes.
TEST_F(NavDropTest, FillingTheSetTurnsDroppingOffAndSaysSo) {
    Fake_SetCvar("nav_debug", "0");
    Fake_SetCvar("nav_dynamic", "1");
    PlacePlayer({0, -200, 24.125f});
    while (Set()->count < NAV_DROP_LIMIT - 1) {
        NAV_CreateNode(nullptr, {-3000.0f + static_cast<float>(Set()->count % 30) * 200.0f,
                                 -3000.0f + static_cast<float>(Set()->count / 30) * 200.0f, 0.0f},
                       Vector3{}, 0, -1, 0);
    }
    EXPECT_FALSE(Said("MAX_NODES reached"));
    Walk({0, -200, 24.125f}, {400, -200, 24.125f});
    EXPECT_EQ(Set()->count, NAV_DROP_LIMIT);
    EXPECT_TRUE(Fake().Printed("MAX_NODES reached, nav_dynamic disabled.\n"));
    EXPECT_EQ(std::string(g_engine.cvar_get("nav_dynamic", "", 0)->text), "0");
}

}  // namespace
