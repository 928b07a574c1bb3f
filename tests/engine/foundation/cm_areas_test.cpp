// Areas and area portals: connectivity follows the portals as the game opens
// and closes them, numbers from the game are checked, and the portal state
// survives a save.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "engine/foundation/cm.h"
#include "engine/foundation/foundation_testing.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "tests/engine/foundation/cm_test_map.h"

using namespace cmtest;

namespace {

// Goes from point to leaf to area, so the tests name places in the map and not area numbers that a
// rebuilt fixture could change.
int AreaAt(const Vector3& p) { return CM_LeafArea(CM_LeafAtPoint(p)); }

// Area n is bit n & 7 of byte n >> 3, counted from the lowest bit: area 10 is bit 2 of byte 1.
bool MaskBit(const uint8_t* mask, int area) { return (mask[area >> 3] >> (area & 7)) & 1; }

class CmAreas : public ::testing::Test {
protected:
    int a = 0;
    int b = 0;
    void SetUp() override {
        // The map must be loaded before the lookups, which query whatever map is current. Loading
        // it again for each test also closes a portal that an earlier test left open.
        LoadFixtureMap("door_rooms");
        a = AreaAt({-128, 0, 64});
        b = AreaAt({128, 0, 64});
    }
};

}  // namespace

TEST_F(CmAreas, PortalsJoinAndSeparate) {
    // Area 0 belongs to solid space, so a point in a room must give 1 or more. The two must differ
    // too, or the closed portal would have nothing to separate.
    ASSERT_GE(a, 1);
    ASSERT_GE(b, 1);
    ASSERT_NE(a, b);
    EXPECT_EQ(CM_AreasLinked(a, a), 1);
    EXPECT_EQ(CM_AreasLinked(a, b), 0) << "portals start closed";

    CM_SetAreaPortalOpen(1, 1);
    EXPECT_EQ(CM_AreasLinked(a, b), 1);
    EXPECT_EQ(CM_AreasLinked(b, a), 1);
    CM_SetAreaPortalOpen(1, 0);
    EXPECT_EQ(CM_AreasLinked(a, b), 0);
}

TEST_F(CmAreas, AreaMasks) {
    uint8_t mask[MAX_MAP_AREA_BYTES];
    const int bytes = CM_BuildAreaMask(mask, a);
    // One bit per area, rounded up to whole bytes: 3 areas take (3 + 7) / 8 = 1 byte, 9 areas take
    // 2.
    EXPECT_EQ(bytes, (CM_AreaCount() + 7) / 8);
    EXPECT_TRUE(MaskBit(mask, a));
    EXPECT_FALSE(MaskBit(mask, b));
    CM_SetAreaPortalOpen(1, 1);
    // The mask is a copy of the state at the time of the call, so it has to be built again after a
    // portal changes.
    CM_BuildAreaMask(mask, a);
    EXPECT_TRUE(MaskBit(mask, a));
    EXPECT_TRUE(MaskBit(mask, b));
    // Area 0 (in solid) sees every area.
    CM_SetAreaPortalOpen(1, 0);
    CM_BuildAreaMask(mask, 0);
    for (int i = 0; i < CM_AreaCount(); i++) EXPECT_TRUE(MaskBit(mask, i)) << i;
}

TEST_F(CmAreas, NoAreasJoinsEverything) {
    Cvar_SetString("map_noareas", "1");
    EXPECT_EQ(CM_AreasLinked(a, b), 1);
    uint8_t mask[MAX_MAP_AREA_BYTES] = {};
    const int bytes = CM_BuildAreaMask(mask, a);
    // Whole bytes are set, including bits past the last area. The buffer starts as zeros, so the
    // ones must come from the call.
    for (int i = 0; i < bytes; i++) EXPECT_EQ(mask[i], 0xff);
    // The cvar outlives the test and would join all areas in later ones. The check after it shows
    // that the override left the portal itself closed.
    Cvar_SetString("map_noareas", "0");
    EXPECT_EQ(CM_AreasLinked(a, b), 0);
}

TEST_F(CmAreas, NumbersFromTheGameAreChecked) {
    uint8_t mask[MAX_MAP_AREA_BYTES];
    // Just below the range, the first number past it, and one far off. Both arguments of the link
    // query are tried, since either can come from the game.
    for (const int area : {-1, CM_AreaCount(), 1 << 20}) {
        SCOPED_TRACE(area);
        EXPECT_THROW(CM_AreasLinked(area, a), ComError);
        EXPECT_THROW(CM_AreasLinked(a, area), ComError);
        EXPECT_THROW(CM_BuildAreaMask(mask, area), ComError);
    }
    // 1024 is the first portal number without a flag: the saved state of 4096 bytes holds 1024
    // flags of four bytes.
    for (const int portal : {-1, 1024, 5000, 1 << 30}) {
        SCOPED_TRACE(portal);
        try {
            CM_SetAreaPortalOpen(portal, 1);
            ADD_FAILURE() << "accepted";
        } catch (const ComError& e) {
            EXPECT_EQ(e.level, ERROR_ABORT_GAME);
            EXPECT_STREQ(e.what(), "areaportal > numareaportals");
        }
    }
    // A refused number must leave the portals as they were.
    EXPECT_EQ(CM_AreasLinked(a, b), 0);
}

TEST_F(CmAreas, PortalStateSurvivesASave) {
    CM_SetAreaPortalOpen(1, 1);
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    CM_WritePortalState(f);
    EXPECT_EQ(ftell(f), 4096);
    // Portal 1 is stored as a little-endian 1 at bytes 4..7.
    rewind(f);
    uint8_t bytes[8];
    ASSERT_EQ(fread(bytes, 1, 8, f), 8u);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 0}));

    // Closing the portal first means that the link seen after the read can come only from the
    // file. No portal call follows the read, so reading must also bring the connectivity up to
    // date.
    CM_SetAreaPortalOpen(1, 0);
    ASSERT_EQ(CM_AreasLinked(a, b), 0);
    rewind(f);
    CM_ReadPortalState(f);
    EXPECT_EQ(CM_AreasLinked(a, b), 1);
    fclose(f);
}

TEST(CmAreasHand, AreaZeroForgetsAnOldFlood) {
    // Areas 1 and 2 on either side of y = 0; area 2 is also joined to area 0
    // by portal 1, area 1 to area 2 by portal 2. Once portal 1 closes, area 0
    // must not stay joined to area 2 by a flood number left from before.
    TestMap m = OneWallMap();
    const int plane = m.AddPlane(0, 1, 0, 0);
    // The wall's front side now leads to node 1. A negative child is -1 - leaf, so -2 is leaf 1 at
    // y > 0 and -4 is the new leaf 3 at y < 0.
    m.nodes[0].children[0] = 1;
    m.nodes.push_back({plane, {-2, -4}});
    m.leaves.push_back({0, 0, 2, 0, 0});
    // An area is {portal count, first entry} and an entry is {portal, other area}. Area 2
    // therefore owns entries 3 and 4, and both portals are listed from either side. Entry 0
    // belongs to no area.
    m.areas = {{1, 1}, {1, 2}, {2, 3}};
    m.portals = {{0, 0}, {1, 2}, {2, 2}, {1, 0}, {2, 1}};
    const std::vector<uint8_t> image = m.Build();
    unsigned checksum;
    CMod_LoadFromBuffer("maps/hand.bsp", image.data(), static_cast<int>(image.size()), &checksum);
    EXPECT_EQ(CM_AreasLinked(0, 2), 0);
    CM_SetAreaPortalOpen(1, 1);
    EXPECT_EQ(CM_AreasLinked(0, 2), 1);
    EXPECT_EQ(CM_AreasLinked(1, 2), 0);
    CM_SetAreaPortalOpen(1, 0);
    EXPECT_EQ(CM_AreasLinked(0, 2), 0);
    CM_SetAreaPortalOpen(2, 1);
    EXPECT_EQ(CM_AreasLinked(1, 2), 1);
    // Opening portal 2 renews the links between areas 1 and 2, which must not bring area 0 back in
    // while portal 1 is closed.
    EXPECT_EQ(CM_AreasLinked(0, 1), 0);
    EXPECT_EQ(CM_AreasLinked(0, 0), 1);
}
