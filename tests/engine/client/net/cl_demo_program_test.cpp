// The program recording a demo in a level and playing it back to its end.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
// playback takes that time, from the demo's sign-on (its level name) to its
// end: the server stops, or with the patch library the last frame stands
// (its line reads a speed of 0). Between the two a key bound to the next
// playback is pressed, as a player does once the first has ended: it runs
// its command. At each sign-on the program is held still for a while, as a
// long level load holds it: the time it lost is not made up in a burst of
// demo frames afterwards (the hold is not counted in the playback).
//
// The logs are read in turns, and each moment is bracketed by the turn
// before the one that saw it and that one: the playback lasted at least the
// inner and at most the outer span, however late this test was to look.
// A playback shorter than its recording fails, whatever the load (a busy
// machine only stretches a playback). One longer than its recording fails
// only where the program kept the pace: with showclamp set the server says
// "sv highclamp" each time it was more than a tick late and let that time
// go (the hold causes one, a slow level load another). From ten frames
// after the hold to its end, a playback that the server never calls late
// takes no longer than the whole recording; on a machine so busy that it
// does, the machine, not the demo, set the pace there.
struct Moment {
    std::chrono::steady_clock::time_point after, before;   // after this, before that
};
struct Playback {
    double longest = 0;   // seconds of playback at most, the hold left out
    double paced = 0;     // seconds at least from ten frames after the hold to the end
    int clamps = -1;      // the server's late ticks over those, -1 before the ten frames
};

TEST(ClDemoProgram, ADemoPlaysAtItsRecordedSpeedTwiceInOneSession) {
    ScratchBase base;
    const KeyRun recorded = RecordSampleDemo(base, "t1", {}, 120, 6000);
    ASSERT_EQ(recorded.result.status, 0) << recorded.result.output;
    const int blocks = DemoBlocks(base.Read("main/demos/t1.rcd"));
    ASSERT_GT(blocks, 60);
    const double expected = (blocks - 1) * 0.1;

    base.Write("main/next.cfg", "bind F5 \"demomap t1.rcd\"\n");
    base.Write("keys.txt", "until ended.txt first\nframes 10\npress F5\n");
    setenv("WIN_KEY_SCRIPT", (base.root / "keys.txt").c_str(), 1);
    setenv("REF_NULL_LOG", (base.root / "ref.log").c_str(), 1);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = SpawnProgram(PlaceProgram(base.root).string(), base.root,
                                   {"+set", "vid_ref", "null", "+set", "logfile", "2", "+set", "showclamp", "1",
                                    "+exec", "next.cfg", "+demomap", "t1.rcd"},
                                   -1, out[1], {out[0]});
    unsetenv("WIN_KEY_SCRIPT");
    unsetenv("REF_NULL_LOG");
    close(out[1]);
    ASSERT_GT(pid, 0);
    std::thread drain([fd = out[0]] {
        char buffer[4096];
        while (read(fd, buffer, sizeof buffer) > 0) {}
    });

    using Clock = std::chrono::steady_clock;
    // Sign-ons and ends as the turns found them, with the console log's
    // length at each (where the clamps of a playback are counted).
    std::vector<Moment> starts, ends;
    std::vector<size_t> start_at, end_at;
    Clock::duration held_inner[2] = {};
    bool holding[2] = {};
    int frames_since_hold[2] = {};   // frames displayed since the resume
    Moment paced_from[2];           // ten frames after the resume
    size_t paced_at[2] = {};        // the console log's length then
    const auto deadline = Clock::now() + std::chrono::seconds(150);
    std::streamoff drawn_from = 0;
    Clock::time_point last_read = Clock::now();   // the start of the turn before's reading
    while (ends.size() < 2 && Clock::now() < deadline) {
        const Clock::time_point reading = Clock::now();
        const std::string log = base.Read("main/jconsole.log");
        const std::string drawn = DrawnText(base.root / "ref.log", &drawn_from);
        // What this turn found first was written after the turn before
        // began to read, and before this one had read.
        const Moment now{last_read, Clock::now()};
        last_read = reading;
        const size_t seen = starts.size();
        while (int(starts.size()) < CountOf(log, "Sample rooms")) {
            starts.push_back(now);
            start_at.push_back(log.size());
        }
        while (int(ends.size()) < CountOf(log, "Server was killed.")) {
            ends.push_back(now);
            end_at.push_back(log.size());
        }
        // A held last frame ends a playback that began after the end before.
        if (Has(drawn, "SPEED: 0x") && !starts.empty() && starts.size() == seen &&
            (ends.empty() || start_at.back() > end_at.back())) {
            ends.push_back(now);
            end_at.push_back(log.size());
        }
        const size_t playing = ends.size();
        if (playing < 2 && holding[playing] && frames_since_hold[playing] < 10) {
            frames_since_hold[playing] += int(std::count(drawn.begin(), drawn.end(), '\n'));
            if (frames_since_hold[playing] >= 10) {
                paced_from[playing] = now;
                paced_at[playing] = log.size();
            }
        }
        if (ends.size() == 1 && !std::filesystem::exists(base.root / "ended.txt")) base.Write("ended.txt", "first\n");
        if (starts.size() > seen && ends.size() < 2 && !holding[ends.size()]) {
            const size_t which = ends.size();
            holding[which] = true;
            kill(pid, SIGSTOP);
            const Clock::time_point stopped = Clock::now();
            std::this_thread::sleep_for(std::chrono::seconds(2));
            const Clock::time_point before_go = Clock::now();
            kill(pid, SIGCONT);
            held_inner[which] = before_go - stopped;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    drain.join();
    close(out[0]);
    const std::string log = base.Read("main/jconsole.log");
    ASSERT_EQ(ends.size(), 2u) << log;
    ASSERT_GE(starts.size(), 2u) << log;
    // The first sign-on of each playback (a reconnect may repeat it).
    size_t second = 0;
    while (second < starts.size() && start_at[second] <= end_at[0]) ++second;
    ASSERT_LT(second, starts.size()) << log;
    const size_t first_of[2] = {0, second};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "the first playback" : "the second playback");
        const Moment& start = starts[first_of[i]];
        const Moment& end = ends[i];
        Playback play;
        play.longest = std::chrono::duration<double>(end.before - start.after - held_inner[i]).count();
        if (frames_since_hold[i] >= 10 && paced_at[i] <= end_at[i]) {
            play.paced = std::chrono::duration<double>(end.after - paced_from[i].before).count();
            play.clamps = CountOf(log.substr(paced_at[i], end_at[i] - paced_at[i]), "sv highclamp");
        }
        const std::string which = i == 0 ? "first playback" : "second playback";
        RecordProperty(which + " s", std::to_string(play.longest));
        RecordProperty(which + " s paced", std::to_string(play.paced));
        RecordProperty(which + " late ticks", play.clamps);
        EXPECT_GE(play.longest, expected * 0.95) << "recorded " << expected << " s";
        if (play.clamps == 0) {
            EXPECT_LE(play.paced, expected * 1.05) << "recorded " << expected << " s, the pace kept";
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
