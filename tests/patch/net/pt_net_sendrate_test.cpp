// When move packets go out: the rule that combines the player's frame rate,
// the server's update rate and what the player is doing, and the merging of
// commands held back.
#include <gtest/gtest.h>

#include <algorithm>

#include "shared/user_command.h"
#include "tests/patch/net/pt_fake_engine.h"

namespace {

UserCommand Cmd(int msec, int buttons = 0, int forward = 0, int yaw = 0) {
    UserCommand c{};
    c.msec = uint8_t(msec);
    c.buttons = uint8_t(buttons);
    c.forward_move = int16_t(forward);
    c.angles[1] = int16_t(yaw);
    return c;
}

PtSendRateView View(float cl_maxfps = 125, int server_max = 10) {
    PtSendRateView v{};
    v.cl_maxfps = cl_maxfps;
    v.server_max_rate = server_max;
    v.frame_interval = 100;
    v.incoming_sequence = 7;
    return v;
}

PtSendRateView Standing(PtSendRateView v) {
    v.player_still = true;
    v.own_in_frame = true;
    v.own_unmoved = true;
    return v;
}

TEST(SendRate, RuleTable) {
    struct Case {
        const char* name;
        PtSendRateView view;
        int pending_before;
        int incoming_seen;       // incoming sequence at the last send (7: nothing new)
        UserCommand cmd;
        UserCommand prev;
        int sends;
        int pending_after;
        int sequence_step;       // change of the outgoing sequence made by the rule
        int prev_msec_after;
    };
    PtSendRateView noidle = Standing(View());
    noidle.noidle = true;
    PtSendRateView moved = Standing(View());
    moved.own_unmoved = false;
    PtSendRateView unseen = Standing(View());
    unseen.own_in_frame = false;
    PtSendRateView velocity = Standing(View());
    velocity.player_still = false;
    const Case cases[] = {
        // Moving: one packet per cl_maxfps frame (125 -> 8 ms).
        {"moving, a whole frame", View(), 0, 7, Cmd(8, 0, 200), Cmd(8), 1, 0, 0, 8},
        {"moving, a short frame is held", View(), 0, 7, Cmd(5, 0, 200), Cmd(8), 0, 3, 1, 8},
        {"held command merges and goes", View(), 3, 7, Cmd(5, 0, 200), Cmd(5, 0, 200), 1, 0, -1, 10},
        {"held command still short", View(), 9999, 7, Cmd(1), Cmd(2), 0, 5, 0, 3},
        // The server's rate caps the frame rate's.
        {"server 20/s over cl_maxfps 10", View(10, 20), 0, 7, Cmd(40, 0, 200), Cmd(8), 0, 10, 1, 8},
        {"server 20/s, 50 ms", View(10, 20), 0, 7, Cmd(50, 0, 200), Cmd(8), 1, 0, 0, 8},
        // Standing still in the frame: one packet per 51 ms.
        {"standing waits for 51 ms", Standing(View()), 0, 7, Cmd(8), Cmd(8), 0, 9999, 1, 8},
        {"standing, 48 ms gathered", Standing(View()), 9999, 7, Cmd(8), Cmd(40), 0, 9999, 0, 48},
        {"standing after 51 ms", Standing(View()), 9999, 7, Cmd(8), Cmd(43), 1, 0, -1, 51},
        {"standing, a packet came, 8 ms", Standing(View()), 0, 6, Cmd(8), Cmd(8), 1, 0, 0, 8},
        {"standing, attack held", Standing(View()), 0, 7, Cmd(8, 1), Cmd(8, 1), 1, 0, 0, 8},
        {"standing, view turned", Standing(View()), 0, 7, Cmd(8, 0, 0, 300), Cmd(8), 1, 0, 0, 8},
        {"standing, net_noidle", noidle, 0, 7, Cmd(8), Cmd(8), 1, 0, 0, 8},
        {"standing, entity moved", moved, 0, 7, Cmd(8), Cmd(8), 1, 0, 0, 8},
        {"standing, still sliding", velocity, 0, 7, Cmd(8), Cmd(8), 1, 0, 0, 8},
        {"standing, pressing a move key", Standing(View()), 0, 7, Cmd(8, 0, 1), Cmd(8), 1, 0, 0, 8},
        // Pressing attack always sends.
        {"attack pressed", Standing(View()), 0, 7, Cmd(1, 1), Cmd(8), 1, 0, 0, 8},
        {"attack pressed, held merge", Standing(View()), 30, 7, Cmd(1, 1), Cmd(20), 1, 0, -1, 21},
        {"attack pressed while waiting for the server", unseen, 9999, 7, Cmd(1, 1), Cmd(20), 1, 0, -1, 21},
        {"attack held on, waiting for the server", unseen, 9999, 7, Cmd(1, 1), Cmd(20, 1), 0, 9999, 0, 21},
        // Not in the frame: wait for the server, then at least 50 ms apart.
        {"unseen waits unlimited", unseen, 0, 7, Cmd(8), Cmd(8), 0, 9999, 1, 8},
        {"unseen, packet came, 60 ms", unseen, 9999, 6, Cmd(8), Cmd(52), 1, 0, -1, 60},
        {"unseen, packet came, 40 ms", unseen, 9999, 6, Cmd(8), Cmd(32), 0, 9999, 0, 40},
        // Due with nothing gathered: asked again on the next frame.
        {"due with no time", View(), 0, 7, Cmd(0, 1), Cmd(0), 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        PtSendRate st{c.pending_before, c.incoming_seen};
        UserCommand cmd = c.cmd, prev = c.prev;
        int sequence = 100;
        EXPECT_EQ(Patch_SendRateRule(&st, c.view, &cmd, &prev, &sequence), c.sends) << c.name;
        EXPECT_EQ(st.pending, c.pending_after) << c.name;
        EXPECT_EQ(sequence - 100, c.sequence_step) << c.name;
        EXPECT_EQ(prev.msec, c.prev_msec_after) << c.name;
        if (c.sends) {
            EXPECT_EQ(st.incoming_seen, c.view.incoming_sequence) << c.name;
        }
    }
}

TEST(SendRate, MergingKeepsButtonsViewAndWeightedMoves) {
    struct Case {
        const char* name;
        UserCommand prev, cmd;
        int msec, forward, buttons, yaw, impulse;
    };
    UserCommand with_impulse = Cmd(30, 2, 200, 500);
    with_impulse.impulse = 9;
    const Case cases[] = {
        {"weighted by duration", Cmd(10, 1, 100, 10), Cmd(30, 2, 200, 500), 40, 175, 3, 500, 0},
        {"impulse carried", Cmd(10, 0, 100, 10), with_impulse, 40, 175, 2, 500, 9},
        {"capped at 250 ms", Cmd(200, 0, 0, 0), Cmd(100, 0, 300, 0), 250, 100, 0, 0, 0},
        {"empty command changes only the view", Cmd(10, 0, 100, 10), Cmd(0, 4, 999, 77), 10, 100, 4, 77, 0},
    };
    for (const Case& c : cases) {
        PtSendRate st{9999, 7};
        UserCommand prev = c.prev, cmd = c.cmd;
        int sequence = 50;
        // Not in the frame and no packet: never due, so only the merge shows.
        PtSendRateView v = Standing(View());
        v.own_in_frame = false;
        v.player_still = false;
        Patch_SendRateRule(&st, v, &cmd, &prev, &sequence);
        EXPECT_EQ(prev.msec, c.msec) << c.name;
        EXPECT_EQ(prev.forward_move, c.forward) << c.name;
        EXPECT_EQ(prev.buttons, c.buttons) << c.name;
        EXPECT_EQ(prev.angles[1], c.yaw) << c.name;
        EXPECT_EQ(prev.impulse, c.impulse) << c.name;
        if (c.cmd.msec) {
            EXPECT_EQ(cmd.msec, 0) << c.name;
        }
    }
}

// Frames of 8 ms at cl_maxfps 125 through the engine's ring, as the client
// would run them: returns the times packets went out.
std::vector<int> RunFrames(PtSendRateView v, int frames, int attack_at) {
    PtSendRate st{};
    UserCommand ring[64]{};
    int sequence = 1;
    std::vector<int> sent;
    for (int f = 1; f <= frames; ++f) {
        UserCommand& cmd = ring[sequence & 63];
        cmd = Cmd(8, f >= attack_at ? 1 : 0);
        if (Patch_SendRateRule(&st, v, &cmd, &ring[(sequence - 1) & 63], &sequence)) {
            sent.push_back(f * 8);
            ++sequence;   // the channel's send
        }
    }
    return sent;
}

TEST(SendRate, StandingStillAt125FramesSendsAtMostEvery51Ms) {
    const std::vector<int> idle = RunFrames(Standing(View()), 250, 1 << 30);
    ASSERT_FALSE(idle.empty());
    for (size_t i = 1; i < idle.size(); ++i) EXPECT_GE(idle[i] - idle[i - 1], 51) << i;
    EXPECT_GE(idle.size(), 2000u / 56 - 1);

    // Moving: every frame.
    EXPECT_EQ(RunFrames(View(), 250, 1 << 30).size(), 250u);

    // Pressing attack goes out in that very frame.
    const std::vector<int> shot = RunFrames(Standing(View()), 100, 30);
    EXPECT_NE(std::find(shot.begin(), shot.end(), 30 * 8), shot.end());
}

TEST(SendRate, TheHookReadsTheConnectionAndVariables) {
    FakeEngine e;
    e.cvars = {{"cl_maxfps", 10}};
    FakeInstall(e);
    char suffix[16];
    Patch_ConnectSuffix(suffix, sizeof suffix);
    EXPECT_EQ(Patch_ServerLine("\x7Fp fps 20"), 1);
    UserCommand prev = Cmd(8), cmd = Cmd(40, 0, 100);
    int sequence = 10;
    PatchSendMove move{&cmd, &prev, &sequence, 3, 0, 1, 0};
    // 1000/10 = 100 ms against the server's 50 ms: 40 ms is held, 10 left.
    EXPECT_EQ(Patch_SendRate(&move), 0);
    EXPECT_EQ(Patch_SendPending(), 10);
    EXPECT_EQ(sequence, 11);
    // A new connection forgets the held command.
    Patch_ConnectSuffix(suffix, sizeof suffix);
    EXPECT_EQ(Patch_SendPending(), 0);
    // No record at all: the engine sends as it always did.
    EXPECT_EQ(Patch_SendRate(nullptr), 1);
}

}  // namespace
