// Buttons and move commands: "+"/"-" buttons held by several keys, the
// fraction of a frame a button was held, the frame's command, the view-angle
// limiter, and the move packet as the server reads it (checksum included).
#include <gtest/gtest.h>

#include "tests/engine/client/cl_test_env.h"
#include "engine/client/net/cl_download.h"
#include "engine/foundation/md4.h"
#include "engine/foundation/netchan.h"
#include "platform/sys.h"
#include "engine/client/net/cl_connect.h"
#include "engine/client/net/cl_send_move.h"

namespace {

using clenv::Has;

class ClInput : public ::testing::Test {
protected:
    void SetUp() override {
        clenv::Start();
        video.frame_time = 100000;
        CL_ResetInput();
        cls.frame_time = 0.1f;
        in_state.frame_ms = 100;
    }
    // One client frame of the input layer: the clock moves on by ms.
    UserCommand Frame(int ms) {
        video.frame_time += static_cast<uint32_t>(ms);
        cls.frame_time = static_cast<float>(ms) * 0.001f;
        UserCommand cmd{};
        CL_CreateMoveCommand(&cmd);
        return cmd;
    }
    static std::string T(uint32_t t) { return std::to_string(static_cast<int>(t)); }
};

TEST_F(ClInput, TwoKeysHoldOneButton) {
    const uint32_t t0 = video.frame_time;
    Cmd_ExecuteLine(("+forward 17 " + T(t0)).c_str());
    Cmd_ExecuteLine(("+forward 30 " + T(t0 + 10)).c_str());
    EXPECT_EQ(in_forward.down_time, static_cast<int>(t0));   // the second key does not restart it
    Cmd_ExecuteLine(("-forward 17 " + T(t0 + 40)).c_str());
    EXPECT_EQ(in_forward.state & 1, 1);                     // still held by key 30
    EXPECT_EQ(in_forward.held_ms, 0);
    Cmd_ExecuteLine(("-forward 30 " + T(t0 + 60)).c_str());
    EXPECT_EQ(in_forward.state & 1, 0);
    EXPECT_EQ(in_forward.held_ms, 60);
    EXPECT_FLOAT_EQ(CL_KeyFraction(&in_forward), 0.6f);
    EXPECT_FLOAT_EQ(CL_KeyFraction(&in_forward), 0.0f);   // taken

    // A third key has no holder slot; a key that holds nothing is ignored.
    Cmd_ExecuteLine("+back 1 5");
    Cmd_ExecuteLine("+back 2 5");
    Cmd_ExecuteLine("+back 3 5");
    EXPECT_TRUE(Has(clenv::console, "Three keys down for a button!\n"));
    Cmd_ExecuteLine("-back 9 5");
    EXPECT_EQ(in_back.state & 1, 1);
    // Without a key the button lets go of everything.
    Cmd_ExecuteLine("-back");
    EXPECT_EQ(in_back.state, 0);
    EXPECT_EQ(in_back.down[0], 0);
    EXPECT_EQ(in_back.down[1], 0);

    // Typed at the console: key -1, the time defaults to 100 ms before the frame.
    Cmd_ExecuteLine("+moveup");
    EXPECT_EQ(in_moveup.down[0], -1);
    EXPECT_EQ(in_moveup.down_time, static_cast<int>(video.frame_time - 100));
}

TEST_F(ClInput, QuickPressStillCounts) {
    Frame(100);
    const uint32_t t = video.frame_time;
    Cmd_ExecuteLine(("+attack 200 " + T(t + 20)).c_str());
    Cmd_ExecuteLine(("-attack 200 " + T(t + 30)).c_str());
    Cmd_ExecuteLine(("+forward 119 " + T(t + 20)).c_str());
    Cmd_ExecuteLine(("-forward 119 " + T(t + 60)).c_str());
    const UserCommand cmd = Frame(100);
    EXPECT_EQ(cmd.buttons & 1, 1);
    EXPECT_EQ(cmd.forward_move, 64);   // 160 x 40 / 100
    // Next frame: neither is pressed any more.
    const UserCommand next = Frame(100);
    EXPECT_EQ(next.buttons & 1, 0);
    EXPECT_EQ(next.forward_move, 0);
}

TEST_F(ClInput, CommandDurationMovesAndImpulse) {
    struct Case {
        float frame_time;
        int msec;
    };
    for (const Case& c : {Case{0.05f, 50}, Case{0.25f, 250}, Case{0.3f, 100}}) {
        SCOPED_TRACE(c.frame_time);
        UserCommand cmd{};
        cls.frame_time = c.frame_time;
        CL_CreateMoveCommand(&cmd);
        EXPECT_EQ(cmd.msec, c.msec);
    }

    // Held for whole frames: full speeds; +speed against cl_run runs.
    Cmd_ExecuteLine("+forward 1 1");
    Cmd_ExecuteLine("+moveright 2 1");
    Cmd_ExecuteLine("+moveup 3 1");
    Frame(100);
    UserCommand cmd = Frame(100);
    EXPECT_EQ(cmd.forward_move, 160);
    EXPECT_EQ(cmd.side_move, 160);
    EXPECT_EQ(cmd.up_move, 200);
    Cmd_ExecuteLine("+speed 4 1");
    cmd = Frame(100);
    EXPECT_EQ(cmd.forward_move, 400);
    EXPECT_EQ(cmd.side_move, 400);
    EXPECT_EQ(cmd.up_move, 400);
    Cvar_SetForced("cl_run", "1");   // running by default: +speed walks
    cmd = Frame(100);
    EXPECT_EQ(cmd.forward_move, 160);
    Cvar_SetForced("cl_run", "0");

    Cmd_ExecuteLine("impulse 7");
    EXPECT_EQ(Frame(100).impulse, 7);
    EXPECT_EQ(Frame(100).impulse, 0);

    // Any key down while the game has the keys sets bit 0x80.
    keys.any_key_down = 1;
    EXPECT_EQ(Frame(100).buttons & 0x80, 0x80);
    cls.key_dest = KEYDEST_CONSOLE;
    EXPECT_EQ(Frame(100).buttons & 0x80, 0);
}

TEST_F(ClInput, ViewAnglesAreLimitedByMovementType) {
    struct Case {
        const char* name;
        int move_type;
        int16_t delta_pitch;   // 16-bit angle units
        float pitch;
        float want;
    };
    const Case cases[] = {
        {"walking: 89 up", PMT_WALK, 0, -120, -89},
        {"walking: 89 down", PMT_WALK, 0, 120, 89},
        {"walking with the server's pitch offset", PMT_WALK, static_cast<int16_t>(10 * 65536 / 360), 85,
         89.0f - 10.0f * 65536 / 360 * 360 / 65536},
        {"car: 59", PMT_TEST_CAR, 0, 80, 59},
        {"bike: level with the ground", PMT_TEST_BIKE, 0, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CL_ResetInput();
        cl.frame.player_state.move.move_type = c.move_type;
        cl.frame.player_state.move.angle_offsets[PITCH] = c.delta_pitch;
        cl.view_angles = {c.pitch, 0, 0};
        CL_LimitViewAngles();
        EXPECT_NEAR(cl.view_angles[PITCH], c.want, 0.01f);
    }

    // The car's turn may grow by at most 45 degrees a second each second.
    CL_ResetInput();
    cl.frame.player_state.move.move_type = PMT_TEST_CAR;
    cl.frame.player_state.move.angle_offsets[PITCH] = 0;
    cls.frame_time = 0.02f;
    cl.view_angles = {0, 0, 0};
    CL_LimitViewAngles();   // first use: remembers the angles
    cl.view_angles = {0, 90, 0};
    CL_LimitViewAngles();
    EXPECT_NEAR(cl.view_angles[YAW], 0.9f, 0.01f);
}

// Reads the move packet the client just sent, as the server does.
struct MovePacket {
    int sequence = 0;
    int checksum = 0;
    bool checksum_ok = false;
    int last_frame = 0;
    UserCommand cmds[3]{};
    std::vector<std::string> reliable_strings;
};

MovePacket TakeMovePacket() {
    MovePacket out;
    uint8_t storage[MAX_MSGLEN];
    SizeBuffer msg;
    SZ_Setup(&msg, storage, sizeof(storage));
    NetAddress from{};
    EXPECT_TRUE(NET_GetPacket(NETSRC_SERVER, &from, &msg));
    Msg_BeginReading(&msg);
    out.sequence = Msg_ReadLong(&msg) & 0x7fffffff;
    Msg_ReadLong(&msg);
    Msg_ReadShort(&msg);
    for (;;) {
        const int kind = Msg_ReadByte(&msg);
        if (kind == -1) break;
        if (kind == CLMSG_STRINGCMD || kind == CLMSG_USERINFO) {
            out.reliable_strings.push_back(Msg_ReadString(&msg));
            continue;
        }
        EXPECT_EQ(kind, CLMSG_MOVE);
        const int checksum_at = msg.read_pos;
        out.checksum = Msg_ReadByte(&msg);
        out.last_frame = Msg_ReadLong(&msg);
        static const UserCommand kZero{};
        Msg_ReadDeltaUserCommand(&msg, &kZero, &out.cmds[0]);
        Msg_ReadDeltaUserCommand(&msg, &out.cmds[0], &out.cmds[1]);
        Msg_ReadDeltaUserCommand(&msg, &out.cmds[1], &out.cmds[2]);
        out.checksum_ok = Com_MoveChecksum(msg.data + checksum_at + 1, msg.read_pos - checksum_at - 1,
                                           out.sequence, cls.challenge) == out.checksum;
    }
    EXPECT_EQ(msg.read_pos, msg.cur_size + 1);   // exactly the end marker past the last byte
    return out;
}

TEST_F(ClInput, MovePacketsCarryThreeCommandsBehindTheirChecksum) {
    cls.state = CONN_ACTIVE;
    cls.challenge = 0x1234567;
    cvar_userinfo_modified = 0;
    cls.real_time = 5000;

    // The first move after connecting asks for a full frame.
    Cmd_ExecuteLine("+forward 1 1");
    CL_SendMove();
    MovePacket p = TakeMovePacket();
    EXPECT_TRUE(p.checksum_ok);
    EXPECT_EQ(p.last_frame, -1);
    EXPECT_EQ(p.cmds[2].forward_move, cl.cmds[p.sequence & CMD_MASK].forward_move);

    cl.frame.valid = 1;
    cl.frame.server_frame = 42;
    for (int i = 0; i < 3; ++i) {
        video.frame_time += 50;
        cls.frame_time = 0.05f;
        CL_SendMove();
        p = TakeMovePacket();
        EXPECT_TRUE(p.checksum_ok);
        EXPECT_EQ(p.last_frame, 42);
    }
    // The packet holds the newest command and the two before it.
    for (int k = 0; k < 3; ++k) {
        const UserCommand& want = cl.cmds[(p.sequence - 2 + k) & CMD_MASK];
        EXPECT_EQ(0, memcmp(&p.cmds[k], &want, sizeof(UserCommand))) << k;
    }

    // cl_nodelta asks for full frames; a changed user info goes along reliably.
    Cvar_SetForced("cl_nodelta", "1");
    Cvar_SetForced("name", "Rosie");
    CL_SendMove();
    p = TakeMovePacket();
    EXPECT_EQ(p.last_frame, -1);
    ASSERT_EQ(p.reliable_strings.size(), 1u);
    EXPECT_TRUE(Has(p.reliable_strings[0], "\\name\\Rosie"));
    EXPECT_EQ(cvar_userinfo_modified, 0);
    Cvar_SetForced("cl_nodelta", "0");
}

TEST_F(ClInput, AButtonEndsACinematicAfterItsFirstSecond) {
    struct Case {
        int since_start;   // ms
        int attract_loop;
        bool ends;
    };
    const Case cases[] = {{900, 0, false}, {1001, 0, true}, {5000, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.since_start);
        cls.state = CONN_ACTIVE;
        cvar_userinfo_modified = 0;
        cls.real_time = 20000;
        cl.server_count = 3;
        cl.cinematic_time = cls.real_time - c.since_start;
        cl.attract_loop = c.attract_loop;
        Cmd_ExecuteLine("+attack 1 1");
        CL_SendMove();
        Cmd_ExecuteLine("-attack 1 2");
        const MovePacket p = TakeMovePacket();
        bool asked = false;
        for (const std::string& text : p.reliable_strings) asked = asked || Has(text, "nextserver 3\n");
        EXPECT_EQ(asked, c.ends);
    }
}

TEST_F(ClInput, WhileSigningOnOnlyKeepAlivesAndChunkRequestsGo) {
    cls.state = CONN_CONNECTED;
    cls.real_time = Sys_ElapsedMs();
    cls.channel.last_sent = cls.real_time;
    uint8_t storage[MAX_MSGLEN];
    SizeBuffer msg;
    SZ_Setup(&msg, storage, sizeof(storage));
    NetAddress from{};

    CL_SendMove();   // nothing to say, and a packet went out just now
    EXPECT_FALSE(NET_GetPacket(NETSRC_SERVER, &from, &msg));
    cls.real_time += 1001;
    CL_SendMove();   // a second without traffic: keep-alive
    EXPECT_TRUE(NET_GetPacket(NETSRC_SERVER, &from, &msg));
    EXPECT_EQ(msg.cur_size, NETCHAN_HEADER + 2);

    CL_WriteStringCommand("configstrings 3 0");
    CL_SendMove();   // reliable data goes at once
    ASSERT_TRUE(NET_GetPacket(NETSRC_SERVER, &from, &msg));
    EXPECT_GT(msg.cur_size, NETCHAN_HEADER + 2);

    // A chunked transfer of ten chunks with the first five written: chunk 5
    // is asked for next, and its request time is kept.
    CL_AbandonDownload();
    Str_Copy(cl_download.name, "maps/big.bsp", sizeof(cl_download.name));
    cl_download.request_tag = 1;
    cl_download.chunk_count = 10;
    cl_download.chunks_written = 4;
    cl_download.received.assign(10, 0);
    for (int i = 0; i < 5; ++i) cl_download.received[size_t(i)] = 1;
    cl_download.request_times.assign(10, 0);
    CL_SendMove();
    ASSERT_TRUE(NET_GetPacket(NETSRC_SERVER, &from, &msg));
    const std::string body(reinterpret_cast<char*>(storage) + NETCHAN_HEADER + 2, msg.cur_size - NETCHAN_HEADER - 2);
    EXPECT_EQ(body, std::string("\x04nextdl2 5\xff", 11));
    EXPECT_NE(cl_download.request_times[5], 0);
    CL_AbandonDownload();
}

}  // namespace
