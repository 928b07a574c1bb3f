// The moves shared by the movement types, on compiled maps: velocity
// clipping, the sliding fly move, the plain push with its contacts, the
// in-place test and the dispatch by movement type.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/physics/physics.h"
#include "game/base/utils.h"
#include "support/world_fixture.h"

namespace {

// Half a side is 4 units, so a box flush with a surface has its origin 4 units from it: x 124 at
// the east wall (x 128), z 4 on the floor (z 0).
const Vector3 SMALL_MINS = {-4, -4, -4};
const Vector3 SMALL_MAXS = {4, 4, 4};
// Projectiles hit boxes (characters and props) as well as the map.
constexpr int SHOT_MASK = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_MONSTER;

// One velocity clipped against one plane. `blocked` depends on the plane's tilt alone: a normal
// pointing up counts as floor, a level one as wall, and the ceiling row, pointing down, reports 0.
struct ClipCase {
    const char* name;
    Vector3 in;
    Vector3 normal;
    // Scales the part of the velocity that is taken out along the normal: 1 leaves none of it, 1.5
    // gives half of it back as a bounce, 2 mirrors it.
    float overbounce;
    Vector3 out;
    int blocked;
};

class ClipVelocityTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipVelocityTest, RemovesTheIntoPlanePartAndReportsFloorsAndWalls) {
    const ClipCase& c = GetParam();
    Vector3 out{};
    EXPECT_EQ(Phys_ClipVelocity(c.in, c.normal, out, c.overbounce), c.blocked);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(out[i], c.out[i]) << c.name << " component " << i;
    }
}

// The slope row worked through: (0, 0, -100) dot (0, 0.6, 0.8) is -80, and taking -80 times the
// normal away gives (0, 48, -100 + 64) = (0, 48, -36). The fall turns partly into sideways speed,
// so z stays negative.
INSTANTIATE_TEST_SUITE_P(
    Planes, ClipVelocityTest,
    ::testing::Values(ClipCase{"floor", {100, 0, -200}, {0, 0, 1}, 1.0f, {100, 0, 0}, PHYS_BLOCKED_FLOOR},
                      ClipCase{"floor bounce", {100, 0, -200}, {0, 0, 1}, 1.5f, {100, 0, 100}, PHYS_BLOCKED_FLOOR},
                      ClipCase{"wall", {100, 50, 0}, {-1, 0, 0}, 1.0f, {0, 50, 0}, PHYS_BLOCKED_WALL},
                      ClipCase{"wall mirror", {100, 50, 0}, {-1, 0, 0}, 2.0f, {-100, 50, 0}, PHYS_BLOCKED_WALL},
                      ClipCase{"ceiling", {0, 0, 300}, {0, 0, -1}, 1.0f, {0, 0, 0}, 0},
                      // Leftovers below 0.1 in size become exactly 0.
                      ClipCase{"tiny rest", {0.05f, -0.09f, -10}, {0, 0, 1}, 1.0f, {0, 0, 0}, PHYS_BLOCKED_FLOOR},
                      ClipCase{"slope", {0, 0, -100}, {0, 0.6f, 0.8f}, 1.0f, {0, 48, -36}, PHYS_BLOCKED_FLOOR}),
    [](const auto& row) {
        // gtest accepts only letters, digits and underscores in the name of a parameterized test,
        // so the spaces of the readable case names are replaced.
        std::string n = row.param.name;
        for (char& ch : n) {
            if (ch == ' ') ch = '_';
        }
        return n;
    });

class PhysicsTest : public WorldTest {};

// ---------------------------------------------------------------------------
// The fly move, in the box room (interior -128..128 x/y, 0..128 z).

TEST_F(PhysicsTest, FlyMoveMakesTheWholeMoveInTheOpen) {
    LoadMap("box_room");
    Edict* e = SpawnBox({0, 0, 64}, SMALL_MINS, SMALL_MAXS, MOVETYPE_FLY);
    e->velocity = {100, 50, 0};
    EXPECT_EQ(Phys_FlyMove(e, FRAME_TIME, MASK_WORLD), PHYS_MOVE_WHOLE);
    EXPECT_FLOAT_EQ(e->s.origin[0], 10.0f);
    EXPECT_FLOAT_EQ(e->s.origin[1], 5.0f);
    EXPECT_EQ(e->groundentity, nullptr);
}

// The box's east face starts at x 122, 6 units short of the wall, while the frame asks for 20. The
// wall is met after 30% of the frame, when y has gained only 3, so a y above 5 proves that the
// remaining time was spent sliding. A slide that uses up the frame still counts as a whole move.
TEST_F(PhysicsTest, FlyMoveSlidesAlongAWallAndStopsInACorner) {
    LoadMap("box_room");
    // Heading into the east wall at a slant: the x part goes, the y part
    // stays, and the rest of the move slides along the wall.
    Edict* e = SpawnBox({118, 0, 64}, SMALL_MINS, SMALL_MAXS, MOVETYPE_FLY);
    e->velocity = {200, 100, 0};
    EXPECT_EQ(Phys_FlyMove(e, FRAME_TIME, MASK_WORLD), PHYS_MOVE_WHOLE);
    EXPECT_NEAR(e->s.origin[0], 124.0f, 0.1f);
    EXPECT_GT(e->s.origin[1], 5.0f);
    EXPECT_FLOAT_EQ(e->velocity[0], 0.0f);
    EXPECT_FLOAT_EQ(e->velocity[1], 100.0f);

    // Straight into the north-east corner: nothing is left to slide along.
    Edict* c = SpawnBox({118, 118, 64}, SMALL_MINS, SMALL_MAXS, MOVETYPE_FLY);
    c->velocity = {200, 200, 0};
    EXPECT_EQ(Phys_FlyMove(c, FRAME_TIME, MASK_WORLD), PHYS_BLOCKED_WALL);
    EXPECT_EQ(c->velocity, (Vector3{0, 0, 0}));
    EXPECT_NEAR(c->s.origin[0], 124.0f, 0.1f);
    EXPECT_NEAR(c->s.origin[1], 124.0f, 0.1f);
}

TEST_F(PhysicsTest, FlyMoveLandingOnTheWorldTakesItAsGround) {
    LoadMap("box_room");
    Edict* e = SpawnBox({0, 0, 10}, SMALL_MINS, SMALL_MAXS, MOVETYPE_STEP);
    e->velocity = {50, 0, -200};
    const int blocked = Phys_FlyMove(e, FRAME_TIME, MASK_WORLD);
    // Only the floor bit is tested, so other bits in the result would not fail this.
    EXPECT_EQ(blocked & PHYS_BLOCKED_FLOOR, PHYS_BLOCKED_FLOOR);
    EXPECT_EQ(e->groundentity, Ent(0));
    EXPECT_NEAR(e->s.origin[2], 4.0f, 0.1f);
    EXPECT_FLOAT_EQ(e->velocity[2], 0.0f);
    EXPECT_GT(e->s.origin[0], 0.0f);   // the rest of the move slid along the floor
}

// The box spans x 132 to 140, wholly behind the wall's inner face at 128. Its velocity runs
// parallel to the wall, so the stop comes from the start position and not from the direction of
// travel.
TEST_F(PhysicsTest, FlyMoveStartingInsideAWallStopsDead) {
    LoadMap("box_room");
    Edict* e = SpawnBox({136, 0, 64}, SMALL_MINS, SMALL_MAXS, MOVETYPE_FLY);
    e->velocity = {0, 100, 0};
    EXPECT_EQ(Phys_FlyMove(e, FRAME_TIME, MASK_WORLD), PHYS_BLOCKED_ALL);
    EXPECT_EQ(e->velocity, (Vector3{0, 0, 0}));
    // The in-place test returns the entity that the box is stuck in, here the world (entity 0),
    // and null where there is room.
    EXPECT_EQ(Phys_TestPosition(e), Ent(0));
    e->s.origin = {0, 0, 64};
    EXPECT_EQ(Phys_TestPosition(e), nullptr);
}

struct ContactCase {
    const char* name;
    bool mover_flies;
    // Also picks the kind of contact: above 64 the mover is dropped onto the other's head,
    // otherwise it walks into its side.
    float mover_z;          // the mover's origin height (the other's top is at 32 + 32 = 64)
    int result;
    // Velocity must be exactly zero afterwards. False for the climber, which is blocked as well
    // but leaves with a backward push.
    bool stopped;
};

class CharacterContactTest : public PhysicsTest, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(CharacterContactTest, MeetingACharacterStopsSlidesOffOrBacksAway) {
    const ContactCase& c = GetParam();
    LoadMap("box_room");
    Edict* other = SpawnCharacter({40, 0, 32});
    Edict* e = SpawnCharacter({0, 0, c.mover_z});
    e->movetype = MOVETYPE_STEP;
    if (c.mover_flies) {
        e->flags |= FL_FLY;
    }
    // Both speeds are ample for one frame: 60 units down from just above the head, or 40 units
    // sideways across a gap of 8 (origins 40 apart, each box 16 to a side).
    e->velocity = c.mover_z > 64 ? Vector3{0, 0, -600} : Vector3{400, 0, 0};
    // The mover was spawned at x 0, clear of the other, so it is shifted over the head here and
    // linked again to let the engine know its new place.
    if (c.mover_z > 64) {
        e->s.origin = {40, 0, c.mover_z};
        g_engine.link_entity(e);
    }
    const int result = Phys_FlyMove(e, FRAME_TIME, MASK_STEP);
    EXPECT_EQ(result, c.result) << c.name;
    if (c.stopped) {
        EXPECT_EQ(e->velocity, (Vector3{0, 0, 0}));
    }
    if (c.mover_flies) {
        EXPECT_FLOAT_EQ(e->velocity[0], -32.0f);   // facing +x: backs away
        // Contact also ends the climb, since the flag is cleared.
        EXPECT_EQ(e->flags & FL_FLY, 0u);
    }
    if (result == PHYS_MOVE_OFF_HEAD) {
        EXPECT_FLOAT_EQ(e->velocity[2], 220.0f);
        // The sideways throw is checked as a range; only the upward 220 is exact.
        EXPECT_GE(e->velocity[0], 0.0f);
        EXPECT_LE(e->velocity[0], 128.0f);
    }
    // The character that was run into must not be pushed.
    EXPECT_EQ(other->s.origin, (Vector3{40, 0, 32}));
}

INSTANTIATE_TEST_SUITE_P(Contacts, CharacterContactTest,
                         ::testing::Values(ContactCase{"side", false, 32, PHYS_BLOCKED_ALL, true},
                                           ContactCase{"on_head", false, 90, PHYS_MOVE_OFF_HEAD, false},
                                           ContactCase{"climber", true, 32, PHYS_BLOCKED_ALL, false}),
                         [](const auto& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------
// The plain push and its contacts.

std::vector<std::string> contacts;

// Touch callbacks are plain functions without user data, so they log to the shared list. Each
// entry holds who was called, with whom, and whether a plane came along, which lets one comparison
// check both order and arguments.
void MoverTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* /*surface*/) {
    contacts.push_back(std::string("mover ") + std::to_string(G_EntityNumber(self)) + "->" +
                       std::to_string(G_EntityNumber(other)) + (plane ? " plane" : " none"));
}

void OtherTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* /*surface*/) {
    contacts.push_back(std::string("other ") + std::to_string(G_EntityNumber(self)) + "->" +
                       std::to_string(G_EntityNumber(other)) + (plane ? " plane" : " none"));
}

// Removes the touched entity while the push that hit it is still under way.
void FreeOnTouch(Edict* self, Edict* /*other*/, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    ED_Free(self);
}

void TriggerTouch(Edict* self, Edict* other, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    contacts.push_back("trigger " + std::to_string(G_EntityNumber(self)) + "<-" +
                       std::to_string(G_EntityNumber(other)));
}

// The wall's near face is at x 32, so the mover stops at 32 - 4 = 28. There it spans 24 to 32 and
// overlaps the trigger, which covers 12 to 28.
TEST_F(PhysicsTest, PushEntityTouchesBothSidesOfAContactAndTheTriggersItEndsIn) {
    LoadMap("box_room");
    contacts.clear();
    Edict* mover = SpawnBox({0, 0, 64}, SMALL_MINS, SMALL_MAXS, MOVETYPE_TOSS);
    mover->clip_mask = SHOT_MASK;
    mover->touch = MoverTouch;
    Edict* wall = SpawnBox({40, 0, 64}, {-8, -32, -32}, {8, 32, 32}, MOVETYPE_NONE);
    wall->touch = OtherTouch;
    wall->clip_mask = 0;
    Edict* trigger = SpawnBox({20, 0, 64}, {-8, -8, -8}, {8, 8, 8}, MOVETYPE_NONE, SOLID_TRIGGER);
    trigger->touch = TriggerTouch;

    const TraceResult tr = Phys_PushEntity(mover, {100, 0, 0});
    EXPECT_LT(tr.fraction, 1.0f);
    EXPECT_EQ(tr.entity, wall);
    EXPECT_NEAR(mover->s.origin[0], 28.0f, 0.1f);
    const std::string m = std::to_string(G_EntityNumber(mover));
    const std::string w = std::to_string(G_EntityNumber(wall));
    const std::string t = std::to_string(G_EntityNumber(trigger));
    // The mover is told first and gets the plane, the entity it hit comes second without one, and
    // triggers follow once the mover has its final place.
    const std::vector<std::string> expected = {"mover " + m + "->" + w + " plane", "other " + w + "->" + m + " none",
                                               "trigger " + t + "<-" + m};
    EXPECT_EQ(contacts, expected);
}

// The first trace ends at the glass, whose touch frees it. The push then tries again from the
// start, and the trace returned is that of the second, unhindered try: fraction 1 and the full 100
// units.
TEST_F(PhysicsTest, PushEntityMovesOnWhenWhatItHitWentAway) {
    LoadMap("box_room");
    Edict* mover = SpawnBox({0, 0, 64}, SMALL_MINS, SMALL_MAXS, MOVETYPE_TOSS);
    mover->clip_mask = SHOT_MASK;
    Edict* glass = SpawnBox({40, 0, 64}, {-8, -32, -32}, {8, 32, 32}, MOVETYPE_NONE);
    glass->touch = FreeOnTouch;
    const TraceResult tr = Phys_PushEntity(mover, {100, 0, 0});
    EXPECT_FALSE(glass->in_use);
    EXPECT_EQ(tr.fraction, 1.0f);
    EXPECT_FLOAT_EQ(mover->s.origin[0], 100.0f);
}

// ---------------------------------------------------------------------------
// Dispatch and the plain helpers.

TEST_F(PhysicsTest, UnknownMovementTypesStopTheLevel) {
    SpawnWorld();
    // Covers values outside the range on both sides as well as MOVETYPE_WALK, which has a name but
    // no handler in the dispatch.
    for (int movetype : {-1, static_cast<int>(MOVETYPE_WALK), 12, 1000}) {
        Edict* e = ED_Alloc();
        e->movetype = movetype;
        try {
            SV_Physics(e);
            // Reached only if the call returned without raising the error.
            ADD_FAILURE() << movetype;
        } catch (const GameErrorRaised& err) {
            EXPECT_EQ(std::string(err.what()), "SV_Physics: bad movetype " + std::to_string(movetype));
        }
        ED_Free(e);
    }
}

int prethinks;
void CountPrethink(Edict* /*self*/) {
    ++prethinks;
}
void FreePrethink(Edict* self) {
    ED_Free(self);
}

TEST_F(PhysicsTest, PrethinkRunsFirstAndMayRemoveTheEntity) {
    SpawnWorld();
    prethinks = 0;
    Edict* e = ED_Alloc();
    e->movetype = MOVETYPE_NOCLIP;
    e->prethink = CountPrethink;
    e->velocity = {10, 0, 0};
    SV_Physics(e);
    EXPECT_EQ(prethinks, 1);
    // 10 units a second for a 0.1 s frame: the move still runs after the prethink.
    EXPECT_FLOAT_EQ(e->s.origin[0], 1.0f);

    // Removed by its prethink: the (bad) movement type is never looked at.
    Edict* gone = ED_Alloc();
    gone->movetype = MOVETYPE_WALK;
    gone->prethink = FreePrethink;
    // MOVETYPE_WALK raises an error when dispatched, so the absence of a throw shows that a freed
    // entity is left alone after its prethink.
    EXPECT_NO_THROW(SV_Physics(gone));
    EXPECT_FALSE(gone->in_use);
}

// The limit holds for each axis by itself, not for the length of the vector, so the direction may
// change. A NaN becomes 0; left in place it would fail the comparison, since NaN equals nothing.
TEST_F(PhysicsTest, VelocityIsClampedAndBrokenComponentsAreDropped) {
    SpawnWorld();
    Fake_SetCvar("sv_maxvelocity", "500");
    Edict* e = ED_Alloc();
    e->velocity = {900, -700, std::nanf("")};
    Phys_ClampVelocity(e);
    EXPECT_EQ(e->velocity, (Vector3{500, -500, 0}));
}

// The angles advance by the old spin first: 100 * 0.1 = 10 and -30 * 0.1 = -3. Then each component
// loses 60 towards zero: 100 becomes 40, while -30 stops at 0 instead of swinging over to +30.
TEST_F(PhysicsTest, AngularFrictionTurnsAndSlowsTheSpin) {
    SpawnWorld();
    Edict* e = ED_Alloc();
    e->angular_velocity = {100, -30, 0};
    Phys_AngularFriction(e);
    EXPECT_FLOAT_EQ(e->s.angles[0], 10.0f);
    EXPECT_FLOAT_EQ(e->s.angles[1], -3.0f);
    EXPECT_EQ(e->angular_velocity, (Vector3{40, 0, 0}));
}

}  // namespace
