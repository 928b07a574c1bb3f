// A level saved while a plat-like mover is half way through an accelerated
// move with two riders on it, and a timer is counting, comes back from the
// file and runs on frame for frame exactly as it would have without the
// save.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/level/save.h"
#include "game/world/mover.h"
#include "game/world/world_devices.h"
#include "support/text_fixture.h"
#include "support/world_fixture.h"
#include "shared/shared_testing.h"

namespace {

// What one frame leaves behind, compared bit for bit.
struct Snapshot {
    Vector3 car_origin, car_velocity, rider_a, rider_b;
    float current_speed, next_speed, remaining, decel_distance, timer_next;
    int state;
    bool operator==(const Snapshot& o) const { return std::memcmp(this, &o, sizeof(*this)) == 0; }
};

class MoverSaveTest : public WorldTest {
protected:
    void SetUp() override {
        base = TextFixture_NewBase("mover_save");
        WorldTest::SetUp();
        LoadGameMap("mover_hall");
        Edict* car = FindTarget("car");
        ASSERT_NE(car, nullptr);
        car_slot = G_EntityNumber(car);
        car->classname = "func_plat";
        car->movetype = MOVETYPE_PUSH;
        car->blocked = Mover_PlatBlocked;
        car->mover.speed = 20;   // units per frame, speeding up by 5 and slowing by 2
        car->mover.accel = 5;
        car->mover.decel = 2;
        car->mover.start_origin = car->s.origin;
        car->mover.end_origin = {car->s.origin[0], car->s.origin[1], car->s.origin[2] + 160};
        car->mover.state = MOVER_AT_BOTTOM;
        rider_a = G_EntityNumber(SpawnCharacter({-20, 0, 40.125f}));
        rider_b = G_EntityNumber(SpawnCharacter({20, 0, 40.125f}));
        for (int slot : {rider_a, rider_b}) {
            g_edicts[slot].groundentity = car;
            g_edicts[slot].groundentity_linkcount = car->link_count;
        }
        Edict* timer = ED_Alloc();
        timer->classname = "func_timer";
        timer->wait = 0.7f;
        timer->random = 0.3f;
        timer->spawnflags = 1;
        World_SpawnTimer(timer);
        timer_slot = G_EntityNumber(timer);

        // Up through the top, in an accelerated move.
        car->mover.state = MOVER_GOING_DOWN;
        Mover_PlatGoDown(car);
        ASSERT_EQ(car->think, Mover_AccelThink);
    }
    ~MoverSaveTest() override { std::filesystem::remove_all(base); }

    Snapshot Take() const {
        const Edict& car = g_edicts[car_slot];
        return {car.s.origin, car.velocity, g_edicts[rider_a].s.origin, g_edicts[rider_b].s.origin,
                car.mover.current_speed, car.mover.next_speed, car.mover.remaining_distance,
                car.mover.decel_distance, g_edicts[timer_slot].next_think, car.mover.state};
    }

    std::vector<Snapshot> Run(int frames) {
        std::vector<Snapshot> out;
        for (int i = 0; i < frames; ++i) {
            Frame();
            out.push_back(Take());
        }
        return out;
    }

    std::filesystem::path base;
    int car_slot = 0;
    int rider_a = 0;
    int rider_b = 0;
    int timer_slot = 0;
};

TEST_F(MoverSaveTest, MidMoveSaveReloadsFrameIdentical) {
    Run(4);   // speeding up, riders on board
    ASSERT_GT(g_edicts[car_slot].mover.current_speed, 0.0f);
    ASSERT_GT(g_edicts[car_slot].mover.remaining_distance, 0.0f);
    const std::string path = (base / "machines.sav").string();
    Save_WriteLevel(path.c_str());
    const float saved_time = level.time;
    // The random source is the game's, not the level's: both runs draw the
    // same numbers for the timer's spread.
    Com_SeedRandom(77);

    const std::vector<Snapshot> straight_on = Run(40);
    EXPECT_EQ(g_edicts[car_slot].mover.state, MOVER_AT_BOTTOM) << "the move ended in the run";
    // On the car's top, settled onto it by the ground check.
    EXPECT_NEAR(g_edicts[rider_a].s.origin[2], 200.125f, 0.1f) << "the riders came along";

    exports->read_level(path.c_str());
    Com_SeedRandom(77);
    EXPECT_EQ(level.time, saved_time);
    EXPECT_EQ(g_edicts[car_slot].think, Mover_AccelThink);
    const std::vector<Snapshot> reloaded = Run(40);
    ASSERT_EQ(reloaded.size(), straight_on.size());
    for (size_t i = 0; i < reloaded.size(); ++i) {
        const Snapshot& a = reloaded[i];
        const Snapshot& b = straight_on[i];
        EXPECT_TRUE(a == b) << "frame " << i << ": car z " << a.car_origin[2] << " / " << b.car_origin[2]
                            << ", rider z " << a.rider_a[2] << " / " << b.rider_a[2] << ", speed "
                            << a.current_speed << " / " << b.current_speed << ", timer " << a.timer_next << " / "
                            << b.timer_next;
    }
}

}  // namespace
