// Frame pacing: rate clamps, the loop's minimum step, render periods with the
// carry, network frames between renders, idle sleeping and frame counting.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "patch/client/pt_pacing.h"

namespace {

// Checks the frame pacing decisions against a simulated clock, so no test waits in real time. The
// gate tests reset a PacingState at 0, take the input built here (synchronous, since async stays
// false), change what the case needs and call Pacing_Gate. The caller owns the time: now is the
// absolute millisecond and acc the milliseconds since the last render, which the caller clears
// after a render. The state remembers earlier calls, so the order of calls inside a test matters.
PacingInput ActiveInput() {
    PacingInput in{};
    in.conn = PACING_ACTIVE;
    in.window_active = true;
    in.has_connection = true;
    in.cl_maxfps = 90;
    in.r_maxfps = 120;
    in.timescale = 1;
    in.frame_interval = 100;
    in.demo_speed = 1;
    return in;
}

// Drives the gate one millisecond at a time from `start` and returns the gaps
// between rendered frames.
std::vector<int> RenderGaps(PacingState* s, PacingInput in, int start, int renders) {
    std::vector<int> gaps;
    int acc = 0;
    int now = start;
    // The limit of 100000 simulated milliseconds ends the loop if the gate never renders. The
    // result is then shorter than asked for, so callers assert its size before reading the gaps.
    while (int(gaps.size()) < renders && now < start + 100000) {
        ++now;
        ++acc;
        in.now = now;
        in.acc = acc;
        const PacingDecision d = Pacing_Gate(s, in);
        if (d.verdict == PACING_RENDER) {
            gaps.push_back(acc);
            acc = 0;
        }
    }
    return gaps;
}

// The floors are 10 for the first rate and 20 for the second. A second rate of 0 stays 0, but a
// negative one is raised like other low rates: -1 becomes 20.
TEST(PacingRates, ClampsRaiseLowRatesAndLeaveZeroUncapped) {
    struct Case {
        float cl, r;
        float want_cl, want_r;
        bool changed;
    };
    const Case cases[] = {
        {5, 10, 10, 20, true},
        {125, 0, 125, 0, false},
        {9.5f, 19.9f, 10, 20, true},
        {10, 20, 10, 20, false},
        {-3, -1, 10, 20, true},
    };
    for (const Case& c : cases) {
        float cl = c.cl, r = c.r;
        EXPECT_EQ(Pacing_ClampRates(&cl, &r), c.changed) << c.cl << " " << c.r;
        EXPECT_EQ(cl, c.want_cl);
        EXPECT_EQ(r, c.want_r);
    }
}

TEST(PacingLoop, MinimumStepFollowsSlowTimeScales) {
    struct Case {
        float timescale;
        int step;
    };
    // The step is 1 / timescale rounded up: at 0.3, 3.33 becomes 4. Scales of 0, below 0 or above
    // 1 give 1, and a tiny scale stops at 1000.
    const Case cases[] = {{1, 1}, {0, 1}, {2, 1}, {0.5f, 2}, {0.3f, 4}, {0.25f, 4}, {-1, 1}, {0.0000001f, 1000}};
    for (const Case& c : cases) EXPECT_EQ(Pacing_MinStep(c.timescale), c.step) << c.timescale;
    // Skipping the wait takes all three: the flag set, a rate of 0 and time scale 1. Each of the
    // next three lines breaks one of them.
    EXPECT_TRUE(Pacing_LoopNoWait(true, 0, 1));
    EXPECT_FALSE(Pacing_LoopNoWait(true, 120, 1));
    EXPECT_FALSE(Pacing_LoopNoWait(true, 0, 0.5f));
    EXPECT_FALSE(Pacing_LoopNoWait(false, 0, 1));
    // Only an active window in a level with the keys in the game polls.
    EXPECT_FALSE(Pacing_LoopMaySleep(false, true, PACING_ACTIVE, false));
    EXPECT_TRUE(Pacing_LoopMaySleep(true, true, PACING_ACTIVE, false));
    EXPECT_TRUE(Pacing_LoopMaySleep(false, false, PACING_ACTIVE, false));
    EXPECT_TRUE(Pacing_LoopMaySleep(false, true, PACING_CONNECTED, false));
    EXPECT_TRUE(Pacing_LoopMaySleep(false, true, PACING_ACTIVE, true));
}

TEST(PacingGate, RenderPeriodsCarryTheFractionAt120) {
    PacingState s{};
    Pacing_Reset(&s, 0);
    PacingInput in = ActiveInput();
    in.async = true;
    in.frame_interval = 50;
    // A whole second: the pattern never slips and 120 frames take 1000 ms.
    const std::vector<int> gaps = RenderGaps(&s, in, 0, 120);
    ASSERT_EQ(gaps.size(), 120u);
    int total = 0;
    for (size_t i = 0; i < gaps.size(); ++i) {
        // A period is 8.33 ms, so renders fall on the first whole millisecond at or past 8.33,
        // 16.67 and 25, which are 9, 17 and 25. Three frames take 25 ms, and 40 such groups make
        // the 1000 below.
        EXPECT_EQ(gaps[i], i % 3 == 0 ? 9 : 8) << "frame " << i;
        total += gaps[i];
    }
    EXPECT_EQ(total, 1000);
}

TEST(PacingGate, PeriodsByMode) {
    struct Case {
        const char* what;
        bool async;
        float cl_maxfps, r_maxfps, timescale;
        PACING_CONN conn;
        bool menu;
        int interval;
        int first_gap;
    };
    // A period is rounded up to the next whole millisecond: 90 a second is 11.1 ms, so 12, and the
    // limit of 60 is 16.7 ms, so 17. In the last case cl_maxfps 10 would mean 100 ms, but the 50
    // ms update interval is shorter and wins.
    const Case cases[] = {
        {"synchronous at cl_maxfps 125", false, 125, 120, 1, PACING_ACTIVE, false, 100, 8},
        {"synchronous at cl_maxfps 90", false, 90, 0, 1, PACING_ACTIVE, false, 100, 12},
        {"asynchronous uncapped", true, 90, 0, 1, PACING_ACTIVE, false, 100, 1},
        {"asynchronous in a menu is at most 60", true, 90, 0, 1, PACING_ACTIVE, true, 100, 17},
        {"not yet in the level: at most 60", true, 90, 120, 1, PACING_CONNECTED, false, 100, 17},
        {"double speed halves the rate", false, 100, 0, 2, PACING_ACTIVE, false, 100, 20},
        {"never slower than the updates", false, 10, 0, 1, PACING_ACTIVE, false, 50, 50},
    };
    for (const Case& c : cases) {
        PacingState s{};
        Pacing_Reset(&s, 0);
        PacingInput in = ActiveInput();
        in.async = c.async;
        in.cl_maxfps = c.cl_maxfps;
        in.r_maxfps = c.r_maxfps;
        in.timescale = c.timescale;
        in.conn = c.conn;
        in.in_menu = c.menu;
        in.frame_interval = c.interval;
        // The state starts with the case's own rate as the last one seen, so the first call meets
        // no change of rate.
        s.last_r_maxfps = c.r_maxfps;
        const std::vector<int> gaps = RenderGaps(&s, in, 0, 1);
        ASSERT_EQ(gaps.size(), 1u) << c.what;
        EXPECT_EQ(gaps[0], c.first_gap) << c.what;
    }
}

TEST(PacingGate, NetworkFramesBetweenRendersFollowTheSendRate) {
    PacingState s{};
    Pacing_Reset(&s, 0);
    PacingInput in = ActiveInput();
    in.async = true;
    in.r_maxfps = 20;          // a 50 ms render period
    s.last_r_maxfps = 20;
    in.send_pending = 10;      // the send-rate state allows a packet after 10 ms

    in.now = 5;
    in.acc = 5;
    PacingDecision d = Pacing_Gate(&s, in);
    EXPECT_EQ(d.verdict, PACING_WAIT);
    EXPECT_EQ(d.network_count, 0);
    EXPECT_EQ(d.period, 10);   // lowered so the gate comes back when the packet is due

    in.now = 12;
    in.acc = 12;
    d = Pacing_Gate(&s, in);
    ASSERT_EQ(d.network_count, 1);
    // The packet was due at 10, but the network frame gets all 12 ms that have passed.
    EXPECT_EQ(d.network_ms[0], 12);

    // The render hands the network only what was not used yet.
    in.now = 50;
    in.acc = 50;
    in.send_pending = 0;
    d = Pacing_Gate(&s, in);
    EXPECT_EQ(d.verdict, PACING_RENDER);
    ASSERT_EQ(d.network_count, 1);
    // 50 - 12 = 38: acc still counts from the last render, so the state must remember what the
    // network already got.
    EXPECT_EQ(d.network_ms[0], 38);
}

TEST(PacingGate, AttackSendsAtOnceOncePerRender) {
    PacingState s{};
    Pacing_Reset(&s, 0);
    PacingInput in = ActiveInput();
    in.async = true;
    in.r_maxfps = 20;
    s.last_r_maxfps = 20;
    in.attack_just_pressed = true;
    in.now = in.acc = 3;
    PacingDecision d = Pacing_Gate(&s, in);
    ASSERT_EQ(d.network_count, 1);
    EXPECT_EQ(d.network_ms[0], 3);
    // The attack flag is still set and no render has come between, so only the state can hold back
    // a second packet.
    in.now = in.acc = 4;
    d = Pacing_Gate(&s, in);
    EXPECT_EQ(d.network_count, 0);
}

TEST(PacingGate, SigningOnRunsEmptyNetworkFramesAndSleepNeedsCpusleep) {
    PacingState s{};
    Pacing_Reset(&s, 0);
    PacingInput in = ActiveInput();
    in.conn = PACING_CONNECTED;
    in.now = in.acc = 1;
    PacingDecision d = Pacing_Gate(&s, in);
    ASSERT_EQ(d.network_count, 1);
    // A frame of 0 ms runs the network without handing it any time.
    EXPECT_EQ(d.network_ms[0], 0);
    EXPECT_FALSE(s.sleep_allowed);
    in.cpusleep = true;
    d = Pacing_Gate(&s, in);
    EXPECT_TRUE(s.sleep_allowed);
}

TEST(PacingGate, IdleWindowSleepsAndStopsSoundOnce) {
    PacingState s{};
    Pacing_Reset(&s, 0);
    PacingInput in = ActiveInput();
    in.window_active = false;
    in.has_connection = false;
    in.conn = PACING_NOT_CONNECTED;
    in.now = 10000;
    in.acc = 1;
    // Exactly 10000 ms after the reset is not idle yet; the limit has to be passed, as it is at
    // 10001.
    EXPECT_NE(Pacing_Gate(&s, in).verdict, PACING_IDLE);
    in.now = 10001;
    PacingDecision d = Pacing_Gate(&s, in);
    EXPECT_EQ(d.verdict, PACING_IDLE);
    EXPECT_TRUE(d.pause_output);
    EXPECT_TRUE(d.clear_acc);
    EXPECT_EQ(d.sleep_ms, 15);
    in.now = 10002;
    d = Pacing_Gate(&s, in);
    EXPECT_EQ(d.verdict, PACING_IDLE);
    EXPECT_FALSE(d.pause_output);
    // A window that asks to be drawn keeps it awake.
    in.background_erased = true;
    EXPECT_NE(Pacing_Gate(&s, in).verdict, PACING_IDLE);
    // Coming back restarts the sound output.
    in.background_erased = false;
    in.window_active = true;
    d = Pacing_Gate(&s, in);
    EXPECT_TRUE(d.resume_output);
}

TEST(PacingGate, CountsFramesPerSecondAndTheWorstGap) {
    PacingState s{};
    Pacing_Reset(&s, 0);
    PacingInput in = ActiveInput();
    in.cl_maxfps = 100;   // 10 ms periods
    int acc = 0;
    bool published = false;
    for (int now = 1; now <= 1100 && !published; ++now) {
        ++acc;
        in.now = now;
        in.acc = acc;
        // One long stall of 40 ms at 500 ms.
        if (now == 500) {
            // The previous call was at 499 and this one moves to 539, 40 ms later. Both counters
            // must jump together, or acc would no longer match the clock.
            in.now = now += 39;
            in.acc = acc += 39;
        }
        const PacingDecision d = Pacing_Gate(&s, in);
        if (d.verdict == PACING_RENDER) acc = 0;
        published = d.new_second;
    }
    ASSERT_TRUE(published);
    // Periods of 10 ms allow 100 frames in a second. The stall costs a few of them, hence a range
    // instead of one number.
    EXPECT_GE(s.frames_per_second, 95);
    EXPECT_LE(s.frames_per_second, 100);
    EXPECT_EQ(s.worst_last_second, 40);
}

TEST(PacingGate, TimedemoRendersEveryFrame) {
    PacingState s{};
    Pacing_Reset(&s, 0);
    PacingInput in = ActiveInput();
    in.timedemo = true;
    in.now = in.acc = 1;
    const PacingDecision d = Pacing_Gate(&s, in);
    EXPECT_EQ(d.verdict, PACING_RENDER);
    // With acc at 1 the usual 12 ms period for cl_maxfps 90 would still wait; a threshold of 0
    // lets the frame through.
    EXPECT_EQ(d.threshold, 0);
}

TEST(PacingPriority, ClampedToTheFiveClasses) {
    struct Case {
        float value;
        int want;
    };
    // Values beyond either end are held at -2 or 2, and 1.5 loses its fraction instead of rounding
    // up.
    const Case cases[] = {{-7, -2}, {-2, -2}, {-1, -1}, {0, 0}, {1.5f, 1}, {2, 2}, {9, 2}};
    for (const Case& c : cases) EXPECT_EQ(Pacing_ClampPriority(c.value), c.want) << c.value;
}

}  // namespace
