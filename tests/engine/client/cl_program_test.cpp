// The program as a player runs it, with the null renderer: "map sample"
// starts the server and the client of one process, which signs on over the
// loopback queues and plays; "connect" reaches a dedicated server in another
// process over UDP.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/layout.h"
#include "support/program.h"
#include "support/server_process.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// True when the program started its client (it loads a renderer then).
bool ClientStarted(const std::string& output) { return Has(output, "Loading ref_null.so"); }

// Runs the program over `base` with play.cfg and a key script. The script
// presses the keys play.cfg binds once the program is ready for each step: a
// line in the renderer's call log (ref.log) or in the console log
// (main/jconsole.log).
ProgramResult RunWithKeys(const ScratchBase& base, const std::string& config, const std::string& keys,
                          std::vector<std::string> args) {
    base.Write("main/play.cfg", config);
    args.insert(args.begin(), {"+set", "logfile", "2"});
    args.insert(args.end(), {"+exec", "play.cfg"});
    return RunWithKeys(base, keys, std::move(args)).result;
}

TEST(ClProgram, MapRunsServerAndClientInOneProcess) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
    // Once the level is drawn the player walks a little, then the client
    // shows what it reads until a delta-coded frame has been listed.
    const ProgramResult r = RunWithKeys(
        base, "bind F9 +forward\nbind F10 \"cl_shownet 3\"\nbind F11 \"cl_shownet 0;quit\"\nmap sample\n",
        "until ref.log RenderScene \ndown F9\nframes 100\nup F9\npress F10\n"
        "until main/jconsole.log delta: \nframes 10\npress F11\n",
        {"+set", "developer", "1", "+set", "verbose", "1"});
    ASSERT_TRUE(ClientStarted(r.output)) << "the program starts without its client; output:\n" << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "stufftext: precache ")) << r.output;
    EXPECT_TRUE(Has(r.output, "Begin() from ")) << r.output;
    // Delta-coded frames reached the client.
    EXPECT_TRUE(Has(r.output, "svc_frame")) << r.output;
    EXPECT_TRUE(Has(r.output, "   delta: ")) << r.output;
    EXPECT_FALSE(Has(r.output, "Failed command checksum")) << r.output;
    EXPECT_FALSE(Has(r.output, "stufftext refused")) << r.output;
    EXPECT_FALSE(Has(r.output, "ERROR:")) << r.output;
}

TEST(ClProgram, ALocalLevelEndedByANewMapOrAConnectLeavesNothingBehind) {
    // Each way of leaving a running local level shuts the game library
    // down; what it loaded for the level (the message table among it) must
    // go with it. The sanitizer build reports anything left at exit.
    const char* endings[] = {"map sample2", "connect 127.0.0.1:1"};
    for (const char* ending : endings) {
        SCOPED_TRACE(ending);
        ScratchBase base;
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
        const ProgramResult r = RunWithKeys(base,
                                            "bind F9 \"" + std::string(ending) + "\"\nbind F10 quit\nmap sample\n",
                                            "until ref.log RenderScene \nframes 10\npress F9\n"
                                            "until main/jconsole.log ==== ShutdownGame ====\nframes 10\npress F10\n",
                                            {});
        ASSERT_TRUE(ClientStarted(r.output)) << r.output;
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(Has(r.output, "==== ShutdownGame ====")) << r.output;
        EXPECT_FALSE(Has(r.output, "LeakSanitizer")) << r.output;
    }
}

TEST(ClProgram, ConnectReachesADedicatedServerOverUdp) {
    ScratchBase server_base;
    ScratchBase client_base;
    ASSERT_TRUE(fs::exists(server_base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(server_base));
    // The server answers before the client starts.
    ServerProcess server(server_base.root, {"+set", "developer", "1", "+set", "verbose", "1", "+map", "sample"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    const std::string port = std::to_string(server.Port());
    // The client never quits by itself: once the server says it has begun
    // the level, a file tells the run to ask it to. Meanwhile the server's
    // output is read so that its pipe never fills.
    const fs::path begun = client_base.root / "begun";
    ProgramResult client;
    std::atomic<bool> client_done{false};
    std::thread client_thread([&] {
        client = RunProgramUntil(client_base.root,
                                 {"+set", "vid_ref", "null", "+set", "clientport", "-1", "+set", "developer", "1", "+set",
                                  "verbose", "1", "+connect", "127.0.0.1:" + port},
                                 begun, "begun", 120);
        client_done = true;
    });
    bool told = false;
    while (!client_done) {
        server.Pump(100);
        if (!told && Has(server.Output(), "Begin() from ")) {
            std::ofstream(begun) << "begun\n";
            told = true;
        }
    }
    client_thread.join();
    server.WaitFor("Begin() from ", 5);
    ASSERT_TRUE(ClientStarted(client.output)) << "the program starts without its client; output:\n" << client.output;
    EXPECT_TRUE(Has(client.output, "Connecting to 127.0.0.1:" + port)) << client.output;
    EXPECT_TRUE(Has(client.output, ": challenge")) << client.output;
    EXPECT_TRUE(Has(client.output, ": client_connect")) << client.output;
    EXPECT_TRUE(Has(client.output, "stufftext: precache ")) << client.output;
    EXPECT_TRUE(Has(server.Output(), "Begin() from ")) << server.Output();
    EXPECT_FALSE(Has(server.Output(), "Failed command checksum")) << server.Output();
}

// The sample game's default.cfg makes the game playable with keyboard and
// mouse, and a binding the player changes is kept across runs.
TEST(ClProgram, DefaultBindingsAreListedAndAChangedOneIsKept) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ProgramResult r = RunProgram(base.root, {"+set", "vid_ref", "null", "+bindlist", "+quit"});
    ASSERT_TRUE(ClientStarted(r.output)) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    const char* const expected[] = {
        "w \"+forward\"",      "s \"+back\"",         "a \"+moveleft\"",  "d \"+moveright\"",
        "U_ARROW \"+forward\"", "D_ARROW \"+back\"",   "L_ARROW \"+left\"", "R_ARROW \"+right\"",
        "MOUSE1 \"+attack\"",   "CTRL \"+attack\"",    "SPACE \"+moveup\"", "c \"+movedown\"",
        "e \"+activate\"",      "1 \"use pipe\"",      "2 \"use pistol\"",  "TAB \"score\"",
    };
    for (const char* line : expected) EXPECT_TRUE(Has(r.output, std::string("\n") + line + "\n")) << line;
    EXPECT_FALSE(Has(r.output, "isn't a valid key")) << r.output;
    // No joystick: nothing said about one.
    EXPECT_FALSE(Has(r.output, "joystick")) << r.output;

    // The fourth mouse button has a name only with the patch library, which
    // reads it.
    base.Write("main/rebind.cfg", "bind w +back\nbind MOUSE4 +use\n");
    r = RunProgram(base.root, {"+set", "vid_ref", "null", "+exec", "rebind.cfg", "+quit"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Has(r.output, "\"MOUSE4\" isn't a valid key"), !PatchEverywhere()) << r.output;
    r = RunProgram(base.root, {"+set", "vid_ref", "null", "+bindlist", "+quit"});
    EXPECT_TRUE(Has(r.output, "\nw \"+back\"\n")) << r.output;
    EXPECT_TRUE(Has(r.output, "\ns \"+back\"\n")) << r.output;
}

// The client's commands are listed newest first in the order they were
// added: "pingservers" between "pause" and "skins", and the connection
// commands right after "quit", before "setenv".
TEST(ClProgram, CmdlistShowsTheClientCommandsInTheirOrder) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    const ProgramResult r = RunProgram(base.root, {"+set", "vid_ref", "null", "+cmdlist", "+quit"});
    ASSERT_TRUE(ClientStarted(r.output)) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "\nsetenv\nrcon\nreconnect\nconnect\nquit\nstop\n")) << r.output;
    EXPECT_TRUE(Has(r.output, "\nskins\npingservers\npause\n")) << r.output;
}

// Without any display the GL renderer cannot start: the program says how to
// run without one, and the failed starts remove no command they never added.
TEST(ClProgram, NoDisplaySuggestsTheNullRenderer) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "ref_gl.so")) << "the GL renderer is not built";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "no_such_display", 1);
    const ProgramResult r = RunProgram(base.root, {"+set", "vid_ref", "gl", "+quit"});
    EXPECT_TRUE(Has(r.output, "Loading ref_gl.so")) << r.output;
    EXPECT_TRUE(Has(r.output, "+set vid_ref null")) << r.output;
    EXPECT_FALSE(Has(r.output, "not added")) << r.output;
}

// A display named but not there is no display: the GL start takes no video
// driver that shows nothing (off-screen), on which the program would run on
// unseen with its keys going nowhere. It fails its three tries as a start
// without a display does and ends; a run still going at the time limit is
// the fault.
TEST(ClProgram, AMissingDisplayEndsTheGlStartUnseenRunsNone) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "ref_gl.so")) << "the GL renderer is not built";
    int display = 4321;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(display)) ||
           fs::exists("/tmp/.X" + std::to_string(display) + "-lock"))
        ++display;
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    const ProgramResult r = RunProgram(base.root, {"+set", "vid_ref", "gl", "+map", "sample"}, 60);
    EXPECT_NE(r.status, 124) << "still running at the time limit (timeout ended it)\n" << r.output;
    EXPECT_TRUE(Has(r.output, "Hardware Device not found.")) << r.output;
    EXPECT_FALSE(Has(r.output, "GL_VENDOR")) << "a window was opened somewhere\n" << r.output;
    size_t tries = 0;
    for (size_t at = r.output.find("ref_gl: no video: "); at != std::string::npos;
         at = r.output.find("ref_gl: no video: ", at + 1))
        ++tries;
    EXPECT_EQ(tries, 3u) << r.output;
    EXPECT_TRUE(Has(r.output, "ref_gl: without a display, start with +set vid_ref null")) << r.output;
}

}  // namespace
