// A co-op server on the target hall: the level refuses an effect kind no
// client can read, so a client stays connected while the hall's targets fire;
// walking onto the exit pad takes the player and three of the four punks
// following him to the far side, where they are brought in beside him.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shared/config_strings.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

const fs::path kLibrary = fs::path(BV_OUT_DIR) / "playrules.so";
constexpr int kTimeoutMs = 60000;

std::string Userinfo(const std::string& name) {
    return "\\name\\" + name + "\\skin\\male_thug/001 001 001\\rate\\25000\\msg\\0";
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(TargetsProgram, ClientsStayAfterTheRefusedEffectAndFollowersCrossTheLevelChange) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(kLibrary)) << "the game library is not built: " << kLibrary;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    fs::create_symlink(kLibrary, base.root / "playrules.so");
    ServerProcess server(base.root,
                         {"+set", "coop", "1", "+set", "maxclients", "2", "+set", "developer", "1", "+map", "targets"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    EXPECT_TRUE(server.WaitFor("target_temp_entity at (128 -128 64): kind 35 is not a one-position effect", 30))
        << server.Output();

    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server.Port(), Userinfo("ann"), kTimeoutMs)) << ann.Error() << "\n" << server.Output();
    ASSERT_TRUE(ann.PumpUntil([&] { return ann.Spawned(); }, kTimeoutMs)) << server.Output();
    const int first_spawn = ann.SpawnCount();

    // The hall's only goal, found when the effects fire, stops the music.
    ASSERT_TRUE(ann.PumpUntil([&] { return ann.ConfigString(CONFIG_CD_TRACK) == "0"; }, kTimeoutMs))
        << server.Output();
    const int frames = ann.FramesReceived();
    ASSERT_TRUE(ann.PumpUntil([&] { return ann.FramesReceived() > frames + 5 || ann.Disconnected(); }, kTimeoutMs));
    EXPECT_FALSE(ann.Disconnected()) << ann.Error();
    EXPECT_EQ(ann.FramesParsedFailed(), 0);

    // East onto the exit pad; the level changes to the far side.
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            ann.SendMove(UserCommand{50, 0, {0, 0, 0}, 200, 0, 0, 0, 150});
            return ann.SpawnCount() != first_spawn;
        },
        kTimeoutMs))
        << server.Output();
    ASSERT_TRUE(ann.PumpUntil([&] { return ann.Spawned() && ann.LevelName() == "Target hall, far side"; },
                              kTimeoutMs))
        << ann.LevelName() << "\n" << server.Output();
    // No co-op spots on the far side: each carried punk is placed behind the
    // player, and the fourth stayed behind.
    const std::string placed = "Unable to find a coop spawn for cast_punk";
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            server.Pump(0);
            return Count(server.Output(), placed) >= 3;
        },
        kTimeoutMs))
        << server.Output();
    ann.Pump(500);
    server.Pump(0);
    EXPECT_EQ(Count(server.Output(), placed), 3) << server.Output();
    EXPECT_FALSE(ann.Disconnected());
}

}  // namespace
