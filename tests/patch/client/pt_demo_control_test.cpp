// Demo playback control on a bound engine whose server plays a stand-in
// demo: wheel turns change the speed and the time scale, the server reads
// no block while paused and one block per step, a rewind replays silently
// up to its target with the effects frozen, shift restarts, the end holds,
// and the speed line tells the speed, time and place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/client/client.h"
#include "engine/client/input/keys.h"
#include "engine/foundation/cvar.h"
#include "shared/patch_layout.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"
#include "patch/client/pt_demo_control.h"
#include "support/command_layers.h"
#include "engine/client/net/cl_connect.h"
#include "engine/client/cl_main.h"

namespace {

// The stand-in demo: kBlocks blocks of kBlockSize bytes. The first two are
// read while the client signs on, the rest while it is active.
constexpr int kBlocks = 40;
constexpr long kBlockSize = 100;

struct FakeDemo {
    bool playing = true;
    long position = 0;
    int sent = 0;          // blocks the server sent
    int sounds_stopped = 0;
    int rewound = 0;
    int restarted = 0;
    bool ended = false;    // the end was reached and not held
    std::vector<int> quiet_while_sent;
};
FakeDemo g_demo;
int g_now = 10000;
int Now() { return g_now; }

long Tell(long* length) {
    if (!g_demo.playing) return -1;
    if (length) *length = kBlocks * kBlockSize;
    return g_demo.position;
}
int Seek(long offset) {
    if (!g_demo.playing || offset < 0 || offset > kBlocks * kBlockSize) return 0;
    g_demo.position = offset;
    return 1;
}
// The server's tick as the engine runs it: the gate, the read, the end.
void SendBlock() {
    const PatchClientSlots& c = engine_patch_record.client;
    const int gate = c.demo_read_gate();
    if (gate == 0) return;
    if (g_demo.position >= kBlocks * kBlockSize) {
        if (!c.demo_end()) g_demo.ended = true;
        return;
    }
    const long start = g_demo.position;
    g_demo.position += kBlockSize;
    c.demo_block_read(start, int(kBlockSize));
    // The second block brings the level.
    if (start == kBlockSize) cls.state = CONN_ACTIVE;
    g_demo.quiet_while_sent.push_back(c.quiet());
    ++g_demo.sent;
}
void Receive() {}
void StopSounds() { ++g_demo.sounds_stopped; }
void Rewound() { ++g_demo.rewound; }
void Restart() {
    ++g_demo.restarted;
    cls.state = CONN_CONNECTED;
}

class PtDemoControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartCommandLayers();
        saved_ = engine_patch_record;
        CL_InstallPatchRecord();
        engine_patch_record.fingerprint = Patch_EngineFingerprint();
        ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
        PatchServices& s = engine_patch_record.services;
        s.SV_DemoTell = Tell;
        s.SV_DemoSeek = Seek;
        s.SV_SendClientMessages = SendBlock;
        s.CL_ReceivePackets = Receive;
        s.S_StopAllSounds = StopSounds;
        s.CL_DemoRewound = Rewound;
        s.CL_DemoRestart = Restart;
        s.Sys_ElapsedMs = Now;
        g_demo = FakeDemo{};
        keys = KeyState{};
        cls.state = CONN_CONNECTED;
        cls.key_dest = KEYDEST_GAME;
        Patch_DemoReset();
        g_now = 10000;
    }
    void TearDown() override { engine_patch_record = saved_; }

    // Runs server ticks up to the given block count (or as many ticks as
    // that would take when the demo holds).
    static void PlayTo(int sent) {
        for (int tick = 0; tick < 4 * kBlocks && g_demo.sent < sent && !g_demo.ended; ++tick) SendBlock();
    }
    // A wheel turn (forward > 0) applied at a rendered frame 300 ms later.
    void Turn(int delta, bool shift = false, bool control = false) {
        keys.down[K_SHIFT] = shift;
        keys.down[K_CTRL] = control;
        ASSERT_EQ(Patch_DemoWheel(delta), 1);
        g_now += 300;
        Cvar_SetForced("timescale", "1");
        Patch_DemoFrame();
    }
    PatchRecord saved_{};
};

TEST_F(PtDemoControlTest, WheelTurnsChangeSpeedAndTimeScale) {
    PlayTo(10);
    // Forward: 2, 4, 8; the time scale follows.
    for (const float want : {2.0f, 4.0f, 8.0f}) {
        Turn(1);
        EXPECT_EQ(Patch_Demo().speed, want);
        EXPECT_EQ(Cvar_Value("timescale"), want);
    }
    // Back to 1 and below: halves, then steps of a half down to a pause.
    for (const float want : {4.0f, 2.0f, 1.0f, 0.5f, 0.0f}) {
        Turn(-1);
        EXPECT_EQ(Patch_Demo().speed, want);
    }
    // Paused: the server reads nothing.
    const int before = g_demo.sent;
    for (int i = 0; i < 5; ++i) SendBlock();
    EXPECT_EQ(g_demo.sent, before);
    EXPECT_EQ(Patch_DemoReadGate(), 0);
}

TEST_F(PtDemoControlTest, AStepPlaysOneBlockThenPauses) {
    PlayTo(10);
    Turn(-1);
    Turn(-1);   // 0.5, then 0
    ASSERT_EQ(Patch_Demo().speed, 0.0f);
    Turn(1, false, true);
    EXPECT_EQ(Cvar_Value("timescale"), 16.0f);
    SendBlock();
    SendBlock();
    EXPECT_EQ(g_demo.sent, 11);
    EXPECT_EQ(Patch_Demo().speed, 0.0f);
}

TEST_F(PtDemoControlTest, ARewindReplaysSilentlyToItsTargetWithTheEffectsFrozen) {
    PlayTo(30);   // 28 blocks counted while active
    ASSERT_EQ(Patch_Demo().frame_counter, 28);
    // The earliest point: just before the block that brought the level.
    EXPECT_EQ(Patch_Demo().precache_position, kBlockSize);
    Turn(-1);
    Turn(-1);
    // Below zero: one second (10 blocks at 100 ms) back.
    Turn(-1);
    EXPECT_EQ(Patch_Demo().frame_counter, 18);
    EXPECT_EQ(g_demo.position, 19 * kBlockSize);
    EXPECT_EQ(Patch_Demo().speed, 0.0f);
    EXPECT_EQ(g_demo.rewound, 1);
    EXPECT_GE(g_demo.sounds_stopped, 1);
    // Every replayed block was read quietly; quiet ends with the replay.
    ASSERT_GE(g_demo.quiet_while_sent.size(), 18u);
    for (size_t i = 30; i < g_demo.quiet_while_sent.size(); ++i) EXPECT_EQ(g_demo.quiet_while_sent[i], 1) << i;
    EXPECT_EQ(Patch_Quiet(), 0);
    EXPECT_EQ(Patch_Demo().effects_freeze, 1);

    // Control and backward: one block back; a second one within 200 ms only
    // pauses.
    Turn(-1, false, true);
    EXPECT_EQ(Patch_Demo().frame_counter, 17);
    EXPECT_EQ(g_demo.rewound, 2);
    ASSERT_EQ(Patch_DemoWheel(-1), 1);
    g_now += 100;
    Patch_DemoFrame();
    EXPECT_EQ(Patch_Demo().frame_counter, 17);
    EXPECT_EQ(g_demo.rewound, 2);

    // Playing again lifts the freeze.
    Turn(1);
    EXPECT_EQ(Patch_Demo().effects_freeze, 0);
}

TEST_F(PtDemoControlTest, ShiftRewindRestartsAndTheEndHolds) {
    PlayTo(12);
    Turn(-1);
    Turn(-1);
    Turn(-1, true);
    EXPECT_EQ(g_demo.restarted, 1);
    EXPECT_EQ(g_demo.position, 0);
    EXPECT_EQ(Patch_Demo().frame_counter, 0);
    EXPECT_EQ(Patch_Demo().speed, 1.0f);
    EXPECT_EQ(cls.state, CONN_CONNECTED);

    // To the end: cl_demowait holds the last frame, paused.
    PlayTo(1000);
    EXPECT_FALSE(g_demo.ended);
    EXPECT_EQ(Patch_Demo().speed, 0.0f);
    EXPECT_EQ(Patch_DemoReadGate(), 0);

    // Without cl_demowait the end ends the demo.
    Cvar_SetForced("cl_demowait", "0");
    Turn(1, false, true);
    SendBlock();
    EXPECT_TRUE(g_demo.ended);
}

TEST_F(PtDemoControlTest, TheSpeedLineTellsSpeedTimeAndPlace) {
    char line[96];
    PlayTo(20);
    // At speed 1 and showfps 0 nothing is drawn.
    EXPECT_EQ(Patch_StatusLine(line, sizeof line), 0);
    Turn(1);
    ASSERT_EQ(Patch_StatusLine(line, sizeof line), 1);
    // 18 blocks of 100 ms; 20 of 40 blocks read.
    EXPECT_STREQ(line, "SPEED: 2x | 0:01 | 50%");
    // No demo: the frame-rate line with showfps.
    g_demo.playing = false;
    EXPECT_EQ(Patch_StatusLine(line, sizeof line), 0);
    Cvar_SetForced("showfps", "1");
    ASSERT_EQ(Patch_StatusLine(line, sizeof line), 1);
    EXPECT_EQ(std::string(line).rfind("FPS: ", 0), 0u) << line;
    // And the wheel is the engine's again.
    EXPECT_EQ(Patch_DemoWheel(1), 0);
}

TEST_F(PtDemoControlTest, TheVolumeFollowsTheSpeed) {
    ConsoleVariable* volume = Cvar_FindOrCreate("s_volume", "0.7", 0);
    ASSERT_NE(engine_patch_record.client.volume_scale, nullptr);
    const auto scale = engine_patch_record.client.volume_scale;
    PlayTo(10);
    EXPECT_FLOAT_EQ(scale(), 1.0f);
    Patch_DemoFrame();
    struct Case {
        int turn;
        bool control;
        float speed;
        float scale;
    } cases[] = {
        {1, false, 2.0f, 1.41f / 2},
        {1, false, 4.0f, 1.41f / 4},
        {-1, false, 2.0f, 1.41f / 2},
        {-1, false, 1.0f, 1.0f},
        {-1, false, 0.5f, 1.0f},
        {-1, false, 0.0f, 0.0f},
        {1, true, 1.0f, 0.0f},   // a step plays silently
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        volume->modified = 0;
        const float before = scale();
        Turn(c.turn, false, c.control);
        EXPECT_EQ(Patch_Demo().speed, c.speed);
        EXPECT_FLOAT_EQ(scale(), c.scale);
        // A new factor has the engine build its volume tables again.
        EXPECT_EQ(volume->modified != 0, before != c.scale);
    }
    // The demo ends paused: the player's own volume, and the tables are
    // built again with it.
    g_demo.playing = false;
    EXPECT_FLOAT_EQ(scale(), 1.0f);
    volume->modified = 0;
    Patch_DemoFrame();
    EXPECT_NE(volume->modified, 0);
}

TEST_F(PtDemoControlTest, FreeLookTurnsTheViewFromWhereItWas) {
    PlayTo(10);
    ASSERT_NE(engine_patch_record.client.demo_view, nullptr);
    const auto view = engine_patch_record.client.demo_view;
    struct Case {
        const char* name;
        float shown[3];     // the recorded view
        float turn[2];      // what the mouse adds to the player's angles
        float want[3];
    } cases[] = {
        {"turned", {5, 170, 2}, {10, -20}, {15, 150, 2}},
        {"pitch held at 89", {80, 0, 0}, {30, 0}, {89, 0, 0}},
        {"pitch held at -89", {-80, 0, 0}, {-30, 0}, {-89, 0, 0}},
        {"yaw wrapped", {0, -170, 0}, {0, -20}, {0, 170, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cl.view_angles = {3, 40, 0};
        float angles[3] = {c.shown[0], c.shown[1], c.shown[2]};
        view(angles);
        EXPECT_EQ(engine_patch_record.client.window_message(nullptr, WIN_MSG_LBUTTONDOWN, 1, 0), 0);
        EXPECT_TRUE(Patch_Demo().free_look);
        cl.view_angles = {3 + c.turn[0], 40 + c.turn[1], 0};
        // The recorded view moves on; the free view does not follow it.
        float next[3] = {c.shown[0] + 7, c.shown[1] + 7, c.shown[2]};
        view(next);
        EXPECT_FLOAT_EQ(next[0], c.want[0]);
        EXPECT_FLOAT_EQ(next[1], c.want[1]);
        EXPECT_FLOAT_EQ(next[2], c.want[2]);
        // Button up: the recorded view again.
        EXPECT_EQ(engine_patch_record.client.window_message(nullptr, WIN_MSG_LBUTTONUP, 0, 0), 0);
        float after[3] = {1, 2, 3};
        view(after);
        EXPECT_FLOAT_EQ(after[0], 1);
        EXPECT_FLOAT_EQ(after[1], 2);
    }
    // Only in the game, and only while a demo plays.
    cls.key_dest = KEYDEST_CONSOLE;
    Patch_DemoMouseButton(1);
    EXPECT_FALSE(Patch_Demo().free_look);
    cls.key_dest = KEYDEST_GAME;
    g_demo.playing = false;
    Patch_DemoMouseButton(1);
    EXPECT_FALSE(Patch_Demo().free_look);
}

}  // namespace
