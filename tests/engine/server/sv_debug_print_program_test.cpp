// The game library's prints in a played level: its debug prints reach the
// console and the notify lines over the game like any print, so a caption
// (printed that way) is read by a player without `developer`; the game keeps
// its own sighting traces to developers, so standing in the street among its
// gangs puts none of them on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/drawn_text.h"
#include "support/program.h"

namespace fs = std::filesystem;

namespace {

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
