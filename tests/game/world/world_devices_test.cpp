// The small world devices and the spinning brush, spawned from entity text:
// the timer's spread and switching, the conveyor's stored speed, the kill
// box, the alarm light and the repair object's sparks, the spinner's axes.
// A device whose targets remove it stops touching its slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/combat/combat.h"
#include "game/physics/physics.h"
#include "game/world/world_devices.h"
#include "support/world_fixture.h"

namespace {

// Checks what a spawned device does over game time, by reading its fields and the fake engine's
// records after a number of tenth-of-a-second frames. A test builds its world with SpawnOn, lets
// CountUsesOf swap a target's use for CountUse, runs frames, and then reads the firing times from
// this shared list, directly or through Gaps. SpawnOn has to come first, because the target must
// exist before its use can be swapped. The table tests rebuild the world for each case, and the
// timer tables empty the list there too.
std::vector<float> uses;
// A plain function, since an entity's use is a function pointer with no room for captured state;
// that is why the list is a global.
void CountUse(Edict* /*self*/, Edict* /*other*/, Edict* /*activator*/) {
    uses.push_back(level.time);
}

class DeviceTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The list outlives a single test, so times left by the previous one have to go.
        uses.clear();
    }

    // Spawns the entities on the rotating-door room (its fan is model *2).
    void SpawnOn(const std::string& entities) {
        LoadMap("rotating_door", "{ \"classname\" \"worldspawn\" }\n" + entities);
    }

    // Call it after SpawnOn. A missing target fails the test, but the ASSERT returns from this
    // helper alone and the test body runs on.
    void CountUsesOf(const char* name) {
        Edict* target = FindTarget(name);
        ASSERT_NE(target, nullptr);
        target->use = CountUse;
    }

    static std::vector<float> Gaps(const std::vector<float>& times) {
        std::vector<float> gaps;
        // Starts at 1 so that an empty list or a single time gives no gaps. Times 2.0, 3.5 and 3.6
        // give 1.5 and 0.1.
        for (size_t i = 1; i < times.size(); ++i) {
            gaps.push_back(times[i] - times[i - 1]);
        }
        return gaps;
    }
};

TEST_F(DeviceTest, TimerWithRandomNotBelowWaitFiresBetweenATenthAndNearlyTwoSeconds) {
    SpawnOn(EntityBlock("func_timer", {{"spawnflags", "1"}, {"wait", "1"}, {"random", "1"}, {"target", "t"},
                                       {"origin", "8 16 32"}}) +
            EntityBlock("info_notnull", {{"targetname", "t"}}));
    CountUsesOf("t");
    Edict* timer = FindClass("func_timer");
    // A random that reaches wait is cut to a tenth below it, 1 - 0.1 = 0.9, so the gaps run from 1
    // - 0.9 = 0.1 to 1 + 0.9 = 1.9 seconds.
    EXPECT_FLOAT_EQ(timer->random, 0.9f);
    EXPECT_TRUE(Fake().Printed("func_timer at (8 16 32) has random >= wait\n")) << Fake().DevText();
    EXPECT_NE(timer->server_flags & SERVER_FLAG_NOT_SENT, 0);
    // 120 seconds. Even if each gap were the longest, 1.9 s, about sixty uses would fit, so the
    // floor of 40 holds whatever the random numbers are.
    RunFrames(1200);
    ASSERT_GE(uses.size(), 40u);
    // The first fire comes a second later than a plain gap would: 1 + 0.1 to 1 + 1.9. The 1e-3
    // takes up the rounding of summed frame times.
    EXPECT_GE(uses.front(), 1.1f - 1e-3f);
    EXPECT_LE(uses.front(), 2.9f + 1e-3f);
    const std::vector<float> gaps = Gaps(uses);
    const auto [low, high] = std::minmax_element(gaps.begin(), gaps.end());
    EXPECT_GE(*low, 0.1f - 1e-3f);
    EXPECT_LE(*high, 1.9f + 1e-3f);
    EXPECT_LT(*low, 0.5f) << "the spread is used";
    EXPECT_GT(*high, 1.5f);
}

TEST_F(DeviceTest, TimerUseStopsAndStarts) {
    struct Case {
        const char* name;
        const char* delay;
        float first_fire_after;   // seconds after the restarting use
    };
    // The delay counts twice: once to start, once in the target firing.
    for (const Case& c : {Case{"no delay: fires at once", "0", 0.0f}, Case{"after its delay", "2", 4.0f}}) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so each case has to start the game afresh and empty
        // the list itself.
        Restart({});
        uses.clear();
        SpawnOn(EntityBlock("func_timer", {{"spawnflags", "1"}, {"wait", "0.5"}, {"target", "t"},
                                           {"targetname", "clock"}, {"delay", c.delay}}) +
                EntityBlock("info_notnull", {{"targetname", "t"}}));
        CountUsesOf("t");
        Edict* timer = FindClass("func_timer");
        // Spawnflag 1 started the timer, so this first use switches it off. Clearing next_think is
        // what keeps it quiet for the five seconds that follow.
        timer->use(timer, nullptr, nullptr);   // running: stops
        EXPECT_EQ(timer->next_think, 0.0f);
        RunFrames(50);
        EXPECT_TRUE(uses.empty());
        // The target stands in as the user; it just has to be a real entity that can be told from
        // null in the activator check.
        Edict* user = FindTarget("t");
        const float used_at = level.time;
        timer->use(timer, nullptr, user);
        EXPECT_EQ(timer->activator, user);
        // Six seconds: the slower case first fires at 2 + 2 = 4 s and still has time for its
        // second use.
        RunFrames(60);
        ASSERT_FALSE(uses.empty());
        EXPECT_NEAR(uses.front() - used_at, c.first_fire_after, 1e-3f);
        EXPECT_GE(uses.size(), 2u) << "and goes on";
    }
}

TEST_F(DeviceTest, TimerRemovedByItsOwnTargetsLeavesItsSlotAlone) {
    // The timer's killtarget is its own name, so firing frees the timer while its think is still
    // running.
    SpawnOn(EntityBlock("func_timer", {{"spawnflags", "1"}, {"wait", "1"}, {"targetname", "clock"},
                                       {"killtarget", "clock"}}));
    Edict* timer = FindClass("func_timer");
    ASSERT_NE(timer, nullptr);
    // The slot number is taken while the timer is alive, so the array entry can be looked at after
    // the entity is gone.
    const int slot = G_EntityNumber(timer);
    RunFrames(40);
    EXPECT_FALSE(g_edicts[slot].in_use);
    EXPECT_EQ(g_edicts[slot].next_think, 0.0f) << "no think time written into the freed slot";
}

TEST_F(DeviceTest, TimerTimingsFromTheMapAreChecked) {
    struct Case {
        const char* wait;
        const char* random;
        float expect_wait;
        // Each gap is held to this value from both sides, not just from below, since none of the
        // rows ends up with a spread.
        float expect_min_gap;
    };
    // A wait that is no number or is negative becomes 1, and so does a wait of 0. The 0.01 is kept
    // in the field, but thinks run once a frame, so the gap seen is 0.1.
    const Case cases[] = {
        {"nan", "0", 1.0f, 1.0f},
        {"-3", "0", 1.0f, 1.0f},
        {"0", "nan", 1.0f, 1.0f},
        {"0.01", "0", 0.01f, 0.1f},   // faster than a frame: once a frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wait << "/" << c.random);
        Restart({});
        uses.clear();
        SpawnOn(EntityBlock("func_timer", {{"spawnflags", "1"}, {"wait", c.wait}, {"random", c.random},
                                           {"target", "t"}}) +
                EntityBlock("info_notnull", {{"targetname", "t"}}));
        CountUsesOf("t");
        Edict* timer = FindClass("func_timer");
        EXPECT_FLOAT_EQ(timer->wait, c.expect_wait);
        RunFrames(100);
        // Three uses make at least two gaps, so the loop below cannot pass by having nothing to
        // check.
        ASSERT_GE(uses.size(), 3u);
        for (float gap : Gaps(uses)) {
            EXPECT_NEAR(gap, c.expect_min_gap, 1e-3f);
        }
    }
}

TEST_F(DeviceTest, ConveyorSwitching) {
    struct Case {
        const char* name;
        const char* spawnflags;
        std::vector<float> speeds;   // at spawn, then after each use
    };
    // Bit 1 starts the belt moving and bit 2 lets it be switched again and again. With bit 1 alone
    // the first use takes the speed from 100 to 0 and nothing remembers the 100, so later uses
    // leave it at 0.
    const Case cases[] = {
        {"starts on, switches once: its speed is lost", "1", {100, 0, 0, 0}},
        {"starts off, switches once", "0", {0, 100, 0, 0}},
        {"starts off, switches any number of times", "2", {0, 100, 0, 100}},
        {"starts on, switches any number of times", "3", {100, 0, 100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart({});
        SpawnOn(EntityBlock("func_conveyor", {{"model", "*2"}, {"spawnflags", c.spawnflags}}));
        Edict* belt = FindClass("func_conveyor");
        ASSERT_NE(belt, nullptr);
        EXPECT_EQ(belt->solid, SOLID_BSP);
        // The spawn value goes in first, so with three uses the list has the four entries of the
        // table.
        std::vector<float> speeds{belt->speed};
        for (int i = 0; i < 3; ++i) {
            belt->use(belt, nullptr, nullptr);
            speeds.push_back(belt->speed);
        }
        EXPECT_EQ(speeds, c.speeds);
    }
}

TEST_F(DeviceTest, ConveyorSpeedThatIsNoNumberTakesTheDefault) {
    // Spawnflag 1 matters here: a belt that starts off shows a speed of 0 and would hide the
    // default.
    SpawnOn(EntityBlock("func_conveyor", {{"model", "*2"}, {"speed", "nan"}, {"spawnflags", "1"}}));
    EXPECT_EQ(FindClass("func_conveyor")->speed, 100.0f);
}

TEST_F(DeviceTest, KillboxKillsWhatStandsInIt) {
    // The fan's model spans x 64..192, y 64..192, z 60..68 in the room.
    SpawnOn(EntityBlock("func_killbox", {{"model", "*2"}, {"origin", "128 128 64"}, {"targetname", "kill"}}));
    Edict* box = FindClass("func_killbox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->solid, SOLID_NOT);
    Edict* victim = SpawnCharacter({128, 128, 40});
    victim->damage_mode = 1;
    // Set up like the victim apart from its position, so its untouched health shows that the box
    // spares what is outside its bounds.
    Edict* bystander = SpawnCharacter({-128, -128, 24});
    bystander->damage_mode = 1;
    // The box is not solid and acts when used; the deaths are checked without a frame in between.
    box->use(box, nullptr, nullptr);
    EXPECT_LE(victim->health, 0);
    EXPECT_EQ(g_means_of_death, MOD_TELEFRAG);
    EXPECT_EQ(bystander->health, 100);
}

TEST_F(DeviceTest, SpinnerAxesAndSwitching) {
    struct Case {
        int spawnflags;
        Vector3 spin;     // angular velocity once on
        int movetype;
        int effects;
    };
    // Bit 0x2 turns the direction round, 0x4 moves the spin to the third angle and 0x8 to the
    // first. So 0x8 with 0x2 at speed 90 gives -90 in the first angle.
    const Case cases[] = {
        {0, {0, 90, 0}, MOVETYPE_PUSH, 0},
        {0x2, {0, -90, 0}, MOVETYPE_PUSH, 0},
        {0x4, {0, 0, 90}, MOVETYPE_PUSH, 0},
        {0x8 | 0x2, {-90, 0, 0}, MOVETYPE_PUSH, 0},
        {0x20 | 0x40 | 0x80, {0, 90, 0}, MOVETYPE_STOP, 0x3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spawnflags);
        Restart({});
        SpawnOn(EntityBlock("func_rotating", {{"model", "*2"}, {"origin", "128 128 64"}, {"speed", "90"},
                                              {"spawnflags", std::to_string(c.spawnflags)}}));
        Edict* fan = FindClass("func_rotating");
        ASSERT_NE(fan, nullptr);
        EXPECT_EQ(fan->movetype, c.movetype);
        EXPECT_EQ(fan->s.effects, c.effects);
        EXPECT_EQ(fan->angular_velocity, (Vector3{0, 0, 0})) << "off until used";
        fan->use(fan, nullptr, nullptr);
        EXPECT_EQ(fan->angular_velocity, c.spin);
        // The second use must bring the spin to exactly zero, not just turn it round.
        fan->use(fan, nullptr, nullptr);
        EXPECT_EQ(fan->angular_velocity, (Vector3{0, 0, 0}));
    }
}

TEST_F(DeviceTest, SpinnerStartedOnTurnsAndStepsCharactersAside) {
    SpawnOn(EntityBlock("func_rotating", {{"model", "*2"}, {"origin", "128 128 64"}, {"speed", "nan"},
                                          {"spawnflags", "17"}}));
    Edict* fan = FindClass("func_rotating");
    EXPECT_EQ(fan->angular_velocity, (Vector3{0, 100, 0})) << "the default speed";
    EXPECT_EQ(fan->dmg, 2);
    EXPECT_EQ(fan->touch, World_RotatingTouch);
    // One second at 100 degrees a second, hence the 100 degrees below.
    RunFrames(10);
    EXPECT_NEAR(fan->s.angles[1], 100.0f, 1e-3f);
}

TEST_F(DeviceTest, AlarmLightSoundsWhileOnAndSparksWhenShot) {
    SpawnOn(EntityBlock("rotating_light", {{"origin", "0 0 100"}, {"spawnflags", "3"}}));
    Edict* light = FindClass("rotating_light");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->health, 10);
    EXPECT_EQ(light->s.effects & 0x800000, 0) << "starts off";
    const int alarm = light->noise_sound;
    ASSERT_NE(alarm, 0);
    // Sound indexes count from 1 and 0 means none, so the check above has to pass before 1 is
    // taken off.
    EXPECT_EQ(Fake().sound_names[static_cast<size_t>(alarm - 1)], "misc/alarm.wav");

    light->use(light, nullptr, nullptr);
    EXPECT_NE(light->s.effects & 0x800000, 0);
    Fake().sounds.clear();
    RunFrames(31);   // sounds at +0.1, +1.1, +2.1, +3.1
    const auto alarms = std::count_if(Fake().sounds.begin(), Fake().sounds.end(),
                                      [&](const FakeSound& s) { return s.index == alarm && s.ent == light; });
    EXPECT_EQ(alarms, 4);

    light->use(light, nullptr, nullptr);
    // Just over a second, so the once-a-second alarm think comes round again, finds the light off
    // and clears itself.
    RunFrames(11);
    EXPECT_EQ(light->think, nullptr) << "the alarm stops once off";

    // Shot while off: sparks, then gone.
    Fake().multicasts.clear();
    Edict* shooter = SpawnCharacter({-128, -128, 24});
    // 50 damage against 10 health, so one shot is enough.
    Combat_Damage(light, shooter, shooter, nullptr, light->s.origin, nullptr, 50, 0, 0, MOD_PISTOL);
    ASSERT_FALSE(Fake().multicasts.empty());
    const FakeMulticast& sparks = Fake().multicasts.back();
    EXPECT_EQ(sparks.kind, MC_VISIBLE);
    ASSERT_GE(sparks.writes.size(), 6u);
    EXPECT_EQ(sparks.writes[0], "b 4");
    EXPECT_EQ(sparks.writes[1], "b 27");
    EXPECT_EQ(sparks.writes[2], "b 30");
    // The light outlives the shot and is freed within the next frame, so code that still holds it
    // during the damage call finds a live entity.
    EXPECT_TRUE(light->in_use);
    RunFrames(1);
    EXPECT_FALSE(light->in_use);
}

TEST_F(DeviceTest, RepairObjectSparksAndRepairsItself) {
    SpawnOn(EntityBlock("func_object_repair", {{"origin", "0 0 40"}, {"delay", "0.5"}, {"target", "t"}}) +
            EntityBlock("info_notnull", {{"targetname", "t"}}));
    CountUsesOf("t");
    // Spawning changes the classname: the map says func_object_repair, but the entity is found as
    // object_repair.
    Edict* repair = FindClass("object_repair");
    ASSERT_NE(repair, nullptr);
    EXPECT_EQ(repair->health, 100);
    EXPECT_EQ(repair->think, World_ObjectRepairThink);
    EXPECT_NEAR(repair->next_think - level.time, 1.0f, 1e-3f);
    Fake().multicasts.clear();
    // Sparks at 1.0, 1.5, 2.0, 2.5 and 3.0 seconds make the five multicasts.
    RunFrames(30);   // first sparks at 1 s, then every 0.5 s
    EXPECT_EQ(Fake().multicasts.size(), 5u);
    EXPECT_TRUE(uses.empty());

    // Broken: 0.1 s after its next look the targets fire, through the
    // target firing's own wait of `delay`.
    repair->health = -2;
    // Counted from the break at 3.0 s: the next look is at 3.5, the firing at 3.6, and the 0.5
    // delay puts the use at 4.1. Ten frames reach 4.0, just short of it.
    RunFrames(10);
    EXPECT_TRUE(uses.empty());
    RunFrames(2);
    ASSERT_EQ(uses.size(), 1u);
    Fake().multicasts.clear();
    // At most eight steps of 1 fit in, so health is still far from full and the object stays
    // without sparks.
    RunFrames(40);   // 4 s: -2 rises by 1 every 0.5 s
    EXPECT_TRUE(Fake().multicasts.empty());
    EXPECT_GT(repair->health, -2);
    EXPECT_LT(repair->health, 101);
}

}  // namespace
