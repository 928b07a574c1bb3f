// The inventory screen in the running program: "inven" on the sample level
// with the null renderer draws the background stretched over the screen,
// the two header lines and one line per owned item with the key bound to
// using it, and every line but the selected one in the alternate colours.
// This is the engine's own drawing: the patch library draws the lines in its
// narrow letters instead (its HUD tests show that), so the program runs
// without it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/layout.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One drawn frame of the screen: the pictures drawn stretched and the menu
// text lines by height (characters as drawn, bit 7 included).
struct Frame {
    std::vector<std::string> stretched;
    std::map<int, std::string> lines;
    std::map<int, int> first_x;
};

// The frames between the marker lines `from` and `to` of the log.
std::vector<Frame> FramesBetween(const std::string& log, const std::string& from, const std::string& to) {
    const size_t begin = log.find(from);
    const size_t end = log.find(to);
    std::vector<Frame> frames;
    if (begin == std::string::npos || end == std::string::npos || end < begin) return frames;
    std::istringstream in(log.substr(begin, end - begin));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("BeginDisplayFrame", 0) == 0) {
            frames.emplace_back();
        } else if (frames.empty()) {
            continue;
        } else if (line.rfind("DrawPicStretched ", 0) == 0) {
            frames.back().stretched.push_back(line.substr(17));
        } else if (line.rfind("DrawCharMenu ", 0) == 0) {
            int x = 0, y = 0, c = 0;
            if (std::sscanf(line.c_str() + 13, "%d %d %d", &x, &y, &c) == 3) {
                frames.back().first_x.emplace(y, x);
                frames.back().lines[y] += static_cast<char>(c);
            }
        }
    }
    return frames;
}

// The last frame in the range that drew the inventory's background.
Frame LastInventoryFrame(const std::string& log, const std::string& from, const std::string& to) {
    Frame last;
    for (const Frame& f : FramesBetween(log, from, to)) {
        if (std::find(f.stretched.begin(), f.stretched.end(), "0 0 640 480 /pics/backround.tga") != f.stretched.end()) {
            last = f;
        }
    }
    return last;
}

std::string Plain(const std::string& text) {
    std::string out;
    for (char c : text) out += static_cast<char>(c & 0x7f);
    return out;
}

bool AllHigh(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; });
}

TEST(InventoryProgram, InvenDrawsOneLinePerOwnedItemOverTheBackground) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "ref_null.so")) << "the null renderer is not built";
    ASSERT_NO_FATAL_FAILURE(PlaceGameLibrary(base));
    PlaceProgram(base.root, PatchMode::Without);

    // The sky commands leave marker lines in the renderer's log. The steps
    // sit on keys the key script presses once the screen shows the server's
    // answer: the pipe's line (the third at x 384, y 76) of the first
    // inventory, the last line (y 204) of the one after "give all". The
    // server takes the commands in order, so "give all" is done before the
    // second "inven" is.
    base.Write("main/play.cfg",
               "bind F9 \"sky first_open;inven\"\nbind F10 \"sky first_close;inven;give all\"\n"
               "bind F11 \"sky second_open;inven\"\nbind F12 \"sky second_close;quit\"\nmap sample\n");
    base.Write("keys.txt",
               "until ref.log RenderScene \nframes 10\npress F9\nuntil ref.log DrawCharMenu 384 76 \nframes 20\n"
               "press F10\nframes 10\npress F11\nuntil ref.log DrawCharMenu 384 204 \nframes 20\npress F12\n");
    const fs::path log_path = base.root / "ref.log";
    setenv("REF_NULL_LOG", log_path.c_str(), 1);
    setenv("WIN_KEY_SCRIPT", (base.root / "keys.txt").c_str(), 1);
    const ProgramResult result =
        RunProgram(base.root,
                   {"+set", "vid_ref", "null", "+set", "null_width", "640", "+set", "null_height", "480", "+set",
                    "developer", "1", "+exec", "play.cfg"},
                   100);
    unsetenv("REF_NULL_LOG");
    unsetenv("WIN_KEY_SCRIPT");
    const std::string log = ReadFile(log_path);
    ASSERT_TRUE(Has(result.output, "Loading ref_null.so")) << result.output;
    EXPECT_EQ(result.status, 0) << result.output;

    // x = (640 - 256) / 2 * 2, y = (480 - 240) / 4.
    constexpr int X = 384;
    constexpr int Y = 60;
    // The player starts with the pipe, selected.
    const Frame first = LastInventoryFrame(log, "SetSkyName first_open", "SetSkyName first_close");
    ASSERT_EQ(first.lines.size(), 3u) << "the inventory was never drawn";
    EXPECT_EQ(first.lines.at(Y), "tecla  ### item");
    EXPECT_EQ(first.lines.at(Y + 8), "------ --- ----");
    EXPECT_EQ(first.lines.at(Y + 16), "     1   1 Pipe");   // default.cfg binds 1 to "use pipe"
    for (const auto& [y, x] : first.first_x) EXPECT_EQ(x, X) << y;

    // "give all": one line per owned item in item order, the selected pipe
    // in the normal colours, every other line in the alternate ones.
    const Frame full = LastInventoryFrame(log, "SetSkyName second_open", "SetSkyName second_close");
    const std::vector<std::string> expected = {
        "     1   1 Pipe",         "         1 Crowbar",          "     2   1 Pistol",
        "         1 SPistol",      "     3   1 Shotgun",          "     4   1 Tommygun",
        "     5   1 Heavy machinegun", "     6   1 Grenade Launcher", "     7   1 Bazooka",
        "     8   1 FlameThrower", "        12 Grenades",         "       100 Shells",
        "       200 Bullets",      "        25 Rockets",          "        90 308cal",
        "       200 Gas",          "         1 Flashlight",
    };
    ASSERT_EQ(full.lines.size(), expected.size() + 2);
    for (size_t row = 0; row < expected.size(); ++row) {
        const int y = Y + 16 + 8 * static_cast<int>(row);
        ASSERT_EQ(full.lines.count(y), 1u) << row;
        const std::string& line = full.lines.at(y);
        EXPECT_EQ(Plain(line), expected[row]);
        EXPECT_EQ(full.first_x.at(y), X);
        if (row == 0) {
            EXPECT_EQ(line, expected[row]) << "the selected line keeps the normal colours";
        } else {
            EXPECT_TRUE(AllHigh(line)) << expected[row];
        }
    }
}

}  // namespace
