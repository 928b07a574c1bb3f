// The scaled HUD in the program: on a 1920 x 1080 null screen with `hudsize`
// 5 the library puts "scale" into the player's user info (what `dumpuser`
// shows the server) and draws the status bar in an 1493 x 840 projection;
// without the library, or with one built for another engine, neither happens.
// With `cl_stats` the renderer-speeds line after each view is the library's
// five counts, or the engine's three. With the library the health counter
// stands beside the armour counters on every screen shape.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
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

struct Box {
    int x, y, w, h;
    bool Meets(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

// The digits of the last status bar in the renderer's log: the health
// counter's (three-quarter size at the left) and the armour counters'
// (stretched), each with the size it covers on the screen.
void StatusDigits(const std::string& log, std::vector<Box>* health, std::vector<Box>* armour) {
    std::map<std::string, std::pair<int, int>> sizes;
    std::istringstream in(log);
    std::string line;
    char name[128];
    while (std::getline(in, line)) {
        int x, y, w, h;
        float scale;
        if (line.rfind("BeginDisplayFrame", 0) == 0) {
            health->clear();
            armour->clear();
        } else if (std::sscanf(line.c_str(), "GetPicSize %127s %d %d", name, &w, &h) == 3) {
            sizes[name] = {w, h};
        } else if (std::sscanf(line.c_str(), "DrawPicScaled %d %d %127s %f", &x, &y, name, &scale) == 4 &&
                   std::string(name).rfind("/pics/hud_", 0) == 0 && x < 300) {
            const auto [pw, ph] = sizes[name];
            health->push_back({x, y, int(float(pw) * scale), int(float(ph) * scale)});
        } else if (std::sscanf(line.c_str(), "DrawPicStretchedAlpha %d %d %d %d %127s", &x, &y, &w, &h, name) == 5 &&
                   std::string(name).rfind("/pics/hud_", 0) == 0) {
            armour->push_back({x, y, w, h});
        }
    }
}

TEST(HudProgram, TheHealthCounterStandsBesideTheArmourCounters) {
    struct Case {
        int width, height;
        const char* hudsize;
    };
    const Case cases[] = {{1280, 720, "5"}, {1280, 720, "0"}, {1024, 768, "5"}, {1280, 1024, "5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " hudsize " + c.hudsize);
        ScratchBase base;
        PlaceProgram(base.root, PatchMode::With);
        const KeyRun r = RunWithKeys(base, "until ref.log RenderScene \nframes 5\npress F5\n",
                                     {"+set", "null_width", std::to_string(c.width), "+set", "null_height",
                                      std::to_string(c.height), "+set", "hudsize", c.hudsize, "+bind", "F5", "quit",
                                      "+map", "sample"});
        EXPECT_EQ(r.result.status, 0) << r.result.output;
        std::vector<Box> health, armour;
        StatusDigits(r.log, &health, &armour);
        // "100" and the three armour values of a new player.
        ASSERT_EQ(health.size(), 3u);
        ASSERT_EQ(armour.size(), 3u);
        for (const Box& a : armour)
            for (const Box& d : health)
                EXPECT_FALSE(d.Meets(a)) << "a health digit at " << d.x << "," << d.y << " " << d.w << "x" << d.h
                                         << " covers an armour digit at " << a.x << "," << a.y << " " << a.w << "x"
                                         << a.h;
    }
}

}  // namespace
