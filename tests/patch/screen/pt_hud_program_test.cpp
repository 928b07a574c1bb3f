// The scaled HUD in the program: on a 1920 x 1080 null screen with `hudsize`
// 5 the library puts "scale" into the player's user info (what `dumpuser`
// shows the server) and draws the status bar in an 1493 x 840 projection;
// without the library, or with one built for another engine, neither happens.
// With `cl_stats` the renderer-speeds line after each view is the library's
// five counts, or the engine's three.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/layout.h"
#include "support/program.h"

namespace {

TEST(HudProgram, TheScaleReachesTheUserInfoAndTheProjectionOnlyWithTheLibrary) {
    struct Case {
        const char* what;
        PatchMode mode;
        bool scaled;
    };
    const Case cases[] = {
        {"library", PatchMode::With, true},
        {"no library", PatchMode::Without, false},
        {"library of another engine", PatchMode::OtherBuild, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchBase base;
        PlaceProgram(base.root, c.mode);
        // F5 runs the commands once the level is drawn (a bound key works the
        // same with and without the library's typed-character path).
        base.Write("main/dump.cfg", "dumpuser 0\nquit\n");
        const std::string keys = "until ref.log RenderScene \nframes 5\npress F5\n";
        const KeyRun r = RunWithKeys(base, keys,
                                     {"+set", "null_width", "1920", "+set", "null_height", "1080", "+set", "hudsize",
                                      "5", "+bind", "F5", "exec dump.cfg", "+map", "sample"});
        const std::string& out = r.result.output;
        EXPECT_EQ(r.result.status, 0) << out;
        const size_t dump = out.find("userinfo\n--------\n");
        ASSERT_NE(dump, std::string::npos) << out;
        const size_t key = out.find("scale", dump);
        if (c.scaled) {
            ASSERT_NE(key, std::string::npos) << out.substr(dump);
            const std::string line = out.substr(key, out.find('\n', key) - key);
            EXPECT_NE(line.find("0.778"), std::string::npos) << line;
            EXPECT_NE(r.log.find("Set2dSize 1493 840\n"), std::string::npos) << "the status bar is scaled";
            EXPECT_NE(r.log.find("Set2dSize 0 0\n"), std::string::npos) << "and the projection put back";
        } else {
            EXPECT_EQ(key, std::string::npos) << out.substr(dump);
            EXPECT_EQ(r.log.find("Set2dSize"), std::string::npos);
        }
    }
}

// Every speeds line of the output: its numbers (three for the engine's, five
// for the library's); lines of another shape count as none. A line may
// follow a loading line's text that ended without a line end.
std::vector<std::vector<int>> SpeedsLines(const std::string& out) {
    std::vector<std::vector<int>> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        size_t at = line.find("ent:");
        while (at != std::string::npos && at > 0 && line[at - 1] == 'f') at = line.find("ent:", at + 1);
        if (at == std::string::npos) continue;
        line.erase(0, at);
        int n[5] = {};
        int used = 0;
        if (std::sscanf(line.c_str(), "ent:%d  lt:%d  part:%d  sprt:%d  fent:%d%n", &n[0], &n[1], &n[2], &n[3], &n[4],
                        &used) == 5 &&
            size_t(used) == line.size())
            lines.push_back({n[0], n[1], n[2], n[3], n[4]});
        else if (std::sscanf(line.c_str(), "ent:%d  lt:%d  part:%d%n", &n[0], &n[1], &n[2], &used) == 3 &&
                 size_t(used) == line.size())
            lines.push_back({n[0], n[1], n[2]});
    }
    return lines;
}

TEST(HudProgram, TheRendererSpeedsLineHasTheLibrarysCountsOnlyWithTheLibrary) {
    struct Case {
        const char* what;
        PatchMode mode;
        size_t numbers;
    };
    const Case cases[] = {
        {"library", PatchMode::With, 5},
        {"no library", PatchMode::Without, 3},
        {"library of another engine", PatchMode::OtherBuild, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchBase base;
        PlaceProgram(base.root, c.mode);
        PlaceGameLibrary(base);
        // The console log is written through at every line; the first line
        // of either shape is the signal.
        const ProgramResult r = RunProgramUntil(
            base.root, {"+set", "logfile", "2", "+set", "vid_ref", "null", "+set", "cl_stats", "1", "+map", "sample"},
            base.Main() / "jconsole.log", "  part:", 120);
        EXPECT_EQ(r.status, 0) << r.output;
        const std::vector<std::vector<int>> lines = SpeedsLines(r.output);
        ASSERT_FALSE(lines.empty()) << r.output;
        for (const std::vector<int>& n : lines) {
            ASSERT_EQ(n.size(), c.numbers);
            for (int v : n) EXPECT_GE(v, 0);
            // The player's own entity is in every frame of the level.
            if (c.numbers == 5) {
                EXPECT_GE(n[4], 1);
            }
        }
    }
}

}  // namespace
