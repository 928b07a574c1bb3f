// The library bound to the engine in this process, driven through the
// engine's own callers: the frame length, the main loop's wait, the channel's
// repeated packets and reliable numbers, the server's command text and the
// latched variables. Each case runs bound and unbound: without the library
// the engine keeps its own behaviour.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/client/cl_main.h"
#include "engine/client/client.h"
#include "engine/client/entities/cl_frame.h"
#include "engine/client/entities/cl_predict.h"
#include "engine/client/net/cl_parse.h"
#include "engine/client/net/cl_demo.h"
#include "engine/client/net/cl_download.h"
#include "engine/client/net/cl_send_move.h"
#include "engine/client/net/cl_patch_net.h"
#include "engine/client/screen/scr.h"
#include "engine/client/input/keys.h"
#include "engine/client/keys/key_dispatch.h"
#include "engine/client/sound/snd_local.h"
#include "engine/client/sound/sound_testing.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/msg.h"
#include "engine/foundation/net.h"
#include "engine/foundation/foundation_testing.h"
#include "engine/foundation/netchan.h"
#include "engine/foundation/seams.h"
#include "shared/patch_layout.h"
#include "engine/server/server.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"
#include "patch/client/pt_demo_control.h"
#include "patch/net/pt_net.h"
#include "patch/net/pt_net_local.h"
#include "platform/sdl_window.h"
#include "support/command_layers.h"

namespace fs = std::filesystem;

namespace {

std::vector<int> g_frames;
void RecordFrame(int msec) { g_frames.push_back(msec); }
std::string g_console;
void RecordConsole(const char* text) { g_console += text; }

class BoundEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartCommandLayers();
        saved_ = engine_patch_record;
        CL_InstallPatchRecord();
        CL_InstallNetServices();
        engine_patch_record.fingerprint = Patch_EngineFingerprint();
        folder_ = fs::temp_directory_path() / ("bramvel_ptbound_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "main");
        Cvar_SetForced("basedir", folder_.c_str());
        old_cwd_ = fs::current_path();
        fs::current_path(folder_);
        Com_Seams().sv_frame = RecordFrame;
        Com_Seams().con_add_text = RecordConsole;
        Com_RegisterHostVariables();
        // The client's variables and commands, registered afresh with the
        // command layers (the client keeps pointers to its variables).
        CL_RegisterVariables();
        g_frames.clear();
        g_console.clear();
        cls.state = CONN_DISCONNECTED;
        cls.key_dest = KEYDEST_GAME;
    }
    void TearDown() override {
        engine_patch_record = saved_;
        Com_WriteServerState(0);
        cls.state = CONN_DISCONNECTED;
        fs::current_path(old_cwd_);
        fs::remove_all(folder_);
    }
    // Binds the library (bound) or leaves the engine's own record.
    void Bind(bool bound) {
        engine_patch_record = saved_;
        CL_InstallPatchRecord();
        CL_InstallNetServices();
        engine_patch_record.fingerprint = Patch_EngineFingerprint();
        if (bound) {
            ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
        }
    }
    PatchRecord saved_{};
    fs::path folder_, old_cwd_;
};

// The frame pacing owns the frame time: `fixedtime` no longer replaces it,
// and a slowed time scale no longer rounds a short frame up to 1 ms.
TEST_F(BoundEngineTest, TheFrameTimeIsThePacedTime) {
    struct Case {
        bool bound;
        const char* fixedtime;
        const char* timescale;
        int in;
        int out;
    };
    const Case cases[] = {
        {false, "50", "1", 3, 50},  {true, "50", "1", 3, 3},   {false, "0", "0.25", 2, 1},
        {true, "0", "0.25", 2, 0},  {true, "0", "0.25", 8, 2}, {true, "0", "2", 8, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bound ? "bound" : "unbound") + " fixedtime " + c.fixedtime + " timescale " +
                     c.timescale);
        Bind(c.bound);
        Com_Seams().sv_frame = RecordFrame;
        Cvar_SetForced("fixedtime", c.fixedtime);
        Cvar_SetForced("timescale", c.timescale);
        g_frames.clear();
        Com_Frame(c.in);
        ASSERT_EQ(g_frames.size(), 1u);
        EXPECT_EQ(g_frames[0], c.out);
    }
    Cvar_SetForced("fixedtime", "0");
    Cvar_SetForced("timescale", "1");
}

// The main loop's wait sleeps to the millisecond the next frame is due
// instead of reading the clock over and over; with no cap on the rate it
// returns after one pass.
int g_clock_ms = 1000;
int g_clock_reads = 0;
std::vector<int> g_sleeps_until;
int ReadClock() {
    // A clock polled in a loop moves on a millisecond every 200 reads.
    if (++g_clock_reads % 200 == 0) ++g_clock_ms;
    return g_clock_ms;
}
void SleepUntil(int ms) {
    g_sleeps_until.push_back(ms);
    if (g_clock_ms < ms) g_clock_ms = ms;
}
void SleepFor(int ms) { g_clock_ms += ms; }

TEST_F(BoundEngineTest, TheLoopWaitSleepsToTheNextFrameInsteadOfPolling) {
    struct Case {
        const char* name;
        const char* cpusleep;
        const char* r_maxfps;
        CONNECTION_STATE state;
        bool sleeps;   // false: one pass, no wait
    };
    const Case cases[] = {
        {"in the level, cpusleep 0", "0", "120", CONN_ACTIVE, true},
        {"in the level, cpusleep 1", "1", "120", CONN_ACTIVE, true},
        {"not connected", "0", "120", CONN_DISCONNECTED, true},
        {"no cap on the rate", "0", "0", CONN_ACTIVE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bind(true);
        PatchServices& s = engine_patch_record.services;
        s.Sys_ElapsedMs = ReadClock;
        s.Sys_SleepUntil = SleepUntil;
        s.Sys_Sleep = SleepFor;
        Cvar_SetForced("cl_async", "1");
        Cvar_SetForced("cpusleep", c.cpusleep);
        Cvar_SetForced("r_maxfps", c.r_maxfps);
        Cvar_SetForced("timescale", "1");
        cls.state = c.state;
        const auto wait = engine_patch_record.client.loop_wait;
        ASSERT_NE(wait, nullptr);
        wait();   // the first call starts the loop's clock
        g_sleeps_until.clear();
        g_clock_reads = 0;
        const int start = g_clock_ms;
        const int elapsed = wait();
        if (c.sleeps) {
            EXPECT_EQ(g_sleeps_until, std::vector<int>{start + 1});
            EXPECT_EQ(elapsed, 1);
        } else {
            EXPECT_TRUE(g_sleeps_until.empty());
            EXPECT_EQ(elapsed, 0);
        }
        EXPECT_LE(g_clock_reads, 3) << "the wait polled the clock";
    }
    Cvar_SetForced("r_maxfps", "120");
    Cvar_SetForced("cpusleep", "0");
}

// A packet that comes a second time is refused; with the library the net
// graph's newest ping sample turns from the ping colour to the repeat colour.
void BuildPacket(SizeBuffer* msg, uint8_t* storage, int size, int sequence) {
    SZ_Setup(msg, storage, size);
    Msg_WriteLong(msg, sequence);
    Msg_WriteLong(msg, 0);
    Msg_WriteByte(msg, 6);   // a message kind; never parsed here
}

TEST_F(BoundEngineTest, ARepeatedPacketRecoloursTheNewestPingSample) {
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound" : "unbound");
        Bind(bound);
        NetChannel chan{};
        NetAddress from{};
        from.kind = NETADR_LOOPBACK;
        Netchan_Open(NETSRC_CLIENT, &chan, from, 0);
        uint8_t storage[64];
        SizeBuffer msg;
        BuildPacket(&msg, storage, sizeof storage, 5);
        ASSERT_EQ(Netchan_Accept(&chan, &msg), 1);
        Scr_StoreGraphSample(3.0f, 208);
        BuildPacket(&msg, storage, sizeof storage, 5);
        EXPECT_EQ(Netchan_Accept(&chan, &msg), 0);
        const GraphSample& newest = scr_graph.samples[(scr_graph.counter - 1) % uint32_t(Scr_GraphSize())];
        EXPECT_EQ(newest.colour, bound ? 204 : 208);
        // A sample of another colour is left as it is.
        Scr_StoreGraphSample(3.0f, 0x40);
        BuildPacket(&msg, storage, sizeof storage, 5);
        EXPECT_EQ(Netchan_Accept(&chan, &msg), 0);
        EXPECT_EQ(scr_graph.samples[(scr_graph.counter - 1) % uint32_t(Scr_GraphSize())].colour, 0x40);
    }
}

// With the library the channel remembers the number of the packet that
// carried a reliable block, so a lost block goes again with the first answer
// that shows it missing.
TEST_F(BoundEngineTest, TheReliableBlockIsNumberedByThePacketThatCarriedIt) {
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound" : "unbound");
        Bind(bound);
        NetChannel chan{};
        NetAddress to{};
        to.kind = NETADR_LOOPBACK;
        Netchan_Open(NETSRC_CLIENT, &chan, to, 0);
        Msg_WriteString(&chan.message, "stuff");
        const int carried_by = chan.outgoing_sequence;
        Netchan_Send(&chan, 0, nullptr);
        EXPECT_EQ(chan.last_reliable_sequence, bound ? carried_by : carried_by + 1);
        // The other side answers the packet after it without the block's
        // bit: the block was lost and goes again (the engine waits for one
        // more answer).
        Netchan_Send(&chan, 0, nullptr);
        uint8_t storage[64];
        SizeBuffer answer;
        SZ_Setup(&answer, storage, sizeof storage);
        Msg_WriteLong(&answer, 1);
        Msg_WriteLong(&answer, carried_by + 1);
        Msg_WriteByte(&answer, 6);
        ASSERT_EQ(Netchan_Accept(&chan, &answer), 1);
        EXPECT_EQ(Netchan_ReliablePending(&chan), bound ? 1 : 0);
    }
}

// A latched variable: without a local server the game folder waits while
// the client plays on a remote server; while the local server plays a demo
// to a client that signs on, a latched change applies at once.
TEST_F(BoundEngineTest, LatchedChangesFollowTheClientAndTheDemo) {
    struct Case {
        const char* name;
        bool bound;
        int server_state;
        CONNECTION_STATE client;
        const char* variable;
        bool waits;
        NETADR_KIND server = NETADR_IP;
    };
    const Case cases[] = {
        {"remote game, engine", false, 0, CONN_ACTIVE, "game", false},
        {"remote game, library", true, 0, CONN_ACTIVE, "game", true},
        // The local server was just stopped; the client has not left its level yet.
        {"local game stopped, library", true, 0, CONN_ACTIVE, "game", false, NETADR_LOOPBACK},
        {"no game, library", true, 0, CONN_DISCONNECTED, "game", false},
        {"demo signing on, engine", false, 4, CONN_CONNECTED, "deathmatch", true},
        {"demo signing on, library", true, 4, CONN_CONNECTED, "deathmatch", false},
        {"demo watched, library", true, 4, CONN_ACTIVE, "deathmatch", true},
        {"game level, library", true, 2, CONN_CONNECTED, "deathmatch", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bind(c.bound);
        Cvar_FindOrCreate("game", "", CVAR_LATCHED | CVAR_SERVERINFO);
        Cvar_FindOrCreate("deathmatch", "0", CVAR_LATCHED);
        Cvar_SetForced(c.variable, "");
        Com_WriteServerState(c.server_state);
        cls.state = c.client;
        cls.channel.remote.kind = c.server;
        Cvar_SetString(c.variable, "1");
        const ConsoleVariable* v = Cvar_Find(c.variable);
        ASSERT_NE(v, nullptr);
        EXPECT_STREQ(v->text, c.waits ? "" : "1");
        Com_WriteServerState(0);
        cls.state = CONN_DISCONNECTED;
        Cvar_SetForced(c.variable, c.variable[0] == 'g' ? "" : "0");
    }
}

}  // namespace

namespace {

// The map command with an absolute path: without the library every one is
// refused by the level rule; with it a path that ends in the demo extension
// is remembered whole and the level goes on under the file's name (a file
// that cannot be opened as a demo then gets "Couldn't open" with the path,
// see the program's tests), while any other name is still refused.
TEST_F(BoundEngineTest, AbsoluteDemoPathsAreRememberedWholeOnlyWithTheLibrary) {
    fs::create_directories(folder_ / "saved" / "folder.rcd");
    std::ofstream(folder_ / "saved" / "notes.txt") << "text";
    std::ofstream(folder_ / "saved" / "real.rcd") << "demo";
    fs::create_symlink("/dev/null", folder_ / "saved" / "device.rcd");
    const std::string saved = (folder_ / "saved").string();
    const struct {
        std::string path;
        const char* name;   // the demo name the library passes on; null: refused by both
    } cases[] = {
        {saved + "/missing.rcd", "missing.rcd"},   // no such file
        {saved + "/folder.rcd", "folder.rcd"},     // a folder
        {saved + "/device.rcd", "device.rcd"},     // not a regular file
        {saved + "/notes.txt", nullptr},           // not a demo
        {saved + "/../saved/missing.rcd", "missing.rcd"},
    };
    SV_RegisterOperatorCommands();
    for (bool bound : {false, true}) {
        Bind(bound);
        Com_Seams().con_add_text = RecordConsole;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(bound ? "bound " : "unbound ") + c.path);
            if (bound && c.name) {
                char name[64];
                ASSERT_EQ(engine_patch_record.game.absolute_demo(c.path.c_str(), name, sizeof name), 1);
                EXPECT_STREQ(name, c.name);
                ASSERT_NE(engine_patch_record.game.demo_open_path(c.name), nullptr);
                EXPECT_EQ(std::string(engine_patch_record.game.demo_open_path(c.name)), c.path);
                continue;
            }
            g_console.clear();
            Cmd_ExecuteLine(("map \"" + c.path + "\"").c_str());
            EXPECT_NE(g_console.find("Refused level"), std::string::npos) << g_console;
            g_console.clear();
            Cmd_ExecuteLine(("demomap \"" + c.path + "\"").c_str());
            EXPECT_NE(g_console.find("Refused level"), std::string::npos) << g_console;
        }
    }
    // An existing demo file is taken by its name, and opened by its path.
    char name[64];
    const std::string real = saved + "/real.rcd";
    ASSERT_EQ(engine_patch_record.game.absolute_demo(real.c_str(), name, sizeof name), 1);
    EXPECT_STREQ(name, "real.rcd");
    ASSERT_NE(engine_patch_record.game.demo_open_path("real.rcd"), nullptr);
    EXPECT_EQ(std::string(engine_patch_record.game.demo_open_path("real.rcd")), real);
    EXPECT_EQ(engine_patch_record.game.demo_open_path("other.rcd"), nullptr);
}

}  // namespace

namespace {

// A server playing a demo with the library answers no connectionless
// packet (a "ping" gets no "ack"); without it, or with no demo, it answers.
TEST_F(BoundEngineTest, AServerPlayingADemoLeavesConnectionlessPacketsAlone) {
    SV_InitServerVars();
    NetAddress loopback{};
    loopback.kind = NETADR_LOOPBACK;
    struct Case {
        bool bound;
        bool demo;
        bool answered;
    };
    const Case cases[] = {{false, true, true}, {true, true, false}, {true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bound ? "bound" : "unbound") + (c.demo ? ", demo" : ", no demo"));
        Bind(c.bound);
        FILE* demo = c.demo ? tmpfile() : nullptr;
        sv.state = c.demo ? SERVER_DEMO : SERVER_GAME;
        sv.demo_file = demo;
        Netchan_PrintConnectionless(NETSRC_CLIENT, loopback, "ping");
        SV_ReadPackets();
        uint8_t storage[256];
        SizeBuffer reply;
        SZ_Setup(&reply, storage, sizeof storage);
        NetAddress from{};
        bool acked = false;
        while (NET_GetPacket(NETSRC_CLIENT, &from, &reply))
            acked = acked || (reply.cur_size >= 7 && std::string(reinterpret_cast<char*>(reply.data) + 4, 3) == "ack");
        EXPECT_EQ(acked, c.answered);
        sv.demo_file = nullptr;
        sv.state = SERVER_DEAD;
        if (demo) fclose(demo);
    }
}

// A server in the same process stamps its frames at the client's frame
// interval with the library (a demo of 20 updates a second replays at 50 ms a
// frame), at 100 ms without it.
TEST_F(BoundEngineTest, ALocalServerStampsItsFramesAtTheClientsInterval) {
    SV_InitServerVars();
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound" : "unbound");
        Bind(bound);
        if (bound) {
            ASSERT_NE(engine_patch_record.net.hooks.server_line, nullptr);
            EXPECT_EQ(engine_patch_record.net.hooks.server_line("\x7Fp upd 20 1"), 1);
        }
        svs.initialized = 1;
        svs.real_time = 0;
        sv.state = SERVER_DEMO;
        sv.frame_num = 0;
        sv.time = 0;
        SV_ServerFrame(100);
        EXPECT_EQ(sv.frame_num, 1);
        EXPECT_EQ(sv.time, bound ? 50u : 100u);
        svs.initialized = 0;
        sv.state = SERVER_DEAD;
    }
}

}  // namespace

namespace {

std::vector<std::string> g_ran;
void Ran() { g_ran.emplace_back(std::string(Cmd_Arg(0)) + (Cmd_ArgCount() > 1 ? std::string(" ") + Cmd_Arg(1) : "")); }
long DemoPlaying(long* length) {
    if (length) *length = 1000;
    return 10;
}

// The server's command text through the client's allow-list. With the
// library a "error" line is shown and ends the connection without running;
// while the local server plays a demo only its sounds, its sign-on step and
// the update-rate line get through. Without the library the engine's list
// decides alone.
TEST_F(BoundEngineTest, ServerCommandTextPassesTheLibraryFirst) {
    for (const char* name : {"changing", "play", "precache"}) {
        Cmd_RemoveCommand(name);
        Cmd_AddCommand(name, Ran);
    }
    struct Case {
        const char* name;
        bool bound;
        bool demo;
        const char* text;
        std::vector<std::string> ran;
        bool disconnects;
    };
    const Case cases[] = {
        {"plain lines, engine", false, false, "changing\nplay a.wav\nprecache 1\n", {"changing", "play a.wav", "precache 1"}, false},
        {"plain lines, library", true, false, "changing\nplay a.wav\nprecache 1\n", {"changing", "play a.wav", "precache 1"}, false},
        {"demo, engine", false, true, "changing\nplay a.wav\nprecache 1\n", {"changing", "play a.wav", "precache 1"}, false},
        {"demo, library", true, true, "changing\nplay a.wav\nprecache 1\n\x7Fp upd 20 1\n", {"play a.wav", "precache 1"}, false},
        {"error, engine", false, false, "error \"Old client\"\nplay b.wav\n", {"play b.wav"}, false},
        {"error, library", true, false, "error \"Old client\"\nplay b.wav\n", {}, true},
        {"error in any case, library", true, false, "ERROR Old client\n", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bind(c.bound);
        Com_Seams().con_add_text = RecordConsole;
        if (c.demo) engine_patch_record.services.SV_DemoTell = DemoPlaying;
        g_console.clear();
        g_ran.clear();
        bool disconnected = false;
        try {
            CL_AddServerCommandText(c.text);
        } catch (const ComError& e) {
            disconnected = e.level == ERROR_DISCONNECT && e.text.empty();
        }
        Cbuf_ExecuteAll();
        EXPECT_EQ(g_ran, c.ran);
        EXPECT_EQ(disconnected, c.disconnects);
        EXPECT_EQ(g_console.find("\nOld client\n") != std::string::npos, c.disconnects) << g_console;
        Cbuf_ExecuteAll();
    }
    for (const char* name : {"changing", "play", "precache"}) Cmd_RemoveCommand(name);
}

}  // namespace

namespace {

// What a recording keeps of a received packet: with the library a download
// packet is left out and "cmd " command text is taken out of the messages
// before the first one the scan cannot walk; without it every packet goes
// in whole.
std::vector<uint8_t> Packet(const std::vector<std::vector<uint8_t>>& messages) {
    std::vector<uint8_t> p(8, 0);   // the channel's header
    for (const auto& m : messages) p.insert(p.end(), m.begin(), m.end());
    return p;
}
std::vector<uint8_t> Text(uint8_t kind, const std::string& text, int extra = -1) {
    std::vector<uint8_t> m{kind};
    if (extra >= 0) m.push_back(uint8_t(extra));
    m.insert(m.end(), text.begin(), text.end());
    m.push_back(0);
    return m;
}
std::vector<uint8_t> ConfigString(int index, const std::string& text) {
    std::vector<uint8_t> m{svc_configstring, uint8_t(index & 0xFF), uint8_t(index >> 8)};
    m.insert(m.end(), text.begin(), text.end());
    m.push_back(0);
    return m;
}

TEST_F(BoundEngineTest, ARecordingLeavesOutDownloadsAndCommandsSentBack) {
    const std::vector<uint8_t> print = Text(svc_print, "hello\n", 2);
    const std::vector<uint8_t> back = Text(svc_stufftext, "cmd configstrings 1 0\n");
    const std::vector<uint8_t> sound = Text(svc_stufftext, "play a.wav\n");
    const std::vector<uint8_t> config = ConfigString(33, "maps/sample.bsp");
    const std::vector<uint8_t> frame = {svc_frame, 1, 0, 0, 0};
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        std::vector<uint8_t> kept_by_library;   // empty: nothing written
    };
    const Case cases[] = {
        {"download", Packet({{svc_download, 0xFF, 0xFF, 0}}), {}},
        {"chunk", Packet({{svc_pushdownload, 4, 0}}), {}},
        {"windowed chunk", Packet({{26, 4, 0}}), {}},
        {"commands among prints", Packet({print, back, config, sound, back}), Packet({print, config, sound}) },
        {"a command after a frame stays", Packet({back, frame, back}), Packet({frame, back})},
        {"a skin-list row ends the scan", Packet({ConfigString(CONFIG_STRINGPOOLS, "abc"), back}),
         Packet({ConfigString(CONFIG_STRINGPOOLS, "abc"), back})},
        {"text cut short", Packet({{svc_centerprint, 'a', 'b'}}), Packet({{svc_centerprint, 'a', 'b'}})},
    };
    for (bool bound : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(bound ? "bound " : "unbound ") + c.name);
            Bind(bound);
            FILE* file = tmpfile();
            ASSERT_NE(file, nullptr);
            cls.demo_file = file;
            cls.demo_recording = 1;
            cls.demo_waiting = 0;
            std::vector<uint8_t> bytes = c.packet;
            SizeBuffer msg;
            SZ_Setup(&msg, bytes.data(), int(bytes.size()));
            msg.cur_size = int(bytes.size());
            CL_RecordNetMessage(&msg);
            const std::vector<uint8_t> expected_packet = bound ? c.kept_by_library : c.packet;
            std::vector<uint8_t> expected;
            if (!expected_packet.empty()) {
                const int length = int(expected_packet.size()) - 8;
                expected = {uint8_t(length), uint8_t(length >> 8), 0, 0};
                expected.insert(expected.end(), expected_packet.begin() + 8, expected_packet.end());
            }
            std::vector<uint8_t> written(4096);
            rewind(file);
            written.resize(fread(written.data(), 1, written.size(), file));
            EXPECT_EQ(written, expected);
            cls.demo_recording = 0;
            cls.demo_file = nullptr;
            fclose(file);
        }
    }
}

}  // namespace

namespace {

// "changing" from the server: with the library the next frame tells the
// server at once that the change began (the channel's last send moves
// 1001 ms back); the engine waits for its usual send.
TEST_F(BoundEngineTest, ChangingSendsAPacketAtOnce) {
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound" : "unbound");
        Bind(bound);
        cls.disable_screen = 1;   // no loading plaque drawn here
        cls.state = CONN_ACTIVE;
        cls.channel.last_sent = 5000;
        Cmd_ExecuteLine("changing");
        EXPECT_EQ(cls.state, CONN_CONNECTED);
        EXPECT_EQ(cls.channel.last_sent, bound ? 3999 : 5000);
        cls.disable_screen = 0;
    }
}

}  // namespace

namespace {

// The player state of a demo: the engine freezes its movement type; with
// the library it keeps its type and is not predicted, and an old
// prediction error is dropped.
TEST_F(BoundEngineTest, ADemosPlayerIsNotPredictedInsteadOfFrozen) {
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound" : "unbound");
        Bind(bound);
        Cvar_SetForced("cl_predict", "0");   // the engine measures nothing then
        cl.attract_loop = 1;
        uint8_t storage[16];
        SizeBuffer msg;
        SZ_Setup(&msg, storage, sizeof storage);
        Msg_WriteShort(&msg, 0x0001);   // the movement type follows
        Msg_WriteByte(&msg, PMT_WALK);
        Msg_WriteLong(&msg, 0);         // the stats bits
        Msg_BeginReading(&msg);
        ClientFrame frame{};
        CL_ReadPlayerState(&msg, nullptr, &frame);
        EXPECT_EQ(frame.player_state.move.move_type, bound ? PMT_WALK : PMT_FROZEN);
        EXPECT_EQ((frame.player_state.move.move_flags & MOVE_NOT_PREDICTED) != 0, bound);
        cl.frame = frame;
        cl.prediction_error = Vector3{4, 5, 6};
        CL_MeasurePredictionMiss();
        EXPECT_EQ(cl.prediction_error[0], bound ? 0.0f : 4.0f);
        cl.attract_loop = 0;
        cl.frame = ClientFrame{};
        cl.prediction_error = Vector3{};
    }
}

}  // namespace

namespace {

// A send the system refuses (here: to port 0) ends the game of a player
// without the library; with it the error is printed and the game goes on.
TEST_F(BoundEngineTest, AFailedSendIsPrintedAndTheGameGoesOn) {
    Cvar_FindOrCreate("dedicated", "0", CVAR_WRITE_PROTECTED);
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound" : "unbound");
        Bind(bound);
        Com_Seams().con_add_text = RecordConsole;
        NET_Startup();
        Cvar_SetForced("ip_hostport", "0");
        Cvar_SetForced("ip_clientport", "0");
        Cvar_SetForced("clientport", "0");
        NET_Enable(1);
        ASSERT_NE(NET_SocketPort(NETSRC_CLIENT), 0);
        NetAddress nowhere{};
        nowhere.kind = NETADR_IP;
        nowhere.ip[0] = 127;
        nowhere.ip[3] = 1;
        nowhere.port = 0;
        g_console.clear();
        bool ended = false;
        try {
            NET_SendPacket(NETSRC_CLIENT, 1, "x", nowhere);
        } catch (const ComError& e) {
            ended = e.level == ERROR_ABORT_GAME;
        }
        EXPECT_EQ(ended, !bound);
        if (bound) {
            EXPECT_NE(g_console.find("NET_SendPacket ERROR: "), std::string::npos) << g_console;
        }
        NET_Enable(0);
        NET_Shutdown();
    }
}

}  // namespace

namespace {

// A client that signs on and has reliable data waiting for it: with the
// library the server answers the client's packet at once; the engine waits
// for its next frame.
TEST_F(BoundEngineTest, AClientSigningOnHearsItsAnswerAtOnce) {
    SV_InitServerVars();
    NetAddress loopback{};
    loopback.kind = NETADR_LOOPBACK;
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound" : "unbound");
        Bind(bound);
        auto slot = std::make_unique<ClientSlot>();
        svs.clients = slot.get();
        svs.max_clients = 1;
        slot->state = SLOT_CONNECTED;
        Netchan_Open(NETSRC_SERVER, &slot->channel, loopback, 7);
        Msg_WriteByte(&slot->channel.message, svc_stufftext);
        Msg_WriteString(&slot->channel.message, "cmd configstrings 1 0\n");
        uint8_t storage[MAX_MSGLEN];
        SizeBuffer packet;
        SZ_Setup(&packet, storage, sizeof storage);
        NetAddress from{};
        while (NET_GetPacket(NETSRC_CLIENT, &from, &packet)) {
        }
        SZ_Reset(&packet);
        Msg_WriteLong(&packet, 1);
        Msg_WriteLong(&packet, 0);
        Msg_WriteShort(&packet, 7);
        Msg_WriteByte(&packet, CLMSG_NOP);
        NET_SendPacket(NETSRC_CLIENT, packet.cur_size, packet.data, loopback);
        SV_ReadPackets();
        int answers = 0;
        while (NET_GetPacket(NETSRC_CLIENT, &from, &packet)) ++answers;
        EXPECT_EQ(answers, bound ? 1 : 0);
        svs.clients = nullptr;
        svs.max_clients = 0;
    }
}

}  // namespace

namespace {

int g_now = 0;
int Now() { return g_now; }
std::vector<int> g_output_calls;
void PauseOutput(int paused) { g_output_calls.push_back(paused); }

// Renders one frame through the library's gate at the given time.
void RenderAt(int now) {
    g_now = now;
    int acc = 1000;
    engine_patch_record.client.frame_gate(&acc);
}

// The gate's rules that act on the engine: an idle game stops its sound
// output and starts it again when the player is back; a game of several
// players runs at time scale 1 whatever the variable says; a demo played
// fast turns vertical sync off until it is back at normal speed.
TEST_F(BoundEngineTest, TheGateStopsIdleSoundAndHoldsTheTimeScaleAndSync) {
    Bind(true);
    PatchServices& s = engine_patch_record.services;
    s.Sys_ElapsedMs = Now;
    s.Snd_PauseOutput = PauseOutput;
    s.CL_NetworkFrame = [](int) {};
    s.Sys_Sleep = [](int) {};
    s.Sys_SetPriorityClass = [](int, int*) { return true; };
    g_output_calls.clear();

    // Idle: the window inactive and no connection for more than 10 s.
    cls.state = CONN_DISCONNECTED;
    engine_patch_record.client.activation(0);
    RenderAt(1000);
    RenderAt(11001);
    RenderAt(11500);
    EXPECT_EQ(g_output_calls, std::vector<int>{1});
    engine_patch_record.client.activation(1);
    RenderAt(11600);
    EXPECT_EQ(g_output_calls, (std::vector<int>{1, 0}));

    // The time scale of a game.
    Cvar_SetForced("timescale", "2");
    for (const char* max_clients : {"1", "4"}) {
        SCOPED_TRACE(max_clients);
        Str_Copy(cl.config_strings[CONFIG_MAX_CLIENTS], max_clients, CONFIGSTRING_SIZE);
        RenderAt(g_now + 100);
        EXPECT_EQ(Cvar_Find("timescale")->value, max_clients[0] == '1' ? 2.0f : 1.0f);
    }
    cl.config_strings[CONFIG_MAX_CLIENTS][0] = 0;
    Cvar_SetForced("timescale", "1");

    // Vertical sync while a demo plays fast.
    Cvar_FindOrCreate("gl_swapinterval", "1", 0);
    Cvar_SetForced("gl_swapinterval", "1");
    ConsoleVariable* sync = Cvar_Find("gl_swapinterval");
    s.SV_DemoTell = DemoPlaying;
    Patch_Demo().speed = 4.0f;
    sync->modified = 0;
    RenderAt(g_now + 100);
    EXPECT_EQ(sync->value, 0.0f);
    EXPECT_EQ(sync->modified, 1);
    Patch_Demo().speed = 1.0f;
    sync->modified = 0;
    RenderAt(g_now + 100);
    EXPECT_EQ(sync->value, 1.0f);
    EXPECT_EQ(sync->modified, 1);
    s.SV_DemoTell = nullptr;
}

// Sound whose device went away is started again by the rendered frames of
// an active window: at once, then every 5 s while it stays away, and no
// more once it plays.
int g_restarts = 0;
void CountedRestart() {
    ++g_restarts;
    SoundRestartCommand();
}

TEST_F(BoundEngineTest, ALostSoundOutputIsRestartedEveryFiveSeconds) {
    setenv("BRAMVEL_SOUND", "null", 1);
    Cvar_FindOrCreate("vid_ref", "null", 0);
    Cvar_SetForced("s_initsound", "1");
    Snd_ResetOutputFlags();
    S_Startup();
    ASSERT_EQ(Snd_OutputOpen(), 1) << g_console;

    Bind(true);
    PatchServices& s = engine_patch_record.services;
    s.Sys_ElapsedMs = Now;
    s.CL_NetworkFrame = [](int) {};
    s.Sys_Sleep = [](int) {};
    s.Sys_SetPriorityClass = [](int, int*) { return true; };
    s.CL_SoundRestartCommand = CountedRestart;
    g_restarts = 0;
    engine_patch_record.client.activation(1);

    // Playing: nothing to do.
    RenderAt(1000);
    EXPECT_EQ(g_restarts, 0);

    // The device goes away, and the restart finds no way to open it again
    // for a while (the ring is all that ever worked, and s_wavonly forbids it).
    Snd_ShutdownOutput();
    Cvar_SetForced("s_wavonly", "1");
    RenderAt(2000);
    EXPECT_EQ(g_restarts, 1);
    EXPECT_EQ(Snd_OutputOpen(), 0);
    RenderAt(6999);
    EXPECT_EQ(g_restarts, 1);
    RenderAt(7000);
    EXPECT_EQ(g_restarts, 2);

    // An inactive window leaves it alone; back in front it tries at once.
    engine_patch_record.client.activation(0);
    RenderAt(13000);
    EXPECT_EQ(g_restarts, 2);
    engine_patch_record.client.activation(1);
    Cvar_SetForced("s_wavonly", "0");
    RenderAt(13100);
    EXPECT_EQ(g_restarts, 3);
    EXPECT_EQ(Snd_OutputOpen(), 1) << g_console;
    RenderAt(19000);
    EXPECT_EQ(g_restarts, 3);

    // Sound turned off on purpose is not lost.
    Snd_ShutdownOutput();
    Cvar_SetForced("s_initsound", "0");
    RenderAt(25000);
    EXPECT_EQ(g_restarts, 3);
    Cvar_SetForced("s_initsound", "1");
    S_StopSystem();
}

// svc_reconnect in a demo the local server plays is part of the recorded
// game: with the library it does nothing; the engine reconnects.
TEST_F(BoundEngineTest, AReconnectInsideADemoIsIgnored) {
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound" : "unbound");
        Bind(bound);
        engine_patch_record.services.SV_DemoTell = DemoPlaying;
        Com_Seams().con_add_text = RecordConsole;
        g_console.clear();
        cls.state = CONN_ACTIVE;
        uint8_t storage[8] = {svc_reconnect};
        SizeBuffer msg;
        SZ_Setup(&msg, storage, sizeof storage);
        msg.cur_size = 1;
        Msg_BeginReading(&msg);
        CL_ParseServerMessage(&msg);
        EXPECT_EQ(cls.state, bound ? CONN_ACTIVE : CONN_CONNECTING);
        EXPECT_EQ(g_console.find("reconnecting") != std::string::npos, !bound) << g_console;
        cls.state = CONN_DISCONNECTED;
    }
}

}  // namespace

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> g_restart_commands;
void RecordRestart() { g_restart_commands.emplace_back(Cmd_Arg(0)); }

const char* Binding(const char* key) {
    const char* text = keys.bindings[Key_TextToKeyNumber(key)];
    return text ? text : "";
}

// A change of game folder. The engine restarts video and sound and leaves
// the bindings and configurations alone. With the library nothing restarts:
// the folder being left has its configuration written first (unless it
// never had one of its own), the base folder's bindings are loaded again,
// and the new folder's configuration is not written in this run.
TEST_F(BoundEngineTest, AGameFolderChangeKeepsTheBaseBindingsAndGuardsTheConfigurations) {
    Cvar_FindOrCreate("dedicated", "0", 0);
    if (!Cmd_Exists("bind")) Key_Setup();
    for (const char* name : {"vid_restart", "snd_restart"})
        if (!Cmd_Exists(name)) Cmd_AddCommand(name, RecordRestart);
    struct Case {
        bool bound;
        const char* from;   // the game folder before the change ("" the base folder)
        const char* to;
        bool restarted;
        const char* x_after;       // the binding of x after the change
        bool from_written;         // the folder left has its configuration written
        bool to_written;           // a later configuration write reaches the new folder
    };
    const Case cases[] = {
        {false, "mod1", "mod2", true, "say bye", false, true},
        {false, "", "mod2", true, "say bye", false, true},
        {true, "mod1", "mod2", false, "say hi", false, false},   // mod1 never had a configuration
        {true, "", "mod2", false, "say bye", true, false},       // the base folder's is written, then read back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bound ? "bound " : "unbound ") + (c.from[0] ? c.from : "main"));
        Bind(false);
        cls.state = CONN_UNINITIALIZED;
        FS_ChangeGameDir("");
        Cvar_SetString("game", c.from);
        for (const char* folder : {"main", "mod1", "mod2"}) {
            fs::create_directories(folder_ / folder);
            fs::remove(folder_ / folder / "config.cfg");
        }
        std::ofstream(folder_ / "main/config.cfg") << "// old\nbind x \"say hi\"\n";
        Cbuf_ExecuteAll();
        Bind(c.bound);
        cls.state = CONN_DISCONNECTED;
        Key_SetBinding(Key_TextToKeyNumber("x"), "say bye");
        g_restart_commands.clear();
        g_console.clear();
        Com_Seams().con_add_text = RecordConsole;

        Cvar_SetString("game", c.to);
        Cbuf_ExecuteAll();
        EXPECT_EQ(!g_restart_commands.empty(), c.restarted);
        EXPECT_STREQ(Binding("x"), c.x_after);
        EXPECT_EQ(g_console.find("Reloaded binds\n") != std::string::npos, c.bound) << g_console;
        const fs::path from_config = folder_ / (c.from[0] ? c.from : "main") / "config.cfg";
        const bool from_written = fs::exists(from_config) && ReadAll(from_config).find("say bye") != std::string::npos;
        EXPECT_EQ(from_written, c.from_written) << ReadAll(from_config);

        CL_SaveConfig();
        EXPECT_EQ(fs::exists(folder_ / c.to / "config.cfg"), c.to_written);
        cls.state = CONN_UNINITIALIZED;
    }
}

// Image configstrings name pictures by their rooted names; with the library
// any other name (a server's pack, say) registers nothing.
std::vector<std::string> g_loaded_pics;
RefImage* RecordLoadPic(const char* name) {
    g_loaded_pics.emplace_back(name);
    return nullptr;
}

TEST_F(BoundEngineTest, OnlyRootedImageNamesAreRegistered) {
    const RefExports saved_ref = ref;
    ref.LoadPic = RecordLoadPic;
    const bool saved_prepared = cl.refresh_prepared;
    cl.refresh_prepared = true;
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound" : "unbound");
        Bind(bound);
        g_loaded_pics.clear();
        for (const char* name : {"pak3.pak", "/pics/w_pipe.tga", "w_pipe"}) {
            Str_Copy(cl.config_strings[CONFIG_IMAGES + 2], name, CONFIGSTRING_SIZE);
            CL_ApplyConfigString(name, CONFIG_IMAGES + 2, nullptr);
        }
        const std::vector<std::string> expected =
            bound ? std::vector<std::string>{"", "/pics/w_pipe.tga", ""}
                  : std::vector<std::string>{"pak3.pak", "/pics/w_pipe.tga", "w_pipe"};
        EXPECT_EQ(g_loaded_pics, expected);
    }
    cl.config_strings[CONFIG_IMAGES + 2][0] = 0;
    cl.refresh_prepared = saved_prepared;
    ref = saved_ref;
}

// After a server reported an error about the client's files, `redownload`
// leaves the game folder, deletes the server's packs that this client
// fetched itself in an earlier connection (not the ones just fetched, and
// never a pack the player put there) and reconnects.
TEST_F(BoundEngineTest, RedownloadDeletesOnlyThePacksThisClientFetched) {
    Cvar_FindOrCreate("dedicated", "0", 0);
    for (const char* name : {"vid_restart", "snd_restart"})
        if (!Cmd_Exists(name)) Cmd_AddCommand(name, RecordRestart);
    Bind(false);
    EXPECT_FALSE(Cmd_Exists("redownload"));
    struct Case {
        const char* what;
        int packs;             // the packs the server listed
        bool reconnected;
        std::vector<int> gone;
        const char* before;    // the line naming the pack in the mod folder
        const char* pack;
        const char* after;
    };
    const Case cases[] = {
        {"a pack fetched earlier", (1 << 3) | (1 << 5), true, {3}, "Borrando ", "pak3.pak", "\n"},
        {"the player's own pack", (1 << 3) | (1 << 4), false, {3}, "", "pak4.pak", " was not fetched by this client"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bind(false);
        cls.state = CONN_UNINITIALIZED;
        FS_ChangeGameDir("");
        Cvar_SetString("game", "mod");
        fs::create_directories(folder_ / "mod");
        // Empty packs: a header with a directory of no entries.
        const std::string empty_pack("PACK\x0c\0\0\0\0\0\0\0", 12);
        for (int n : {3, 4, 5})
            std::ofstream(folder_ / "mod" / ("pak" + std::to_string(n) + ".pak"), std::ios::binary) << empty_pack;
        Bind(true);
        cls.state = CONN_DISCONNECTED;
        Str_Copy(cls.server_name, "localhost", sizeof cls.server_name);
        // pak3 came from a server in an earlier connection, pak5 in this one.
        engine_patch_record.net.hooks.download_finished("pak3.pak");
        Patch_FetchedPacks() = 1 << 5;
        Patch_DownloadMarks() = 0x10000 | c.packs;
        g_console.clear();
        Com_Seams().con_add_text = RecordConsole;

        Cmd_ExecuteLine("redownload");
        for (int n : {3, 4, 5}) {
            const bool gone = std::find(c.gone.begin(), c.gone.end(), n) != c.gone.end();
            EXPECT_EQ(!fs::exists(folder_ / "mod" / ("pak" + std::to_string(n) + ".pak")), gone) << n;
        }
        const std::string printed = c.before + (folder_ / "mod" / c.pack).string() + c.after;
        EXPECT_NE(g_console.find(printed), std::string::npos) << g_console;
        EXPECT_EQ(cls.state, c.reconnected ? CONN_CONNECTING : CONN_DISCONNECTED);
        // The game folder was left before anything was deleted.
        EXPECT_EQ(fs::path(FS_GameDir()).filename(), "main");
        cls.state = CONN_UNINITIALIZED;
        cls.server_name[0] = 0;
    }
}

}  // namespace

// While a rewind replays the demo silently the engine prints nothing; the
// engine alone has no such replay and prints.
TEST_F(BoundEngineTest, ARewindsSilentReplayPrintsNothing) {
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound" : "unbound");
        Bind(bound);
        Com_Seams().con_add_text = RecordConsole;
        for (bool silent : {true, false}) {
            Patch_Demo().silent = silent;
            g_console.clear();
            Com_Print("%s\n", "frame text");
            EXPECT_EQ(g_console.empty(), bound && silent) << g_console;
        }
    }
}

namespace {

// A chunk the server has not answered is asked for again. The engine's
// requester waits 3000 ms. With the library its own requester paces the
// chunks and asks again after the round trip (2000 ms while none is
// measured); the library's 1000 ms reaches the engine's requester when that
// one runs.
TEST_F(BoundEngineTest, AnUnansweredChunkIsAskedForAgain) {
    struct Case {
        const char* name;
        bool bound;
        bool library_requester;
        int again_after_ms;
    };
    const Case cases[] = {
        {"engine", false, false, 3000},
        {"library", true, true, 2000},
        {"engine's requester with the library's limits", true, false, 1000},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bind(c.bound);
        if (!c.library_requester) engine_patch_record.net.hooks.chunk_requests = nullptr;
        Patch_RequesterReset();
        Patch_ConnectReset();
        Str_Copy(cl.config_strings[CONFIG_VERSION], "120", CONFIGSTRING_SIZE);   // a chunked server
        NetAddress loopback{};
        loopback.kind = NETADR_LOOPBACK;
        Netchan_Open(NETSRC_CLIENT, &cls.channel, loopback, 0);
        cls.state = CONN_CONNECTED;
        cls.real_time = 10000;
        const std::string name = "maps/retry" + std::to_string(round++) + ".bsp";
        ASSERT_EQ(CL_RequireFile(name.c_str()), 0) << g_console;

        // The first of three chunks comes; the other two are still to ask for.
        std::vector<uint8_t> storage(DL_CHUNK + 64);
        SizeBuffer msg;
        SZ_Setup(&msg, storage.data(), int(storage.size()));
        Msg_WriteShort(&msg, DL_CHUNK);
        Msg_WriteLong(&msg, 3 * DL_CHUNK);
        Msg_WriteLong(&msg, cl_download.request_tag);
        Msg_WriteLong(&msg, 0);
        msg.cur_size += DL_CHUNK;
        Msg_BeginReading(&msg);
        CL_ParseChunkedDownload(&msg);
        ASSERT_EQ(CL_ChunkTables().count, 3);
        const auto asked_at = [] { return CL_ChunkTables().request_times[1]; };

        const int first = 10100;
        cls.real_time = first;
        CL_SendMove();
        ASSERT_EQ(asked_at(), first);
        // 50 ms early: the library's requester sends at most one walk every
        // 40 ms at its starting rate, so the due time itself is reached.
        cls.real_time = first + c.again_after_ms - 50;
        CL_SendMove();
        EXPECT_EQ(asked_at(), first) << "asked again too early";
        cls.real_time = first + c.again_after_ms;
        CL_SendMove();
        EXPECT_EQ(asked_at(), first + c.again_after_ms) << "not asked again";

        CL_AbandonDownload();
        cls.state = CONN_DISCONNECTED;
        cls.real_time = 0;
        cl.config_strings[CONFIG_VERSION][0] = 0;
    }
}

// The receive buffer of the engine's UDP socket on a port, read from the
// system; -1 when no such socket is open.
int ReceiveBufferOfPort(int port) {
    for (int fd = 0; fd < 1024; ++fd) {
        int type = 0;
        socklen_t type_length = sizeof type;
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &type_length) != 0 || type != SOCK_DGRAM) continue;
        sockaddr_in address{};
        socklen_t address_length = sizeof address;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &address_length) != 0 ||
            address.sin_family != AF_INET || ntohs(address.sin_port) != port)
            continue;
        int size = 0;
        socklen_t size_length = sizeof size;
        if (getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &size_length) == 0) return size;
    }
    return -1;
}

// A port nobody holds right now (the system's pick for a bound socket).
int FreeUdpPort() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

int SystemReceiveBuffer() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int size = 0;
    socklen_t length = sizeof size;
    getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &length);
    close(fd);
    return size;
}

// Every UDP socket the engine opens, the client's and the server's: with the
// library it holds at least 64 KB of packets (the system reports twice what
// was set); the engine leaves the system's default.
TEST_F(BoundEngineTest, TheEnginesSocketsGetA64KReceiveBuffer) {
    Cvar_FindOrCreate("dedicated", "0", CVAR_WRITE_PROTECTED);
    const int system_default = SystemReceiveBuffer();
    ASSERT_GT(system_default, 0);
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound" : "unbound");
        Bind(bound);
        NET_Startup();
        Cvar_SetForced("ip_hostport", std::to_string(FreeUdpPort()).c_str());
        Cvar_SetForced("ip_clientport", "0");
        Cvar_SetForced("clientport", "0");
        NET_Enable(1);
        for (NETSRC side : {NETSRC_CLIENT, NETSRC_SERVER}) {
            SCOPED_TRACE(side == NETSRC_CLIENT ? "client" : "server");
            const int port = NET_SocketPort(side);
            ASSERT_NE(port, 0);
            const int size = ReceiveBufferOfPort(port);
            ASSERT_GT(size, 0);
            if (bound)
                EXPECT_GE(size, 65536);
            else
                EXPECT_EQ(size, system_default);
        }
        NET_Enable(0);
        NET_Shutdown();
    }
}

// A paste into the console line (Ctrl+V through the engine's key dispatch).
// The engine copies the clipboard's first line as it is, up to the line's
// room, reading at most the line's length of the clipboard. The library
// drops control characters and reads up to 4095 characters of the
// clipboard: a larger paste is cut there before anything is dropped.
TEST_F(BoundEngineTest, APasteIntoTheConsoleLineKeepsPrintableText) {
    if (!Cmd_Exists("bind")) Key_Setup();
    struct Case {
        const char* name;
        std::string clipboard;
        std::string engine_line;
        std::string library_line;
    };
    const Case cases[] = {
        {"control characters", "echo\thi\x01 there", "echo\thi\x01 there", "echohi there"},
        {"a line break ends the paste", "say a\r\nsay b", "say a", "say a"},
        {"more than the line's room", std::string(300, 'x'), std::string(254, 'x'), std::string(254, 'x')},
        {"text after many control characters", std::string(300, '\t') + "map e1", std::string(254, '\t'),
         "map e1"},
        {"text past the clipboard limit", std::string(5000, '\t') + "map e1", std::string(254, '\t'), ""},
    };
    for (bool bound : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(bound ? "bound " : "unbound ") + c.name);
            Bind(bound);
            cls.key_dest = KEYDEST_CONSOLE;
            Key_ResetInputLine();
            SdlWin_SetHeadlessClipboard(c.clipboard.c_str());
            Key_HandleEvent(K_CTRL, 1, 0);
            Key_HandleEvent('v', 1, 0);
            Key_HandleEvent('v', 0, 0);
            Key_HandleEvent(K_CTRL, 0, 0);
            const char* line = keys.lines[keys.edit_line];
            ASSERT_EQ(line[0], ']');
            EXPECT_EQ(std::string(line + 1), bound ? c.library_line : c.engine_line);
        }
    }
    SdlWin_SetHeadlessClipboard("");
    Key_ResetInputLine();
    cls.key_dest = KEYDEST_GAME;
}

}  // namespace
