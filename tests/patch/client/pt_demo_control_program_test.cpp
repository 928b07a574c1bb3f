// Demo playback control in the program: a demo recorded in the sample level
// is played back with the null renderer while the key script turns the
// wheel. With the library the speed line shows 2x, 4x and 8x, the turns
// back slow the demo down to a pause and one more rewinds it; without the
// library the wheel leaves the demo alone.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/layout.h"
#include "support/program.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Records main/demos/t1.rcd in the sample level: from its first scene, the
// walk through the doorway until the far room's helmet is drawn, and then
// twenty seconds more: the playback turns the wheel only once it has shown
// the helmet, and the speeds must all be shown before the demo ends.
void RecordDemo(const ScratchBase& base) {
    const KeyRun r = RecordSampleDemo(base, "t1", {"+set", "developer", "1"}, 120, 20000);
    ASSERT_EQ(r.result.status, 0) << r.result.output;
    ASSERT_FALSE(Has(r.result.output, "gave up waiting")) << r.result.output;
    ASSERT_TRUE(Has(r.result.output, "Stopped demo.")) << r.result.output;
}

// The texts drawn as runs of console characters on the status line's row
// (1280x720: 8-pixel characters, baseline 1.7 characters above the bottom),
// and whether the stretches between blanks took turns in the line's two
// colours.
std::vector<std::string> StatusLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string row, current;
    while (std::getline(in, row)) {
        int x = 0, y = 0, c = 0;
        if (sscanf(row.c_str(), "DrawCharScaled %d %d %d", &x, &y, &c) == 3 && y == 698) {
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

// The key script of the playback. It follows the demo at its own speed
// until the far room's helmet is drawn (well into the demo, with the time
// the recording kept after it still to come); then each turn of the wheel
// waits until the library has applied the one before (its developer line,
// printed with developer and verbose set, names both speeds, and the frame
// that applies a speed draws it): forward three times (2x, 4x, 8x), back
// five times (4x, 2x, 1x, 0.5x, 0x), then once more after the rewinds' gap
// of 200 ms, which goes one second back. Without the library the same turns
// go by and change nothing.
std::string WheelKeys(bool with) {
    std::string keys = "until ref.log RenderScene \nuntil ref.log armor_head.md2 frame \n";
    const auto turn = [&](int notches, const char* change) {
        keys += "wheel " + std::to_string(notches) + "\n";
        if (with) keys += std::string("until main/jconsole.log demo speed ") + change + "\n";
    };
    for (const char* change : {"1x -> 2x", "2x -> 4x", "4x -> 8x"}) turn(1, change);
    for (const char* change : {"8x -> 4x", "4x -> 2x", "2x -> 1x", "1x -> 0.5x", "0.5x -> 0x"}) turn(-1, change);
    keys += "wait 400\nwheel -1\n";
    if (with) keys += "until main/jconsole.log --- rewind ---\n";
    // Without the library the console key ends a demo; with it the console
    // opens over the demo. Either console then takes the quit.
    keys += with ? "press `\nframes 10\ntype quit\npress Return\n"
                 : "press `\nuntil main/jconsole.log Server was killed.\ntype quit\npress Return\n";
    return keys;
}

void PlayWithTheWheel(PatchMode mode) {
    const bool with = mode == PatchMode::With;
    ScratchBase base;
    PlaceProgram(base.root, mode);
    RecordDemo(base);
    ASSERT_FALSE(::testing::Test::HasFailure());

    const KeyRun r = RunWithKeys(
        base, WheelKeys(with),
        {"+set", "developer", "1", "+set", "verbose", "1", "+set", "logfile", "2", "+demomap", "t1.rcd"}, 120);
    const std::string& out = r.result.output;
    EXPECT_EQ(r.result.status, 0) << out;
    EXPECT_FALSE(Has(out, "ERROR")) << out;
    EXPECT_FALSE(Has(out, "gave up waiting")) << out;
    const std::vector<std::string> status = StatusLines(r.log);
    const std::string log = base.Read("main/jconsole.log");
    if (with) {
        for (const char* speed : {"SPEED: 2x |", "SPEED: 4x |", "SPEED: 8x |", "SPEED: 0.5x |", "SPEED: 0x |"})
            EXPECT_TRUE(AnyStartsWith(status, speed)) << speed;
        // "SPEED:" in the first colour, the speed after the blank in the second.
        EXPECT_TRUE(Has(r.log, " 698 83 0.7 0.7 0.55 1 1\n")) << "S of SPEED";
        EXPECT_TRUE(Has(r.log, " 698 50 0.9 0.9 0.7 1 1\n")) << "2 of 2x";
        EXPECT_TRUE(Has(log, "--- rewind ---")) << log;
        // The console opened over the demo; the quit ended it.
        EXPECT_FALSE(Has(log, "Server was killed.")) << log;
    } else {
        EXPECT_FALSE(AnyStartsWith(status, "SPEED:"));
        EXPECT_FALSE(Has(log, "demo speed")) << log;
        EXPECT_FALSE(Has(log, "--- rewind ---")) << log;
    }
}

TEST(PtDemoControlProgram, WithTheLibraryTheWheelSetsTheSpeedAndRewinds) { PlayWithTheWheel(PatchMode::With); }

TEST(PtDemoControlProgram, WithoutTheLibraryTheWheelLeavesTheDemoAlone) { PlayWithTheWheel(PatchMode::Without); }

}  // namespace
