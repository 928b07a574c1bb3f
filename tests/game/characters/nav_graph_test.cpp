// The route-node graph: the grid, joining nodes, route growth and repair,
// and the limits of the set.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "nav_test_support.h"

namespace {

// Runs whole optimiser passes, a tenth of a second apart, until fifty in a
// row improve nothing.
void Converge() {
    Fake_SetCvar("nav_optimize", "1000000");
    int quiet = 0;
    for (int slice = 0; slice < 5000 && quiet < 50; ++slice) {
        level.time += 0.1f;
        quiet = NAV_OptimizeStep(level.node_set) ? 0 : quiet + 1;
    }
    ASSERT_EQ(quiet, 50) << "routes still changing";
}

bool Sees(const NavNode* n, int other) {
    for (int i = 0; i < n->visible_count; ++i) {
        if (n->visible[i] == other) return true;
    }
    return false;
}

// Every destination the links reach is reached by following first hops,
// each hop along a link and no node twice; the others have no route.
void ExpectRoutesFollowLinks(const NavNodeSet* set) {
    const int n = set->count;
    for (int s = 0; s < n; ++s) {
        std::vector<bool> linked(static_cast<size_t>(n), false);
        std::vector<int> queue = {s};
        linked[static_cast<size_t>(s)] = true;
        for (size_t q = 0; q < queue.size(); ++q) {
            const NavNode* at = set->nodes[queue[q]];
            for (int i = 0; i < at->visible_count; ++i) {
                const int v = at->visible[i];
                if (!linked[static_cast<size_t>(v)]) {
                    linked[static_cast<size_t>(v)] = true;
                    queue.push_back(v);
                }
            }
        }
        for (int d = 0; d < n; ++d) {
            if (d == s) continue;
            if (!linked[static_cast<size_t>(d)]) {
                EXPECT_EQ(set->nodes[s]->routes[d].next, -1) << s << " -> " << d;
                continue;
            }
            std::set<int> seen = {s};
            int at = s;
            while (at != d) {
                const int next = set->nodes[at]->routes[d].next;
                ASSERT_GE(next, 0) << "no first hop at " << at << " on " << s << " -> " << d;
                ASSERT_TRUE(Sees(set->nodes[at], next)) << at << " hops to unseen " << next;
                ASSERT_TRUE(seen.insert(next).second) << "route " << s << " -> " << d << " revisits " << next;
                at = next;
            }
        }
    }
}

// Open floor on both sides of the wall at x 768..784, y -512..-256: the
// routes between the two sides go round its north end.
std::vector<Vector3> FloorAroundTheWall() {
    std::vector<Vector3> points;
    for (float x : {560.0f, 660.0f, 720.0f, 840.0f, 900.0f, 1000.0f}) {
        for (float y = -460.0f; y <= -60.0f; y += 100.0f) {
            points.push_back({x, y, 24.125f});
        }
    }
    return points;
}

struct ConvergeCase {
    const char* name;
    bool rebuild;
};

class NavConvergeTest : public NavTest, public ::testing::WithParamInterface<ConvergeCase> {};

TEST_P(NavConvergeTest, FirstHopsReachEveryLinkedDestinationWithoutLoops) {
    LoadCourse();
    level.time = 1.0f;
    for (const Vector3& p : FloorAroundTheWall()) {
        ASSERT_NE(Create(p), nullptr);
    }
    ASSERT_GE(Set()->count, 20);
    if (GetParam().rebuild) {
        NAV_RebuildRoutes(Set());
    }
    Converge();
    ExpectRoutesFollowLinks(Set());
    // The wall splits no link: a west node and the east node level with it
    // behind the wall are joined by a route that goes round.
    const NavNode* west = Set()->nodes[0];   // (560, -460)
    int east = -1;
    for (int i = 0; i < Set()->count; ++i) {
        if (Set()->nodes[i]->origin[0] > 784.0f && Set()->nodes[i]->origin[1] == west->origin[1]) east = i;
    }
    ASSERT_GE(east, 0);
    EXPECT_FALSE(Sees(west, east));
    EXPECT_GE(west->routes[east].next, 0);
    EXPECT_GT(west->routes[east].distance, Vec_Distance(west->origin, Set()->nodes[east]->origin));
}

INSTANTIATE_TEST_SUITE_P(Builds, NavConvergeTest,
                         ::testing::Values(ConvergeCase{"joined_one_by_one", false},
                                           ConvergeCase{"rebuilt_from_links", true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(NavGridTest, CoordinatesFallIntoTheGrid) {
    struct Case {
        float c;
        int cell;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c : {Case{0.0f, 16}, Case{-5000.0f, 0}, Case{-99999.0f, 0}, Case{4843.75f, 31},
                          Case{4900.0f, 31}, Case{99999.0f, 31}, Case{-157.0f, 15}, Case{155.0f, 16},
                          Case{nan, 16}, Case{inf, 16}, Case{-inf, 16}}) {
        EXPECT_EQ(NAV_GridIndex(c.c), c.cell) << c.c;
    }
}

TEST_F(NavTest, ANodeSitsInTheTwoByTwoCellsNearestToIt) {
    SpawnWorld();
    struct Case {
        Vector3 origin;
        std::set<int> cells;
    };
    const Case cases[] = {
        // x 4900 is column 31 and its neighbour 30, never beyond the grid.
        {{4900.0f, 0.0f, 0.0f}, {31 * 32 + 16, 30 * 32 + 16, 31 * 32 + 15, 30 * 32 + 15}},
        // At the grid's corner the block turns inward.
        {{-4990.0f, -4990.0f, 0.0f}, {0, 1, 32, 33}},
        {{4990.0f, 4990.0f, 0.0f}, {1023, 1022, 991, 990}},
        {{100.0f, 100.0f, 0.0f}, {16 * 32 + 16, 17 * 32 + 16, 16 * 32 + 17, 17 * 32 + 17}},
    };
    for (const Case& c : cases) {
        NAV_InitNodeSet(Set());
        NavNode* node = RawNode(c.origin);
        std::set<int> found;
        for (int cell = 0; cell < NAV_GRID_CELLS * NAV_GRID_CELLS; ++cell) {
            for (NavGridLink* l = Set()->grid[cell]; l; l = l->next) {
                if (l->node == node) found.insert(cell);
            }
        }
        EXPECT_EQ(found, c.cells) << c.origin[0] << " " << c.origin[1];
    }
}

TEST_F(NavTest, ALoneNodeSeesNothingAndHasNoRoutes) {
    LoadCourse();
    Fake_SetCvar("developer", "1");
    NavNode* a = Create({100, -200, 24.125f});
    NavNode* b = Create({1800, -200, 24.125f});   // beyond the trench, far out of sight
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->visible_count, 0);
    EXPECT_EQ(Fake().CountPrinted("none visible\n"), 2);
    EXPECT_EQ(a->routes[1].next, -1);
    EXPECT_EQ(b->routes[0].next, -1);
    EXPECT_EQ(b->visible[0], -1);
}

TEST_F(NavTest, NodesNearEachOtherJoinBothWays) {
    LoadCourse();
    // All three share the grid cell around (300, -250).
    NavNode* a = Create({170, -200, 24.125f});
    NavNode* b = Create({350, -200, 24.125f});
    NavNode* c = Create({440, -300, 24.125f});
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(Sees(a, b->index) && Sees(b, a->index));
    EXPECT_TRUE(Sees(c, b->index) && Sees(b, c->index));
    EXPECT_EQ(a->routes[b->index].next, b->index);
    EXPECT_EQ(a->routes[b->index].distance, 180);
    // The way back was filled in when the newer node joined.
    EXPECT_EQ(a->routes[c->index].next, c->index);
    EXPECT_EQ(a->routes[c->index].distance, static_cast<int>(Vec_Distance(a->origin, c->origin)));
}

struct JumpCostCase {
    const char* name;
    Vector3 land;
    bool tripled;
};

class NavJumpCostTest : public NavTest, public ::testing::WithParamInterface<JumpCostCase> {};

TEST_P(NavJumpCostTest, AJumpUpCostsThreeTimesItsLength) {
    const JumpCostCase& c = GetParam();
    LoadCourse();
    const Vector3 takeoff = {200, 20, 24.125f};
    NavNode* land = Create(c.land, NAV_NODE_LAND);
    land->paired = Set()->count;   // the jump node made next
    NavNode* jump = Create(takeoff, NAV_NODE_JUMP, land->index);
    ASSERT_TRUE(land && jump);
    EXPECT_EQ(jump->visible[0], land->index);
    const int length = static_cast<int>(Vec_Distance(takeoff, c.land));
    EXPECT_EQ(jump->routes[land->index].next, land->index);
    EXPECT_EQ(jump->routes[land->index].distance, c.tripled ? 3 * length : length) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, NavJumpCostTest,
                         ::testing::Values(JumpCostCase{"onto_the_ledge", {200, 100, 124.125f}, true},
                                           JumpCostCase{"just_over_48", {200, 100, 73.125f}, true},
                                           JumpCostCase{"exactly_48", {200, 100, 72.125f}, false},
                                           JumpCostCase{"level", {200, 100, 24.125f}, false}),
                         [](const auto& row) { return std::string(row.param.name); });

struct LoopCase {
    const char* name;
    bool b_paired_to_h;
    bool h_paired_to_b;
};

class NavLoopTest : public NavTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(NavLoopTest, FirstHopsPointingAtEachOtherAreBroken) {
    const LoopCase& c = GetParam();
    SpawnWorld();
    Fake_SetCvar("nav_debug", "1");
    NavNode* b = RawNode({0, 0, 0});
    NavNode* h = RawNode({100, 0, 0});
    NavNode* d = RawNode({200, 0, 0});
    See(b, h);
    See(h, d);
    b->paired = c.b_paired_to_h ? h->index : -1;
    h->paired = c.h_paired_to_b ? b->index : -1;
    b->routes[d->index] = {h->index, 200};
    h->routes[d->index] = {b->index, 300};
    level.time = 1.0f;   // within the settling time: nothing is improved
    Fake_SetCvar("nav_optimize", "3");   // pairs (0,0), (0,1) and (0,2) only
    NAV_OptimizeStep(Set());
    EXPECT_TRUE(Fake().Printed("Breaking looped link (0 - 1)\n"));
    EXPECT_EQ(b->routes[d->index].next, c.b_paired_to_h ? h->index : -1) << c.name;
    EXPECT_EQ(h->routes[d->index].next, c.h_paired_to_b ? b->index : -1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, NavLoopTest,
                         ::testing::Values(LoopCase{"plain", false, false},
                                           LoopCase{"b_jumps_to_h", true, false},
                                           LoopCase{"h_jumps_to_b", false, true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(NavTest, ABrokenFirstHopIsClearedAndLaterRegrown) {
    SpawnWorld();
    NavNode* b = RawNode({0, 0, 0});
    NavNode* h = RawNode({100, 0, 0});
    NavNode* d = RawNode({200, 0, 0});
    See(b, h);
    See(h, d);
    NAV_RebuildRoutes(Set());
    b->routes[d->index] = {h->index, 200};
    h->routes[d->index] = {-1, 0};   // h has lost its route to d: b's is broken
    level.time = 1.0f;
    NAV_OptimizeStep(Set());
    EXPECT_EQ(b->routes[d->index].next, -1);
    Converge();
    EXPECT_EQ(b->routes[d->index].next, h->index);
    EXPECT_EQ(b->routes[d->index].distance, 200);
}

TEST_F(NavTest, RouteLengthsStopAtTheUnreachableMark) {
    SpawnWorld();
    NavNode* a = RawNode({0, 0, 0});
    NavNode* b = RawNode({10, 0, 0});
    NavNode* c = RawNode({20, 0, 0});
    See(a, b);
    See(b, c);
    // Worked out after loading: two long legs would wrap a 16-bit sum.
    a->routes[b->index] = {b->index, 40000};
    b->routes[c->index] = {c->index, 40000};
    a->routes[c->index] = {b->index, 0};
    EXPECT_EQ(NAV_CalculateRouteDistance(Set(), a->index, c->index), 60000);
    EXPECT_EQ(a->routes[c->index].distance, 60000);

    // Joining: an offer through a neighbour at the mark is no route.
    NavNode* d = RawNode({30, 0, 0});
    See(d, c);
    c->routes[a->index] = {b->index, 59995};
    EXPECT_EQ(NAV_BuildRoutes(Set(), d), 2);   // a and b
    EXPECT_EQ(d->routes[a->index].next, -1);

    // The optimiser's offers stop at the mark too.
    c->routes[b->index] = {b->index, 59990};
    d->routes[b->index] = {-1, 0};
    level.time = 10.0f;
    NAV_OptimizeStep(Set());
    EXPECT_EQ(d->routes[b->index].next, c->index);
    EXPECT_EQ(d->routes[b->index].distance, 60000);
}

TEST_F(NavTest, AFreshLevelsOptimiserForgetsTheLastLevelsTimesAndPlace) {
    SpawnWorld();
    Fake_SetCvar("nav_optimize", "7");
    for (int i = 0; i < 10; ++i) {
        RawNode({static_cast<float>(i) * 10.0f, 0, 0});
    }
    NavNode* b = Set()->nodes[0];
    NavNode* h = Set()->nodes[1];
    b->routes[5] = {1, 10};
    h->routes[5] = {0, 10};   // a loop: the change is stamped now
    level.time = 500.0f;
    for (int i = 0; i < 12; ++i) {
        NAV_OptimizeStep(Set());   // leaves the cursor deep in the old set
    }

    // The next level starts its clock again with three fresh nodes.
    SpawnWorld();
    level.time = 4.0f;
    NavNode* x = RawNode({0, 0, 0});
    NavNode* y = RawNode({100, 0, 0});
    NavNode* z = RawNode({200, 0, 0});
    See(x, y);
    See(y, z);
    NAV_RebuildRoutes(Set());
    Fake_SetCvar("nav_optimize", "1000");
    int improved = 0;
    for (int i = 0; i < 5; ++i) {
        improved += NAV_OptimizeStep(Set());
    }
    EXPECT_EQ(improved, 2);
    EXPECT_EQ(x->routes[z->index].next, y->index);
    EXPECT_EQ(z->routes[x->index].next, y->index);
}

TEST_F(NavTest, TheSetHoldsSevenHundredNodesAndDroppingStopsBefore) {
    SpawnWorld();
    Fake_SetCvar("nav_dynamic", "1");
    Fake_SetCvar("nav_debug", "1");
    // Far apart: no node sees another, so joining stays cheap.
    for (int i = 0; i < NAV_MAX_NODES; ++i) {
        const Vector3 at = {static_cast<float>(i % 27) * 300.0f - 4000.0f,
                            static_cast<float>(i / 27) * 300.0f - 4000.0f, 0.0f};
        ASSERT_NE(Create(at), nullptr) << i;
        if (i + 1 == 694) {
            EXPECT_EQ(Fake_Cvar("nav_dynamic")->value, 1.0f);
        }
        if (i + 1 == 695) {
            EXPECT_EQ(Fake_Cvar("nav_dynamic")->value, 0.0f);
            EXPECT_TRUE(Fake().Printed("MAX_NODES reached, nav_dynamic disabled.\n"));
        }
    }
    EXPECT_EQ(Create({0, 0, 0}), nullptr);
    EXPECT_TRUE(Fake().Printed("MAX_NODES reached, unable to create node\n"));
    EXPECT_EQ(Set()->count, NAV_MAX_NODES);
}

TEST_F(NavTest, NoNodeHasANonFiniteOrigin) {
    SpawnWorld();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Create({nan, 0, 0}), nullptr);
    EXPECT_EQ(Create({0, std::numeric_limits<float>::infinity(), 0}), nullptr);
    EXPECT_EQ(Set()->count, 0);
    NavNode* n = NAV_CreateNode(nullptr, {0, 0, 0}, {nan, 0, 0}, 0, 55, 0);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->velocity, (Vector3{0, 0, 0}));
    EXPECT_EQ(n->paired, -1);   // no node 55
}

}  // namespace
