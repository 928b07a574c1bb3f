// The game library's debug lines in a played level: always in the console
// and its log, over the game only for a developer.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "support/program.h"

namespace {

// The text the renderer was asked to draw as rows of characters over the 3-D
// view, frame by frame: the frames with the dropped console (its backdrop)
// are left out, so what remains is the notify lines over the game.
std::string TextOverTheGame(const std::string& log) {
    std::string text, frame;
    bool console = false, scene = false;
    int row_y = -1;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("BeginDisplayFrame", 0) == 0) {
            if (scene && !console) text += frame;
            frame.clear();
            console = scene = false;
            row_y = -1;
            continue;
        }
        if (line.find("conback") != std::string::npos) console = true;
        if (line.rfind("RenderScene ", 0) == 0) scene = true;
        int x = 0, y = 0, c = 0;
        if (sscanf(line.c_str(), "DrawChar %d %d %d", &x, &y, &c) == 3 ||
            sscanf(line.c_str(), "DrawCharScaled %d %d %d", &x, &y, &c) == 3) {
            if (y != row_y) frame += '\n';
            row_y = y;
            frame += char(c & 127);
        }
    }
    return text;
}

// "spawn" of a class the game does not know makes the game's debug print
// "<class> doesn't have a spawn function"; once the console log holds it, an
// echo (an ordinary console print) follows, and the run lasts until the
// notify lines have been drawn a while.
TEST(DebugPrintProgram, GameDebugLinesReachTheScreenOnlyForADeveloper) {
    struct Case {
        const char* developer;
        bool over_the_game;
    } const cases[] = {{"0", false}, {"1", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("developer ") + k.developer);
        ScratchBase base;
        base.Write("main/debug.cfg", "bind k \"spawn zz_no_such_class\"\nbind j \"echo probe-line\"\n"
                                     "bind F10 quit\nmap sample\n");
        const std::string keys =
            "until ref.log RenderScene \nframes 20\n"
            "press K\n"
            "until main/jconsole.log spawn function\n"
            "press J\n"
            "until main/jconsole.log probe-line\n"
            "frames 30\npress F10\n";
        const KeyRun r =
            RunWithKeys(base, keys, {"+set", "developer", k.developer, "+set", "logfile", "2", "+exec", "debug.cfg"});
        const std::string drawn = TextOverTheGame(r.log);
        const std::string console = base.Read("main/jconsole.log");
        EXPECT_NE(console.find("zz_no_such_class doesn't have a spawn function"), std::string::npos) << console;
        EXPECT_NE(r.result.output.find("zz_no_such_class doesn't have a spawn function"), std::string::npos)
            << r.result.output;
        // The ordinary print shows over the game either way.
        EXPECT_NE(drawn.find("probe-line"), std::string::npos) << drawn;
        // The patch library's text drawer draws no blanks: compare without them.
        std::string squeezed = drawn;
        squeezed.erase(std::remove(squeezed.begin(), squeezed.end(), ' '), squeezed.end());
        EXPECT_EQ(squeezed.find("spawnfunction") != std::string::npos, k.over_the_game) << drawn;
    }
}

}  // namespace
