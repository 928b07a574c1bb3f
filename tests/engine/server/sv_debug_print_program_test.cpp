// The game library's prints in a played level: its debug prints reach the
// console and the notify lines over the game like any print, so a caption
// (printed that way) is read by a player without `developer`; the game keeps
// its own sighting traces to developers, so standing in the street among its
// gangs puts none of them on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/program.h"

namespace fs = std::filesystem;

namespace {

// The text the renderer was asked to draw as rows of characters over the 3-D
// view, frame by frame: the frames with the dropped console (its backdrop)
// are left out, so what remains is the notify lines over the game. The
// library's text drawer draws no blanks: they are left out here too.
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
            if ((c & 127) != ' ') frame += char(c & 127);
        }
    }
    return text;
}

// Subtitles on, `developer` 0: the player stands in the street for 20 s
// (the gangs and passers-by see him all the while), then kills himself; the
// caption of his death cry ("<Thug> ...", the death sounds are captioned) is
// drawn over the game. No sighting trace is printed at all.
TEST(DebugPrintProgram, CaptionsReachTheScreenAndSightingTracesStayOff) {
    ScratchBase base;
    const fs::path nav = fs::path(BV_OUT_DIR) / "main" / "navdata" / "street.nav";
    ASSERT_TRUE(fs::exists(nav)) << "the street's route file is not built";
    fs::create_directories(base.Main() / "navdata");
    fs::create_symlink(nav, base.Main() / "navdata" / "street.nav");
    base.Write("main/captions.cfg", "bind k kill\n");
    const std::string keys =
        "until ref.log RenderScene \n"
        "wait 20000\n"
        "press K\n"
        "until main/jconsole.log <Thug>\n"
        "frames 30\nclose\n";
    const KeyRun r = RunWithKeys(base, keys,
                                 {"+set", "developer", "0", "+set", "cl_captions", "1", "+set", "logfile", "2",
                                  "+exec", "captions.cfg", "+map", "street"},
                                 200);
    const std::string console = base.Read("main/jconsole.log");
    ASSERT_NE(console.find("<Thug>"), std::string::npos) << r.result.output;
    EXPECT_NE(TextOverTheGame(r.log).find("<Thug>"), std::string::npos) << TextOverTheGame(r.log);
    for (const char* trace : {"AI_RecordSighting", "AI: Going for sight_target"})
        EXPECT_EQ(r.result.output.find(trace), std::string::npos) << trace << "\n" << r.result.output;
}

}  // namespace
