// Demo playback control: wheel speed steps, steps and rewinds, the rewind
// gap, the effects freeze, sound volume, the speed line and absolute paths.
#include <gtest/gtest.h>

#include <string>

#include "patch/client/pt_demo.h"

namespace {

// A command word carries its direction in the sign and its modifiers as bits of the magnitude. A
// backward turn with a modifier is therefore written -(1 | flag): or-ing a flag into -1, whose
// bits are all set already, would change nothing.
constexpr int kForward = 1;
constexpr int kBackward = -1;

// Puts one word in pending and applies it at once, overwriting whatever was there. The default of
// 10 frames per second makes a one-second rewind ten frames long, which the target frames below
// rely on.
DemoCommandResult Turn(DemoPlayback* d, int word, int now, int fps = 10) {
    d->pending = word;
    return Demo_ApplyPending(d, now, fps);
}

TEST(DemoSpeed, WheelTurnsDoubleHalveAndRewind) {
    struct Case {
        const char* what;
        float start;
        int word;
        float speed;
        DEMO_ACTION action;
        float timescale;
    };
    const Case cases[] = {
        {"forward from 1", 1, kForward, 2, DEMO_SPEED, 2},
        {"forward from 16 stays at 16", 16, kForward, 16, DEMO_SPEED, 16},
        {"backward from 1", 1, kBackward, 0.5f, DEMO_SPEED, 0.5f},
        {"backward from 0.5 pauses", 0.5f, kBackward, 0, DEMO_SPEED, 0},
        {"forward from 0 plays at half speed", 0, kForward, 0.5f, DEMO_SPEED, 0.5f},
        {"backward from 0 rewinds", 0, kBackward, 0, DEMO_REWIND, 0},
        {"control forward steps", 0, kForward | DEMO_CMD_CONTROL, 1, DEMO_SPEED, 16},
        {"control backward rewinds one frame", 1, -(1 | DEMO_CMD_CONTROL), 0, DEMO_REWIND, 0},
        {"shift with a rewind restarts", 0, -(1 | DEMO_CMD_SHIFT), 1, DEMO_RESTART, 1},
        {"shift without a rewind is a plain turn", 1, -(1 | DEMO_CMD_SHIFT), 0.5f, DEMO_SPEED, 0.5f},
    };
    // Each case gets a fresh playback. They all run at time 1000, so a rewind remembered from an
    // earlier case would otherwise fall inside the rewind gap and turn the next one into a pause.
    for (const Case& c : cases) {
        DemoPlayback d{};
        Demo_Reset(&d);
        d.speed = c.start;
        // Frame 100 lies far enough past precache frame 5 that neither a one-second nor a
        // one-frame rewind runs out of room and becomes a pause.
        d.frame_counter = 100;
        d.precache_frame = 5;
        const DemoCommandResult r = Turn(&d, c.word, 1000);
        EXPECT_EQ(r.action, c.action) << c.what;
        EXPECT_FLOAT_EQ(d.speed, c.speed) << c.what;
        // The timescale differs from the speed only for the control-forward step, which sets speed
        // 1 but runs at 16.
        EXPECT_FLOAT_EQ(r.timescale, c.timescale) << c.what;
        // The word is used up whatever action comes out, so the next frame does not apply the same
        // turn again.
        EXPECT_EQ(d.pending, 0) << c.what;
    }
}

TEST(DemoSpeed, ThreeTurnsEachWay) {
    DemoPlayback d{};
    Demo_Reset(&d);
    d.frame_counter = 50;
    int now = 1000;
    for (float want : {2.0f, 4.0f, 8.0f}) {
        Turn(&d, kForward, now += 500);
        EXPECT_FLOAT_EQ(d.speed, want);
    }
    // The reset puts the speed back to 1 after the climb to 8, so the way down starts at 0.5.
    Demo_Reset(&d);
    d.frame_counter = 50;
    Turn(&d, kBackward, now += 500);
    EXPECT_FLOAT_EQ(d.speed, 0.5f);
    Turn(&d, kBackward, now += 500);
    EXPECT_FLOAT_EQ(d.speed, 0.0f);
    // The third turn finds the speed already at 0, and only from there does a plain backward turn
    // rewind: 50 - 10 = 40.
    const DemoCommandResult r = Turn(&d, kBackward, now += 500);
    EXPECT_EQ(r.action, DEMO_REWIND);
    EXPECT_EQ(r.target_frame, 40);   // one second of frames at 10 per second
}

TEST(DemoRewind, TooSoonOnlyPausesAndNeverBeforeThePrecachePoint) {
    DemoPlayback d{};
    Demo_Reset(&d);
    d.speed = 0;
    d.frame_counter = 30;
    d.precache_frame = 25;
    DemoCommandResult r = Turn(&d, kBackward, 1000);
    ASSERT_EQ(r.action, DEMO_REWIND);
    // One second back from 30 would be frame 20, before the precache point at 25, so the target is
    // held at the first frame after it, 25 + 1.
    EXPECT_EQ(r.target_frame, 26);
    // A second turn 150 ms later does not rewind again.
    r = Turn(&d, kBackward, 1150);
    EXPECT_EQ(r.action, DEMO_PAUSE);
    EXPECT_FLOAT_EQ(d.speed, 0);
    // At the frame after the precache point there is nothing to go back to.
    d.frame_counter = 26;
    // At 2000 the gap since the rewind at 1000 has long passed, so the pause comes from the frame
    // alone: one frame back from 26 would be the precache frame 25 itself.
    r = Turn(&d, -(1 | DEMO_CMD_CONTROL), 2000);
    EXPECT_EQ(r.action, DEMO_PAUSE);
}

TEST(DemoFreeze, StepsWhilePausedAndClearsWhenPlaying) {
    DemoPlayback d{};
    Demo_Reset(&d);
    d.speed = 0;
    // A false second argument leaves the freeze at 0 even though the speed is 0. With true, the
    // value goes from 0 to -1 on the first call and to 1 on the second, then stays there.
    Demo_StepFreeze(&d, false);
    EXPECT_EQ(d.effects_freeze, 0);
    Demo_StepFreeze(&d, true);
    EXPECT_EQ(d.effects_freeze, -1);
    Demo_StepFreeze(&d, true);
    EXPECT_EQ(d.effects_freeze, 1);
    Demo_StepFreeze(&d, true);
    EXPECT_EQ(d.effects_freeze, 1);
    // A forward turn from 0 gives speed 0.5, and leaving the pause is what clears the freeze.
    Turn(&d, kForward, 5000);
    EXPECT_EQ(d.effects_freeze, 0);
}

TEST(DemoSound, VolumeFollowsTheSpeed) {
    struct Case {
        float speed;
        bool step;
        float scale;
    };
    // Up to normal speed the volume is full, and at 0 it is silent. Above 1 it is 1.41 / speed, so
    // 2 gives 0.705. A pending step mutes the sound even at speed 1.
    const Case cases[] = {{1, false, 1}, {0.5f, false, 1}, {0, false, 0}, {2, false, 0.705f}, {16, false, 1.41f / 16},
                          {1, true, 0}};
    for (const Case& c : cases) {
        DemoPlayback d{};
        Demo_Reset(&d);
        d.speed = c.speed;
        d.step = c.step;
        EXPECT_FLOAT_EQ(Demo_VolumeScale(d), c.scale) << c.speed;
    }
}

TEST(DemoView, FreeLookKeepsPitchAndWrapsYaw) {
    DemoPlayback d{};
    Demo_Reset(&d);
    float pitch = 0, yaw = 0;
    d.free_pitch = 120;
    d.free_yaw = -190;
    Demo_FreeLookAngles(d, &pitch, &yaw);
    // Pitch is clamped to 89 degrees either way, while yaw wraps by whole turns: -190 + 360 = 170.
    // A yaw already in range, like the 10 below, passes through unchanged.
    EXPECT_FLOAT_EQ(pitch, 89);
    EXPECT_FLOAT_EQ(yaw, 170);
    d.free_pitch = -95;
    d.free_yaw = 10;
    Demo_FreeLookAngles(d, &pitch, &yaw);
    EXPECT_FLOAT_EQ(pitch, -89);
    EXPECT_FLOAT_EQ(yaw, 10);
}

TEST(DemoLine, SpeedAndFrameRateLines) {
    DemoPlayback d{};
    Demo_Reset(&d);
    char line[128];
    // At speed 1 with the frame rate not asked for there is nothing to show, so the call returns
    // false.
    EXPECT_FALSE(Demo_SpeedLine(line, sizeof line, false, true, d, 50, 0, 100, 60, 20));
    EXPECT_TRUE(Demo_SpeedLine(line, sizeof line, true, true, d, 50, 0, 100, 60, 20));
    EXPECT_STREQ(line, "FPS: 60 | 20");
    // 600 frames at 50 ms: half a minute.
    d.speed = 2;
    d.frame_counter = 600;
    ASSERT_TRUE(Demo_SpeedLine(line, sizeof line, false, true, d, 50, 750, 1000, 60, 20));
    EXPECT_STREQ(line, "SPEED: 2x | 0:30 | 75%");
    d.speed = 0.5f;
    d.frame_counter = 1300;
    // The time comes from the frame count and the frame length: 1300 * 100 ms = 130 s, or 2:10. A
    // demo length of 0 must give 0% rather than a division by zero.
    ASSERT_TRUE(Demo_SpeedLine(line, sizeof line, false, true, d, 100, 0, 0, 60, 20));
    EXPECT_STREQ(line, "SPEED: 0.5x | 2:10 | 0%");
}

TEST(DemoPath, AbsolutePathsAreRememberedWhole) {
    struct Case {
        const char* level;
        bool absolute;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\demos\\duel.rcd", true, "duel.rcd"},
        {"\\\\host\\share\\a.RCD", true, "a.RCD"},
        {"/home/player/demos/run.rcd", true, "run.rcd"},
        {"duel.rcd", false, nullptr},
        {"C:\\demos\\duel.bsp", false, nullptr},
        {"sample", false, nullptr},
        {"", false, nullptr},
    };
    // An accepted path needs both an absolute form (drive, share or leading slash) and the .rcd
    // ending in either case. The whole path is kept, and name receives the part after the last
    // separator.
    for (const Case& c : cases) {
        DemoPlayback d{};
        const char* name = nullptr;
        EXPECT_EQ(Demo_RememberPath(&d, c.level, &name), c.absolute) << c.level;
        if (c.absolute) {
            EXPECT_STREQ(d.path, c.level);
            EXPECT_STREQ(name, c.name);
        } else {
            EXPECT_STREQ(d.path, "");
        }
    }
    // Longer than 260 characters: refused, not cut.
    std::string longest = "/" + std::string(254, 'd') + "/.rcd";
    ASSERT_EQ(longest.size(), 260u);
    DemoPlayback d{};
    // Exactly 260 characters still fit, the terminator not counted. The name pointer may be null
    // when the caller does not want it.
    EXPECT_TRUE(Demo_RememberPath(&d, longest.c_str(), nullptr));
    longest.insert(1, "x");
    EXPECT_FALSE(Demo_RememberPath(&d, longest.c_str(), nullptr));
    // The same playback held the 260-character path a moment ago, so a refusal also clears the old
    // path instead of leaving it to be used for the wrong demo.
    EXPECT_STREQ(d.path, "");
}

}  // namespace
