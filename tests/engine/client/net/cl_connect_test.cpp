// The connection: connectionless replies and who may send them, the connect
// handshake and its resends, time-outs, closing, the connection commands,
// forwarding to the server, cheat variables and config.cfg.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/engine/client/cl_test_env.h"
#include "engine/client/net/cl_download.h"
#include "engine/client/menu/menu.h"
#include "engine/client/menu/menu_testing.h"
#include "engine/foundation/netchan.h"
#include "platform/sys.h"
#include "engine/client/net/cl_connect.h"
#include "engine/client/cl_main.h"
#include "engine/foundation/foundation_testing.h"

namespace {

using clenv::Has;

NetAddress Ip(uint8_t last, int port) {
    NetAddress a{};
    a.kind = NETADR_IP;
    a.ip[0] = 10;
    a.ip[3] = last;
    a.port = WS_htons(static_cast<uint16_t>(port));
    return a;
}

NetAddress Loopback() {
    NetAddress a{};
    a.kind = NETADR_LOOPBACK;
    return a;
}

// A connectionless packet as it arrives at the client.
void Arrive(NetAddress from, const std::string& text) {
    // The packet is built in the client's own receive buffer, so it has to be reset first or the
    // text of the previous packet would still be in front. The long -1 gives the four 0xff bytes
    // that mark a connectionless packet. The text goes in without a terminating zero.
    SizeBuffer* msg = CL_NetMessage();
    SZ_Reset(msg);
    Msg_WriteLong(msg, -1);
    SZ_Append(msg, text.data(), static_cast<int>(text.size()));
    CL_ConnectionlessPacket(from, msg);
}

// Connectionless text the client sent to the server side of the loopback.
std::vector<std::string> SentToServer() {
    std::vector<std::string> out;
    uint8_t storage[MAX_MSGLEN];
    SizeBuffer msg;
    SZ_Setup(&msg, storage, sizeof(storage));
    NetAddress from{};
    // Reading empties the queue, so each call returns only what was sent since the last one. Tests
    // rely on this when they check that nothing new went out.
    while (NET_GetPacket(NETSRC_SERVER, &from, &msg))
        out.emplace_back(reinterpret_cast<char*>(storage), static_cast<size_t>(msg.cur_size));
    return out;
}

// Reads the commands waiting in the reliable buffer without removing them, so repeated calls see
// the earlier ones too. Each entry is one command byte, the text and a zero: "new" at offset 0
// takes 1 + 3 + 1 bytes, and the next entry starts at 5.
std::vector<std::string> ReliableStrings() {
    std::vector<std::string> out;
    const SizeBuffer& m = cls.channel.message;
    for (int i = 0; i + 1 < m.cur_size;) {
        const std::string s(reinterpret_cast<const char*>(m.data + i + 1));
        out.push_back(s);
        i += static_cast<int>(s.size()) + 2;
    }
    return out;
}

// The tests play the server by hand: Arrive feeds the client, SentToServer and ReliableStrings
// show what it answered, and cls.real_time is the clock. The connection state is global, so SetUp
// has to bring it back to a known start.
class ClConnect : public ::testing::Test {
protected:
    void SetUp() override {
        clenv::Start();
        // The result is dropped on purpose: packets left in the loopback by an earlier test would
        // otherwise be counted in this one.
        SentToServer();
        Com_WriteServerState(0);
        CL_InstallSeams();
        // Set after CL_InstallSeams, so that the recorder is what stays in place and console text
        // ends up in clenv::console.
        Com_Seams().con_add_text = clenv::Record;
    }
    // Several tests announce a local server with state 2, which would otherwise outlive them.
    void TearDown() override { Com_WriteServerState(0); }
};

TEST_F(ClConnect, ConnectionRepliesCountOnlyFromTheServerBeingJoined) {
    const NetAddress server = Ip(5, 31510);
    const NetAddress stranger = Ip(6, 31510);
    cls.state = CONN_CONNECTING;
    cls.server_address = server;
    Str_Copy(cls.server_name, "10.0.0.5", sizeof(cls.server_name));
    clenv::Developer(true);

    // The same three kinds of reply come first from an address that differs in its last byte, and
    // none may change the challenge, the console or the state. The server then sends them with
    // effect.
    Arrive(stranger, "challenge 99");
    EXPECT_EQ(cls.challenge, 0);
    Arrive(stranger, "print\nConnection refused.\n");
    EXPECT_FALSE(Has(clenv::console, "Connection refused."));
    Arrive(stranger, "client_connect");
    EXPECT_EQ(cls.state, CONN_CONNECTING);

    Arrive(server, "print\nServer is full.\n");
    EXPECT_TRUE(Has(clenv::console, "Server is full.\n"));
    Arrive(server, "challenge 4321");
    EXPECT_EQ(cls.challenge, 4321);
    Arrive(server, "client_connect");
    EXPECT_EQ(cls.state, CONN_CONNECTED);
    EXPECT_TRUE(NET_SameAddress(cls.channel.remote, server));
    // Accepting the connection queues "new" on the reliable channel. Comparing the whole list also
    // shows that nothing else was queued.
    EXPECT_EQ(ReliableStrings(), std::vector<std::string>{"new"});

    clenv::console.clear();
    Arrive(server, "client_connect");
    EXPECT_TRUE(Has(clenv::console, "Dup connect received.  Ignored.\n"));
    // Once connected, connection replies are stale.
    Arrive(server, "challenge 1");
    EXPECT_EQ(cls.challenge, 4321);
}

TEST_F(ClConnect, OtherConnectionlessWords) {
    // Commands only from this process.
    Arrive(Ip(7, 1), "cmd quit");
    EXPECT_TRUE(Has(clenv::console, "Command packet from remote host.  Ignored.\n"));
    EXPECT_EQ(Cbuf_PendingLength(), 0);
    Arrive(Loopback(), "cmd\necho $name");
    // The text after the "cmd" line is queued with a newline added, so that it forms a complete
    // command.
    EXPECT_EQ(Cbuf_PendingLength(), static_cast<int>(strlen("echo $name\n")));
    // Given a value that would show up in the output if the queued text went through variable
    // expansion.
    Cvar_SetForced("name", "secret");
    Cbuf_ExecuteAll();
    EXPECT_TRUE(Has(clenv::console, "$name"));   // not expanded
    EXPECT_FALSE(Has(clenv::console, "secret"));

    Arrive(Loopback(), "ping");
    Arrive(Loopback(), "echo hello");
    // The literals are split after the last \xff because a hex escape takes in every hex digit
    // that follows, and the "a" of "ack" is one.
    EXPECT_EQ(SentToServer(), (std::vector<std::string>{"\xff\xff\xff\xff" "ack", "\xff\xff\xff\xff" "hello"}));
    Arrive(Loopback(), "bogus");
    EXPECT_TRUE(Has(clenv::console, "Unknown command.\n"));

    // A server's info reply joins the join screen's list.
    const int listed = Menu_FoundServerCount();
    Arrive(Ip(8, 31510), "info\n      Box      box  1/ 8\n");
    // Compared with the count taken before, since the list may already hold servers.
    EXPECT_EQ(Menu_FoundServerCount(), listed + 1);
}

TEST_F(ClConnect, LocalServerIsJoinedWithoutAChallenge) {
    Cvar_SetForced("name", "Ned");
    Com_WriteServerState(2);
    // An arbitrary number that must come back in the connect request, which shows that the current
    // value is sent without a getchallenge first.
    cls.challenge = 17;
    CL_CheckResend();
    EXPECT_EQ(cls.state, CONN_CONNECTING);
    EXPECT_STREQ(cls.server_name, "localhost");
    const auto sent = SentToServer();
    ASSERT_EQ(sent.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test. The user info
    // follows the opening quote, and its content is checked separately.
    EXPECT_EQ(sent[0].rfind("\xff\xff\xff\xff" "connect 32 " + std::to_string(static_cast<int>(Cvar_Value("qport"))) +
                                " 17 \"",
                            0),
              0u)
        << sent[0];
    EXPECT_TRUE(Has(sent[0], "\\name\\Ned"));
}

TEST_F(ClConnect, ConnectAsksForAChallengeAtOnceThenEveryThreeSeconds) {
    Cmd_ExecuteLine("connect");
    EXPECT_TRUE(Has(clenv::console, "usage: connect <server>\n"));
    Cmd_ExecuteLine("connect localhost");
    EXPECT_EQ(cls.state, CONN_CONNECTING);
    // A time this far in the past makes the next check due at once: even at real_time 0 the
    // difference is far above 3000 ms.
    EXPECT_EQ(cls.connect_time, -99999.0f);

    cls.real_time = 0;
    CL_CheckResend();
    EXPECT_EQ(SentToServer(), std::vector<std::string>{"\xff\xff\xff\xff" "getchallenge\n"});
    EXPECT_TRUE(Has(clenv::console, "Connecting to localhost...\n"));
    // The first request went out at 0, so 2999 ms is still too early and 3000 ms is just enough.
    cls.real_time = 2999;
    CL_CheckResend();
    EXPECT_TRUE(SentToServer().empty());
    cls.real_time = 3000;
    CL_CheckResend();
    EXPECT_EQ(SentToServer().size(), 1u);

    // The reply leads to the connect request.
    Arrive(Loopback(), "challenge 55");
    const auto sent = SentToServer();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(Has(sent[0], "connect 32 ")) << sent[0];
    EXPECT_TRUE(Has(sent[0], " 55 \"")) << sent[0];

    // An address that does not resolve gives up.
    Str_Copy(cls.server_name, "", sizeof(cls.server_name));
    // Well over 3000 ms after the last request, so the check does not stop at the waiting time and
    // gets as far as the address.
    cls.real_time = 10000;
    CL_CheckResend();
    EXPECT_TRUE(Has(clenv::console, "Bad server address\n"));
    EXPECT_EQ(cls.state, CONN_DISCONNECTED);
}

TEST_F(ClConnect, SilentServerTimesOutAfterMoreThanFiveFrames) {
    cls.state = CONN_CONNECTED;
    Cvar_SetForced("cl_timeout", "1");
    cls.channel.last_received = 0;
    // With cl_timeout at 1 second and nothing received since 0, 1001 ms is just over the limit.
    // Being over it is not enough: five calls leave the connection up and the sixth closes it.
    cls.real_time = 1001;
    for (int i = 0; i < 5; ++i) CL_ReceivePackets();
    EXPECT_EQ(cls.state, CONN_CONNECTED);
    CL_ReceivePackets();
    EXPECT_EQ(cls.state, CONN_DISCONNECTED);
    EXPECT_TRUE(Has(clenv::console, "\nServer connection timed out.\n"));

    // Traffic in between starts the count again.
    cls.state = CONN_CONNECTED;
    for (int i = 0; i < 5; ++i) CL_ReceivePackets();
    cls.channel.last_received = cls.real_time;
    CL_ReceivePackets();
    // Silent again after one call with fresh traffic. Five late calls before it and five after
    // make ten, yet the connection holds, because the count went back to zero in between.
    cls.channel.last_received = 0;
    for (int i = 0; i < 5; ++i) CL_ReceivePackets();
    EXPECT_EQ(cls.state, CONN_CONNECTED);
}

TEST_F(ClConnect, SequencedPacketsFromElsewhereAreDropped) {
    clenv::Developer(true);
    cls.state = CONN_CONNECTED;
    Netchan_Open(NETSRC_CLIENT, &cls.channel, Ip(5, 31510), 0);
    // A runt from the loopback (the server side) and a packet from a stranger.
    const uint8_t runt[4] = {1, 0, 0, 0};
    NET_SendPacket(NETSRC_SERVER, sizeof(runt), runt, Loopback());
    // Only nine bytes are sent: eight of sequence numbers, then svc_nop. That is long enough not
    // to be a runt, so it gets as far as the sender check, where the loopback does not match the
    // channel's 10.0.0.5.
    uint8_t sequenced[12] = {1, 0, 0, 0, 0, 0, 0, 0, svc_nop, 0, 0, 0};
    NET_SendPacket(NETSRC_SERVER, 9, sequenced, Loopback());
    CL_ReceivePackets();
    EXPECT_TRUE(Has(clenv::console, "loopback: Runt packet\n"));
    EXPECT_TRUE(Has(clenv::console, "loopback:sequenced packet without connection\n"));
}

TEST_F(ClConnect, DisconnectClosesTheChannelAndClearsTheLevel) {
    cls.state = CONN_ACTIVE;
    Str_Copy(cl.config_strings[5], "level data", CONFIGSTRING_SIZE);
    try {
        // The command ends by throwing ComError, so the next line is reached only if it wrongly
        // returns. The closing has to be finished before the throw, as the checks after the catch
        // block show.
        Cmd_ExecuteLine("disconnect");
        ADD_FAILURE() << "no error";
    } catch (const ComError& e) {
        EXPECT_EQ(e.level, ERROR_ABORT_GAME);
        EXPECT_TRUE(Has(e.what(), "Disconnected from server"));
    }
    EXPECT_EQ(cls.state, CONN_DISCONNECTED);
    EXPECT_EQ(cl.config_strings[5][0], 0);
    // Three goodbyes on the channel.
    int goodbyes = 0;
    // Counts packets with exactly one command in them: after the header and two more bytes come
    // the byte 4 and the ten letters of "disconnect", eleven in all. The true or false of each
    // comparison is added as 1 or 0.
    for (const std::string& packet : SentToServer())
        goodbyes += packet.size() == NETCHAN_HEADER + 2 + 11 && packet.substr(NETCHAN_HEADER + 2) == "\x04" "disconnect";
    EXPECT_EQ(goodbyes, 3);

    // Disconnected already: only the error unwinds.
    EXPECT_THROW(Cmd_ExecuteLine("disconnect"), ComError);
    // There is no connection left to say goodbye on, so a second disconnect sends nothing.
    EXPECT_TRUE(SentToServer().empty());
}

TEST_F(ClConnect, ReconnectAndChanging) {
    cls.state = CONN_CONNECTED;
    Cmd_ExecuteLine("reconnect");
    // While connected but not yet active, the channel is kept and the client only asks for the
    // level again with "new".
    EXPECT_EQ(ReliableStrings(), std::vector<std::string>{"new"});
    EXPECT_TRUE(Has(clenv::console, "reconnecting...\n"));

    cls.state = CONN_ACTIVE;
    cls.real_time = 20000;
    Str_Copy(cls.server_name, "localhost", sizeof(cls.server_name));
    Cmd_ExecuteLine("reconnect");
    EXPECT_EQ(cls.state, CONN_CONNECTING);
    // 20000 - 1500: with the 3000 ms between requests, the next one is due 1500 ms from now rather
    // than at once.
    EXPECT_EQ(cls.connect_time, 18500.0f);

    // The loading plaque goes up: the screen stops updating.
    cls.disable_screen = 0;
    cls.key_dest = KEYDEST_GAME;
    cls.state = CONN_ACTIVE;
    Cmd_ExecuteLine("changing");
    EXPECT_EQ(cls.state, CONN_CONNECTED);
    EXPECT_NE(cls.disable_screen, 0);
    EXPECT_TRUE(Has(clenv::console, "\nChanging map...\n"));
    // Not while a download is open.
    cl_download.file = tmpfile();
    // An open file is what marks a download as running, so a temporary one is enough to stand in
    // for it.
    ASSERT_NE(cl_download.file, nullptr);
    cls.state = CONN_ACTIVE;
    Cmd_ExecuteLine("changing");
    Cmd_ExecuteLine("reconnect");
    EXPECT_EQ(cls.state, CONN_ACTIVE);
    // cl_download is global, and a file left open here would go on holding back "changing" and
    // "reconnect".
    CL_AbandonDownload();
}

TEST_F(ClConnect, UnknownCommandsGoToTheServerOnlyWhenActive) {
    cls.state = CONN_ACTIVE;
    Cmd_ExecuteLine("wave 3");               // registered without a handler
    Cmd_ExecuteLine("votemap  box   room");  // unknown anywhere
    Cmd_ExecuteLine("+lean 5");
    // The gap after the command name shrinks to one space while the spacing inside the arguments
    // is kept. "+lean" is missing from the list, as names starting with + are not forwarded.
    EXPECT_EQ(ReliableStrings(), (std::vector<std::string>{"wave 3", "votemap box   room"}));
    EXPECT_TRUE(Has(clenv::console, "Unknown command \"+lean\"\n"));
    cls.state = CONN_CONNECTED;
    Cmd_ExecuteLine("votemap x");
    EXPECT_TRUE(Has(clenv::console, "Unknown command \"votemap\"\n"));
}

TEST_F(ClConnect, RemoteCommands) {
    Cmd_ExecuteLine("rcon status");
    EXPECT_TRUE(Has(clenv::console, "You must set 'rcon_password' before\nissuing an rcon command.\n"));
    Cvar_SetForced("rcon_password", "pw");
    Cmd_ExecuteLine("rcon status");
    EXPECT_TRUE(Has(clenv::console, "You must either be connected,\nor set the 'rcon_address' cvar\n"));

    cls.state = CONN_CONNECTED;   // the channel goes to the loopback
    Cmd_ExecuteLine("rcon kick 3");
    const auto sent = SentToServer();
    ASSERT_EQ(sent.size(), 1u);
    // The words are joined with a space after each, including the last, and the terminating zero
    // is sent too. It has to be added by hand because std::string stops at the literal's own zero.
    EXPECT_EQ(sent[0], std::string("\xff\xff\xff\xffrcon pw kick 3 ") + '\0');
    // The answer comes back as a print while connected.
    Arrive(Loopback(), "print\nkicked\n");
    EXPECT_TRUE(Has(clenv::console, "kicked\n"));
}

TEST_F(ClConnect, PauseOnlyForASinglePlayerLocalGame) {
    Cvar_SetForced("maxclients", "1");
    Cmd_ExecuteLine("pause");
    EXPECT_EQ(Cvar_Value("paused"), 0);
    Com_WriteServerState(2);
    Cmd_ExecuteLine("pause");
    EXPECT_EQ(Cvar_Value("paused"), 1);
    Cmd_ExecuteLine("pause");
    EXPECT_EQ(Cvar_Value("paused"), 0);
    Cvar_SetForced("maxclients", "4");
    // Starting from 1 tells clearing apart from ignoring: with four clients the command does not
    // toggle but sets the variable to 0.
    Cvar_SetForced("paused", "1");
    Cmd_ExecuteLine("pause");
    EXPECT_EQ(Cvar_Value("paused"), 0);
}

TEST_F(ClConnect, CheatVariablesAreHeldOnMultiplayerServers) {
    Cvar_SetForced("timescale", "3");
    CL_EnforceCheatVariables();   // no level: nothing
    EXPECT_EQ(Cvar_Value("timescale"), 3);
    // The limit is read from the level's config string, not from the maxclients variable. "1"
    // means single player, where cheats stay as set, and "8" forces them back.
    Str_Copy(cl.config_strings[CONFIG_MAX_CLIENTS], "1", CONFIGSTRING_SIZE);
    CL_EnforceCheatVariables();
    EXPECT_EQ(Cvar_Value("timescale"), 3);
    Str_Copy(cl.config_strings[CONFIG_MAX_CLIENTS], "8", CONFIGSTRING_SIZE);
    CL_EnforceCheatVariables();
    EXPECT_EQ(Cvar_Value("timescale"), 1);
    // These two were not touched by the test, so the call itself gives them their fixed values.
    EXPECT_STREQ(Cvar_String("gl_modulate"), "1");
    EXPECT_STREQ(Cvar_String("r_fullbright"), "0");
}

TEST_F(ClConnect, ConfigHoldsHeaderBindingsAndArchivedVariables) {
    // The process id keeps test programs running at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("bramvel_clcfg_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    FS_AddSearchDir(dir.c_str());
    Key_SetBinding('w', "+forward");
    // Both parts of this binding are awkward in a config file: a bare semicolon would separate
    // commands, so the key is written as SEMICOLON, and inner quotes would end the quoted text
    // early, so they are left out.
    Key_SetBinding(';', "say \"semi\"");
    Cvar_SetForced("sensitivity", "5");
    CL_SaveConfig();
    std::ifstream in(dir / "config.cfg");
    std::stringstream text;
    text << in.rdbuf();
    const std::string cfg = text.str();
    EXPECT_EQ(cfg.rfind("// generated by bramvel, do not modify\n", 0), 0u) << cfg;
    EXPECT_TRUE(Has(cfg, "bind w \"+forward\"\n")) << cfg;
    EXPECT_TRUE(Has(cfg, "bind SEMICOLON \"say semi\"\n")) << cfg;
    EXPECT_TRUE(Has(cfg, "set sensitivity \"5\"\n")) << cfg;
    EXPECT_LT(cfg.find("bind w"), cfg.find("set sensitivity"));
    // The config is not left behind under its temporary name once saving is done.
    EXPECT_FALSE(std::filesystem::exists(dir / "config.cfg.tmp"));
    std::filesystem::remove_all(dir);
}

}  // namespace
