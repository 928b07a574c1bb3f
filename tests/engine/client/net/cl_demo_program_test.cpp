// The program recording a demo in a level and playing it back to its end.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/client/net/cl_demo.h"
#include "shared/bytes.h"
#include "support/layout.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Records main/demos/t1.rcd in the sample level (see RecordSampleDemo).
ProgramResult RecordDemo(const ScratchBase& base) {
    const KeyRun r = RecordSampleDemo(base, "t1", {"+set", "developer", "1"});
    EXPECT_EQ(r.result.status, 0) << r.result.output;
    EXPECT_TRUE(Has(r.result.output, "recording to ")) << r.result.output;
    EXPECT_TRUE(Has(r.result.output, "Stopped demo.")) << r.result.output;
    EXPECT_FALSE(Has(r.result.output, "gave up waiting")) << r.result.output;
    EXPECT_FALSE(Has(r.result.output, "ERROR")) << r.result.output;
    return r.result;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(ClDemoProgram, ARecordedDemoPlaysBackToItsEnd) {
    ScratchBase base;
    const ProgramResult r = RecordDemo(base);
    ASSERT_FALSE(HasFailure());

    // The file: blocks no longer than a packet's data, and the end marker.
    const std::string demo = base.Read("main/demos/t1.rcd");
    ASSERT_GT(demo.size(), 100u);
    size_t at = 0;
    int blocks = 0;
    int32_t length = 0;
    while (at + 4 <= demo.size()) {
        length = Le_I32(reinterpret_cast<const uint8_t*>(demo.data() + at));
        at += 4;
        if (length < 0) break;
        EXPECT_LE(length, DEMO_BLOCK_LIMIT);
        at += static_cast<size_t>(length);
        ++blocks;
    }
    EXPECT_EQ(length, -1);
    EXPECT_EQ(at, demo.size());
    EXPECT_GT(blocks, 10) << r.output;

    // Played back, the demo signs on to its level and runs out: its end
    // stops the server (with the patch library too: cl_demowait 0 lets the
    // end go on instead of holding the last frame). Then the keys quit at the console.
    base.Write("keys.txt",
               "until main/jconsole.log Server was killed.\nframes 10\ntype quit\npress Return\nframes 5\n");
    setenv("WIN_KEY_SCRIPT", (base.root / "keys.txt").c_str(), 1);
    const ProgramResult play =
        RunProgram(base.root, {"+set", "vid_ref", "null", "+set", "logfile", "2", "+set", "cl_demowait", "0", "+demomap",
                               "t1.rcd"},
                   100);
    unsetenv("WIN_KEY_SCRIPT");
    EXPECT_EQ(play.status, 0) << play.output;
    EXPECT_TRUE(Has(play.output, "Sample rooms")) << play.output;
    EXPECT_TRUE(Has(play.output, "Server was killed.")) << play.output;
    EXPECT_FALSE(Has(play.output, "ERROR")) << play.output;
}

TEST(ClDemoProgram, ADemoMapTypedWhileALevelRunsSignsOnToTheDemo) {
    // Typed at the console, as a player does: a command script would hold
    // the server's "changing" and "reconnect" behind its own waiting lines.
    ScratchBase base;
    RecordDemo(base);
    ASSERT_FALSE(HasFailure());
    // The keys wait for the level's first scene in the renderer's log (the
    // recording's log is removed: its scenes would answer at once), then for
    // the demo's end in the console log.
    fs::remove(base.root / "ref.log");
    base.Write("keys.txt",
               "until ref.log RenderScene \nframes 10\npress `\nframes 3\ntype demomap t1.rcd\npress Return\n"
               "until main/jconsole.log Server was killed.\nframes 10\ntype quit\npress Return\nframes 5\n");
    setenv("WIN_KEY_SCRIPT", (base.root / "keys.txt").c_str(), 1);
    setenv("REF_NULL_LOG", (base.root / "ref.log").c_str(), 1);
    const ProgramResult play =
        RunProgram(base.root, {"+set", "vid_ref", "null", "+set", "logfile", "2", "+set", "cl_demowait", "0", "+map",
                               "sample"},
                   100);
    unsetenv("WIN_KEY_SCRIPT");
    unsetenv("REF_NULL_LOG");
    EXPECT_EQ(play.status, 0) << play.output;
    const size_t typed = play.output.find("demomap t1.rcd");
    ASSERT_NE(typed, std::string::npos) << play.output;
    const std::string after = play.output.substr(typed);
    EXPECT_TRUE(Has(after, "Changing map...")) << after;
    EXPECT_TRUE(Has(after, "reconnecting...")) << after;
    // The demo's own sign-on names its level; its end stops the server. The
    // demo's first message can reach the client before the client runs the
    // server's "reconnect" (both arrive in the same frames), and then the
    // sign-on repeats once after the reconnect; never more.
    EXPECT_GE(Count(after, "Sample rooms"), 1u) << after;
    EXPECT_LE(Count(after, "Sample rooms"), 2u) << after;
    EXPECT_TRUE(Has(after, "Server was killed.")) << after;
    EXPECT_FALSE(Has(play.output, "ERROR")) << play.output;
}

// The blocks of a demo file before its end marker.
int DemoBlocks(const std::string& demo) {
    size_t at = 0;
    int blocks = 0;
    while (at + 4 <= demo.size()) {
        const int32_t length = Le_I32(reinterpret_cast<const uint8_t*>(demo.data() + at));
        if (length < 0) break;
        at += 4 + static_cast<size_t>(length);
        ++blocks;
    }
    return blocks;
}

// Characters the renderer was asked to draw since `from`, one line per
// displayed frame; `from` moves to the end of what was read.
std::string DrawnText(const std::filesystem::path& log, std::streamoff* from) {
    std::ifstream in(log);
    if (!in) return {};
    in.seekg(*from);
    std::string text, line;
    std::streamoff end = *from;
    while (std::getline(in, line)) {
        if (in.eof()) break;   // a line still being written is read next time
        end = in.tellg();
        if (line.rfind("DrawCharScaled ", 0) == 0) {
            int x = 0, y = 0, c = 0;
            if (sscanf(line.c_str(), "DrawCharScaled %d %d %d", &x, &y, &c) == 3 && c > 0 && c < 128)
                text.push_back(char(c));
        } else if (line.rfind("EndDisplayFrame", 0) == 0) {
            text.push_back('\n');
        }
    }
    *from = end;
    return text;
}

// The server hands a playing demo to the client one block per 100 ms tick,
// so a demo lasts its blocks' ticks: played twice in one session, each
// playback takes that time (within 5 %), from the demo's sign-on (its level
// name) to its end: the server stops, or with the patch library the last
// frame stands (its line reads a speed of 0). Between the two a key bound to
// the next playback is pressed, as a player does once the first has ended:
// it runs its command. The times are taken as the logs grow. At each sign-on the program is held still for a while, as a
// long level load holds it: the time it lost is not made up in a burst of
// demo frames afterwards (the hold is not counted in the playback). A
// playback faster than its recording fails at once; one slower than it may
// be a machine too loaded to keep the pace, and the session is tried once
// more.
TEST(ClDemoProgram, ADemoPlaysAtItsRecordedSpeedTwiceInOneSession) {
    ScratchBase base;
    const KeyRun recorded = RecordSampleDemo(base, "t1", {}, 120, 6000);
    ASSERT_EQ(recorded.result.status, 0) << recorded.result.output;
    const int blocks = DemoBlocks(base.Read("main/demos/t1.rcd"));
    ASSERT_GT(blocks, 60);
    const double expected = (blocks - 1) * 0.1;

    // One session: the demo played twice; each playback's time in seconds.
    const auto session = [&] {
        std::error_code gone;
        std::filesystem::remove(base.root / "main" / "jconsole.log", gone);   // a new log for each session
        std::filesystem::remove(base.root / "ended.txt", gone);
        std::filesystem::remove(base.root / "ref.log", gone);
        base.Write("main/next.cfg", "bind F5 \"demomap t1.rcd\"\n");
        base.Write("keys.txt", "until ended.txt first\nframes 10\npress F5\n");
        setenv("WIN_KEY_SCRIPT", (base.root / "keys.txt").c_str(), 1);
        setenv("REF_NULL_LOG", (base.root / "ref.log").c_str(), 1);
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        const pid_t pid = SpawnProgram(PlaceProgram(base.root).string(), base.root,
                                       {"+set", "vid_ref", "null", "+set", "logfile", "2", "+exec", "next.cfg",
                                        "+demomap", "t1.rcd"},
                                       -1, out[1], {out[0]});
        unsetenv("WIN_KEY_SCRIPT");
        unsetenv("REF_NULL_LOG");
        close(out[1]);
        EXPECT_GT(pid, 0);
        if (pid <= 0) return std::array<double, 2>{};
        std::thread drain([fd = out[0]] {
            char buffer[4096];
            while (read(fd, buffer, sizeof buffer) > 0) {
            }
        });

        using Clock = std::chrono::steady_clock;
        std::vector<Clock::time_point> starts, ends;
        Clock::duration held[2] = {};
        const auto deadline = Clock::now() + std::chrono::seconds(150);
        std::streamoff drawn_from = 0;
        while (ends.size() < 2 && Clock::now() < deadline) {
            const std::string log = base.Read("main/jconsole.log");
            const std::string drawn = DrawnText(base.root / "ref.log", &drawn_from);
            const auto now = Clock::now();
            const size_t seen = starts.size();
            while (int(starts.size()) < CountOf(log, "Sample rooms")) starts.push_back(now);
            while (int(ends.size()) < CountOf(log, "Server was killed.")) ends.push_back(now);
            // A held last frame ends a playback that began after the end before.
            if (Has(drawn, "SPEED: 0x") && !starts.empty() && (ends.empty() || starts.back() > ends.back()))
                ends.push_back(now);
            if (ends.size() == 1 && !std::filesystem::exists(base.root / "ended.txt")) base.Write("ended.txt", "first\n");
            if (starts.size() > seen && ends.size() < 2 && held[ends.size()] == Clock::duration{}) {
                kill(pid, SIGSTOP);
                std::this_thread::sleep_for(std::chrono::seconds(2));
                kill(pid, SIGCONT);
                held[ends.size()] = Clock::now() - now;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        drain.join();
        close(out[0]);
        const std::string log = base.Read("main/jconsole.log");
        EXPECT_EQ(ends.size(), 2u) << log;
        if (ends.size() != 2u) return std::array<double, 2>{};
        EXPECT_GE(starts.size(), 2u) << log;
        if (starts.size() < 2u) return std::array<double, 2>{};
        // The first sign-on of each playback (a reconnect may repeat it).
        const Clock::time_point first_start = starts[0];
        Clock::time_point second_start{};
        for (const auto& t : starts)
            if (t > ends[0]) {
                second_start = t;
                break;
            }
        EXPECT_NE(second_start, Clock::time_point{}) << log;
        if (second_start == Clock::time_point{}) return std::array<double, 2>{};
        return std::array<double, 2>{std::chrono::duration<double>(ends[0] - first_start - held[0]).count(),
                                 std::chrono::duration<double>(ends[1] - second_start - held[1]).count()};
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::array<double, 2> plays = session();
        if (HasFailure()) return;
        bool in_time = true;
        for (const double played : plays) {
            ASSERT_GT(played, expected * 0.95) << "recorded " << expected << " s";
            in_time = in_time && played < expected * 1.05;
        }
        if (in_time) return;
        if (attempt == 1) {
            for (const double played : plays) EXPECT_LT(played, expected * 1.05) << "recorded " << expected << " s";
        }
    }
}

// A demo whose sign-on "precache" waits in the command buffer behind many
// "wait" lines: its frames come first, and the level is prepared only once
// its world is loaded, so it plays to its end.
TEST(ClDemoProgram, ADemoPlaysWhileTheCommandBufferHoldsManyWaits) {
    ScratchBase base;
    RecordDemo(base);
    ASSERT_FALSE(HasFailure());
    std::string waits;
    for (int i = 0; i < 500; ++i) waits += "wait\n";
    base.Write("main/waits.cfg", waits + "echo waits done\n");
    base.Write("keys.txt",
               "until main/jconsole.log Server was killed.\nframes 10\ntype quit\npress Return\nframes 5\n");
    setenv("WIN_KEY_SCRIPT", (base.root / "keys.txt").c_str(), 1);
    const ProgramResult play =
        RunProgram(base.root, {"+set", "vid_ref", "null", "+set", "logfile", "2", "+set", "cl_demowait", "0", "+demomap",
                               "t1.rcd", "+exec", "waits.cfg"},
                   100);
    unsetenv("WIN_KEY_SCRIPT");
    EXPECT_EQ(play.status, 0) << play.output;
    EXPECT_TRUE(Has(play.output, "waits done")) << play.output;
    EXPECT_TRUE(Has(play.output, "Server was killed.")) << play.output;
    EXPECT_FALSE(Has(play.output, "bad number")) << play.output;
    EXPECT_FALSE(Has(play.output, "ERROR")) << play.output;
}

// A demo recorded across a level change holds that change as the recording
// client got it ("changing", "reconnect" and the next level's sign-on); the
// client answers those lines again as it plays them, and the server, whose
// demo already carries both levels, passes the answers over. The demo plays
// through both of its levels to its end, once.
TEST(ClDemoProgram, ADemoRecordedAcrossALevelChangePlaysToItsEndOnce) {
    ScratchBase base;
    base.Write("main/record.cfg",
               "bind F9 \"record across\"\nbind F8 \"gamemap sample2\"\nbind F10 \"stop; quit\"\nmap sample\n");
    // The second level is recorded once its scenes are drawn (the
    // renderer's log grows by them).
    const KeyRun rec = RunWithKeys(base,
                                   "until ref.log RenderScene \npress F9\nframes 10\npress F8\n"
                                   "until ref.log BeginLevelLoad sample2\ngrown ref.log 30000\npress F10\n",
                                   {"+exec", "record.cfg"}, 100);
    ASSERT_EQ(rec.result.status, 0) << rec.result.output;
    ASSERT_TRUE(Has(rec.result.output, "Stopped demo.")) << rec.result.output;
    ASSERT_TRUE(Has(rec.result.output, "Sample hall")) << rec.result.output;

    base.Write("keys.txt",
               "until main/jconsole.log Server was killed.\nframes 10\ntype quit\npress Return\nframes 5\n");
    setenv("WIN_KEY_SCRIPT", (base.root / "keys.txt").c_str(), 1);
    const ProgramResult play =
        RunProgram(base.root, {"+set", "vid_ref", "null", "+set", "logfile", "2", "+set", "cl_demowait", "0", "+demomap",
                               "across.rcd"},
                   100);
    unsetenv("WIN_KEY_SCRIPT");
    EXPECT_EQ(play.status, 0) << play.output;
    EXPECT_EQ(Count(play.output, "Sample rooms"), 1u) << play.output;
    EXPECT_EQ(Count(play.output, "Sample hall"), 1u) << play.output;
    EXPECT_EQ(Count(play.output, "Server was killed."), 1u) << play.output;
    EXPECT_FALSE(Has(play.output, "different level")) << play.output;
    EXPECT_FALSE(Has(play.output, "ERROR")) << play.output;
}

}  // namespace
