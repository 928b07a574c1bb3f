// The program with and without the patch library beside it: a library built
// for another engine layout, or an opt-out line in autoexec.cfg, leaves the
// program exactly as it is without one; a bound library adds its variables
// and commands, fixes `ver`, and splits the command line only at " +".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/layout.h"
#include "support/program.h"
#include "support/server_process.h"

namespace fs = std::filesystem;

namespace {

struct Case {
    const char* what;
    PatchMode mode;
    const char* autoexec;   // null: none
    bool bound;
};

TEST(PatchProgram, BindsOnlyToItsOwnEngineAndHonoursTheOptOut) {
    const Case cases[] = {
        {"no library", PatchMode::Without, nullptr, false},
        {"library", PatchMode::With, nullptr, true},
        {"library built for another engine", PatchMode::OtherBuild, nullptr, false},
        {"opted out", PatchMode::With, "set nopatch 1\n", false},
        {"opt-out line with 0", PatchMode::With, "set nopatch 0\n", true},
        {"opt-out line with two blanks", PatchMode::With, "set  nopatch 1\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchBase base;
        if (c.autoexec) base.Write("main/autoexec.cfg", c.autoexec);
        PlaceProgram(base.root, c.mode);
        const ProgramResult r = RunProgram(
            base.root, {"+set", "dedicated", "1", "+echo", "one+two-three", "+cpusleep", "+ver", "+minimize", "+quit"},
            120);
        const std::string& out = r.output;
        // The sockets work either way: the server comes up and quits cleanly.
        EXPECT_EQ(r.status, 0) << out;
        EXPECT_NE(out.find("Bramvel Initialized"), std::string::npos) << out;
        if (c.bound) {
            // The command line splits only at " +".
            EXPECT_NE(out.find("one+two-three"), std::string::npos) << out;
            EXPECT_NE(out.find("\"cpusleep\" is \"0\""), std::string::npos) << out;
            EXPECT_NE(out.find("\"ver\" is \"121p12\""), std::string::npos) << out;
            EXPECT_EQ(out.find("Unknown command \"minimize\""), std::string::npos) << out;
        } else {
            EXPECT_NE(out.find("Unknown command \"two\""), std::string::npos) << out;
            EXPECT_EQ(out.find("one+two"), std::string::npos) << out;
            EXPECT_NE(out.find("Unknown command \"cpusleep\""), std::string::npos) << out;
            EXPECT_EQ(out.find("121p12"), std::string::npos) << out;
            EXPECT_NE(out.find("Unknown command \"minimize\""), std::string::npos) << out;
        }
    }
}

// A picture level needs no game library with the patch library bound; the
// program without it fails to start the level for want of playrules.so.
TEST(PatchProgram, APictureLevelRunsWithoutTheGameLibrary) {
    for (const PatchMode mode : {PatchMode::With, PatchMode::Without}) {
        SCOPED_TRACE(mode == PatchMode::With ? "library" : "no library");
        ScratchBase base;   // no playrules.so anywhere in it
        PlaceProgram(base.root, mode);
        const ProgramResult r =
            RunProgram(base.root, {"+set", "dedicated", "1", "+set", "hostport", std::to_string(FreeUdpPort()), "+map",
                                   "end.tga", "+echo", "after the level", "+quit"},
                       120);
        EXPECT_NE(r.output.find("after the level"), std::string::npos) << r.output;
        const bool failed = r.output.find("failed to load game DLL") != std::string::npos;
        EXPECT_EQ(failed, mode == PatchMode::Without) << r.output;
    }
}

// A program started with nothing but the absolute path of a demo: with the
// library that demo plays (its walk reaches the far room's helmet, which the
// player standing at the start never sees); without it the path is no
// command and the program starts its sample level as always.
void PlayLoneDemoPath(PatchMode mode) {
    const bool with = mode == PatchMode::With;
    ScratchBase base;
    const fs::path program = PlaceProgram(base.root, mode);
    const KeyRun recorded = RecordSampleDemo(base, "t1");
    ASSERT_EQ(recorded.result.status, 0) << recorded.result.output;
    ASSERT_NE(recorded.result.output.find("Stopped demo."), std::string::npos) << recorded.result.output;
    fs::create_directories(base.root / "saved");
    const fs::path demo = base.root / "saved" / "Tour.RCD";
    fs::copy_file(base.Main() / "demos" / "t1.rcd", demo);
    base.Write("main/autoexec.cfg", "set vid_ref null\n");
    const fs::path log = base.root / "ref.log";
    fs::remove(log);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        int null_in = open("/dev/null", O_RDONLY);
        dup2(null_in, 0);
        if (chdir(base.root.c_str()) != 0) _exit(127);
        setenv("REF_NULL_LOG", log.c_str(), 1);
        execl(program.c_str(), program.c_str(), demo.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    const std::string ready = with ? "armor_head.md2 frame " : "RenderScene";
    const auto drawn = [&] { return base.Read("ref.log").find(ready) != std::string::npos; };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline && !drawn()) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    char rest[4096];
    for (ssize_t n; (n = read(fds[0], rest, sizeof rest)) > 0;) out.append(rest, static_cast<size_t>(n));
    close(fds[0]);
    EXPECT_TRUE(drawn()) << out;
    EXPECT_EQ(out.find("Couldn't open"), std::string::npos) << out;
    EXPECT_EQ(out.find("Refused level"), std::string::npos) << out;
}

TEST(PatchProgram, WithTheLibraryALoneAbsoluteDemoPathPlays) { PlayLoneDemoPath(PatchMode::With); }

TEST(PatchProgram, WithoutTheLibraryALoneAbsoluteDemoPathIsNoCommand) { PlayLoneDemoPath(PatchMode::Without); }

}  // namespace
