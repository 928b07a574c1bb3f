// Traces: against the box room they must agree with a plain slab
// intersection, and the special cases (start in solid, zero length, masks,
// the box hull, rotated models) answer as movement and shooting expect.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/foundation/cm.h"
#include "engine/foundation/common.h"
#include "tests/engine/foundation/cm_test_map.h"

using namespace cmtest;

namespace {

constexpr float kMargin = 0.03125f;
constexpr int kSolidMask = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_PLAYERCLIP | CONTENTS_MONSTER;

// The box room's open interior; every wall, the floor and the ceiling are
// solid brushes at least 16 thick around it.
const Vector3 kRoomMins{-128, -128, 0};
const Vector3 kRoomMaxs{128, 128, 128};

struct SlabHit {
    bool hit;
    float t;        // where the segment leaves the interior, 0..1
    int axis;       // the axis of the face it leaves through
    float sign;     // +1 through the max face, -1 through the min face
    float second;   // the next-nearest face crossing (to skip near-corner cases)
};

// Where a segment that starts inside the axis-aligned box [lo, hi] leaves it.
SlabHit SlabExit(const Vector3& a, const Vector3& b, const Vector3& lo, const Vector3& hi) {
    SlabHit h{false, 2, -1, 0, 2};
    for (int i = 0; i < 3; i++) {
        const double d = static_cast<double>(b[i]) - a[i];
        if (d == 0) continue;
        const double bound = d > 0 ? hi[i] : lo[i];
        const double t = (bound - a[i]) / d;
        if (t < h.t) {
            h.second = h.t;
            h.t = static_cast<float>(t);
            h.axis = i;
            h.sign = d > 0 ? 1.0f : -1.0f;
        } else if (t < h.second) {
            h.second = static_cast<float>(t);
        }
    }
    h.hit = h.t <= 1;
    return h;
}

// Random segments from inside the room to anywhere up to 512 units away,
// traced with a box of the given size and compared with the slab answer for
// the interior shrunk by that box.
void CompareWithSlabs(const Vector3& mins, const Vector3& maxs, uint32_t seed) {
    Vector3 lo;
    Vector3 hi;
    for (int i = 0; i < 3; i++) {
        lo[i] = kRoomMins[i] - mins[i];
        hi[i] = kRoomMaxs[i] - maxs[i];
    }
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0, 1);
    int hits = 0;
    int misses = 0;
    for (int n = 0; n < 4000; n++) {
        Vector3 start;
        Vector3 end;
        for (int i = 0; i < 3; i++) start[i] = lo[i] + 0.5f + unit(rng) * (hi[i] - lo[i] - 1);
        for (int i = 0; i < 3; i++) end[i] = start[i] + (unit(rng) * 2 - 1) * 300;
        const SlabHit slab = SlabExit(start, end, lo, hi);
        float length = 0;
        for (int i = 0; i < 3; i++) length += (end[i] - start[i]) * (end[i] - start[i]);
        length = std::sqrt(length);
        if (length < 1 || length > 512) continue;
        // Ends within a hair of a face, and exits near an edge, may go either way.
        if (std::fabs(slab.t - 1) * length < 0.1f || (slab.hit && (slab.second - slab.t) * length < 0.1f)) continue;

        const TraceResult tr = CM_TraceBox(start, end, mins, maxs, 0, kSolidMask);
        SCOPED_TRACE(testing::Message() << "start " << start[0] << " " << start[1] << " " << start[2] << " end "
                                        << end[0] << " " << end[1] << " " << end[2]);
        ASSERT_FALSE(tr.start_solid);
        ASSERT_FALSE(tr.all_solid);
        if (!slab.hit) {
            ASSERT_EQ(tr.fraction, 1.0f);
            ASSERT_EQ(tr.end, end);
            misses++;
            continue;
        }
        hits++;
        ASSERT_LT(tr.fraction, 1.0f);
        ASSERT_EQ(tr.contents & CONTENTS_SOLID, CONTENTS_SOLID);
        // The face hit, facing into the room.
        Vector3 normal{0, 0, 0};
        normal[slab.axis] = -slab.sign;
        ASSERT_EQ(tr.plane.normal, normal);
        // The trace stops short of the face by the margin, measured along
        // the face's normal, and never passes it.
        const float face = slab.sign > 0 ? hi[slab.axis] : lo[slab.axis];
        const float gap = (face - tr.end[slab.axis]) * slab.sign;
        ASSERT_GE(gap, 0.0f);
        ASSERT_NEAR(gap, kMargin, 0.002f);
        // The fraction matches the slab's within that margin along the move.
        const float along = kMargin / std::fabs(end[slab.axis] - start[slab.axis]);
        ASSERT_NEAR(tr.fraction, slab.t - along, 0.002f / length + 1e-5f);
        for (int i = 0; i < 3; i++) ASSERT_NEAR(tr.end[i], start[i] + tr.fraction * (end[i] - start[i]), 1e-3f);
    }
    // The sample must exercise both outcomes.
    EXPECT_GT(hits, 1000);
    EXPECT_GT(misses, 20);
}

}  // namespace

TEST(CmTrace, PointTracesAgreeWithSlabs) {
    LoadFixtureMap("box_room");
    CompareWithSlabs({0, 0, 0}, {0, 0, 0}, 1);
}

TEST(CmTrace, BoxTracesAgreeWithSlabs) {
    LoadFixtureMap("box_room");
    CompareWithSlabs({-16, -16, -24}, {16, 16, 32}, 2);
    CompareWithSlabs({-4, -8, -2}, {12, 6, 30}, 3);   // lopsided boxes too
}

TEST(CmTrace, EdgeCases) {
    LoadFixtureMap("box_room");
    const Vector3 zero{0, 0, 0};
    {
        SCOPED_TRACE("grazing a wall stops 1/32 before it");
        const TraceResult tr = CM_TraceBox({0, 0, 64}, {-200, 0, 64}, zero, zero, 0, kSolidMask);
        EXPECT_FALSE(tr.start_solid);
        EXPECT_EQ(tr.end, (Vector3{-128 + kMargin, 0, 64}));
        EXPECT_EQ(tr.plane.normal, (Vector3{1, 0, 0}));
        EXPECT_FLOAT_EQ(tr.fraction, (128 - kMargin) / 200);
    }
    {
        // Starting inside the west wall and moving into the room: start-solid
        // but not all-solid, and the move itself is not held back.
        SCOPED_TRACE("from inside a wall out into the room");
        const TraceResult tr = CM_TraceBox({-136, 0, 64}, {0, 0, 64}, zero, zero, 0, kSolidMask);
        EXPECT_TRUE(tr.start_solid);
        EXPECT_FALSE(tr.all_solid);
        EXPECT_EQ(tr.fraction, 1.0f);
    }
    {
        SCOPED_TRACE("wholly inside a wall");
        const TraceResult tr = CM_TraceBox({-136, 0, 64}, {-140, 10, 60}, zero, zero, 0, kSolidMask);
        EXPECT_TRUE(tr.start_solid);
        EXPECT_TRUE(tr.all_solid);
    }
    {
        SCOPED_TRACE("zero length in the open");
        const TraceResult tr = CM_TraceBox({10, 20, 30}, {10, 20, 30}, {-16, -16, -24}, {16, 16, 32}, 0, kSolidMask);
        EXPECT_EQ(tr.fraction, 1.0f);
        EXPECT_EQ(tr.end, (Vector3{10, 20, 30}));
        EXPECT_FALSE(tr.start_solid);
        EXPECT_NE(tr.surface, nullptr);
    }
    {
        SCOPED_TRACE("zero length overlapping a wall");
        const TraceResult tr = CM_TraceBox({-120, 0, 64}, {-120, 0, 64}, {-16, -16, -24}, {16, 16, 32}, 0, kSolidMask);
        EXPECT_TRUE(tr.start_solid);
        EXPECT_TRUE(tr.all_solid);
        EXPECT_EQ(tr.fraction, 0.0f);
        EXPECT_EQ(tr.contents, CONTENTS_SOLID);
        EXPECT_EQ(tr.end, (Vector3{-120, 0, 64}));
    }
    {
        SCOPED_TRACE("a box standing on the floor touches it without being in it");
        const TraceResult tr = CM_TraceBox({0, 0, 24}, {0, 0, 24}, {-16, -16, -24}, {16, 16, 32}, 0, kSolidMask);
        EXPECT_TRUE(tr.all_solid) << "resting exactly on the floor plane counts as touching";
        const TraceResult above = CM_TraceBox({0, 0, 24.5f}, {0, 0, 24.5f}, {-16, -16, -24}, {16, 16, 32}, 0, kSolidMask);
        EXPECT_FALSE(above.start_solid);
    }
    {
        SCOPED_TRACE("a mask without the walls' contents passes through");
        const TraceResult tr = CM_TraceBox({0, 0, 64}, {-300, 0, 64}, zero, zero, 0, CONTENTS_WATER);
        EXPECT_EQ(tr.fraction, 1.0f);
        EXPECT_EQ(tr.end, (Vector3{-300, 0, 64}));
    }
    {
        SCOPED_TRACE("the floor's surface");
        const TraceResult tr = CM_TraceBox({0, 0, 64}, {0, 0, -64}, zero, zero, 0, kSolidMask);
        ASSERT_LT(tr.fraction, 1.0f);
        EXPECT_STREQ(tr.surface->name, "floor/concrete");
        EXPECT_EQ(tr.surface->flags, SURF_CONCRETE);
        EXPECT_EQ(tr.plane.normal, (Vector3{0, 0, 1}));
        EXPECT_EQ(tr.end[2], kMargin);
    }
}

TEST(CmTrace, StepsStopBoxesByHeight) {
    // One step per lane, 16 to 20 high, from x 0 on. A player box gliding
    // just above the floor is stopped at every riser; lifted by 18 it clears
    // the steps of 16, 17 and 18 and no higher ones.
    LoadFixtureMap("stairs");
    const Vector3 mins{-16, -16, -24};
    const Vector3 maxs{16, 16, 32};
    struct Lane {
        int height;
        bool clears_at_18;
    };
    const Lane lanes[] = {{16, true}, {17, true}, {18, true}, {19, false}, {20, false}};
    for (int k = 0; k < 5; k++) {
        SCOPED_TRACE(lanes[k].height);
        const float y = -256.0f + 128.0f * static_cast<float>(k);
        TraceResult tr = CM_TraceBox({-100, y, 24.25f}, {100, y, 24.25f}, mins, maxs, 0, kSolidMask);
        EXPECT_EQ(tr.end[0], -16 - kMargin);
        EXPECT_EQ(tr.plane.normal, (Vector3{-1, 0, 0}));
        tr = CM_TraceBox({-100, y, 24.25f + 18}, {100, y, 24.25f + 18}, mins, maxs, 0, kSolidMask);
        EXPECT_EQ(tr.fraction == 1.0f, lanes[k].clears_at_18);
    }
}

TEST(CmTrace, BoxHull) {
    LoadFixtureMap("box_room");
    const int head = CM_SetBoxTree({-10, -20, -30}, {10, 20, 30});
    const Vector3 zero{0, 0, 0};
    TraceResult tr = CM_TraceBox({-50, 0, 0}, {50, 0, 0}, zero, zero, head, CONTENTS_MONSTER);
    EXPECT_EQ(tr.contents, CONTENTS_MONSTER);
    EXPECT_EQ(tr.end, (Vector3{-10 - kMargin, 0, 0}));
    EXPECT_EQ(tr.plane.normal, (Vector3{-1, 0, 0}));
    EXPECT_NE(tr.surface, nullptr);
    EXPECT_EQ(tr.surface->flags, 0);
    tr = CM_TraceBox({0, 50, 0}, {0, -50, 0}, {-4, -4, -4}, {4, 4, 4}, head, CONTENTS_MONSTER);
    EXPECT_NEAR(tr.end[1], 24 + kMargin, 1e-4);
    EXPECT_EQ(tr.plane.normal, (Vector3{0, 1, 0}));
    EXPECT_EQ(CM_TraceBox({0, 0, 100}, {0, 0, -100}, zero, zero, head, CONTENTS_SOLID).fraction, 1.0f);
    EXPECT_EQ(CM_ContentsAtPoint({5, 5, 5}, head), CONTENTS_MONSTER);
    EXPECT_EQ(CM_ContentsAtPoint({15, 5, 5}, head), 0);

    // Box entities are never turned: angles are ignored for the hull.
    tr = CM_TraceBoxRotated({100 - 50, 0, 0}, {100 + 50, 0, 0}, zero, zero, head, CONTENTS_MONSTER, {100, 0, 0},
                            {0, 45, 0});
    EXPECT_EQ(tr.end, (Vector3{90 - kMargin, 0, 0}));
    EXPECT_EQ(CM_ContentsAtPointRotated({100 + 15, 5, 5}, head, {100, 0, 0}, {0, 45, 0}), 0);

    // Setting another box moves the same hull.
    CM_SetBoxTree({0, 0, 0}, {1, 1, 1});
    EXPECT_EQ(CM_ContentsAtPoint({5, 5, 5}, head), 0);
}

TEST(CmTrace, RotatedDoor) {
    // The door panel lies at x -8..8, y 0..96 around its hinge in model space.
    LoadFixtureMap("rotating_door");
    const InlineModel* door = CM_InlineModel("*1");
    const int head = door->head_node;
    const Vector3 origin = door->origin;
    const Vector3 zero{0, 0, 0};
    auto at = [&](float x, float y, float z) { return Vector3{origin[0] + x, origin[1] + y, origin[2] + z}; };

    // Shut: a line across at x -48 passes beside the panel.
    TraceResult tr = CM_TraceBoxRotated(at(-48, 64, 0), at(-48, -64, 0), zero, zero, head, -1, origin, zero);
    EXPECT_EQ(tr.fraction, 1.0f);

    // Turned 90 degrees of yaw the panel lies along -x: the same line hits
    // its side, and the plane comes back in world axes.
    const Vector3 open{0, 90, 0};
    tr = CM_TraceBoxRotated(at(-48, 64, 0), at(-48, -64, 0), zero, zero, head, -1, origin, open);
    ASSERT_LT(tr.fraction, 1.0f);
    EXPECT_NEAR(tr.plane.normal[0], 0, 1e-5);
    EXPECT_NEAR(tr.plane.normal[1], 1, 1e-5);
    EXPECT_NEAR(tr.plane.normal[2], 0, 1e-5);
    EXPECT_NEAR(tr.end[1], origin[1] + 8 + kMargin, 1e-3);
    EXPECT_EQ(tr.end[0], origin[0] - 48);
    EXPECT_STREQ(tr.surface->name, "doors/wood");

    // A box as well.
    tr = CM_TraceBoxRotated(at(-48, 64, 0), at(-48, -64, 0), {-16, -16, -24}, {16, 16, 32}, head, -1, origin, open);
    ASSERT_LT(tr.fraction, 1.0f);
    EXPECT_NEAR(tr.end[1], origin[1] + 8 + 16 + kMargin, 1e-3);
    EXPECT_NEAR(tr.plane.normal[1], 1, 1e-5);

    EXPECT_EQ(CM_ContentsAtPointRotated(at(-48, 0, 0), head, origin, zero), 0);
    EXPECT_NE(CM_ContentsAtPointRotated(at(-48, 0, 0), head, origin, open) & CONTENTS_SOLID, 0);
}

TEST(CmTrace, LiquidsAndLadders) {
    LoadFixtureMap("liquids");
    struct Probe {
        Vector3 point;
        int contents;
    };
    const Probe probes[] = {
        {{-300, 0, 64}, CONTENTS_WATER | CONTENTS_CURRENT_0},
        {{-100, -100, 32}, CONTENTS_SLIME | CONTENTS_CURRENT_90},
        {{-100, 100, 24}, CONTENTS_LAVA},
        {{200, -100, 100}, CONTENTS_WATER | CONTENTS_CURRENT_UP},
        {{352, 248, 100}, CONTENTS_SOLID | CONTENTS_LADDER},
        {{400, 0, 24}, 0},
        {{-300, 0, 140}, 0},
        {{0, 0, -8}, CONTENTS_SOLID},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.point[0] << " " << p.point[1] << " " << p.point[2]);
        EXPECT_EQ(CM_ContentsAtPoint(p.point, 0), p.contents);
    }
    const Vector3 zero{0, 0, 0};
    // Down onto the slime: a mask with slime stops on its top, one without
    // goes on to the floor.
    TraceResult tr = CM_TraceBox({0, -100, 100}, {0, -100, -50}, zero, zero, 0, CONTENTS_SOLID | CONTENTS_SLIME);
    EXPECT_EQ(tr.end[2], 64 + kMargin);
    EXPECT_EQ(tr.contents, CONTENTS_SLIME | CONTENTS_CURRENT_90);
    EXPECT_STREQ(tr.surface->name, "liquid/slime");
    EXPECT_EQ(tr.surface->value, 5);
    tr = CM_TraceBox({0, -100, 100}, {0, -100, -50}, zero, zero, 0, CONTENTS_SOLID);
    EXPECT_EQ(tr.end[2], kMargin);
    // Into the ladder: the contents carry the ladder bit.
    tr = CM_TraceBox({352, 200, 100}, {352, 300, 100}, {-16, -16, -24}, {16, 16, 32}, 0, kSolidMask);
    EXPECT_EQ(tr.end[1], 240 - 16 - kMargin);
    EXPECT_EQ(tr.contents, CONTENTS_SOLID | CONTENTS_LADDER);
}
