// Cheats refused in a single-player game tell the player why.
#include <gtest/gtest.h>

#include <string>

#include "support/program.h"

namespace {

TEST(CheatRefusalProgram, CheatsWithoutDeveloperTellThePlayerWhy) {
    ScratchBase base;
    base.Write("main/cheats.cfg", "bind k \"give all\"\nbind j \"immortal\"\nbind F10 quit\nmap sample\n");
    const std::string told = "You must run the server with '+set developer 1' to enable this command.";
    const std::string keys = "until ref.log RenderScene \nframes 10\npress K\npress J\n"
                             "until main/jconsole.log " + told + "\nframes 20\npress F10\n";
    const KeyRun r = RunWithKeys(base, keys, {"+set", "developer", "0", "+set", "logfile", "2", "+exec", "cheats.cfg"});
    EXPECT_EQ(r.result.status, 0) << r.result.output;
    // Both refusals reach the player's console.
    EXPECT_EQ(CountOf(base.Read("main/jconsole.log"), told), 2) << r.result.output;
}

}  // namespace
