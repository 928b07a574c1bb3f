// Tossed things on compiled maps: falling, bouncing off floor and walls,
// coming to rest, rolling, landing props, water and team members.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/physics/physics.h"
#include "game/base/utils.h"
#include "support/world_fixture.h"

namespace {

// Throws 8-unit boxes into compiled maps and checks how the physics moves them from frame to
// frame. Throw spawns a box with its move type and velocity; a test then runs whole frames with
// Frame or RunFrames, or one step of a single entity with RunPhysics where the result of that step
// is to be measured. Follow condenses a run of frames into a Flight by comparing the velocity
// before and after each one. Every test loads its map before it throws.
const Vector3 GRENADE_MINS = {-4, -4, -4};
const Vector3 GRENADE_MAXS = {4, 4, 4};
constexpr int SHOT_MASK = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_MONSTER;

class TossTest : public WorldTest {
protected:
    Edict* Throw(int movetype, const Vector3& origin, const Vector3& velocity) {
        Edict* e = SpawnBox(origin, GRENADE_MINS, GRENADE_MAXS, movetype);
        e->clip_mask = SHOT_MASK;
        e->velocity = velocity;
        return e;
    }
};

// Zero velocity alone is not rest: a thing at the top of its arc or stopped in flight by a wall
// has no ground under it.
bool Resting(const Edict* e) {
    return e->velocity == Vector3{0, 0, 0} && e->groundentity != nullptr;
}

// What a throw did over a number of frames in the box room.
struct Flight {
    int floor_bounces = 0;     // falling turned into rising
    int wall_bounces = 0;      // a horizontal component changed sign
    int rest_frame = -1;       // first frame found resting
};

// The frame step is passed in because this free function has no fixture to call Frame on. Only the
// velocities at both ends of a frame are seen, so two reversals on one axis within a frame cancel
// out.
Flight Follow(Edict* e, int frames, const std::function<void()>& frame) {
    Flight f;
    for (int n = 0; n < frames; ++n) {
        const Vector3 before = e->velocity;
        frame();
        // -120 turning into 60 counts, but a fall that ends the frame at 0 is a landing and adds
        // nothing.
        if (before[2] < 0 && e->velocity[2] > 0) {
            ++f.floor_bounces;
        }
        for (int i = 0; i < 2; ++i) {
            // The product is negative only when the sign flips: 500 to -250 counts, 500 to 0 does
            // not. Hitting a corner in one frame counts twice, once for each axis.
            if (before[i] * e->velocity[i] < 0) {
                ++f.wall_bounces;
            }
        }
        // Keeps the first resting frame only; a thing that starts moving again later does not
        // reset it.
        if (f.rest_frame < 0 && Resting(e)) {
            f.rest_frame = n;
        }
    }
    return f;
}

TEST_F(TossTest, GrenadeBouncesOffWallsAndFloorUntilItRests) {
    LoadMap("box_room");
    Edict* g = Throw(MOVETYPE_BOUNCE, {0, 0, 64}, {500, 260, 250});
    const Flight f = Follow(g, 120, [&] { Frame(); });
    EXPECT_GE(f.wall_bounces, 2);
    EXPECT_GE(f.floor_bounces, 2);
    ASSERT_GE(f.rest_frame, 0);
    EXPECT_EQ(g->groundentity, Ent(0));
    // The box reaches 4 below its origin, so on the floor at 0 the origin sits near 4. Walls at
    // 128 likewise stop it at 124, with half a unit of slack below.
    EXPECT_NEAR(g->s.origin[2], 4.0f, 0.2f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(g->s.origin[i], -124.5f);
        EXPECT_LT(g->s.origin[i], 124.5f);
    }
    // Once down it stays down.
    const Vector3 rest = g->s.origin;
    RunFrames(20);
    EXPECT_EQ(g->s.origin, rest);
}

struct TossCase {
    // Also used as the suffix of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    int movetype;
    Vector3 velocity;
    bool rests;             // within 60 frames
    int max_floor_bounces;  // -1: any
    bool keeps_height;      // no gravity
};

class TossKindTest : public TossTest, public ::testing::WithParamInterface<TossCase> {};

TEST_P(TossKindTest, EachKindFallsBouncesAndStopsItsOwnWay) {
    const TossCase& c = GetParam();
    LoadMap("box_room");
    Edict* e = Throw(c.movetype, {0, 0, 64}, c.velocity);
    const Flight f = Follow(e, 60, [&] { Frame(); });
    // Checked both ways: a row with false fails if even one frame finds the thing resting.
    EXPECT_EQ(f.rest_frame >= 0, c.rests) << c.name;
    if (c.max_floor_bounces >= 0) {
        EXPECT_LE(f.floor_bounces, c.max_floor_bounces) << c.name;
    }
    // Height is read after the last frame only, so a thing that bounces may have been higher in
    // between.
    if (c.keeps_height) {
        EXPECT_FLOAT_EQ(e->s.origin[2], 64.0f) << c.name;
    } else {
        EXPECT_LT(e->s.origin[2], 64.0f) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TossKindTest,
    ::testing::Values(
        // Comes down and stays at the first floor contact.
        TossCase{"toss", MOVETYPE_TOSS, {100, 0, 0}, true, 0, false},
        // Bounces a few times (each at half the speed it came in with) first.
        TossCase{"bounce", MOVETYPE_BOUNCE, {100, 0, 0}, true, -1, false},
        // Mirrors off every surface, never rests.
        TossCase{"bounce_facing", MOVETYPE_BOUNCE_FACING, {100, 0, -300}, false, -1, false},
        // No gravity: flies level into the wall and stops against it.
        TossCase{"fly_missile", MOVETYPE_FLYMISSILE, {400, 0, 0}, false, 0, true},
        TossCase{"fly", MOVETYPE_FLY, {0, 400, 0}, false, 0, true}),
    [](const auto& row) { return std::string(row.param.name); });

struct ReboundCase {
    // Downward speed as a positive number; the throw negates it.
    float fall_speed;
    bool keeps_bouncing;
};

class GrenadeReboundTest : public TossTest, public ::testing::WithParamInterface<ReboundCase> {};

TEST_P(GrenadeReboundTest, ARiseOfSixtyOrMoreKeepsItBouncing) {
    // Half a unit above the floor: after gravity it comes in at fall + 80
    // and leaves at half of that (overbounce 1.5).
    const ReboundCase& c = GetParam();
    LoadMap("box_room");
    Edict* g = Throw(MOVETYPE_BOUNCE, {0, 0, 4.5f}, {0, 0, -c.fall_speed});
    // A single step, so that the speed measured is that of the first contact alone.
    RunPhysics(g);
    if (c.keeps_bouncing) {
        EXPECT_EQ(g->groundentity, nullptr);
        EXPECT_NEAR(g->velocity[2], 0.5f * (c.fall_speed + 80.0f), 0.01f);
    } else {
        EXPECT_EQ(g->groundentity, Ent(0));
        EXPECT_EQ(g->velocity, (Vector3{0, 0, 0}));
    }
}

// The middle rows stand on either side of the limit: 40 comes in at 120 and leaves at 60, which
// keeps it going; 39 comes in at 119 and would leave at 59.5, so it settles.
INSTANTIATE_TEST_SUITE_P(Speeds, GrenadeReboundTest,
                         ::testing::Values(ReboundCase{100, true}, ReboundCase{40, true}, ReboundCase{39, false},
                                           ReboundCase{0, false}));

TEST_F(TossTest, BounceFacingTurnsToItsVelocity) {
    LoadMap("box_room");
    Edict* e = Throw(MOVETYPE_BOUNCE_FACING, {0, 0, 8}, {0, 0, -300});
    RunPhysics(e);
    ASSERT_GT(e->velocity[2], 0.0f);   // mirrored off the floor (overbounce 2)
    // Gravity adds 80 before the floor is met, so 300 comes in as 380, and all of it is given
    // back.
    EXPECT_NEAR(e->velocity[2], 380.0f, 0.01f);
    Vector3 expected;
    // Converted from the velocity after the bounce, so angles left over from the way down would
    // not match.
    Vec_ToAngles(e->velocity, expected);
    EXPECT_EQ(e->s.angles, expected);
}

TEST_F(TossTest, RollerSlowsOnTheFloorTurnsAndSpins) {
    LoadMap("box_room");
    Edict* r = Throw(MOVETYPE_ROLL_SLIDE, {-100, 0, 4.25f}, {0, 200, 0});
    float last_speed = 200.0f;
    for (int n = 0; n < 5; ++n) {
        Frame();
        // Horizontal speed only, so small vertical movement on the floor cannot upset the
        // comparison.
        const float speed = std::hypot(r->velocity[0], r->velocity[1]);
        EXPECT_LT(speed, last_speed) << n;
        last_speed = speed;
        EXPECT_EQ(r->groundentity, nullptr);   // a roller never settles
    }
    EXPECT_GT(r->s.origin[1], 20.0f);
    EXPECT_NEAR(r->s.angles[YAW], 90.0f, 0.5f);   // turned to its heading
    EXPECT_LT(r->angular_velocity[0], 0.0f);        // rolls forward
    EXPECT_NEAR(r->s.origin[2], 4.0f, 0.5f);
}

TEST_F(TossTest, LandedBreakablePropBecomesAStepperWithItsLandingSound) {
    LoadMap("box_room");
    struct PropCase {
        const char* classname;
        const char* sound;
    };
    for (const PropCase& c : {PropCase{"props_trashcanA", "world/trash2.wav"},
                              PropCase{"props_crate_bust_32", "world/crate2.wav"}, PropCase{"props_chair", nullptr}}) {
        Fake().sounds.clear();
        // Placed on the floor, with the ground set below, so the first step already finds it
        // landed and no fall has to be simulated.
        Edict* p = Throw(MOVETYPE_TOSS, {0, 0, 4}, {0, 0, 0});
        p->classname = c.classname;
        p->groundentity = Ent(0);
        p->prop_break_state = 1;
        p->prop_landed = 1;
        RunPhysics(p);
        EXPECT_EQ(p->movetype, MOVETYPE_STEP) << c.classname;
        EXPECT_EQ(p->prop_landed, 0) << c.classname;
        if (c.sound) {
            ASSERT_EQ(Fake().sounds.size(), 1u) << c.classname;
            // Sound indices start at 1, the list of names at 0.
            EXPECT_EQ(Fake().sound_names.at(static_cast<size_t>(Fake().sounds[0].index - 1)), c.sound);
            EXPECT_EQ(Fake().sounds[0].channel, 0);
            EXPECT_FLOAT_EQ(Fake().sounds[0].volume, 1.0f);
            EXPECT_FLOAT_EQ(Fake().sounds[0].attenuation, 1.0f);
        } else {
            EXPECT_TRUE(Fake().sounds.empty()) << c.classname;
        }
        RunPhysics(p);   // now a stepper: no second landing sound
        // The list was not cleared between the two steps, so an unchanged count shows that the
        // second was silent.
        EXPECT_EQ(Fake().sounds.size(), c.sound ? 1u : 0u);
        // The next prop is spawned at the same spot and must not start inside this one.
        ED_Free(p);
    }
}

TEST_F(TossTest, TossLandingPropSoundsOnceAndStandsAsAStepper) {
    LoadMap("box_room");
    Edict* crate = Throw(MOVETYPE_TOSS, {0, 0, 4}, {0, 0, 0});
    crate->classname = "props_crate_bust_48";
    crate->groundentity = Ent(0);
    // Here tossland marks the landing, in place of the break state and landed fields of the test
    // above.
    crate->tossland = 1;
    RunPhysics(crate);
    EXPECT_EQ(crate->movetype, MOVETYPE_STEP);
    ASSERT_EQ(Fake().sounds.size(), 1u);
    EXPECT_EQ(Fake().sound_names.at(static_cast<size_t>(Fake().sounds[0].index - 1)), "world/crate2.wav");
    RunPhysics(crate);
    EXPECT_EQ(Fake().sounds.size(), 1u);
}

TEST_F(TossTest, WaterLevelFollowsTheContentsAtTheOrigin) {
    LoadMap("liquids");
    // Falling into the east-flowing pool at x -480..-224, z 0..128.
    Edict* wet = Throw(MOVETYPE_TOSS, {-350, 0, 200}, {0, 0, -400});
    Edict* dry = Throw(MOVETYPE_TOSS, {400, 0, 200}, {0, 0, -400});
    // Unslowed, 400 over 0.3 seconds covers 120 units, from 200 down to 80 and so below the
    // surface at 128.
    RunFrames(3);
    EXPECT_LT(wet->s.origin[2], 128.0f);
    EXPECT_NE(wet->water_type & CONTENTS_WATER, 0);
    EXPECT_EQ(wet->water_level, 1);
    EXPECT_EQ(dry->water_type & CONTENTS_LIQUID, 0);
    EXPECT_EQ(dry->water_level, 0);
}

TEST_F(TossTest, TeamMembersRideWithTheirMaster) {
    LoadMap("box_room");
    Edict* master = Throw(MOVETYPE_TOSS, {0, 0, 64}, {100, 0, 0});
    // Starts 50 units off with no speed of its own, so it can share the master's origin only by
    // being carried there.
    Edict* slave = Throw(MOVETYPE_TOSS, {-50, -50, 64}, {0, 0, 0});
    slave->flags |= FL_TEAMSLAVE;
    master->teamchain = slave;
    slave->teammaster = master;
    Frame();
    EXPECT_EQ(slave->s.origin, master->s.origin);
    EXPECT_GT(master->s.origin[0], 0.0f);
}

// A think function is a plain pointer and cannot capture, hence the global; a test must zero it
// before counting.
int thinks;
void CountThink(Edict* /*self*/) {
    ++thinks;
}

TEST_F(TossTest, ThinksRunOnTimeWhileFlyingAndResting) {
    LoadMap("box_room");
    thinks = 0;
    Edict* g = Throw(MOVETYPE_BOUNCE, {0, 0, 4}, {0, 0, 0});
    g->groundentity = Ent(0);
    g->think = CountThink;
    // With frames of 0.1 seconds the first two end before this time and the third reaches it.
    g->next_think = 0.3f;
    RunFrames(2);
    EXPECT_EQ(thinks, 0);
    RunFrames(1);
    EXPECT_EQ(thinks, 1);
}

}  // namespace
