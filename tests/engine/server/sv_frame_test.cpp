// The server frame: 100 ms ticks whatever the call rate, the clamps, pause,
// pings, command-time budgets, time-outs and one-frame events.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "engine/foundation/netchan.h"
#include "fake_game.h"

struct GameClient {
    GameClientHeader head;
};

namespace {

class SvFrame : public ::testing::Test {
protected:
    void SetUp() override { fake::StartEngine(); }
    void TearDown() override {
        if (svs.initialized) SV_ShutdownServer("", 0);
        Cvar_SetForced("dedicated", "0");
        Cvar_SetForced("paused", "0");
        Cvar_SetForced("timedemo", "0");
        Cvar_SetForced("showclamp", "0");
        Cvar_SetForced("timeout", "125");
        Cvar_SetForced("zombietime", "2");
    }
    void Level() {
        SV_StartLevel(0, "box_room", 0);
        ASSERT_EQ(sv.state, SERVER_GAME);
        fake::calls.frames = 0;
        fake::calls.frame_levels.clear();
    }
    // Runs calls until the start of the level is behind us: the first tick
    // moves game time from the start's 1000 ms to 100 ms and real time with
    // it, so the second tick follows at once; from the third on they keep
    // the 100 ms step.
    void WarmUp() {
        while (fake::calls.frames < 3) SV_ServerFrame(30);
    }
    ClientSlot* Slot(int index, ClientSlotState state) {
        ClientSlot* slot = &svs.clients[index];
        NetAddress loopback{};
        loopback.kind = NETADR_LOOPBACK;
        Netchan_Open(NETSRC_SERVER, &slot->channel, loopback, 0);
        SZ_Setup(&slot->datagram, slot->datagram_buffer, MAX_MSGLEN);
        slot->state = state;
        Copy(slot->name, "player");
        slot->last_message = svs.real_time;
        return slot;
    }
    template <size_t N>
    static void Copy(char (&out)[N], const char* text) {
        Str_Copy(out, text, N);
    }
};

TEST_F(SvFrame, NothingRunsWithoutAServer) {
    SV_ServerFrame(100);
    EXPECT_EQ(svs.real_time, 0);
    EXPECT_EQ(fake::calls.frames, 0);
}

TEST_F(SvFrame, OneTickPerHundredMillisecondsOfRealTime) {
    Level();
    WarmUp();
    const int start_frames = fake::calls.frames;
    int calls_since_tick = 0;
    int longest = 0, shortest = 1000;
    for (int call = 0; call < 1000; ++call) {   // 30 s of real time
        const int before = fake::calls.frames;
        SV_ServerFrame(30);
        ++calls_since_tick;
        ASSERT_LE(fake::calls.frames - before, 1);   // never two ticks in one call
        if (fake::calls.frames != before) {
            longest = std::max(longest, calls_since_tick);
            shortest = std::min(shortest, calls_since_tick);
            calls_since_tick = 0;
        }
    }
    const int ticks = fake::calls.frames - start_frames;
    EXPECT_GE(ticks, 299);
    EXPECT_LE(ticks, 301);
    EXPECT_EQ(shortest, 3);   // every third or fourth call
    EXPECT_EQ(longest, 4);
    // Game time follows the frame number.
    EXPECT_EQ(sv.time, static_cast<uint32_t>(sv.frame_num) * 100);
}

TEST_F(SvFrame, ClampsKeepRealAndGameTimeTogether) {
    Cvar_SetString("showclamp", "1");
    Level();
    // Right after the start real time is far behind the level's 1000 ms.
    SV_ServerFrame(1);
    EXPECT_NE(fake::console.find("sv lowclamp\n"), std::string::npos);
    EXPECT_EQ(svs.real_time, LEVEL_START_TIME - 100);
    EXPECT_EQ(fake::calls.frames, 0);
    WarmUp();

    // A very long frame: one tick only, and real time is pulled back.
    fake::console.clear();
    const int frames = fake::calls.frames;
    SV_ServerFrame(5000);
    EXPECT_EQ(fake::calls.frames, frames + 1);
    EXPECT_NE(fake::console.find("sv highclamp\n"), std::string::npos);
    EXPECT_EQ(static_cast<uint32_t>(svs.real_time), sv.time);

    // Without showclamp the clamps are silent.
    Cvar_SetString("showclamp", "0");
    fake::console.clear();
    SV_ServerFrame(5000);
    EXPECT_EQ(fake::console.find("clamp"), std::string::npos);
}

TEST_F(SvFrame, PauseStopsTheGameButNotTheClock) {
    struct Case {
        const char* name;
        const char* deathmatch;
        bool game_runs;
    };
    const Case cases[] = {{"single player", "0", false}, {"deathmatch", "1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cvar_SetForced("deathmatch", c.deathmatch);
        Cvar_SetForced("maxclients", "4");
        Level();
        WarmUp();
        Cvar_SetString("paused", "1");
        const int frames = fake::calls.frames;
        const int frame_num = sv.frame_num;
        for (int i = 0; i < 20; ++i) SV_ServerFrame(50);
        EXPECT_GE(sv.frame_num, frame_num + 9);
        EXPECT_EQ(sv.time, static_cast<uint32_t>(sv.frame_num) * 100);
        EXPECT_EQ(fake::calls.frames > frames, c.game_runs);
        Cvar_SetString("paused", "0");
        SV_ShutdownServer("", 0);
    }
}

TEST_F(SvFrame, TimedemoRunsATickEveryCall) {
    Level();
    Cvar_SetString("timedemo", "1");
    for (int i = 0; i < 10; ++i) SV_ServerFrame(1);
    EXPECT_EQ(fake::calls.frames, 10);
}

TEST_F(SvFrame, EventsLastOneFrame) {
    Level();
    fake::Spawn(10, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, SOLID_NOT)->head.s.event = 7;
    fake::Ent(0)->head.s.event = 3;
    // The game's frame sets an event; it survives until the frame is sent.
    fake::on_frame = [] { fake::Ent(11)->head.s.event = 9; };
    fake::Spawn(11, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, SOLID_NOT);
    WarmUp();
    EXPECT_EQ(fake::Ent(10)->head.s.event, 0);
    EXPECT_EQ(fake::Ent(0)->head.s.event, 0);
    EXPECT_EQ(fake::Ent(11)->head.s.event, 0);
}

TEST_F(SvFrame, PingsAreTheMeanOfPositiveLatencies) {
    Cvar_SetForced("deathmatch", "1");
    Cvar_SetForced("maxclients", "4");
    Level();
    GameClient clients[2]{};
    fake::Ent(1)->head.client = &clients[0];
    fake::Ent(2)->head.client = &clients[1];
    ClientSlot* a = Slot(0, SLOT_SPAWNED);
    ClientSlot* b = Slot(1, SLOT_SPAWNED);
    ClientSlot* c = Slot(2, SLOT_CONNECTED);
    const int latencies[LATENCY_COUNTS] = {50, 0, -3, 70, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 90};
    std::copy(std::begin(latencies), std::end(latencies), a->frame_latency);
    std::fill(std::begin(b->frame_latency), std::end(b->frame_latency), -5);
    b->ping = 99;
    c->frame_latency[0] = 100;
    WarmUp();
    EXPECT_EQ(a->ping, 70);
    EXPECT_EQ(clients[0].head.ping, 70);
    EXPECT_EQ(b->ping, 0);
    EXPECT_EQ(clients[1].head.ping, 0);
    EXPECT_EQ(c->ping, 0);   // only spawned slots are measured
}

TEST_F(SvFrame, CommandTimeIsRefilledEverySixteenTicks) {
    Cvar_SetForced("deathmatch", "1");
    Cvar_SetForced("maxclients", "4");
    Level();
    ClientSlot* slot = Slot(0, SLOT_SPAWNED);
    ClientSlot* idle = &svs.clients[3];
    while (fake::calls.frames == 0) SV_ServerFrame(30);   // the first tick starts at frame 0: refilled
    EXPECT_EQ(slot->command_msec, COMMAND_MSEC_BUDGET);
    EXPECT_EQ(idle->command_msec, 0);
    slot->command_msec = 5;
    while (sv.frame_num % 16 != 0) {
        EXPECT_EQ(slot->command_msec, 5);
        SV_ServerFrame(30);
    }
    // Refilled when the next multiple of 16 is ticked.
    while (slot->command_msec == 5 && sv.frame_num < 40) SV_ServerFrame(30);
    EXPECT_EQ(slot->command_msec, COMMAND_MSEC_BUDGET);
    EXPECT_EQ(sv.frame_num, 17);
}

TEST_F(SvFrame, QuietSlotsTimeOutAndZombiesAreFreed) {
    Cvar_SetForced("dedicated", "1");
    Cvar_SetString("timeout", "2");
    Cvar_SetString("zombietime", "1");
    Level();
    WarmUp();
    ClientSlot* quiet = Slot(0, SLOT_SPAWNED);
    ClientSlot* talking = Slot(1, SLOT_SPAWNED);
    ClientSlot* zombie = Slot(2, SLOT_ZOMBIE);
    ClientSlot* future = Slot(3, SLOT_CONNECTED);
    future->last_message = svs.real_time + 100000;   // from before a level start
    int disconnects = 0;
    static int* counter = nullptr;
    counter = &disconnects;
    fake::exports.client_disconnect = [](Edict*) { ++*counter; };

    for (int ms = 0; ms < 2500; ms += 50) {
        talking->last_message = svs.real_time;
        SV_ServerFrame(50);
    }
    EXPECT_EQ(quiet->state, SLOT_FREE);
    EXPECT_EQ(disconnects, 1);
    EXPECT_NE(fake::console.find("player timed out\n"), std::string::npos);
    EXPECT_EQ(talking->state, SLOT_SPAWNED);
    EXPECT_EQ(zombie->state, SLOT_FREE);
    EXPECT_EQ(future->state, SLOT_FREE);   // its time was pulled back, then ran out
}

TEST_F(SvFrame, SlotsThatNeverPlayAreFreedOnTheSignOnClock) {
    Cvar_SetForced("dedicated", "1");
    Cvar_SetString("timeout", "2");
    Level();
    WarmUp();
    struct Case {
        const char* name;
        bool remote;
        bool played;
        bool downloading;
        bool freed;
    };
    const Case cases[] = {
        {"remote, never played", true, false, false, true},
        {"remote, playing", true, true, false, false},
        {"remote, downloading", true, false, true, false},
        {"the local client", false, false, false, false},
    };
    ClientSlot* slots[4];
    FILE* download = tmpfile();
    ASSERT_NE(download, nullptr);
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        ClientSlot* slot = slots[i] = Slot(i, SLOT_CONNECTED);
        if (c.remote) {
            NetAddress remote{};
            remote.kind = NETADR_IP;
            remote.ip[0] = 10;
            remote.ip[3] = static_cast<uint8_t>(i + 1);
            slot->channel.remote = remote;
        }
        slot->channel_heard = 1;
        slot->signon_time = svs.real_time;
        slot->played = c.played;
        if (c.downloading) slot->download = download;
    }
    // Every slot keeps talking; only the sign-on clock can free one.
    for (int ms = 0; ms < 2500; ms += 50) {
        for (ClientSlot* slot : slots) slot->last_message = svs.real_time;
        SV_ServerFrame(50);
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(slots[i]->state == SLOT_FREE, cases[i].freed) << cases[i].name;
    EXPECT_NE(fake::console.find("did not finish signing on"), std::string::npos);
    if (slots[2]->download) {
        slots[2]->download = nullptr;
        fclose(download);
    }
}

TEST_F(SvFrame, DedicatedServerWaitsForTheNextTick) {
    // No socket here (noudp): the wait still gives the time back.
    Cvar_SetForced("dedicated", "1");
    Level();
    WarmUp();
    const auto start = std::chrono::steady_clock::now();
    SV_ServerFrame(1);   // right after a tick: about 100 ms to wait
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 50);
    EXPECT_LE(waited, 1000);
    EXPECT_EQ(SV_GameFrameMs(), 0);
}

}  // namespace
