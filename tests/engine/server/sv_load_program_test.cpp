// A saved game of a dedicated co-op server, loaded by a second server: from
// its command line before any level ran, or from its console while a level
// runs. Either way the game comes back with the variables it was saved with
// and a player can join it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

const fs::path kLibrary = fs::path(BV_OUT_DIR) / "playrules.so";
constexpr int kWaitSeconds = 60;

TEST(SavedGameLoad, FromTheCommandLineAsFromTheConsole) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
    ASSERT_TRUE(fs::exists(kLibrary)) << "the game library is not built";
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    fs::create_symlink(kLibrary, base.root / "playrules.so");

    // The save: a latched variable of the game's own that a fresh program
    // does not know before its game library is loaded.
    {
        ServerProcess server(base.root, {"+set", "coop", "1", "+set", "maxclients", "4", "+set", "dm_realmode", "1",
                                         "+map", "sample"});
        ASSERT_TRUE(server.Ready()) << server.Output();
        server.Send("save keep\n");
        ASSERT_TRUE(server.WaitFor("Game saved to keep.", kWaitSeconds)) << server.Output();
        server.Send("quit\n");
        server.Wait(kWaitSeconds);
    }
    ASSERT_TRUE(fs::exists(base.Main() / "save/keep/server.ssv"));

    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* console;   // typed once the server runs, or null
    };
    const Case cases[] = {
        {"command line", {"+load", "keep"}, nullptr},
        {"console", {"+set", "coop", "1", "+map", "sample"}, "load keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerProcess server(base.root, c.args);
        ASSERT_TRUE(server.Ready()) << server.Output();
        const size_t from = server.Output().size();
        if (c.console) {
            // The rest of the console's text waits for the loaded level.
            server.Send(std::string(c.console) + "\n");
            ASSERT_TRUE(server.WaitFor("Loading game...", kWaitSeconds, from)) << server.Output();
            const size_t loading = server.Output().rfind("Loading game...");
            ASSERT_TRUE(server.WaitFor("----------\n", kWaitSeconds, loading)) << server.Output();
        }
        server.Send("dm_realmode; coop\n");
        EXPECT_TRUE(server.WaitFor("\"dm_realmode\" is \"1\"", kWaitSeconds, from)) << server.Output();
        EXPECT_TRUE(server.WaitFor("\"coop\" is \"1\"", kWaitSeconds, from)) << server.Output();
        EXPECT_EQ(server.Output().find("refused"), std::string::npos) << server.Output();

        TestClient player("player");
        ASSERT_TRUE(player.Connect(server.Port(), "\\name\\player\\skin\\male_thug/018 016 010\\rate\\25000", 10000))
            << player.Error() << server.Output();
        server.Send("quit\n");
        server.Wait(kWaitSeconds);
    }
}

}  // namespace
