// The engine's own server and client in one process over the loopback
// queues: "map" on a fixture level, and the client signs on through the
// precache sequence to "begin", receives frames, sends moves the server
// accepts (checksums included) and predicts. The game is the server tests'
// small stand-in with its client entries.
#include <gtest/gtest.h>

#include "tests/engine/client/cl_test_env.h"
#include "engine/server/fake_clients.h"
#include "platform/sys.h"
#include "platform/platform_testing.h"
#include "engine/client/entities/cl_predict.h"
#include "engine/client/cl_main.h"

namespace {

using clenv::Has;

uint32_t g_clock = 500000;
uint32_t TestClock() { return g_clock; }

class ClLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        Sys_SetClock(TestClock);
        fake::StartEngineWithClients();
        Netchan_RegisterVariables();
        Key_Setup();
        CL_RegisterVariables();
        CL_InstallSeams();
        Com_Seams().con_add_text = fake::Record;
        Cvar_SetForced("developer", "1");
        Cvar_SetForced("verbose", "1");
        NetAddress loopback{};
        loopback.kind = NETADR_LOOPBACK;
        Netchan_Open(NETSRC_CLIENT, &cls.channel, loopback, 0);
    }
    void TearDown() override {
        if (svs.initialized) SV_ShutdownServer("", 0);
        Sys_SetClock(nullptr);
    }
    // One pass of the common frame: the command buffer, the server, the client.
    static void Frame(int msec) {
        g_clock += static_cast<uint32_t>(msec);
        Sys_ElapsedMs();
        Cbuf_ExecuteAll();
        SV_ServerFrame(msec);
        CL_RunFrame(msec);
    }
};

TEST_F(ClLoopback, MapSignsOnAndPlays) {
    fake::on_spawn = [] {
        Edict* crate = fake::Spawn(5, {48, 0, 16}, {-16, -16, -16}, {16, 16, 16}, SOLID_BBOX);
        crate->head.s.model_index = 2;
        crate->head.s.solid = 2 | (2 << 5) | (6 << 10);
        SV_LinkEntity(crate);
    };
    Cmd_ExecuteLine("map box_room");
    ASSERT_EQ(sv.state, SERVER_GAME) << fake::console;

    for (int i = 0; i < 400 && cls.state != CONN_ACTIVE; ++i) Frame(10);
    ASSERT_EQ(cls.state, CONN_ACTIVE) << fake::console;
    EXPECT_EQ(fake::client_calls.begins, 1);
    EXPECT_EQ(svs.clients[0].state, SLOT_SPAWNED);
    EXPECT_STREQ(cl.config_strings[CONFIG_MODELS + 1], "maps/box_room.bsp");
    EXPECT_STREQ(cl.config_strings[CONFIG_MAP_CHECKSUM], sv.config_strings[CONFIG_MAP_CHECKSUM]);
    EXPECT_EQ(cl.refresh_prepared, 1);
    EXPECT_EQ(cl_entities[5].baseline.model_index, 2);
    EXPECT_FALSE(Has(fake::console, "stufftext refused")) << fake::console;

    // Put the player in the room and walk for a second.
    fake::clients[0].head.ps.move.origin[2] = 24 * 8;
    fake::clients[0].head.ps.move.gravity = 800;
    Cmd_ExecuteLine("+forward 1 1");
    for (int i = 0; i < 100; ++i) Frame(10);
    Cmd_ExecuteLine("-forward 1 1");

    EXPECT_FALSE(Has(fake::console, "Failed command checksum")) << fake::console;
    ASSERT_GT(fake::client_calls.thinks.size(), 20u);
    EXPECT_GT(fake::client_calls.thinks.back().forward_move, 0);
    EXPECT_EQ(cl.frame.valid, 1);
    EXPECT_GT(cl.frame.server_frame, 5);
    // The crate arrives in the frames; the player's prediction walked on.
    bool crate = false;
    for (int i = 0; i < cl.frame.entity_count; ++i)
        crate |= cl.parse_ring[(cl.frame.first_entity + i) & CL_ParseRingMask()].number == 5;
    EXPECT_TRUE(crate);
    EXPECT_GT(cl.predicted_origin[0], 0.0f);
    EXPECT_LT(cl.predicted_origin[0], 48.0f - 32.0f + 0.5f);   // stopped by the crate

    // Disconnecting is an abort-game error: the local server goes down with it.
    EXPECT_THROW(Cmd_ExecuteLine("disconnect"), ComError);
    EXPECT_EQ(cls.state, CONN_DISCONNECTED);
    EXPECT_EQ(svs.initialized, 0);
}

TEST_F(ClLoopback, LevelChangeSignsOnAgain) {
    Cmd_ExecuteLine("map box_room");
    for (int i = 0; i < 400 && cls.state != CONN_ACTIVE; ++i) Frame(10);
    ASSERT_EQ(cls.state, CONN_ACTIVE) << fake::console;
    const int first_count = cl.server_count;

    Cmd_ExecuteLine("map three_rooms");
    for (int i = 0; i < 400 && !(cls.state == CONN_ACTIVE && cl.server_count != first_count); ++i) Frame(10);
    EXPECT_EQ(cls.state, CONN_ACTIVE) << fake::console;
    EXPECT_NE(cl.server_count, first_count);
    EXPECT_STREQ(cl.config_strings[CONFIG_MODELS + 1], "maps/three_rooms.bsp");
    EXPECT_EQ(fake::client_calls.begins, 2);
}

TEST_F(ClLoopback, AMapCommandRunByTheClientsFrameAsksNothingOfTheOldLevel) {
    // Server and client share one collision world. The first level's frames
    // carry its door (an inline model); the next level's world has one room
    // and no inline model. The map command is left to the client's own
    // command pass, so the server loads the next world in the middle of the
    // client's frame, between the packets it read and the prediction that
    // follows, while the client still walks the first level.
    fake::on_spawn = [] {
        if (fake::calls.map_name != "door_rooms") return;
        // The door model moved from its doorway into the first room.
        Edict* door = fake::Spawn(5, {-64, 0, 0}, {-8, -32, 0}, {8, 32, 96}, SOLID_BSP);
        door->head.s.model_index = 2;   // "*1"
        SV_LinkEntity(door);
    };
    Cmd_ExecuteLine("map door_rooms");
    ASSERT_EQ(sv.state, SERVER_GAME) << fake::console;
    ASSERT_STREQ(sv.config_strings[CONFIG_MODELS + 2], "*1");
    for (int i = 0; i < 400 && cls.state != CONN_ACTIVE; ++i) Frame(10);
    ASSERT_EQ(cls.state, CONN_ACTIVE) << fake::console;
    const int first_count = cl.server_count;

    fake::clients[0].head.ps.move.origin[0] = -128 * 8;
    fake::clients[0].head.ps.move.origin[2] = 24 * 8;
    fake::clients[0].head.ps.move.gravity = 800;
    Cmd_ExecuteLine("+forward 1 1");
    for (int i = 0; i < 30; ++i) Frame(10);
    bool door = false;
    for (int i = 0; i < cl.frame.entity_count; ++i)
        door |= cl.parse_ring[(cl.frame.first_entity + i) & CL_ParseRingMask()].number == 5;
    ASSERT_TRUE(door) << "the door is in the client's frame";
    ASSERT_NE(cl.model_clip[2], nullptr);

    // Long enough that the client's frame runs whatever its rate limit.
    Cbuf_AddText("map box_room\n");
    g_clock += 20;
    EXPECT_NO_THROW(CL_RunFrame(20)) << fake::console;
    ASSERT_STREQ(sv.name, "box_room") << "the client's frame ran the map command";

    for (int i = 0; i < 400 && !(cls.state == CONN_ACTIVE && cl.server_count != first_count); ++i) Frame(10);
    EXPECT_EQ(cls.state, CONN_ACTIVE) << fake::console;
    EXPECT_NE(cl.server_count, first_count);
    EXPECT_STREQ(cl.config_strings[CONFIG_MODELS + 1], "maps/box_room.bsp");
    EXPECT_TRUE(CL_ClipWorldCurrent());
    EXPECT_FALSE(Has(fake::console, "bad node")) << fake::console;
    EXPECT_FALSE(Has(fake::console, "ERROR")) << fake::console;
    Cmd_ExecuteLine("-forward 1 1");
}

TEST_F(ClLoopback, RemoteServerOverUdp) {
    // The same process plays both ends, but the client reaches the server
    // through sockets on the machine's loopback interface, as a remote one.
    Cvar_SetForced("noudp", "0");
    Cvar_SetForced("hostport", "-1");
    Cvar_SetForced("clientport", "-1");
    Cvar_SetForced("deathmatch", "1");
    Cvar_SetForced("maxclients", "4");
    Cmd_ExecuteLine("map box_room");
    ASSERT_EQ(sv.state, SERVER_GAME) << fake::console;
    NET_Enable(1);
    const int port = NET_SocketPort(NETSRC_SERVER);
    ASSERT_GT(port, 0);

    cls.state = CONN_CONNECTING;
    snprintf(cls.server_name, sizeof(cls.server_name), "127.0.0.1:%i", port);
    cls.connect_time = -99999;
    for (int i = 0; i < 500 && cls.state != CONN_ACTIVE; ++i) Frame(10);
    ASSERT_EQ(cls.state, CONN_ACTIVE) << fake::console;
    EXPECT_TRUE(Has(fake::console, "Connecting to 127.0.0.1:")) << fake::console;
    EXPECT_NE(cls.challenge, 0);
    EXPECT_EQ(cls.channel.remote.kind, NETADR_IP);
    EXPECT_EQ(fake::client_calls.begins, 1);

    Cmd_ExecuteLine("+forward 1 1");
    for (int i = 0; i < 50; ++i) Frame(10);
    EXPECT_FALSE(Has(fake::console, "Failed command checksum")) << fake::console;
    ASSERT_FALSE(fake::client_calls.thinks.empty());
    EXPECT_GT(fake::client_calls.thinks.back().forward_move, 0);
    NET_Enable(0);
}

}  // namespace
