// A co-op game saved on a dedicated server with two players in it, loaded
// after both left: the saved players' entities come back while their slots
// are empty. Whatever the level sends to players (the props level's rain and
// snow clouds go out a second after the load) must not go to an empty slot:
// the server keeps running and a player who comes back plays on.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/layout.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWaitSeconds = 60;
constexpr int kWaitMs = kWaitSeconds * 1000;

std::string Userinfo(const std::string& name) {
    return "\\name\\" + name + "\\skin\\male_thug/001 001 001\\rate\\25000\\msg\\0";
}

// Counts the lines that tell a player left ("fled the scene" or "checked out").
int Departures(const std::string& output) {
    return CountOf(output, " fled the scene") + CountOf(output, " checked out");
}

TEST(CoopLoad, SavedPlayersWhoLeftReceiveNothingAndTheServerRunsOn) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    PlaceProgram(base.root);
    PlaceGameLibrary(base);

    ServerProcess server(base.root, {"+set", "deathmatch", "0", "+set", "coop", "1", "+set", "maxclients", "4",
                                     "+map", "props1"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    {
        TestClient ann("ann");
        TestClient bob("bob");
        ASSERT_TRUE(ann.Connect(server.Port(), Userinfo("ann"), kWaitMs)) << ann.Error() << server.Output();
        ASSERT_TRUE(bob.Connect(server.Port(), Userinfo("bob"), kWaitMs)) << bob.Error() << server.Output();
        size_t from = server.Output().size();
        server.Send("save p1\n");
        ASSERT_TRUE(ann.PumpUntil(
            [&] {
                server.Pump(0);
                bob.Pump(0);
                return server.Output().find("Game saved to p1.", from) != std::string::npos;
            },
            kWaitMs))
            << server.Output();
        from = server.Output().size();
        ann.SendString("disconnect");
        bob.SendString("disconnect");
        ann.SendNothing();
        bob.SendNothing();
        ASSERT_TRUE(ann.PumpUntil(
            [&] {
                server.Pump(0);
                bob.Pump(0);
                return Departures(server.Output().substr(from)) >= 2;
            },
            kWaitMs))
            << server.Output();
    }

    const size_t from = server.Output().size();
    server.Send("load p1\n");
    ASSERT_TRUE(server.WaitFor("Loading game...", kWaitSeconds, from)) << server.Output();
    // Ann comes back; Bob's saved entity stays in the level without anyone
    // in his slot. The level goes on for a few seconds of its own time, past
    // the clouds' sending.
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server.Port(), Userinfo("ann"), kWaitMs)) << ann.Error() << server.Output();
    const int first = ann.LastFrame().number;
    EXPECT_TRUE(ann.PumpUntil(
        [&] {
            server.Pump(0);
            ann.SendNothing();
            return ann.LastFrame().number >= first + 40;
        },
        kWaitMs))
        << server.Output();
    EXPECT_EQ(server.Output().find("SZ_GetSpace"), std::string::npos) << server.Output();
    EXPECT_FALSE(ann.Disconnected()) << server.Output();
    server.Send("quit\n");
    EXPECT_EQ(server.Wait(kWaitSeconds), 0) << server.Output();
}

}  // namespace
