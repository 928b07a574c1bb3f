// With cheats on (a developer's deathmatch server), a player asks `spawn` for classes
// whose shape is a brush model of the level. Such a thing cannot be made
// from the console: the command refuses with one line, nothing is spawned,
// and the player walks on through the spot in a level that keeps running.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/layout.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWaitSeconds = 60;
constexpr int kWaitMs = kWaitSeconds * 1000;

TEST(SpawnBrushClass, RefusedWithOneLineAndTheLevelRunsOn) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    PlaceProgram(base.root);
    PlaceGameLibrary(base);

    ServerProcess server(base.root, {"+set", "developer", "1", "+set", "cheats", "1", "+set", "deathmatch", "1",
                                     "+set", "maxclients", "2", "+map", "sample"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server.Port(), "\\name\\ann\\skin\\male_thug/001 001 001\\rate\\25000\\msg\\0", kWaitMs))
        << ann.Error() << server.Output();

    for (const char* classname : {"func_wall", "func_plat", "func_object", "func_door", "func_train"}) {
        SCOPED_TRACE(classname);
        const std::string refusal = std::string(classname) + " needs a brush model of the level: not spawned\n";
        const size_t prints = ann.Prints().size();
        ann.SendString(std::string("spawn ") + classname);
        ASSERT_TRUE(ann.PumpUntil(
            [&] {
                server.Pump(0);
                ann.SendNothing();
                return ann.Prints().size() > prints || ann.Disconnected();
            },
            kWaitMs))
            << server.Output();
        EXPECT_EQ(ann.Prints().back(), refusal);
        // Forward through where the thing would stand, for a second and more
        // of the level's time.
        const int first = ann.LastFrame().number;
        EXPECT_TRUE(ann.PumpUntil(
            [&] {
                server.Pump(0);
                UserCommand cmd{50, 0, {0, 0, 0}, 200, 0, 0, 0, 0};
                ann.SendMove(cmd);
                return ann.LastFrame().number >= first + 15 || ann.Disconnected();
            },
            kWaitMs))
            << server.Output();
        ASSERT_FALSE(ann.Disconnected()) << server.Output();
    }
    EXPECT_EQ(server.Output().find("ERROR"), std::string::npos) << server.Output();
    server.Send("quit\n");
    EXPECT_EQ(server.Wait(kWaitSeconds), 0) << server.Output();
}

}  // namespace
