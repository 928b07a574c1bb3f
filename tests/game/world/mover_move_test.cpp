// The mover machinery on a compiled hall: constant-speed moves in whole
// frames plus one partial frame, accelerated moves frame by frame (with the
// cases whose plain arithmetic would run backward, stall or lose the
// number), angular moves, the team start rule and the rate safeguards.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/physics/physics.h"
#include "game/services/nav_services.h"
#include "game/world/mover.h"
#include "support/text_fixture.h"
#include "support/world_fixture.h"

namespace {

struct Arrival {
    Edict* ent;
    float time;
};
std::vector<Arrival> arrivals;

void RecordArrival(Edict* ent) {
    arrivals.push_back({ent, level.time});
}

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

class MoverTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        arrivals.clear();
        LoadGameMap("mover_hall");
        car = FindTarget("car");
        ASSERT_NE(car, nullptr);
    }

    static void MakeMover(Edict* ent, float speed, float accel, float decel) {
        ent->movetype = MOVETYPE_PUSH;
        ent->mover.speed = speed;
        ent->mover.accel = accel;
        ent->mover.decel = decel;
    }

    // Starts a move as the mover's own think would (the frame runs it).
    static void StartFromOwnThink(Edict* ent, const Vector3& dest) {
        Edict* saved = level.current_entity;
        level.current_entity = ent;
        Mover_MoveCalc(ent, dest, RecordArrival);
        level.current_entity = saved;
    }

    // Runs frames until the mover arrives (or the limit), recording the
    // distance covered in each frame along the x axis.
    std::vector<float> RunUntilArrival(Edict* ent, int limit) {
        std::vector<float> steps;
        for (int i = 0; i < limit && arrivals.empty(); ++i) {
            const float before = ent->s.origin[0];
            Frame();
            steps.push_back(ent->s.origin[0] - before);
        }
        return steps;
    }

    Edict* car = nullptr;
};

TEST_F(MoverTest, ConstantMovesCoverWholeFramesAndThenThePartialRest) {
    struct Case {
        float distance;
        float speed;
        std::vector<float> steps;   // the distance of each frame up to the arrival
    };
    const Case cases[] = {
        {25, 100, {10, 10, 5}},               // 2 whole frames, 5 units left: 0.3 s
        {64, 100, {10, 10, 10, 10, 10, 10, 4}},
        {10, 100, {10}},                      // exactly one frame: the final step at once
        {7.5f, 1000, {7.5f}},                 // shorter than one frame of travel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " at " << c.speed);
        arrivals.clear();
        MakeMover(car, c.speed, c.speed, c.speed);
        const Vector3 start = car->s.origin;
        const float started = level.time;
        StartFromOwnThink(car, {start[0] + c.distance, start[1], start[2]});
        const std::vector<float> steps = RunUntilArrival(car, 100);
        ASSERT_EQ(arrivals.size(), 1u);
        EXPECT_EQ(steps, c.steps);
        EXPECT_NEAR(arrivals[0].time - started, 0.1f * static_cast<float>(c.steps.size()), 1e-4f);
        EXPECT_EQ(car->s.origin[0], start[0] + c.distance);
        EXPECT_EQ(car->velocity, (Vector3{0, 0, 0}));
    }
}

TEST_F(MoverTest, MoveToWhereItStandsEndsAtOnceWithoutMotion) {
    MakeMover(car, 100, 100, 100);
    const Vector3 start = car->s.origin;
    StartFromOwnThink(car, start);
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(arrivals[0].time, level.time);
    Frame();
    EXPECT_EQ(car->s.origin, start);
}

// Two door-like leaves teamed, 64 and 128 units at speeds synchronised to
// the same 0.64 s of travel: they start in the same frame and arrive in the
// same frame, the seventh.
TEST_F(MoverTest, TeamStartsTogetherAndSyncedLeavesArriveTogether) {
    Edict* a = FindTarget("leaf_a");
    Edict* b = FindTarget("leaf_b");
    ASSERT_TRUE(a && b);
    MakeMover(a, 100, 100, 100);
    MakeMover(b, 200, 200, 200);
    a->teamchain = b;
    a->teammaster = a;
    b->teammaster = a;
    b->flags |= FL_TEAMSLAVE;
    // Both started from the master's think: the master's run covers its
    // slave, so both begin at once.
    const float started = level.time;
    StartFromOwnThink(a, {a->s.origin[0], a->s.origin[1] - 64, a->s.origin[2]});
    Edict* saved = level.current_entity;
    level.current_entity = a;
    Mover_MoveCalc(b, {b->s.origin[0], b->s.origin[1] + 128, b->s.origin[2]}, RecordArrival);
    level.current_entity = saved;
    EXPECT_EQ(a->think, Mover_MoveFinal);
    EXPECT_EQ(b->think, Mover_MoveFinal);

    for (int i = 0; i < 20 && arrivals.size() < 2; ++i) {
        Frame();
    }
    ASSERT_EQ(arrivals.size(), 2u);
    EXPECT_EQ(arrivals[0].time, arrivals[1].time);
    EXPECT_NEAR(arrivals[0].time - started, 0.7f, 1e-4f);
    EXPECT_EQ(a->s.origin[1], -64.0f);
    EXPECT_EQ(b->s.origin[1], 128.0f);
}

TEST_F(MoverTest, SlaveStartedOutsideItsMastersThinkWaitsOneFrame) {
    Edict* a = FindTarget("leaf_a");
    Edict* b = FindTarget("leaf_b");
    MakeMover(b, 100, 100, 100);
    b->teammaster = a;
    b->flags |= FL_TEAMSLAVE;
    level.current_entity = b;   // running itself is not enough: its master counts
    Mover_MoveCalc(b, {b->s.origin[0], b->s.origin[1] + 25, b->s.origin[2]}, RecordArrival);
    EXPECT_EQ(b->think, Mover_MoveBegin);
    EXPECT_NEAR(b->next_think - level.time, 0.1f, 1e-5f);
}

// Accelerated moves, per frame. Speeds are units per frame.
TEST_F(MoverTest, AcceleratedMovesFrameByFrame) {
    struct Case {
        const char* name;
        float distance, speed, accel, decel;
        std::vector<float> steps;   // to 1/8 unit, as the mover is placed
    };
    const Case cases[] = {
        // Speeds up by 5, cruises at 10, slows by 5 for the last step.
        {"ramp", 100, 10, 5, 5, {0, 5, 10, 10, 10, 10, 10, 10, 10, 10, 10, 5}},
        // Shorter than one accel step: the first think plans it as one step
        // and goes on to the final one: arrival 0.2 s after the start.
        {"short", 3, 20, 5, 5, {0, 3}},
        // The default plat rates over 9 units: the blend of the speeding-up
        // step would run the plat backward; it takes the planned top speed
        // (4.66 per frame) and then the rest instead.
        {"plat 20/5/5 over 9", 9, 20, 5, 5, {0, 4.625f, 4.375f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        arrivals.clear();
        car->mover = MoverState{};
        MakeMover(car, c.speed, c.accel, c.decel);
        const float start = car->s.origin[0];
        Mover_MoveCalc(car, {start + c.distance, car->s.origin[1], car->s.origin[2]}, RecordArrival);
        EXPECT_EQ(car->think, Mover_AccelThink);
        const std::vector<float> steps = RunUntilArrival(car, 1000);
        ASSERT_EQ(arrivals.size(), 1u);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(car->s.origin[0], start + c.distance);
        car->s.origin[0] = start;
        g_engine.link_entity(car);
    }
}

// Rate sets whose plain arithmetic runs backward, stalls or loses the
// number: every one goes forward only, stays a number and arrives.
TEST_F(MoverTest, AcceleratedMovesNeverRunBackwardAndAlwaysArrive) {
    struct Case {
        float distance, speed, accel, decel;
        int max_frames;
    };
    const Case cases[] = {
        {9, 20, 5, 5, 5},
        {13, 5, 1, 0.5f, 500},      // a slow crawl, but it gets there
        {7, 3, 2.5f, 0.25f, 100},
        {250, 40, 1, 3, 200},
        {1, 100, 0.5f, 0.5f, 10},
        {4.5f, 20, 5, 5, 5},
        {333, 17, 3, 7, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " " << c.speed << "/" << c.accel << "/" << c.decel);
        arrivals.clear();
        car->mover = MoverState{};
        MakeMover(car, c.speed, c.accel, c.decel);
        const float start = car->s.origin[0];
        Mover_MoveCalc(car, {start + c.distance, car->s.origin[1], car->s.origin[2]}, RecordArrival);
        const std::vector<float> steps = RunUntilArrival(car, c.max_frames);
        ASSERT_EQ(arrivals.size(), 1u) << "no arrival within " << c.max_frames << " frames";
        for (float step : steps) {
            ASSERT_TRUE(std::isfinite(step));
            ASSERT_GE(step, 0.0f);
        }
        EXPECT_NEAR(car->s.origin[0], start + c.distance, 0.0625f * static_cast<float>(steps.size()));
        car->s.origin[0] = start;
        g_engine.link_entity(car);
    }
}

// The step arithmetic on its own: the safe forms of a blend that is no
// number or not above zero, and of a next speed too small to be one.
TEST(MoverAccelStep, SafeForms) {
    struct Case {
        const char* name;
        MoverState in;
        float current_speed;
        float next_speed;
    };
    auto state = [](float speed, float accel, float decel, float move_speed, float current, float remaining,
                    float decel_distance) {
        MoverState m{};
        m.speed = speed;
        m.accel = accel;
        m.decel = decel;
        m.move_speed = move_speed;
        m.current_speed = current;
        m.remaining_distance = remaining;
        m.decel_distance = decel_distance;
        return m;
    };
    const Case cases[] = {
        // p + q = 0: the blend is infinite.
        {"infinite blend", state(20, 5, 5, 4, 0, 10, 6), 4, 0},
        // A planned top speed of 0: q is no number.
        {"blend of no number", state(20, 5, 5, 0, 0, 10, 6), 0, 0},
        // The blend is below 0 (the plat case).
        {"backward blend", state(20, 5, 5, 4.658911f, 0, 9, 4.5f), 4.658911f, 0},
        // Entering the slowing zone at full speed with a next speed of 0.0004.
        {"tiny next speed", state(1, 0.5f, 2, 1, 1, 3.5002f, 3), 1, 0},
        // A sound blend keeps its next speed: p 9, m 7.5, q -2.
        {"plain blend", state(10, 5, 5, 10, 5, 24, 15), 47.5f / 7.0f, 10.0f + 10.0f / 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoverState m = c.in;
        Mover_AccelStep(m);
        EXPECT_FLOAT_EQ(m.current_speed, c.current_speed);
        EXPECT_FLOAT_EQ(m.next_speed, c.next_speed);
    }
}

TEST(MoverRates, BadRatesTakeTheKindsDefaults) {
    struct Case {
        float value;
        float expected;
    };
    const Case cases[] = {{NaN, 40}, {Inf, 40}, {-Inf, 40}, {-5, 40}, {0, 40}, {12.5f, 12.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Edict ent{};
        ent.mover.speed = c.value;
        ent.mover.accel = c.value;
        ent.mover.decel = c.value;
        Mover_CheckRates(&ent, 40, 40, 40);
        EXPECT_EQ(ent.mover.speed, c.expected);
        EXPECT_EQ(ent.mover.accel, c.expected);
        EXPECT_EQ(ent.mover.decel, c.expected);
    }
}

TEST(MoverRates, WholeFramesAreAtLeastOneAndNeverOverflow) {
    EXPECT_EQ(Mover_WholeFrames(0.0999f), 1);
    EXPECT_EQ(Mover_WholeFrames(0.25f), 2);
    EXPECT_EQ(Mover_WholeFrames(NaN), 1);
    EXPECT_EQ(Mover_WholeFrames(1e20f), int64_t{1} << 40);
    EXPECT_EQ(Mover_WholeFrames(Inf), int64_t{1} << 40);
    EXPECT_GT(Mover_WholeFrames(1e9f), int64_t{1} << 31) << "beyond 32 bits";
}

TEST_F(MoverTest, MoveWithoutRatesStillArrivesAtTheDefaultSpeed) {
    MakeMover(car, NaN, NaN, NaN);
    const float start = car->s.origin[0];
    StartFromOwnThink(car, {start + 25, car->s.origin[1], car->s.origin[2]});
    const std::vector<float> steps = RunUntilArrival(car, 10);
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(steps, (std::vector<float>{10, 10, 5}));
}

TEST_F(MoverTest, AngularMoves) {
    struct Case {
        const char* name;
        int state;
        Vector3 start_angles, end_angles;
        float speed;
        int frames;
        Vector3 final_angles;
    };
    const Case cases[] = {
        // Nine whole frames leave a float's worth of turn for a tenth.
        {"opens toward end angles", MOVER_GOING_UP, {0, 0, 0}, {0, 90, 0}, 100, 10, {0, 90, 0}},
        {"closes toward start angles", MOVER_GOING_DOWN, {0, 0, 0}, {0, 90, 0}, 100, 0, {0, 0, 0}},
        {"less than a frame of travel", MOVER_GOING_UP, {0, 0, 0}, {0, 5, 0}, 100, 1, {0, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        arrivals.clear();
        car->s.angles = {0, 0, 0};
        MakeMover(car, c.speed, c.speed, c.speed);
        car->mover.state = c.state;
        car->mover.start_angles = c.start_angles;
        car->mover.end_angles = c.end_angles;
        Edict* saved = level.current_entity;
        level.current_entity = car;
        Mover_AngleMoveCalc(car, RecordArrival);
        level.current_entity = saved;
        int frames = 0;
        while (arrivals.empty() && frames < 50) {
            Frame();
            ++frames;
        }
        ASSERT_EQ(arrivals.size(), 1u);
        EXPECT_EQ(frames, c.frames);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(car->s.angles[i], c.final_angles[i], 1e-3f);
        }
        EXPECT_EQ(car->angular_velocity, (Vector3{0, 0, 0}));
    }
}

}  // namespace

namespace {

// A player riding the car to the end of a trip leaves a LAND node where it
// stands and a PLAT node where it boarded, paired, the car tied to them.
class RideNodeTest : public MoverTest {
protected:
    // The level's route nodes come from (and go to) a folder of the test's own.
    void SetUp() override {
        MoverTest::SetUp();
        base = TextFixture_NewBase("ride_nodes");
        Fake_SetCvar("basedir", base.c_str());
        Fake_SetCvar("cddir", "");
        Fake_SetCvar("game", "");
        LoadGameMap("mover_hall");
        car = FindTarget("car");
        ASSERT_NE(car, nullptr);
    }
    ~RideNodeTest() override { std::filesystem::remove_all(base); }

    // The player's own slot, or a body named "player" that no client runs
    // (and so never gets a route track).
    Edict* Rider(bool own_slot = true) {
        Edict* player = own_slot ? &g_edicts[1] : ED_Alloc();
        player->in_use = 1;
        player->classname = "player";
        player->mins = {-16, -16, -24};
        player->maxs = {16, 16, 32};
        player->solid = SOLID_BBOX;
        player->movetype = own_slot ? MOVETYPE_WALK : MOVETYPE_STEP;
        player->s.origin = {0, 0, 40.125f};
        player->groundentity = car;
        g_engine.link_entity(player);
        return player;
    }

    // One trip of the car 64 units up, with the rider carried by the frames
    // (standing on it all the way, as its own movement would find).
    void Trip(Edict* player) {
        MakeMover(car, 100, 100, 100);
        car->mover_rest_origin = car->s.origin;
        StartFromOwnThink(car, {car->s.origin[0], car->s.origin[1], car->s.origin[2] + 64});
        for (int i = 0; i < 20 && arrivals.empty(); ++i) {
            player->groundentity = car;
            player->groundentity_linkcount = car->link_count;
            Frame();
        }
        ASSERT_EQ(arrivals.size(), 1u);
    }

    std::filesystem::path base;
};

TEST_F(RideNodeTest, TripLeavesPairedLandAndPlatNodes) {
    Fake_SetCvar("nav_dynamic", "1");
    ASSERT_NE(level.node_set, nullptr);
    Edict* player = Rider();
    NavTrack* track = NAV_StartPlayerTrack(player);
    ASSERT_NE(track, nullptr);
    player->nav_route = track;
    Trip(player);
    ASSERT_EQ(level.node_set->count, 2);
    const NavNode* land = NAV_Node(0);
    const NavNode* plat = NAV_Node(1);
    ASSERT_TRUE(land && plat);
    EXPECT_EQ(land->flags & NAV_NODE_LAND, NAV_NODE_LAND);
    EXPECT_EQ(plat->flags & NAV_NODE_PLAT, NAV_NODE_PLAT);
    EXPECT_EQ(plat->paired, land->index);
    EXPECT_EQ(land->origin[2], player->s.origin[2]);
    EXPECT_EQ(plat->origin[2], player->s.origin[2] - 64);
    EXPECT_EQ(plat->linked, car);
    EXPECT_EQ(car->nav_node, land->index);
    EXPECT_EQ(track->current, land->index);
    EXPECT_EQ(car->mover_last_origin, car->s.origin);
}

TEST_F(RideNodeTest, NothingIsMadeWithoutTheNeeds) {
    struct Case {
        const char* name;
        const char* nav_dynamic;
        bool track;
    };
    for (const Case& c : {Case{"node dropping off", "0", true}, Case{"a player without a track", "1", false}}) {
        SCOPED_TRACE(c.name);
        Fake_SetCvar("nav_dynamic", c.nav_dynamic);
        Edict* player = Rider(c.track);
        player->nav_route = c.track ? NAV_StartPlayerTrack(player) : nullptr;
        arrivals.clear();
        Trip(player);
        EXPECT_EQ(level.node_set->count, 0);
        car->s.origin = {0, 0, 0};
        g_engine.link_entity(car);
    }
}

}  // namespace
