// Trains, lifts and the turning train on a compiled hall: start 0.2 s after
// spawn and 25 units at 100 in 0.3 s, the corners' acceleration frame by
// frame, teleport corners, toggling, pathtargets (also one that takes the
// train away), the elevator trigger, corners at one spot that must not
// chain without end, the lift's floor buttons riding along, and the turn
// of the turning train.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/world/mover.h"
#include "game/world/world_rides.h"
#include "support/world_fixture.h"

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// Level times at which RecordUse ran, so the size counts the firings. An entity's use is a plain
// function pointer and cannot carry test state, hence file scope.
std::vector<float> fired_at;
void RecordUse(Edict* /*self*/, Edict* /*other*/, Edict* /*activator*/) {
    fired_at.push_back(level.time);
}
Edict* doomed = nullptr;
void FreeDoomed(Edict* /*self*/, Edict* /*other*/, Edict* /*activator*/) {
    ED_Free(doomed);
}

// Builds the entity text of one corner. A null target leaves the key out, which makes the corner
// the end of its path; the pairs in more follow the fixed keys.
std::string Corner(const char* name, const char* target, const char* origin, const Keys& more = {}) {
    Keys keys = {{"targetname", name}, {"origin", origin}};
    if (target) {
        keys.emplace_back("target", target);
    }
    keys.insert(keys.end(), more.begin(), more.end());
    return EntityBlock("path_corner", keys);
}

class TrainTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        fired_at.clear();
        doomed = nullptr;
    }

    // The train model *4 (x 200..232, y 100..132, z 0..16, compiled one unit
    // larger on every side: a corner at 199 99 -1 puts its origin at 0) with
    // these keys and this corner text; its first corner is "a".
    Edict* LoadTrain(const Keys& keys, const std::string& corners, const char* classname = "func_train") {
        Keys all = {{"model", "*4"}, {"target", "a"}};
        all.insert(all.end(), keys.begin(), keys.end());
        LoadGameMap("rides", WORLD_BLOCK + EntityBlock(classname, all) + corners);
        return FindClass(classname);
    }

    // The x distance covered in each frame until the train is at `x` with
    // its leg over (or the limit).
    std::vector<float> StepsTo(Edict* train, float x, int limit) {
        std::vector<float> steps;
        for (int i = 0; i < limit; ++i) {
            const float before = train->s.origin[0];
            Frame();
            steps.push_back(train->s.origin[0] - before);
            // Position alone is not enough: a train passing through x with its velocity still set
            // has not finished its leg. The step was stored before this check, so the last entry
            // is the one that lands on x.
            if (train->s.origin[0] == x && train->velocity[0] == 0.0f) {
                break;
            }
        }
        return steps;
    }
};

TEST_F(TrainTest, StartsTwoFramesAfterSpawnAndCovers25UnitsAt100In3Frames) {
    // The model's lowest corner is at x 199, so corner b at 224 means an origin of 224 - 199 = 25.
    // A frame lasts 0.1 s, so speed 100 gives steps of 10, 10 and the remaining 5.
    Edict* train = LoadTrain({}, Corner("a", "b", "199 99 -1") + Corner("b", nullptr, "224 99 -1", {{"wait", "-1"}}));
    ASSERT_NE(train, nullptr);
    EXPECT_EQ(train->dmg, 100);
    EXPECT_FLOAT_EQ(train->mover.speed, 100.0f);
    const float spawned = level.time;
    Frame();   // find: placed at the first corner
    EXPECT_EQ(train->s.origin, (Vector3{0, 0, 0})) << "its lowest corner stands on the corner";
    EXPECT_EQ(train->velocity, (Vector3{0, 0, 0}));
    Frame();   // next: the leg starts
    EXPECT_NEAR(level.time - spawned, 0.2f, 1e-4f);
    EXPECT_EQ(train->target_ent, FindTarget("b"));
    // Bit 0x1 marks a running train. This one has no targetname, so it sets off by itself and has
    // the bit although its keys never asked for it.
    EXPECT_TRUE(train->spawnflags & 0x1);
    const std::vector<float> steps = StepsTo(train, 25, 20);
    EXPECT_EQ(steps, (std::vector<float>{10, 10, 5}));
    EXPECT_EQ(train->mover.state, MOVER_AT_TOP);
    RunFrames(10);
    EXPECT_FLOAT_EQ(train->s.origin[0], 25.0f) << "a negative wait ends the journey";
}

TEST_F(TrainTest, CornerAccelShapesTheLegLeavingIt) {
    struct Case {
        Keys corner;
        float accel, decel;
    };
    // The two keys cross over on their way to the mover: accel 20 alone arrives as decel 20 with
    // accel 1, and decel 4 alone arrives as accel 4 with decel 1. With 3 and 4 both given, the
    // mover gets accel 1 and decel 3, so the 4 goes unused. With neither, both equal the default
    // speed of 100.
    const Case cases[] = {
        {{{"accel", "20"}}, 1, 20},
        {{{"decel", "4"}}, 4, 1},
        {{{"accel", "3"}, {"decel", "4"}}, 1, 3},
        {{}, 100, 100},   // constant speed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.accel << "/" << c.decel);
        Edict* train = LoadTrain({}, Corner("a", "b", "199 99 -1", c.corner) +
                                         Corner("b", nullptr, "399 99 -1", {{"wait", "-1"}}));
        // The first frame places the train on a and the second starts the leg, so the mover has
        // the corner's values only now.
        RunFrames(2);
        EXPECT_FLOAT_EQ(train->mover.accel, c.accel);
        EXPECT_FLOAT_EQ(train->mover.decel, c.decel);
    }
}

// A leg of 200 units leaving a corner with accel 20 at speed 30 (units per
// frame): one more unit each frame, cruising at 30, slowing by at most 20 a
// frame, landing exactly on the corner.
TEST_F(TrainTest, AcceleratedLegFrameByFrame) {
    Edict* train = LoadTrain({{"speed", "30"}}, Corner("a", "b", "199 99 -1", {{"accel", "20"}}) +
                                                    Corner("b", nullptr, "399 99 -1", {{"wait", "-1"}}));
    RunFrames(2);
    // A leg set up at constant speed would have another think pending, and the steps below would
    // then say nothing about acceleration.
    ASSERT_EQ(train->think, Mover_AccelThink);
    const std::vector<float> steps = StepsTo(train, 200, 100);
    ASSERT_GE(steps.size(), 4u);
    EXPECT_EQ(steps[0], 0.0f) << "the first accelerated think only plans";
    EXPECT_EQ(steps[1], 1.0f);
    EXPECT_EQ(steps[2], 2.0f);
    EXPECT_EQ(steps[3], 3.0f);
    float total = 0;
    float top = 0;
    // Entry 0 is the planning frame without movement, so starting at 1 loses nothing from the
    // total and keeps steps[i - 1] inside the vector.
    for (size_t i = 1; i < steps.size(); ++i) {
        total += steps[i];
        top = std::max(top, steps[i]);
        if (steps[i] < steps[i - 1]) {
            EXPECT_LE(steps[i - 1] - steps[i], 20.0f + 1e-3f) << "frame " << i;
        }
    }
    EXPECT_NEAR(total, 200.0f, 0.25f);   // steps land on the network's 1/8 grid
    EXPECT_LE(top, 30.0f);
}

TEST_F(TrainTest, TeleportCornerJumpsAndConnectedOnesStop) {
    // Corner b teleports through spawnflag 1. Its x of 299 puts the origin at 100, and c at 324
    // would put it at 125. Exactly 100 after two frames means the train jumped the whole way and
    // has not yet moved toward c.
    Edict* train = LoadTrain({}, Corner("a", "b", "199 99 -1") + Corner("b", "c", "299 99 -1", {{"spawnflags", "1"}}) +
                                     Corner("c", nullptr, "324 99 -1", {{"wait", "-1"}}));
    Frame();
    Frame();   // the first leg teleports to b, then travels to c
    EXPECT_FLOAT_EQ(train->s.origin[0], 100.0f);
    // old_origin has to follow in the same frame, otherwise the two would lie 100 units apart and
    // the jump could pass for very fast travel.
    EXPECT_EQ(train->s.old_origin, train->s.origin);
    EXPECT_EQ(train->s.event, 23);
    EXPECT_EQ(train->target_ent, FindTarget("c"));

    // Now c teleports too. After the jump to b a second one is refused, the message names c's
    // origin and not b's, and the train ends at 100 without velocity instead of at 125.
    Edict* stuck = LoadTrain({}, Corner("a", "b", "199 99 -1") + Corner("b", "c", "299 99 -1", {{"spawnflags", "1"}}) +
                                     Corner("c", nullptr, "324 99 -1", {{"spawnflags", "1"}}));
    RunFrames(5);
    EXPECT_TRUE(Fake().Printed("connected teleport path_corners, see path_corner at (324 99 -1)\n"));
    EXPECT_FLOAT_EQ(stuck->s.origin[0], 100.0f) << "it stays at the first";
    EXPECT_EQ(stuck->velocity, (Vector3{0, 0, 0}));
}

TEST_F(TrainTest, CornersAtOneSpotWithoutWaitGoOnAFrameAtATime) {
    // One corner targeting itself, and a ring of two at one spot.
    const std::string layouts[] = {
        Corner("a", "a", "199 99 -1"),
        Corner("a", "b", "199 99 -1") + Corner("b", "a", "199 99 -1"),
    };
    for (const std::string& corners : layouts) {
        for (const char* classname : {"func_train", "func_lift", "func_train_rotating"}) {
            SCOPED_TRACE(classname);
            Edict* train = LoadTrain({{"speed", "100"}}, corners, classname);
            ASSERT_NE(train, nullptr);
            RunFrames(3);
            const Vector3 at = train->s.origin;
            RunFrames(20);   // does not recurse inside a frame; stays put
            EXPECT_EQ(train->s.origin, at);
            EXPECT_TRUE(train->spawnflags & 0x1);
            // A leg of length zero is over as soon as it begins, and these corners lead back to
            // themselves. Starting the next leg in the same call would therefore never return, so
            // it has to be left to a later think, and next_think must not lie in the past.
            EXPECT_GT(train->next_think, level.time - 1e-4f) << "always one more leg pending";
        }
    }
}

TEST_F(TrainTest, ToggleStopsAndResumesAndNegativeWaitPauses) {
    Edict* train = LoadTrain({{"targetname", "tram"}, {"spawnflags", "2"}},
                             Corner("a", "b", "199 99 -1") + Corner("b", "c", "299 99 -1", {{"wait", "-1"}}) +
                                 Corner("c", nullptr, "399 99 -1", {{"wait", "-1"}}));
    RunFrames(3);
    EXPECT_FLOAT_EQ(train->s.origin[0], 0.0f) << "a named train waits for its use";
    train->use(train, nullptr, nullptr);
    RunFrames(4);
    EXPECT_GT(train->s.origin[0], 0.0f);
    train->use(train, nullptr, nullptr);   // stops where it is
    const float stopped_at = train->s.origin[0];
    RunFrames(5);
    EXPECT_FLOAT_EQ(train->s.origin[0], stopped_at);
    train->use(train, nullptr, nullptr);   // on toward b, where it pauses
    // The rest of the way to b takes ten frames at most at speed 100; the frames after that show
    // that a wait of -1 holds the train there.
    RunFrames(30);
    EXPECT_FLOAT_EQ(train->s.origin[0], 100.0f);
    // With bit 0x1 cleared, the next use starts the train instead of stopping it, and that use
    // finds its leg to c already chosen.
    EXPECT_FALSE(train->spawnflags & 0x1);
    EXPECT_EQ(train->target_ent, FindTarget("c")) << "the next leg is set up";
    train->use(train, nullptr, nullptr);
    RunFrames(30);
    EXPECT_FLOAT_EQ(train->s.origin[0], 200.0f);
}

TEST_F(TrainTest, PathtargetFiresOnArrivalAndMayTakeTheTrainAway) {
    Edict* train = LoadTrain({}, Corner("a", "b", "199 99 -1") +
                                     Corner("b", "a", "224 99 -1", {{"pathtarget", "bell"}, {"wait", "1"}}) +
                                     EntityBlock("info_notnull", {{"targetname", "bell"}}));
    FindTarget("bell")->use = RecordUse;
    // Corner b is 25 units away, so six frames see the arrival while its wait of 1 s is still
    // running. That is why one firing is expected and Mover_TrainNext is still pending.
    RunFrames(6);
    ASSERT_EQ(fired_at.size(), 1u);
    // The pathtarget is fired by way of the corner's target field. If that were not put back, the
    // train would look for its next corner under the name "bell".
    EXPECT_EQ(FindTarget("b")->target, std::string("a")) << "the corner's own target is back";
    EXPECT_EQ(train->think, Mover_TrainNext);

    Edict* gone = LoadTrain({}, Corner("a", "b", "199 99 -1") + Corner("b", "a", "224 99 -1", {{"pathtarget", "bomb"}}) +
                                    EntityBlock("info_notnull", {{"targetname", "bomb"}}));
    // The firing now frees the train while its own arrival is being handled. Whatever runs after
    // the firing has to notice this and leave the entity alone, and the remaining frames would
    // show one that went on thinking.
    doomed = gone;
    FindTarget("bomb")->use = FreeDoomed;
    RunFrames(10);
    EXPECT_FALSE(gone->in_use);
}

TEST_F(TrainTest, ElevatorSendsTheTrainToTheCornerNamedByTheUser) {
    // No corner targets "up", so the train gets there through the elevator alone. Its z of 63 less
    // the model's -1 makes an origin height of 64.
    Edict* train = LoadTrain({{"targetname", "car"}},
                             Corner("a", "b", "199 99 -1") + Corner("b", nullptr, "299 99 -1", {{"wait", "-1"}}) +
                                 Corner("up", nullptr, "199 99 63", {{"wait", "-1"}}) +
                                 EntityBlock("trigger_elevator", {{"target", "car"}}));
    Edict* elevator = FindClass("trigger_elevator");
    RunFrames(2);
    ASSERT_EQ(elevator->use, Mover_ElevatorUse);
    Edict* caller = SpawnCharacter({0, 0, 40});
    elevator->use(elevator, caller, caller);
    EXPECT_TRUE(Fake().Printed("elevator used with no pathtarget\n"));
    caller->pathtarget = "nowhere";
    elevator->use(elevator, caller, caller);
    EXPECT_TRUE(Fake().Printed("elevator used with bad pathtarget: nowhere\n"));
    caller->pathtarget = "up";
    elevator->use(elevator, caller, caller);
    EXPECT_EQ(train->target_ent, FindTarget("up"));
    float highest = 0;
    for (int i = 0; i < 15; ++i) {
        Frame();
        // The 64 units take about seven frames and the train may leave again within the fifteen,
        // so the peak is kept rather than the final height.
        highest = std::max(highest, train->s.origin[2]);
    }
    EXPECT_FLOAT_EQ(highest, 64.0f) << "it went to the named corner";
    EXPECT_EQ(train->target_ent, FindTarget("b")) << "and from there on along its own path";

    // A trigger aimed at an entity of another class must not become usable: it reports the name
    // and its use stays null.
    LoadGameMap("rides", WORLD_BLOCK + EntityBlock("trigger_elevator", {{"target", "pressed"}}) +
                             EntityBlock("info_notnull", {{"targetname", "pressed"}}));
    RunFrames(2);
    EXPECT_TRUE(Fake().Printed("trigger_elevator target pressed is not a train\n"));
    EXPECT_EQ(FindClass("trigger_elevator")->use, nullptr);
}

TEST_F(TrainTest, NoiseFollowsTheMovingTrain) {
    Edict* train = LoadTrain({{"noise", "world/train"}, {"reactdelay", "0.5"}},
                             Corner("a", "b", "199 99 -1") + Corner("b", nullptr, "399 99 -1", {{"wait", "-1"}}));
    Edict* emitter = FindClass("train_noise");
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->handle, train);
    ASSERT_FALSE(Fake().sound_names.empty());
    // Sound indices count from 1 while the vector counts from 0, hence the minus one. The key has
    // no file ending, and ".wav" is added to it.
    EXPECT_EQ(Fake().sound_names[static_cast<size_t>(train->mover.sound_loop) - 1], "world/train.wav");
    RunFrames(4);
    EXPECT_NE(emitter->s.origin, (Vector3{0, 0, 0}));
    // The box spans y 100 to 132, so its middle is (100 + 132) / 2 = 116, and a journey along x
    // does not change that.
    EXPECT_FLOAT_EQ(emitter->s.origin[1], 116.0f) << "at the middle of the train's box";
}

class LiftTest : public WorldTest {};

TEST_F(LiftTest, FloorButtonsKeepTheirHeightAboveTheLift) {
    LoadGameMap("rides");
    Edict* lift = FindClass("func_lift");
    Edict* button = nullptr;
    // FindClass goes on from the entity passed in, so the loop walks through all the buttons and
    // keeps the last one that has a target2.
    for (Edict* e = nullptr; (e = FindClass("func_button", e)) != nullptr;) {
        if (e->target2) {
            button = e;
        }
    }
    ASSERT_TRUE(lift && button);
    Frame();   // find: at f1, its modelled place
    EXPECT_EQ(lift->s.origin, (Vector3{0, 0, 0}));
    EXPECT_EQ(button->mover_offset, 0);

    button->activate_flags |= 0x2;
    lift->use(lift, button, button);   // up to f2
    for (int i = 0; i < 40; ++i) {
        Frame();
        // Checked in each frame and not just at the end, so a button trailing the lift by one
        // frame fails. The 100 units take about ten frames; the others cover the lift standing at
        // f2.
        EXPECT_FLOAT_EQ(button->s.origin[2], lift->s.origin[2]) << "frame " << i;
    }
    EXPECT_FLOAT_EQ(lift->s.origin[2], 100.0f);
    EXPECT_FLOAT_EQ(lift->mover.speed, 100.0f);

    // Pressed up there, the button moves in at the lift's height and comes back.
    Edict* presser = SpawnCharacter({340, -140, 140});
    button->use(button, presser, presser);
    // The pressed position must be worked out from where the button is now. With the modelled
    // height of 0 the press would drag it 100 units down.
    EXPECT_FLOAT_EQ(button->mover.end_origin[2], 100.0f);
    RunFrames(50);
    EXPECT_EQ(button->mover.state, MOVER_AT_BOTTOM);
    EXPECT_FLOAT_EQ(button->s.origin[2], 100.0f);
    EXPECT_FLOAT_EQ(button->s.origin[0], 0.0f);
}

TEST_F(LiftTest, OffsetIsTheButtonsHeightOverTheLift) {
    // The lift's first corner 40 above its modelled place, a button modelled
    // where it stands: 40 below the lift's origin from then on.
    LoadGameMap("rides", WORLD_BLOCK +
                             EntityBlock("func_lift", {{"model", "*5"}, {"target", "f1"}, {"target2", "shaft"},
                                                       {"targetname", "lift"}}) +
                             EntityBlock("func_button", {{"model", "*6"}, {"target2", "shaft"}, {"angle", "0"}}) +
                             EntityBlock("func_button", {{"model", "*3"}, {"target2", "Shaft"}, {"angle", "0"}}) +
                             Corner("f1", "f2", "299 -201 39", {{"wait", "-1"}}) +
                             Corner("f2", nullptr, "299 -201 139", {{"wait", "-1"}}));
    Edict* lift = FindClass("func_lift");
    Edict* floor_button = FindClass("func_button");
    Edict* other = FindClass("func_button", floor_button);
    Frame();
    EXPECT_FLOAT_EQ(lift->s.origin[2], 40.0f);
    // The button's height of 0 less the lift's 40 gives -40. After the ride the lift stands at 139
    // + 1 = 140, so the button belongs at 140 - 40 = 100.
    EXPECT_EQ(floor_button->mover_offset, -40);
    EXPECT_EQ(other->mover_offset, 0) << "target2 is compared exactly";
    lift->use(lift, nullptr, nullptr);
    RunFrames(20);
    EXPECT_FLOAT_EQ(lift->s.origin[2], 140.0f);
    EXPECT_FLOAT_EQ(floor_button->s.origin[2], 100.0f);
    EXPECT_FLOAT_EQ(other->s.origin[2], 0.0f);
}

class TurningTrainTest : public TrainTest {};

TEST_F(TurningTrainTest, TurnsNinetyDegreesInTwoSecondsWithoutMoving) {
    LoadGameMap("rides");
    Edict* train = FindClass("func_train_rotating");
    ASSERT_NE(train, nullptr);
    Frame();   // find: origin on r1
    EXPECT_EQ(train->s.origin, (Vector3{0, 160, 120}));
    // One number serves all sides of the box, because a box fitted to the model at its first angle
    // would no longer hold it after a quarter turn.
    const float reach = train->maxs[0];
    EXPECT_GE(reach, 32.0f) << "a cube that holds it whichever way it turns";
    EXPECT_EQ(train->mins, (Vector3{-reach, -reach, -reach}));
    Frame();   // the leg to r2, at the same spot: it only turns
    EXPECT_TRUE(train->train_turning & TURN_ONLY);
    EXPECT_FLOAT_EQ(train->angular_velocity[1], 45.0f);
    const float started = level.time;
    // 90 degrees at 45 a second take 2 s, or 20 frames. The cap of 40 ends the loop if the turn
    // never stops, and the time check then fails.
    for (int i = 0; i < 40 && train->angular_velocity[1] != 0.0f; ++i) {
        Frame();
    }
    EXPECT_NEAR(level.time - started, 2.0f, 1e-3f);
    EXPECT_FLOAT_EQ(train->s.angles[1], 90.0f);
    EXPECT_EQ(train->s.origin, (Vector3{0, 160, 120}));
}

TEST_F(TurningTrainTest, TravellingLegTurnsOverItsFrames) {
    // 40 units in the 0.4 s given on the corner it leaves, turning 90
    // degrees over the frames of that leg.
    Edict* train = LoadTrain({}, Corner("a", "b", "199 99 -1", {{"duration", "0.4"}, {"rotate", "0 90 0"}}) +
                                     Corner("b", nullptr, "239 99 -1", {{"wait", "-1"}}),
                             "func_train_rotating");
    RunFrames(2);
    EXPECT_NEAR(train->mover.speed, 100.0f, 1e-3f);
    const float rate = train->angular_velocity[1];
    int frames = 0;
    float angle_before_snap = 0;
    for (; frames < 20 && train->velocity[0] != 0.0f; ++frames) {
        // Works out where the rate alone would bring the angle in the coming frame. The value from
        // the last pass is thus the turn before arrival sets the exact angle, so a wrong rate
        // cannot hide behind the final 90. Over four frames, for example, the rate would have to
        // be 90 / 0.4 = 225.
        angle_before_snap = train->s.angles[1] + rate * 0.1f;
        Frame();
    }
    EXPECT_NEAR(angle_before_snap, 90.0f, 1e-3f) << "the turn spreads over the leg's " << frames << " frames at "
                                                  << rate;
    // A turning train puts its origin itself on the corner, so it ends at 239; a func_train would
    // be at 239 - 199 = 40.
    EXPECT_FLOAT_EQ(train->s.origin[0], 239.0f);
    EXPECT_FLOAT_EQ(train->s.angles[1], 90.0f);
    EXPECT_EQ(train->angular_velocity, (Vector3{0, 0, 0}));
}

}  // namespace
