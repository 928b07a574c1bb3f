// The model-part hit test on the range map: boxes placed over a segmented
// body by its angles and scale, traced and taken away again.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "game/combat/hit_boxes.h"
#include "game/base/utils.h"
#include "support/world_fixture.h"

namespace {

// One object-bounds block of four frames, laid out as the engine fills them.
struct BoundsBlock {
    ObjectBoundsSet head;
    std::array<ObjectBoundsFrame, 4> frames;
};
// The hit test gets only a pointer to the set, so the frames have to begin exactly where the set
// ends; padding between them would shift each box it reads.
static_assert(offsetof(BoundsBlock, frames) == sizeof(ObjectBoundsSet));

// Global, so the pointers put into the bounds table stay valid. 48 is enough for the fullest case,
// which fills 33.
std::array<BoundsBlock, 48> blocks;

const Vector3 BODY_AT = {300, 0, 64};

class HitBoxTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        LoadGameMap("range");
        body = SpawnBox(BODY_AT, {-16, -16, -24}, {16, 16, 48}, MOVETYPE_STEP);
        body->damage_mode = 1;
        body->scale = 1.0f;
        // Blocks are handed out by this count, so each case starts again from the first one.
        g_object_bounds_count = 0;
    }

    // Object `object` of `part` gets a fresh block with this box in every frame.
    void Object(int part, int object, const Vector3& mins, const Vector3& maxs) {
        // The count before it is raised picks the block and the table entry; the count after it
        // becomes the object's number. The first object thus uses entry 0 and number 1, which
        // leaves 0 to mean no box.
        BoundsBlock& b = blocks[static_cast<size_t>(g_object_bounds_count)];
        b.head.frame_count = 4;
        for (ObjectBoundsFrame& f : b.frames) {
            f.mins = mins;
            f.maxs = maxs;
        }
        g_object_bounds_table[g_object_bounds_count++] = &b.head;
        body->s.parts[part].model_index = 5;
        body->s.parts[part].object_bounds[object] = g_object_bounds_count;
    }

    // A level shot along x through the body's middle, from 200 units before it to 200 behind, so
    // the height alone decides which part is struck.
    TraceResult Shoot(float z) {
        return MDX_HitCheck(body, {BODY_AT[0] - 200, BODY_AT[1], z}, {BODY_AT[0] + 200, BODY_AT[1], z}, 1);
    }

    // Goes through the whole pool, not just the boxes in use, since one left solid would block
    // other traces on the map.
    static bool AnyBoxSolid() {
        for (int i = 0; i < MAX_HIT_BOXES; ++i) {
            if (MDX_Box(i)->solid != SOLID_NOT) {
                return true;
            }
        }
        return false;
    }

    Edict* body = nullptr;
};

struct PlaceCase {
    float yaw;
    float scale;
    Vector3 centre;   // box origin relative to the body
    Vector3 extent;   // half size
};

class HitBoxPlaceTest : public HitBoxTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(HitBoxPlaceTest, BoxFollowsAnglesAndScale) {
    const PlaceCase& c = GetParam();
    Object(2, 0, {8, -2, 0}, {16, 2, 8});
    body->s.angles = {0, c.yaw, 0};
    body->scale = c.scale;
    // Start and end are the same point: the call is made to have the box placed, and its result is
    // not needed.
    MDX_HitCheck(body, BODY_AT, BODY_AT, 0);
    ASSERT_EQ(hit_box_count, 1);
    const Edict* box = MDX_Box(0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(box->s.origin[k] - BODY_AT[k], c.centre[k], 0.01) << k;
        EXPECT_NEAR(box->maxs[k], c.extent[k], 0.01) << k;
        EXPECT_NEAR(box->mins[k], -c.extent[k], 0.01) << k;
    }
    // A box carries the part number in count and the object number in dmg, which is how a caller
    // learns what was struck.
    EXPECT_EQ(box->count, 2);
    EXPECT_EQ(box->dmg, 0);
}

const float D = static_cast<float>(std::sqrt(0.5));
// Unturned, the box has its centre at (12, 0, 4) and half sizes (4, 2, 4). At 45 degrees the
// upright box around it needs (4 + 2) * D each way. At half scale the centre height 4 becomes 2,
// less the 12 that keep the body's underside at -24.
INSTANTIATE_TEST_SUITE_P(
    Angles, HitBoxPlaceTest,
    ::testing::Values(PlaceCase{0, 1, {12, 0, 4}, {4, 2, 4}}, PlaceCase{90, 1, {0, 12, 4}, {2, 4, 4}},
                      PlaceCase{45, 1, {12 * D, 12 * D, 4}, {6 * D, 6 * D, 4}},
                      // half size, 12 units lower
                      PlaceCase{0, 0.5f, {6, 0, 2 - 12}, {2, 1, 2}}));

TEST_F(HitBoxTest, TraceNamesThePartAndLeavesNoBoxSolid) {
    Object(0, 0, {-4, -4, 40}, {4, 4, 48});    // head
    Object(2, 0, {-8, -8, 8}, {8, 8, 32});     // torso
    Object(1, 0, {-8, -8, -24}, {8, 8, 8});    // legs
    Object(3, 0, {-16, -16, -24}, {16, 16, 48});   // the player-model part never gets a box
    struct Aim {
        float z;
        int part;
    };
    // 44 falls in the head's 40 to 48, 20 in the torso's 8 to 32, and -10 in the legs' -24 to 8.
    // Part 3 spans the whole body and would be in the way of each shot if it got a box.
    for (const Aim& a : {Aim{BODY_AT[2] + 44, 0}, Aim{BODY_AT[2] + 20, 2}, Aim{BODY_AT[2] - 10, 1}}) {
        const TraceResult tr = Shoot(a.z);
        ASSERT_NE(tr.entity, nullptr);
        ASSERT_TRUE(tr.entity->flags & FL_PART_BOX) << a.z;
        EXPECT_EQ(tr.entity->count, a.part);
        EXPECT_FALSE(AnyBoxSolid());
    }
    EXPECT_EQ(hit_box_count, 3);
    // Between the head and the torso the shot passes on.
    const TraceResult gap = Shoot(BODY_AT[2] + 36);
    // The trace may still end on something else, so the flag is tested and not just the entity.
    EXPECT_FALSE(gap.entity && (gap.entity->flags & FL_PART_BOX));
}

TEST_F(HitBoxTest, HiddenObjectsBadNumbersAndFramesGetNoBox) {
    Object(2, 0, {-8, -8, 8}, {8, 8, 32});
    Object(2, 1, {-8, -8, -24}, {8, 8, 8});
    // Bit n of the flags hides object n, so 0x2 takes away object 1 and leaves object 0 its box.
    body->s.parts[2].flags = 0x2;   // object 1 gibbed away
    const TraceResult legs = Shoot(BODY_AT[2] - 10);
    EXPECT_FALSE(legs.entity && (legs.entity->flags & FL_PART_BOX));
    EXPECT_EQ(hit_box_count, 1);

    body->s.parts[2].object_bounds[0] = g_object_bounds_count + 1;   // beyond the table
    MDX_HitCheck(body, BODY_AT, BODY_AT, 0);
    EXPECT_EQ(hit_box_count, 0);
    // Back to a good number, so that the frame alone can be the reason for the missing box below.
    body->s.parts[2].object_bounds[0] = 1;
    body->s.frame = 4;   // the block has frames 0..3
    MDX_HitCheck(body, BODY_AT, BODY_AT, 0);
    EXPECT_EQ(hit_box_count, 0);
}

TEST_F(HitBoxTest, AThirtyThirdBoxIsAGameErrorAndNoBoxStaysSolid) {
    // Part 3 is left out because it gets no box. Five parts of eight objects would give 40, and
    // the inner condition stops at 33, one more than the pool holds.
    for (int part : {0, 1, 2, 4, 5}) {
        for (int object = 0; object < 8 && g_object_bounds_count < 33; ++object) {
            Object(part, object, {-1, -1, 0}, {1, 1, 2});
        }
    }
    try {
        Shoot(BODY_AT[2]);
        FAIL() << "no error";
    } catch (const GameErrorRaised& e) {
        EXPECT_STREQ(e.what(), "MDX_HitCheck: too many bbox parts: 33\n");
    }
    // The count stops at the size of the pool, and the boxes already made solid are released on
    // the error's way out too.
    EXPECT_EQ(hit_box_count, MAX_HIT_BOXES);
    EXPECT_FALSE(AnyBoxSolid());
}

TEST(HitBoxPoolTest, BeforeTheBoxesExistATestAnswersAClearTrace) {
    Edict target{};
    // A zeroed entity with one part asking for a box, in a test without the world fixture, so
    // there is no pool to take the box from.
    target.s.parts[0].model_index = 1;
    target.s.parts[0].object_bounds[0] = 1;
    const TraceResult tr = MDX_HitCheck(&target, {0, 0, 0}, {100, 0, 0}, 1);
    EXPECT_EQ(tr.fraction, 1.0f);
    EXPECT_EQ(tr.end, (Vector3{100, 0, 0}));
    EXPECT_EQ(tr.entity, nullptr);
}

}  // namespace
