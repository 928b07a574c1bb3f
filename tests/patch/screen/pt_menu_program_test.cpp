// The menus in the program, driven by key presses: Escape opens the main
// menu, the options screen is chosen, the cursor goes round to the items
// near its end (the library's F12 and screenshot choices) and steps them; leaving
// the screen saves the settings, and closing the window ends the program
// with them written. Without the library the options end with the engine's
// own items and neither setting is made.
#include <gtest/gtest.h>

#include <string>

#include "support/layout.h"
#include "support/program.h"

namespace {

TEST(MenuProgram, OptionsChosenByKeysAreSavedAndTheWindowsCloseQuits) {
    const struct {
        const char* what;
        PatchMode mode;
        bool library;
    } cases[] = {{"library", PatchMode::With, true}, {"no library", PatchMode::Without, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchBase base;
        PlaceProgram(base.root, c.mode);
        // Up from the first item goes round to the last ("reset defaults");
        // two more up is "allow f12 to quit", two steps to "ask"; four more
        // up is "formato captura", two steps from "jpeg (95% qual)" to "targa".
        // The options screen is drawn: the library's slider bars, or the
        // engine's menu font without it.
        const std::string options_drawn = c.library ? "until ref.log 82 4 0.25 0.25 0.25 1\n" : "until ref.log DrawCharMenu \n";
        const std::string keys =
            "until ref.log RenderScene \n"
            "press Escape\npress Down\npress Down\npress Return\n" +
            options_drawn +
            "press Up\npress Up\npress Up\npress Right\npress Right\n"
            "press Up\npress Up\npress Up\npress Up\npress Right\npress Right\n"
            "press Escape\nclose\n";
        const KeyRun r = RunWithKeys(base, keys,
                                     {"+set", "null_width", "1920", "+set", "null_height", "1080", "+map", "reverb"});
        const std::string& out = r.result.output;
        EXPECT_EQ(r.result.status, 0) << out;
        EXPECT_EQ(out.find("ERROR:"), std::string::npos) << out;
        const std::string config = base.Read("main/config.cfg");
        ASSERT_FALSE(config.empty()) << "the settings were not written\n" << out;
        if (c.library) {
            EXPECT_NE(config.find("bind F12 \"menu_quit\""), std::string::npos) << config;
            EXPECT_NE(config.find("screenshot_quality \"0\""), std::string::npos) << config;
            // The menus were drawn on the scaled screen: 1066 x 600 units.
            EXPECT_NE(r.log.find("Set2dSize 1066 "), std::string::npos);
        } else {
            EXPECT_EQ(config.find("menu_quit"), std::string::npos) << config;
            EXPECT_EQ(config.find("screenshot_quality \"0\""), std::string::npos) << config;
            EXPECT_EQ(r.log.find("Set2dSize 1066 "), std::string::npos);
        }
    }
}

}  // namespace
