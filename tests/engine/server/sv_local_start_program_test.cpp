// A player on another server who starts a level of their own leaves that
// server (its slot is freed) and joins the new level.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "support/layout.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace {

TEST(LocalStartProgram, StartingALevelLeavesTheOtherServerAndJoinsTheNewLevel) {
    ScratchBase remote_base;
    PlaceGameLibrary(remote_base);
    ServerProcess remote(remote_base.root, {"+set", "maxclients", "4", "+map", "sample"});
    ASSERT_TRUE(remote.Ready()) << remote.Output();

    ScratchBase base;
    base.Write("main/join.cfg", "set name Joiner\nbind k \"map sample\"\nbind F10 quit\nconnect 127.0.0.1:" +
                                    std::to_string(remote.Port()) + "\n");
    // The player is in the other server's level once its scene is drawn,
    // and stays there until the test has seen it in the other server's
    // status; the new level is joined once the local server answers the
    // client. The program stays until the test has looked at the other
    // server again.
    const std::string keys = "until ref.log RenderScene \nuntil seen.txt done\npress K\n"
                             "until main/jconsole.log loopback: client_connect\n"
                             "until looked.txt done\npress F10\n";
    TestClient_InitEngine();
    TestClient probe("probe");
    KeyRun r;
    // The player's own server gets a port of its own: tests running beside
    // this one hold the default port.
    const std::string own_port = std::to_string(FreeUdpPort());
    std::thread run(
        [&] { r = RunWithKeys(base, keys, {"+set", "logfile", "2", "+set", "port", own_port, "+exec", "join.cfg"}); });
    using Clock = std::chrono::steady_clock;
    bool joined_there = false, joined_here = false, left_there = false;
    // The deadline ends the looking well within the test's own time limit,
    // so that a missed step is reported rather than cut off.
    for (const auto end = Clock::now() + std::chrono::seconds(80); Clock::now() < end && !left_there;) {
        // A query the server held back (its query window) tells nothing.
        const std::string answer = probe.Request(remote.Port(), "status", 500);
        if (answer.empty()) continue;
        const bool listed = answer.find("Joiner") != std::string::npos;
        if (listed && !joined_there) base.Write("seen.txt", "done");
        joined_there = joined_there || listed;
        joined_here = base.Read("main/jconsole.log").find("loopback: client_connect") != std::string::npos;
        left_there = joined_there && joined_here && !listed;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    base.Write("seen.txt", "done");
    base.Write("looked.txt", "done");
    run.join();
    EXPECT_EQ(r.result.status, 0) << r.result.output;
    EXPECT_TRUE(joined_there) << remote.Output();
    EXPECT_TRUE(joined_here) << r.result.output;
    EXPECT_TRUE(left_there) << "the other server still holds the slot\n" << remote.Output();
}

// A local level that fails to start (it has no spawn point) leaves the
// rest of the command line to run once: a scripted run ending in "quit"
// quits instead of waiting for a player who never enters.
void BrokenLevelThenQuit(PatchMode mode) {
    ScratchBase base;
    PlaceProgram(base.root, mode);
    PlaceGameLibrary(base);
    // The box room with its one player start renamed to a class nobody
    // knows (same length: the map's lumps keep their places).
    std::ifstream in(std::filesystem::path(BV_FIXTURE_DIR) / "maps" / "box_room.bsp", std::ios::binary);
    std::string map{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t start = map.find("info_player_start");
    ASSERT_NE(start, std::string::npos) << "the fixture maps are not built";
    map.replace(start, 17, "info_player_empty");
    std::filesystem::create_directories(base.Main() / "maps");
    std::ofstream(base.Main() / "maps" / "nostart.bsp", std::ios::binary) << map;
    const ProgramResult r = RunProgram(base.root,
                                       {"+set", "vid_ref", "null", "+set", "port", std::to_string(FreeUdpPort()), "+map",
                                        "nostart", "+echo", "after the level", "+quit"},
                                       90);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Couldn't find spawn point"), std::string::npos) << r.output;
    EXPECT_EQ(CountOf(r.output, "after the level"), 1) << r.output;
}

TEST(LocalStartProgram, TheRestOfTheCommandLineRunsOnceTheLevelFailedWithTheLibrary) {
    BrokenLevelThenQuit(PatchMode::With);
}

TEST(LocalStartProgram, TheRestOfTheCommandLineRunsOnceTheLevelFailedWithoutTheLibrary) {
    BrokenLevelThenQuit(PatchMode::Without);
}

}  // namespace
