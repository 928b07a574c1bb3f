// Brush digits, the strings on them and the clocks that drive them: which
// frame each digit shows, how a clock formats and counts, when it fires its
// path target and stops or starts over, and the bad keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/world/world_counters.h"
#include "support/world_fixture.h"

namespace {

// The use callbacks are plain function pointers and can't carry state of their own, so what they
// record lives in globals. SetUp clears them, or one test would see the texts and times of
// another.
std::vector<std::string> shown;
std::vector<float> fired;
// When set, this entity is freed from inside the next firing and the pointer is cleared, so it
// happens once.
Edict* free_on_fire = nullptr;

// Takes the place of the display's own use function and notes the text the clock has put in
// message. The null check matters because a std::string can't be built from a null pointer.
void RecordShown(Edict* self, Edict* /*other*/, Edict* /*activator*/) {
    shown.emplace_back(self->message ? self->message : "(null)");
}

void RecordFired(Edict* /*self*/, Edict* /*other*/, Edict* /*activator*/) {
    fired.push_back(level.time);
    if (free_on_fire) {
        ED_Free(free_on_fire);
        free_on_fire = nullptr;
    }
}

class CounterTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        shown.clear();
        fired.clear();
        free_on_fire = nullptr;
    }

    // A clock showing on "display" and firing "done".
    Edict* Clock(const std::vector<std::pair<std::string, std::string>>& keys) {
        // The test's keys come first, and the two targets are added to a copy. The clock uses
        // "display" each time it shows a text and "done" when it has finished.
        auto all = keys;
        all.push_back({"target", "display"});
        all.push_back({"pathtarget", "done"});
        LoadGameMap("mover_hall", WORLD_BLOCK + EntityBlock("func_clock", all) +
                                      EntityBlock("target_string", {{"targetname", "display"}}) +
                                      EntityBlock("info_notnull", {{"targetname", "done"}}));
        // The callbacks go in after the map is loaded, since spawning sets up the entities' own
        // functions.
        FindTarget("display")->use = RecordShown;
        FindTarget("done")->use = RecordFired;
        return FindClass("func_clock");
    }
};

TEST_F(CounterTest, DigitFrames) {
    const struct {
        char c;
        // A digit shows the frame of its own value, '-' is 10 and ':' is 11; anything else is the
        // blank frame 12. '\xff' is negative where char is signed, so it must not be used as an
        // index.
        int frame;
    } cases[] = {{'0', 0}, {'7', 7}, {'9', 9}, {'-', 10}, {':', 11}, {' ', 12}, {'a', 12}, {'\xff', 12}};
    for (const auto& c : cases) {
        EXPECT_EQ(World_DigitFrame(c.c), c.frame) << static_cast<int>(c.c);
    }
}

TEST_F(CounterTest, StringShowsOnTheDigitsOfItsTeam) {
    // Digits 1..4 under "1:5"; a digit with count 0 is left alone and one
    // with a negative count is blank.
    std::string text = WORLD_BLOCK + EntityBlock("target_string", {{"team", "sign"}, {"message", "1:5"}});
    // The count key is a place in the text, starting at 1. Under "1:5" that gives frames 1, 11 and
    // 5, and place 4 lies past the end and goes blank.
    const char* counts[] = {"1", "2", "3", "4", "0", "-3"};
    for (const char* count : counts) {
        text += EntityBlock("target_character", {{"team", "sign"}, {"count", count}, {"model", "*1"}});
    }
    LoadGameMap("mover_hall", text);
    Edict* string = FindClass("target_string");
    std::vector<Edict*> digits;
    for (Edict* e = nullptr; (e = FindClass("target_character", e));) {
        EXPECT_EQ(e->s.frame, 12) << "blank at spawn";
        EXPECT_EQ(e->solid, SOLID_BSP);
        digits.push_back(e);
    }
    ASSERT_EQ(digits.size(), 6u);
    // All digits spawn blank, so these two are first set to frame 3. Only then can a digit left
    // alone, still 3, be told from one that was blanked to 12.
    digits[4]->s.frame = 3;
    digits[5]->s.frame = 3;
    string->use(string, nullptr, nullptr);
    std::vector<int> frames;
    for (const Edict* d : digits) {
        frames.push_back(d->s.frame);
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 11, 5, 12, 3, 12}));
}

TEST_F(CounterTest, ClockTextByStyle) {
    // Style 0 shows seconds, 1 minutes and seconds, 2 hours as well. The first part is padded with
    // a space and the later ones with zeros: 3725 = 1 * 3600 + 2 * 60 + 5 gives " 1:02:05". The
    // largest int gives 35791394 minutes and 7 seconds, which still fits the 16 bytes.
    const struct {
        int style;
        int seconds;
        const char* text;
    } cases[] = {
        {0, 5, " 5"},         {0, 123, "123"},           {1, 65, " 1:05"},         {1, 600, "10:00"},
        {2, 3725, " 1:02:05"}, {2, 36000, "10:00:00"},    {1, 2147483647, "35791394:07"},
    };
    for (const auto& c : cases) {
        char text[16];
        World_ClockFormat(c.style, c.seconds, text);
        EXPECT_STREQ(text, c.text) << c.style << " " << c.seconds;
    }
}

TEST_F(CounterTest, CountingUpShowsTheLimitThenFiresAndStops) {
    // In spawnflags 1 counts up, 2 counts down, 4 starts the clock off and 8 allows many uses. The
    // other tests add these up: 14 is 2 + 4 + 8, 6 is 2 + 4 and 9 is 1 + 8.
    Edict* clock = Clock({{"spawnflags", "1"}, {"count", "5"}});
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->use, nullptr) << "a clock that starts on takes no use";
    // 12 s are about twice what the count needs, so a display too many or a second firing would
    // show up.
    RunFrames(120);
    EXPECT_EQ(shown, (std::vector<std::string>{" 0", " 1", " 2", " 3", " 4", " 5"}));
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0], 6.0f, 0.15f) << "fired with the sixth display, a second apart from spawn";
    EXPECT_STREQ(FindTarget("display")->message, " 5");
}

TEST_F(CounterTest, CountingDownWithMultiUseStartsOverAfterEachUse) {
    Edict* clock = Clock({{"spawnflags", "14"}, {"count", "2"}});
    ASSERT_NE(clock, nullptr);
    RunFrames(50);
    EXPECT_TRUE(shown.empty()) << "starts off";
    // The second round shows that the clock went back to its count of 2 after finishing, and did
    // not stay at 0.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        shown.clear();
        fired.clear();
        clock->use(clock, nullptr, clock);
        clock->use(clock, nullptr, clock);   // already running: nothing more
        RunFrames(60);
        EXPECT_EQ(shown, (std::vector<std::string>{" 2", " 1", " 0"}));
        EXPECT_EQ(fired.size(), 1u);
        EXPECT_NE(clock->use, nullptr) << "multi-use keeps its use";
    }
}

TEST_F(CounterTest, ClockWithoutMultiUseTakesOneUse) {
    Edict* clock = Clock({{"spawnflags", "6"}, {"count", "1"}, {"style", "1"}});
    clock->use(clock, nullptr, clock);
    // The use function is dropped by the first use itself, before the clock has run down, so a
    // second trigger finds nothing to call.
    EXPECT_EQ(clock->use, nullptr);
    RunFrames(40);
    EXPECT_EQ(shown, (std::vector<std::string>{" 0:01", " 0:00"}));
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(CounterTest, TimeOfDayClockNeverFires) {
    // With neither counting flag set the clock shows the time of day. Its value can't be foretold,
    // so the loop checks the form: eight characters, a colon at 2, and zeros instead of spaces in
    // the tens of minutes and seconds.
    Clock({{"style", "2"}});
    RunFrames(35);
    ASSERT_GE(shown.size(), 2u);
    for (const std::string& text : shown) {
        ASSERT_EQ(text.size(), 8u) << text;
        EXPECT_EQ(text[2], ':');
        EXPECT_NE(text[3], ' ');
        EXPECT_NE(text[6], ' ');
    }
    EXPECT_TRUE(fired.empty());
}

TEST_F(CounterTest, BadClocks) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
        int clocks_left;
    };
    const Case cases[] = {
        {"no target", EntityBlock("func_clock", {{"origin", "1 2 3"}, {"spawnflags", "1"}}),
         "func_clock with no target at (1 2 3)\n", 0},
        {"counting down from nothing", EntityBlock("func_clock", {{"origin", "1 2 3"}, {"spawnflags", "2"}, {"target", "t"}}),
         "func_clock with no count at (1 2 3)\n", 0},
        {"counting up from nothing: an hour", EntityBlock("func_clock", {{"spawnflags", "1"}, {"target", "t"}}), "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart({});
        LoadGameMap("mover_hall", WORLD_BLOCK + c.text);
        // An empty message means that no warning is looked for.
        if (c.message[0]) {
            EXPECT_TRUE(Fake().Printed(c.message)) << Fake().DevText();
        }
        EXPECT_EQ(CountClass("func_clock"), c.clocks_left);
        if (c.clocks_left) {
            // Counting up without a count gets a limit of 3600 seconds, whereas counting down
            // without one has no place to start and removes the clock.
            EXPECT_EQ(FindClass("func_clock")->count, 3600);
            RunFrames(30);   // no display: the clock stops quietly
            EXPECT_EQ(FindClass("func_clock")->next_think, 0.0f);
        }
    }
}

TEST_F(CounterTest, ClockRemovedByItsPathTargetLeavesItsSlotAlone) {
    // The clock may be used many times, so after firing it would normally set itself up for
    // another run. Here its target has freed it by then, and the clock must notice that before it
    // writes anything.
    Edict* clock = Clock({{"spawnflags", "9"}, {"count", "1"}});
    // The slot number is kept because the checks look at the table entry after the entity in it is
    // gone.
    const int slot = G_EntityNumber(clock);
    free_on_fire = clock;
    RunFrames(40);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_FALSE(g_edicts[slot].in_use);
    EXPECT_EQ(g_edicts[slot].next_think, 0.0f);
    EXPECT_EQ(g_edicts[slot].target, nullptr) << "nothing written back into the freed slot";
}

}  // namespace
