// Point and box queries on the tree, and the visibility and hearing rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/foundation/cm.h"
#include "engine/foundation/foundation_testing.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/seams.h"
#include "tests/engine/foundation/cm_test_map.h"

using namespace cmtest;

namespace {

bool Bit(const uint8_t* row, int cluster) { return (row[cluster >> 3] >> (cluster & 7)) & 1; }

int ClusterAt(const Vector3& p) { return CM_LeafCluster(CM_LeafAtPoint(p)); }

InlineModel* LoadImage(const std::vector<uint8_t>& image) {
    unsigned checksum;
    return CMod_LoadFromBuffer("maps/test.bsp", image.data(), static_cast<int>(image.size()), &checksum);
}

}  // namespace

TEST(CmQuery, LeavesInABox) {
    LoadFixtureMap("three_rooms");
    // A small box inside room one lies in that room's leaves only.
    const int one = ClusterAt({-256, 0, 64});
    int list[64];
    int top = 99;
    int count = CM_BoxLeafs({-260, -4, 60}, {-252, 4, 68}, list, 64, &top);
    ASSERT_GE(count, 1);
    for (int i = 0; i < count; i++) EXPECT_EQ(CM_LeafCluster(list[i]), one);
    EXPECT_NE(std::find(list, list + count, CM_LeafAtPoint({-256, 0, 64})), list + count);

    // A box spanning all three rooms reaches leaves of every room and of the
    // walls, below a node where it first straddles a plane.
    count = CM_BoxLeafs({-380, -150, 10}, {380, 150, 120}, list, 64, &top);
    EXPECT_GE(top, 0);
    std::vector<int> clusters;
    bool solid = false;
    for (int i = 0; i < count; i++) {
        clusters.push_back(CM_LeafCluster(list[i]));
        solid |= (CM_LeafContents(list[i]) & CONTENTS_SOLID) != 0;
    }
    for (const Vector3& p : {Vector3{-256, 0, 64}, Vector3{0, 100, 64}, Vector3{256, 0, 64}})
        EXPECT_NE(std::find(clusters.begin(), clusters.end(), ClusterAt(p)), clusters.end());
    EXPECT_TRUE(solid);

    // The list holds what fits and drops the rest.
    int few[2] = {-7, -7};
    EXPECT_EQ(CM_BoxLeafs({-380, -150, 10}, {380, 150, 120}, few, 1, &top), 1);
    EXPECT_EQ(few[1], -7);
    EXPECT_EQ(few[0], list[0]);
}

TEST(CmQuery, VisibilityAndHearingRows) {
    // Room one sees room two through its opening, room two sees room three,
    // but the pillar hides room three from room one. Hearing goes one room
    // further: what room one hears is what the rooms it sees can see.
    LoadFixtureMap("three_rooms");
    const int one = ClusterAt({-256, 0, 64});
    const int two = ClusterAt({0, 100, 64});
    const int three = ClusterAt({256, 0, 64});
    ASSERT_NE(one, two);
    ASSERT_NE(two, three);
    ASSERT_GE(one, 0);

    const uint8_t* row = CM_ClusterVisibleSet(one);
    EXPECT_TRUE(Bit(row, one));
    EXPECT_TRUE(Bit(row, two));
    EXPECT_FALSE(Bit(row, three));
    row = CM_ClusterVisibleSet(two);
    EXPECT_TRUE(Bit(row, one) && Bit(row, two) && Bit(row, three));

    const uint8_t* hear = CM_ClusterHearableSet(one);
    EXPECT_TRUE(Bit(hear, one) && Bit(hear, two) && Bit(hear, three));

    // Each kind of row has its own buffer; the next request of a kind
    // replaces it.
    row = CM_ClusterVisibleSet(three);
    EXPECT_FALSE(Bit(row, one));
    EXPECT_TRUE(Bit(hear, three));

    // No cluster: nothing visible.
    row = CM_ClusterVisibleSet(-1);
    for (int i = 0; i < (CM_ClusterCount() + 7) / 8; i++) EXPECT_EQ(row[i], 0);

    // A node below which some leaf is in the row.
    row = CM_ClusterVisibleSet(one);
    EXPECT_EQ(CM_NodeVisible(0, row), 1);
    EXPECT_EQ(CM_NodeVisible(-1 - CM_LeafAtPoint({256, 0, 64}), row), 0);
    EXPECT_EQ(CM_NodeVisible(-1 - CM_LeafAtPoint({0, 100, 64}), row), 1);
    EXPECT_EQ(CM_NodeVisible(-1, row), 0) << "leaf 0 has no cluster";
}

TEST(CmQuery, ClusterNumbersAreChecked) {
    LoadFixtureMap("three_rooms");
    for (const int cluster : {-2, CM_ClusterCount(), 1 << 20, -(1 << 20)}) {
        SCOPED_TRACE(cluster);
        EXPECT_THROW(CM_ClusterVisibleSet(cluster), ComError);
        EXPECT_THROW(CM_ClusterHearableSet(cluster), ComError);
    }
    EXPECT_NO_THROW(CM_ClusterVisibleSet(CM_ClusterCount() - 1));
}

namespace {
std::string g_console;
void RecordConsole(const char* text) { g_console += text; }
}  // namespace

TEST(CmQuery, ANodeTheWorldLacksIsReportedOncePerWorld) {
    Com_Seams().con_add_text = RecordConsole;
    Cvar_SetForced("developer", "1");
    Cvar_SetForced("verbose", "1");
    LoadFixtureMap("three_rooms");
    g_console.clear();
    // Seen from nowhere: no cluster is visible.
    EXPECT_EQ(CM_NodeVisible(1 << 20, CM_ClusterVisibleSet(0)), 0);
    EXPECT_EQ(CM_ContentsAtPoint({-256, 0, 64}, 1 << 20), CONTENTS_SOLID);
    EXPECT_EQ(g_console,
              "warning: CM_NodeVisible: bad node 1048576 in maps/three_rooms.bsp, answered as outside the world\n");
    // Another world reports its own first one.
    LoadFixtureMap("box_room");
    g_console.clear();
    CM_LeafAtPointFrom({0, 0, 0}, -(1 << 20));
    EXPECT_NE(g_console.find("CM_LeafAtPointFrom: bad node -1048576 in maps/box_room.bsp"), std::string::npos)
        << g_console;
}

TEST(CmQuery, RowDecodingStaysInTheRow) {
    // Ten clusters make rows of two bytes. Cluster 0's row is a zero run of
    // five: cut at the row's end. Cluster 1's row is 0x81 0x01.
    TestMap m = OneWallMap();
    m.leaves[1].cluster = 9;
    m.vis.clear();
    PutLong(m.vis, 10);
    for (int i = 0; i < 10; i++) {
        PutLong(m.vis, i == 1 ? 86 : 84);
        PutLong(m.vis, 84);
    }
    m.vis.insert(m.vis.end(), {0x00, 0x05, 0x81, 0x01});
    LoadImage(m.Build());
    ASSERT_EQ(CM_ClusterCount(), 10);

    // Fill the row buffer first so stale bytes would show.
    const uint8_t* row = CM_ClusterVisibleSet(1);
    EXPECT_EQ(row[0], 0x81);
    EXPECT_EQ(row[1], 0x01);
    row = CM_ClusterVisibleSet(0);
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[1], 0);
    // Past the row's end the buffer reads as zeros up to a whole word.
    EXPECT_EQ(row[2], 0);
    EXPECT_EQ(row[3], 0);
}

TEST(CmQuery, PointsAndContents) {
    LoadFixtureMap("door_rooms");
    EXPECT_EQ(CM_ContentsAtPoint({-128, 0, 64}, 0), 0);
    EXPECT_EQ(CM_ContentsAtPoint({0, 80, 64}, 0), CONTENTS_SOLID);
    EXPECT_EQ(CM_ContentsAtPoint({0, 0, -8}, 0), CONTENTS_SOLID);
    EXPECT_EQ(CM_ContentsAtPoint({5000, 0, 0}, 0), CONTENTS_SOLID) << "outside the map is leaf 0";
    EXPECT_EQ(CM_LeafAtPoint({5000, 0, 0}), 0);
    // The door model answers in its own tree; the world does not hold it.
    const InlineModel* door = CM_InlineModel("*1");
    EXPECT_EQ(CM_ContentsAtPoint({0, 0, 48}, door->head_node), CONTENTS_SOLID);
    EXPECT_EQ(CM_ContentsAtPoint({0, 0, 48}, 0) & CONTENTS_SOLID, 0);
    EXPECT_EQ(CM_ContentsAtPoint({40, 0, 48}, door->head_node), 0);
    EXPECT_EQ(CM_ContentsAtPointRotated({100, 0, 48}, door->head_node, {100, 0, 0}, {0, 0, 0}), CONTENTS_SOLID);
}

TEST(CmQuery, SurfacesCarryMaterials) {
    // One floor tile per material; a trace down onto each reports its
    // texture name and flag bits.
    LoadFixtureMap("materials");
    struct Tile {
        const char* name;
        int flags;
    };
    const Tile tiles[] = {
        {"floor/pavement", SURF_CONCRETE}, {"floor/rug", SURF_FABRIC},        {"floor/gravel", SURF_GRAVEL},
        {"floor/heavymetal", SURF_METAL},  {"floor/lightmetal", SURF_METAL_LIGHT}, {"floor/tin", SURF_TIN},
        {"floor/marble", SURF_TILE},       {"floor/wood", SURF_WOOD},         {"floor/mat_water", SURF_WATER},
        {"floor/slick", SURF_SLICK},       {"floor/none", 0},
    };
    for (int i = 0; i < 11; i++) {
        SCOPED_TRACE(tiles[i].name);
        const float x = -640.0f + 128.0f * static_cast<float>(i);
        const TraceResult tr = CM_TraceBox({x, 0, 64}, {x, 0, -64}, {-16, -16, -24}, {16, 16, 32}, 0, CONTENTS_SOLID);
        ASSERT_LT(tr.fraction, 1.0f);
        // The short name is cut to 15 characters; the full one follows it.
        EXPECT_EQ(std::string(tr.surface->name), std::string(tiles[i].name).substr(0, 15));
        EXPECT_STREQ(reinterpret_cast<const CollisionSurface*>(tr.surface)->full_name, tiles[i].name);
        EXPECT_EQ(tr.surface->flags, tiles[i].flags);
        EXPECT_EQ(tr.end[2], 24 + 0.03125f);
    }
}
