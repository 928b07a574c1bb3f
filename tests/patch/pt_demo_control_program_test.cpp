// Demo playback control in the program: a demo recorded in the sample level
// is played back with the null renderer while the key script turns the
// wheel. With the library the speed line shows 2x, 4x and 8x, the turns
// back pause the demo and one more rewinds it; without the library the
// wheel leaves the demo alone.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/layout.h"
#include "support/program.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Plays the sample level and records main/demos/t1.rcd while walking.
void RecordDemo(const ScratchBase& base) {
    PlaceGameLibrary(base);
    std::string script = "alias w10 \"wait;wait;wait;wait;wait;wait;wait;wait;wait;wait\"\n";
    script += "alias w100 \"w10;w10;w10;w10;w10;w10;w10;w10;w10;w10\"\nmap sample\n";
    // With the library the client's frames run ahead of the server's: the
    // level takes many more of them to come in before recording can start.
    for (int i = 0; i < 30; ++i) script += "w100\n";
    script += "record t1\n+forward\n";
    for (int i = 0; i < 20; ++i) script += "w100\n";
    script += "-forward\nstop\nquit\n";
    base.Write("main/play.cfg", script);
    const ProgramResult r =
        RunProgram(base.root, {"+set", "vid_ref", "null", "+set", "developer", "1", "+exec", "play.cfg"}, 60);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(Has(r.output, "Stopped demo.")) << r.output;
}

// The texts drawn as runs of console characters on the status line's row
// (1280x720: baseline 1.7 characters above the bottom, 8-pixel font).
std::vector<std::string> StatusLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string row, current;
    while (std::getline(in, row)) {
        int x = 0, y = 0, c = 0;
        if (sscanf(row.c_str(), "DrawChar %d %d %d", &x, &y, &c) == 3 && y == 698) {
            current += char(c);
            continue;
        }
        if (!current.empty()) lines.push_back(current);
        current.clear();
    }
    return lines;
}

bool AnyStartsWith(const std::vector<std::string>& lines, const std::string& head) {
    for (const std::string& l : lines)
        if (l.rfind(head, 0) == 0) return true;
    return false;
}

// Records a demo and plays it back with the key script; the wheel turns
// forward three times, back five times (8, 4, 2, 1, 0.5, 0), then once more
// after the rewinds' 200 ms: one second back.
void PlayWithTheWheel(PatchMode mode) {
    const bool with = mode == PatchMode::With;
    ScratchBase base;
    PlaceProgram(base.root, mode);
    RecordDemo(base);
    ASSERT_FALSE(::testing::Test::HasFailure());

    std::string keys = "until ref.log RenderScene \nframes 20\n";
    for (int i = 0; i < 3; ++i) keys += "wheel 1\nframes 20\n";
    for (int i = 0; i < 5; ++i) keys += "wheel -1\nframes 20\n";
    keys += "wait 400\nwheel -1\nframes 40\n";
    if (with) keys += "until main/jconsole.log --- rewind ---\nframes 20\n";
    keys += "press `\nframes 10\ntype quit\npress Return\n";
    const KeyRun r =
        RunWithKeys(base, keys, {"+set", "developer", "1", "+set", "logfile", "2", "+demomap", "t1.rcd"}, 100);
    const std::string& out = r.result.output;
    EXPECT_EQ(r.result.status, 0) << out;
    EXPECT_FALSE(Has(out, "ERROR")) << out;
    const std::vector<std::string> status = StatusLines(r.log);
    const std::string log = base.Read("main/jconsole.log");
    if (with) {
        // Paused by the turns back, or held at its end if it got there first.
        for (const char* speed : {"SPEED: 2x |", "SPEED: 4x |", "SPEED: 8x |", "SPEED: 0x |"})
            EXPECT_TRUE(AnyStartsWith(status, speed)) << speed;
        EXPECT_TRUE(Has(log, "--- rewind ---")) << log;
    } else {
        EXPECT_FALSE(AnyStartsWith(status, "SPEED:"));
        EXPECT_FALSE(Has(log, "--- rewind ---")) << log;
    }
}

TEST(PtDemoControlProgram, WithTheLibraryTheWheelSetsTheSpeedAndRewinds) { PlayWithTheWheel(PatchMode::With); }

TEST(PtDemoControlProgram, WithoutTheLibraryTheWheelLeavesTheDemoAlone) { PlayWithTheWheel(PatchMode::Without); }

}  // namespace
