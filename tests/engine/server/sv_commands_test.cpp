// The operator's level commands on a running dedicated server: a level
// string that is refused changes nothing, so the level runs on, players
// still enter it and latched variables wait for the next game.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutMs = 10000;

TEST(SvCommands, RefusedLevelStringLeavesTheRunningServerWhole) {
    ScratchBase base;
    const fs::path library = fs::path(BV_OUT_DIR) / "playrules.so";
    ASSERT_TRUE(fs::exists(library)) << "the game library is not built";
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    fs::create_symlink(library, base.root / "playrules.so");

    ServerProcess server(base.root, {"+set", "maxclients", "8"});
    ASSERT_TRUE(server.Ready()) << server.Output();

    // Each names a place outside the game folder in one part of the string.
    const char* const refused[] = {
        "map ../x",
        "map /etc/passwd",
        "map sample+../../x",
        "gamemap ../x",
        "demomap ../x.rcd",
    };
    for (const char* line : refused) {
        const size_t from = server.Output().size();
        server.Send(std::string(line) + "\n");
        EXPECT_TRUE(server.WaitFor("Refused level", 10, from)) << line << "\n" << server.Output().substr(from);
    }

    // The level still runs: a player signs on and enters the game.
    TestClient player("ann");
    ASSERT_TRUE(player.Connect(server.Port(), "\\name\\ann\\skin\\male_thug/018 016 010\\rate\\25000", kTimeoutMs))
        << player.Error() << "\n" << server.Output();
    EXPECT_TRUE(player.Spawned());

    // A latched variable still waits for the next game.
    const size_t from = server.Output().size();
    server.Send("set maxclients 5\n");
    EXPECT_TRUE(server.WaitFor("maxclients will be changed for next game.", 10, from))
        << server.Output().substr(from);
}

}  // namespace
