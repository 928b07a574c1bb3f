// A level saved while an accelerated train carries two riders, a lift
// carries one with its floor button riding along, and a turning train is
// half way through its turn, comes back from the file and runs on frame for
// frame exactly as it would have without the save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/level/save.h"
#include "game/world/mover.h"
#include "game/world/world_rides.h"
#include "support/text_fixture.h"
#include "support/world_fixture.h"

namespace {

// Compared byte by byte, so frames must match to the last bit, with no tolerance, and 0 and -0
// count as different. This works because the fields leave no padding between them. A new field of
// another size could bring some in, and its undefined bytes would make equal frames differ.
struct Snapshot {
    Vector3 train, train_velocity, rider_a, rider_b, lift, lift_rider, button, spinner_angles;
    float current_speed, next_speed, remaining, train_next_think, lift_next_think;
    int32_t train_flags, spinner_turning;
    bool operator==(const Snapshot& o) const { return std::memcmp(this, &o, sizeof(*this)) == 0; }
};

class RidesSaveTest : public WorldTest {
protected:
    void SetUp() override {
        base = TextFixture_NewBase("rides_save");
        WorldTest::SetUp();
        // Three movers that are each busy in a different way. The train runs between x 199 and
        // -199, speeding up from a, slowing towards b and waiting there half a second. The lift
        // goes 100 units up and down with a second's wait at both ends, and its button is tied to
        // it by the shared target2. Both corners of the spinner have the same origin, so it only
        // turns.
        LoadGameMap("rides", WORLD_BLOCK +
                                 EntityBlock("func_train", {{"model", "*4"}, {"target", "a"}, {"speed", "12"}}) +
                                 EntityBlock("path_corner", {{"targetname", "a"}, {"target", "b"}, {"accel", "2"},
                                                             {"origin", "199 99 -1"}}) +
                                 EntityBlock("path_corner", {{"targetname", "b"}, {"target", "a"}, {"decel", "3"},
                                                             {"wait", "0.5"}, {"origin", "-199 99 -1"}}) +
                                 EntityBlock("func_lift", {{"model", "*5"}, {"target", "f1"}, {"target2", "shaft"}}) +
                                 EntityBlock("path_corner", {{"targetname", "f1"}, {"target", "f2"}, {"wait", "1"},
                                                             {"origin", "299 -201 -1"}}) +
                                 EntityBlock("path_corner", {{"targetname", "f2"}, {"target", "f1"}, {"wait", "1"},
                                                             {"origin", "299 -201 99"}}) +
                                 EntityBlock("func_button", {{"model", "*6"}, {"target2", "shaft"}, {"angle", "0"}}) +
                                 EntityBlock("func_train_rotating", {{"model", "*7"}, {"target", "r1"}}) +
                                 EntityBlock("path_corner", {{"targetname", "r1"}, {"target", "r2"}, {"duration", "2"},
                                                             {"rotate", "0 90 0"}, {"origin", "0 160 120"}}) +
                                 EntityBlock("path_corner", {{"targetname", "r2"}, {"target", "r1"}, {"duration", "2"},
                                                             {"rotate", "0 -45 0"}, {"origin", "0 160 120"}}));
        Edict* train = FindClass("func_train");
        Edict* lift = FindClass("func_lift");
        Edict* spinner = FindClass("func_train_rotating");
        // A fatal failure in SetUp makes gtest skip the test body, so the slots below are used
        // only when all three movers were found.
        ASSERT_TRUE(train && lift && spinner);
        train_slot = G_EntityNumber(train);
        lift_slot = G_EntityNumber(lift);
        spinner_slot = G_EntityNumber(spinner);
        button_slot = G_EntityNumber(FindClass("func_button"));
        RunFrames(1);   // every mover on its first corner
        rider_a = G_EntityNumber(SpawnCharacter({206, 116, 16 + 24.125f}));
        rider_b = G_EntityNumber(SpawnCharacter({226, 116, 16 + 24.125f}));
        lift_rider = G_EntityNumber(SpawnCharacter({332, -168, 16 + 24.125f}));
        // The riders are put on their platforms by hand instead of being left to fall and land.
        // The ground's current link count is stored with it, so the contact counts as up to date
        // from the first frame.
        for (const auto& [slot, ground] : {std::pair{rider_a, train}, {rider_b, train}, {lift_rider, lift}}) {
            g_edicts[slot].groundentity = ground;
            g_edicts[slot].groundentity_linkcount = ground->link_count;
        }
    }
    // gtest destroys the fixture after TearDown, so the folder is still there while the level is
    // being shut down.
    ~RidesSaveTest() override { std::filesystem::remove_all(base); }

    Snapshot Take() const {
        const Edict& t = g_edicts[train_slot];
        const Edict& l = g_edicts[lift_slot];
        // Filled by position, so the order has to follow the members of Snapshot. Many share a
        // type, and two swapped values would still compile.
        return {t.s.origin, t.velocity, g_edicts[rider_a].s.origin, g_edicts[rider_b].s.origin, l.s.origin,
                g_edicts[lift_rider].s.origin, g_edicts[button_slot].s.origin, g_edicts[spinner_slot].s.angles,
                t.mover.current_speed, t.mover.next_speed, t.mover.remaining_distance, t.next_think,
                l.next_think, t.spawnflags, g_edicts[spinner_slot].train_turning};
    }

    // Entry i is the state after i + 1 more frames. The game isn't rewound, so a second call goes
    // on where the first one stopped.
    std::vector<Snapshot> Run(int frames) {
        std::vector<Snapshot> out;
        for (int i = 0; i < frames; ++i) {
            Frame();
            out.push_back(Take());
        }
        return out;
    }

    std::filesystem::path base;
    // Slot numbers and not pointers: they index g_edicts the same way before the save and after
    // the reload.
    int train_slot = 0, lift_slot = 0, spinner_slot = 0, button_slot = 0;
    int rider_a = 0, rider_b = 0, lift_rider = 0;
};

TEST_F(RidesSaveTest, MidMoveSaveReloadsFrameIdentical) {
    Run(6);   // the train speeding up, the lift rising, the spinner turning
    const Edict& train = g_edicts[train_slot];
    // These four checks make sure the save really falls in the middle of all three movements. With
    // everything at rest, the comparison below would prove little.
    ASSERT_EQ(train.think, Mover_AccelThink);
    ASSERT_GT(train.mover.current_speed, 0.0f);
    ASSERT_GT(g_edicts[lift_slot].velocity[2], 0.0f);
    ASSERT_NE(g_edicts[spinner_slot].angular_velocity[1], 0.0f);
    const std::string path = (base / "rides.sav").string();
    Save_WriteLevel(path.c_str());
    const float saved_time = level.time;

    // The uninterrupted run comes first and carries the level six seconds past the save. Anything
    // that reading the file fails to put back is then left at its later value and shows up as a
    // difference.
    const std::vector<Snapshot> straight_on = Run(60);
    float highest = 0;
    for (const Snapshot& s : straight_on) {
        highest = std::max(highest, s.lift_rider[2]);
        EXPECT_FLOAT_EQ(s.button[2], s.lift[2]) << "the floor button rides along";
    }
    // The rider starts at 16 + 24.125 = 40.125, and the lift's two corners are 100 apart, which
    // gives 140.125.
    EXPECT_NEAR(highest, 140.125f, 0.2f) << "the rider went up with the lift";

    CmWorld_ClearLinks();   // as the server clears its world before a level is read
    exports->read_level(path.c_str());
    EXPECT_EQ(level.time, saved_time);
    // The think function has to come back as the same function, or the train would stop speeding
    // up after the load.
    EXPECT_EQ(g_edicts[train_slot].think, Mover_AccelThink);
    const std::vector<Snapshot> reloaded = Run(60);
    ASSERT_EQ(reloaded.size(), straight_on.size());
    for (size_t i = 0; i < reloaded.size(); ++i) {
        const Snapshot& a = reloaded[i];
        const Snapshot& b = straight_on[i];
        // Not fatal, so every differing frame is listed. The message prints only three of the
        // values, so a frame can fail with all three equal when the difference lies in another
        // field.
        EXPECT_TRUE(a == b) << "frame " << i << ": train x " << a.train[0] << " / " << b.train[0] << ", lift z "
                            << a.lift[2] << " / " << b.lift[2] << ", spinner yaw " << a.spinner_angles[1] << " / "
                            << b.spinner_angles[1];
    }
}

}  // namespace
