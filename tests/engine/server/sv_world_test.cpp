// World links and area queries on compiler-made maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fake_game.h"

namespace {

constexpr int MASK_ALL_TEST = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_MONSTER;

class SvWorld : public ::testing::Test {
protected:
    void SetUp() override { fake::StartEngine(); }
    void TearDown() override {
        if (svs.initialized) SV_ShutdownServer("", 0);
        sv_contents_all_entities = 1;
    }
    void Level(const char* map) {
        SV_StartLevel(0, map, 0);
        ASSERT_EQ(sv.state, SERVER_GAME);
    }
    Edict* Box(int n, const Vector3& origin, const Vector3& mins, const Vector3& maxs, int solid = SOLID_BBOX) {
        Edict* e = fake::Spawn(n, origin, mins, maxs, solid);
        SV_LinkEntity(e);
        return e;
    }
    static std::vector<int> Query(const Vector3& mins, const Vector3& maxs, int kind = AREA_SOLID, int maximum = 64) {
        std::vector<Edict*> list(static_cast<size_t>(maximum));
        const int count = SV_AreaEdicts(mins, maxs, list.data(), maximum, kind);
        std::vector<int> numbers;
        for (int i = 0; i < count; ++i) numbers.push_back(list[static_cast<size_t>(i)]->head.s.number);
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
};

using Numbers = std::vector<int>;

TEST_F(SvWorld, PackedSolidForPrediction) {
    Level("box_room");
    struct Case {
        Vector3 mins, maxs;
        int solid, flags, packed;
    };
    const Case cases[] = {
        // A standing player: x 2, y 3, z 8.
        {{-16, -16, -24}, {16, 16, 32}, SOLID_BBOX, 0, 8 * 1024 + 3 * 32 + 2},
        // Tiny boxes clamp up to 1, 1, 1; huge ones down to 31, 31, 63.
        {{0, 0, 0}, {1, 1, -31}, SOLID_BBOX, 0, 1 * 1024 + 1 * 32 + 1},
        {{-1000, -1000, -1000}, {1000, 1000, 1000}, SOLID_BBOX, 0, 63 * 1024 + 31 * 32 + 31},
        {{-16, -16, -24}, {16, 16, 32}, SOLID_BBOX, SERVER_FLAG_DEAD_CHARACTER, 0},
        {{-16, -16, -24}, {16, 16, 32}, SOLID_TRIGGER, 0, 0},
        {{-16, -16, -24}, {16, 16, 32}, SOLID_BSP, 0, 31},
    };
    for (const Case& c : cases) {
        Edict* e = fake::Spawn(10, {0, 0, 64}, c.mins, c.maxs, c.solid);
        e->head.server_flags = c.flags;
        if (c.solid == SOLID_BSP) e->head.s.model_index = 1;
        SV_LinkEntity(e);
        EXPECT_EQ(e->head.s.solid, c.packed);
        EXPECT_EQ(e->head.size, (Vector3{c.maxs[0] - c.mins[0], c.maxs[1] - c.mins[1], c.maxs[2] - c.mins[2]}));
        SV_UnlinkEntity(e);
    }
}

TEST_F(SvWorld, LinkSetsBoxesAndOldOriginOnce) {
    Level("box_room");
    Edict* e = Box(10, {10, 20, 30}, {-4, -4, -4}, {4, 4, 4});
    // Widened by one unit so touching boxes overlap.
    EXPECT_EQ(e->head.abs_min, (Vector3{5, 15, 25}));
    EXPECT_EQ(e->head.abs_max, (Vector3{15, 25, 35}));
    EXPECT_EQ(e->head.s.old_origin, (Vector3{10, 20, 30}));
    EXPECT_EQ(e->head.link_count, 1);
    e->head.s.origin = {50, 20, 30};
    SV_LinkEntity(e);
    EXPECT_EQ(e->head.s.old_origin, (Vector3{10, 20, 30}));   // only the first link sets it
    EXPECT_EQ(e->head.link_count, 2);

    // A rotated map model: a cube of its largest extent around the origin.
    Edict* door = fake::Spawn(11, {0, 0, 64}, {-2, -30, -8}, {2, 30, 8}, SOLID_BSP);
    door->head.s.model_index = 1;
    door->head.s.angles = {0, 45, 0};
    SV_LinkEntity(door);
    EXPECT_EQ(door->head.abs_min, (Vector3{-31, -31, 33}));
    EXPECT_EQ(door->head.abs_max, (Vector3{31, 31, 95}));
}

TEST_F(SvWorld, WorldAndFreeEntitiesStayOut) {
    Level("box_room");
    Edict* world = fake::Ent(0);
    world->head.mins = {-1000, -1000, -1000};
    world->head.maxs = {1000, 1000, 1000};
    world->head.solid = SOLID_BBOX;
    SV_LinkEntity(world);
    EXPECT_EQ(world->head.link_count, 0);
    Edict* unused = fake::Spawn(12, {0, 0, 64}, {-8, -8, -8}, {8, 8, 8}, SOLID_BBOX);
    unused->head.in_use = 0;
    SV_LinkEntity(unused);
    EXPECT_EQ(unused->head.link_count, 0);
    Edict* ghost = Box(13, {0, 0, 64}, {-8, -8, -8}, {8, 8, 8}, SOLID_NOT);
    EXPECT_EQ(ghost->head.link_count, 1);   // clusters recorded, but in no list
    EXPECT_EQ(Query({-1000, -1000, -1000}, {1000, 1000, 1000}), Numbers{});
}

TEST_F(SvWorld, QueriesFindEntitiesOnBothSidesOfSplits) {
    Level("three_rooms");
    // The world box is x -400..400, so the first split is at x 0.
    Box(10, {0, 0, 64}, {-8, -8, -8}, {8, 8, 8});          // across the first split: linked at the root
    Box(11, {-300, 0, 64}, {-8, -8, -8}, {8, 8, 8});
    Box(12, {300, 100, 64}, {-8, -8, -8}, {8, 8, 8});
    Box(13, {300, -100, 64}, {-16, -16, -16}, {16, 16, 16}, SOLID_TRIGGER);

    EXPECT_EQ(Query({-4, -4, 60}, {-2, 4, 68}), Numbers{10});   // the straddler from the west half
    EXPECT_EQ(Query({2, -4, 60}, {4, 4, 68}), Numbers{10});     // and from the east half
    EXPECT_EQ(Query({-400, -200, 0}, {400, 200, 200}), (Numbers{10, 11, 12}));
    EXPECT_EQ(Query({-400, -200, 0}, {400, 200, 200}, AREA_TRIGGERS), Numbers{13});
    EXPECT_EQ(Query({200, -200, 0}, {400, 0, 200}), Numbers{});
    // Boxes that only touch count as overlapping: entity 11 spans -309..-291.
    EXPECT_EQ(Query({-291, -1, 60}, {-200, 1, 68}), Numbers{11});
    EXPECT_EQ(Query({-290.5f, -1, 60}, {-200, 1, 68}), Numbers{});

    SV_UnlinkEntity(fake::Ent(10));
    SV_UnlinkEntity(fake::Ent(10));   // unlinking twice is harmless
    EXPECT_EQ(Query({-4, -4, 60}, {4, 4, 68}), Numbers{});
}

TEST_F(SvWorld, FullListStopsWithAMessage) {
    Level("box_room");
    for (int n = 10; n < 20; ++n) Box(n, {static_cast<float>(n * 4 - 60), 0, 64}, {-1, -1, -1}, {1, 1, 1});
    EXPECT_EQ(Query({-200, -200, 0}, {200, 200, 200}, AREA_SOLID, 4).size(), 4u);
    EXPECT_NE(fake::console.find("SV_AreaEdicts: MAXCOUNT\n"), std::string::npos);
    EXPECT_EQ(Query({-200, -200, 0}, {200, 200, 200}, AREA_SOLID, 64).size(), 10u);
}

TEST_F(SvWorld, ClustersAndAreas) {
    Level("door_rooms");
    Edict* a = Box(10, {-128, 0, 64}, {-8, -8, -8}, {8, 8, 8});
    EXPECT_EQ(a->head.cluster_count, 1);
    EXPECT_NE(a->head.area, 0);
    EXPECT_EQ(a->head.area2, 0);
    Edict* b = Box(11, {128, 0, 64}, {-8, -8, -8}, {8, 8, 8});
    EXPECT_NE(b->head.area, a->head.area);
    EXPECT_NE(b->head.clusters[0], a->head.clusters[0]);
    // Standing in the doorway: both rooms, both areas.
    Edict* across = Box(12, {0, 0, 32}, {-40, -16, -16}, {40, 16, 16});
    EXPECT_GE(across->head.cluster_count, 2);
    EXPECT_TRUE((across->head.area == a->head.area && across->head.area2 == b->head.area) ||
                (across->head.area == b->head.area && across->head.area2 == a->head.area));

    // An entity over far more leaves than a link keeps is linked by its head node.
    Level("bench2000");
    Edict* huge = Box(10, {1536, 1536, 96}, {-1600, -1600, -80}, {1600, 1600, 80});
    EXPECT_EQ(huge->head.cluster_count, -1);
    EXPECT_GE(huge->head.head_node, 0);
}

TEST_F(SvWorld, TraceSkipsOwnMissilesAndOwner) {
    Level("box_room");
    Edict* shooter = Box(10, {-100, 0, 64}, {-16, -16, -16}, {16, 16, 16});
    Edict* missile = Box(11, {-60, 0, 64}, {-4, -4, -4}, {4, 4, 4});
    missile->head.owner = shooter;
    Edict* target = Box(12, {60, 0, 64}, {-16, -16, -16}, {16, 16, 16});
    const Vector3 start{-100, 0, 64}, end{100, 0, 64};

    // From the shooter: through its own missile, onto the target.
    TraceResult tr = SV_TraceBox(start, nullptr, nullptr, end, shooter, MASK_ALL_TEST);
    EXPECT_EQ(tr.entity, target);
    EXPECT_NEAR(tr.end[0], 44, 0.1);
    // From the missile: its owner is not hit either (it starts inside it).
    tr = SV_TraceBox({-60, 0, 64}, nullptr, nullptr, end, missile, MASK_ALL_TEST);
    EXPECT_EQ(tr.entity, target);
    EXPECT_EQ(tr.start_solid, 0);
    // Without a pass entity the missile is hit first.
    tr = SV_TraceBox({-80, 0, 64}, nullptr, nullptr, end, nullptr, MASK_ALL_TEST);
    EXPECT_EQ(tr.entity, missile);
}

TEST_F(SvWorld, TraceStartingInsideAnEntityKeepsTheMark) {
    Level("box_room");
    Edict* block = Box(10, {0, 0, 64}, {-16, -16, -16}, {16, 16, 16});
    // Starts inside the block and runs into the room's east wall: the wall
    // still stops it, and the start inside the block is marked.
    TraceResult tr = SV_TraceBox({0, 0, 64}, nullptr, nullptr, {1000, 0, 64}, nullptr, MASK_ALL_TEST);
    EXPECT_EQ(tr.start_solid, 1);
    EXPECT_LT(tr.fraction, 1.0f);
    EXPECT_EQ(tr.entity, fake::Ent(0));   // the world stopped it
    EXPECT_NEAR(tr.end[0], 128, 0.1);
    // Within the open room the block is what the start was inside of.
    tr = SV_TraceBox({0, 0, 64}, nullptr, nullptr, {100, 0, 64}, nullptr, MASK_ALL_TEST);
    EXPECT_EQ(tr.start_solid, 1);
    EXPECT_EQ(tr.entity, block);
}

TEST_F(SvWorld, TriggersAndDeadBodiesDoNotBlock) {
    Level("box_room");
    Box(10, {0, 0, 64}, {-16, -16, -16}, {16, 16, 16}, SOLID_TRIGGER);
    Edict* corpse = Box(11, {40, 0, 64}, {-16, -16, -16}, {16, 16, 16});
    corpse->head.server_flags = SERVER_FLAG_DEAD_CHARACTER;
    const Vector3 start{-60, 0, 64}, end{80, 0, 64};
    TraceResult tr = SV_TraceBox(start, nullptr, nullptr, end, nullptr, CONTENTS_SOLID | CONTENTS_MONSTER);
    EXPECT_EQ(tr.fraction, 1.0f);
    tr = SV_TraceBox(start, nullptr, nullptr, end, nullptr, CONTENTS_SOLID | CONTENTS_MONSTER | CONTENTS_DEADMONSTER);
    EXPECT_EQ(tr.entity, corpse);
    EXPECT_EQ(Query({-1, -1, 63}, {1, 1, 65}, AREA_TRIGGERS), Numbers{10});
}

TEST_F(SvWorld, ContentsAtPoint) {
    Level("door_rooms");
    Edict* box = Box(10, {-128, 0, 64}, {-8, -8, -8}, {8, 8, 8});
    Edict* door = fake::Spawn(11, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, SOLID_BSP);
    fake::services.set_model(door, "*1");
    const Vector3 in_box{-128, 0, 64}, in_door{0, 0, 48}, in_air{128, 0, 64};
    EXPECT_EQ(SV_ContentsAtPoint(in_air), 0);
    EXPECT_NE(SV_ContentsAtPoint(in_box) & CONTENTS_MONSTER, 0);
    EXPECT_NE(SV_ContentsAtPoint(in_door) & CONTENTS_SOLID, 0);
    // While the shared flag is cleared only map models count.
    sv_contents_all_entities = 0;
    EXPECT_EQ(SV_ContentsAtPoint(in_box), 0);
    EXPECT_NE(SV_ContentsAtPoint(in_door) & CONTENTS_SOLID, 0);
    (void)box;
}

TEST_F(SvWorld, MapModelWithoutAModelEndsTheLevel) {
    Level("box_room");
    Edict* bad = Box(10, {0, 0, 64}, {-8, -8, -8}, {8, 8, 8}, SOLID_BSP);
    bad->head.s.model_index = 77;   // nothing registered there
    ERROR_LEVEL level = ERROR_FATAL;
    EXPECT_EQ(fake::ErrorOf([] { SV_TraceBox({-50, 0, 64}, nullptr, nullptr, {50, 0, 64}, nullptr, MASK_ALL_TEST); },
                            &level),
              "MOVETYPE_PUSH with a non bsp model");
    EXPECT_EQ(level, ERROR_ABORT_GAME);
}

}  // namespace
