// A named save survives what can go wrong while it is replaced: a file-size
// limit reached in the middle of a save (the server reports the save as not
// made and runs on), and a program killed between the two renames that put
// the new copy in place of the old. Either way the save loads afterwards.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/server_process.h"

namespace fs = std::filesystem;

namespace {

const fs::path kLibrary = fs::path(BV_OUT_DIR) / "playrules.so";
constexpr int kWaitSeconds = 60;

// Programs started while it lives can write no file larger than `bytes`.
struct FileSizeLimit {
    rlimit old{};
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit lower = old;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

class SaveKept : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
        ASSERT_TRUE(fs::exists(kLibrary)) << "the game library is not built";
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        fs::create_symlink(kLibrary, base.root / "playrules.so");
        ServerProcess server(base.root, kLevel);
        ASSERT_TRUE(server.Ready()) << server.Output();
        server.Send("save keep\n");
        ASSERT_TRUE(server.WaitFor("Game saved to keep.", kWaitSeconds)) << server.Output();
        server.Send("quit\n");
        ASSERT_EQ(server.Wait(kWaitSeconds), 0) << server.Output();
    }

    // Loads the save on the running server; the level it holds starts.
    static void ExpectLoads(ServerProcess& server) {
        const size_t from = server.Output().size();
        server.Send("load keep\n");
        ASSERT_TRUE(server.WaitFor("Loading game...", kWaitSeconds, from)) << server.Output();
        const size_t loading = server.Output().find("Loading game...", from);
        EXPECT_TRUE(server.WaitFor("-------------------------------------\n", kWaitSeconds, loading))
            << server.Output();
        EXPECT_EQ(server.Output().find("No such savegame", from), std::string::npos) << server.Output();
        EXPECT_EQ(server.Output().find("Couldn't", from), std::string::npos) << server.Output();
    }

    const std::vector<std::string> kLevel = {"+set", "coop", "1", "+set", "maxclients", "2", "+map", "sample"};
    ScratchBase base;
};

TEST_F(SaveKept, ASaveCutShortByAFileSizeLimitFailsAndTheOldSaveLoads) {
    const std::string game_file = base.Read("main/save/keep/game.ssv");
    {
        // Room for the small files, not for a level's configuration table.
        std::unique_ptr<ServerProcess> server;
        {
            FileSizeLimit limit(16 * 1024);
            server = std::make_unique<ServerProcess>(base.root, kLevel);
        }
        ASSERT_TRUE(server->Ready()) << server->Output();
        const size_t from = server->Output().size();
        server->Send("save keep\n");
        ASSERT_TRUE(server->WaitFor("The game was not saved; keep is as it was.", kWaitSeconds, from))
            << server->Output();
        EXPECT_EQ(server->Output().find("Game saved to keep.", from), std::string::npos) << server->Output();
        server->Send("echo still-running\n");
        ASSERT_TRUE(server->WaitFor("still-running", kWaitSeconds, from)) << server->Output();
        server->Send("quit\n");
        EXPECT_EQ(server->Wait(kWaitSeconds), 0) << server->Output();
    }
    EXPECT_EQ(base.Read("main/save/keep/game.ssv"), game_file);
    ServerProcess server(base.root, kLevel);
    ASSERT_TRUE(server.Ready()) << server.Output();
    ExpectLoads(server);
    server.Send("quit\n");
    EXPECT_EQ(server.Wait(kWaitSeconds), 0) << server.Output();
}

// A save file that cannot be written (its temporary name is taken by a
// folder) is reported once, with the system's reason where the engine
// writes it, and the save is not made.
TEST_F(SaveKept, AFileThatCannotBeWrittenIsReportedOnce) {
    const fs::path current = base.Main() / "save/current";
    struct Case {
        const char* blocked;
        const char* says;
    } cases[] = {
        {"game.ssv.tmp", "Couldn't write ./main/save/current/game.ssv\n"},
        {"sample.sv2.tmp", "Failed to open ./main/save/current/sample.sv2: Is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked);
        ServerProcess server(base.root, kLevel);
        ASSERT_TRUE(server.Ready()) << server.Output();
        fs::create_directories(current / c.blocked);
        const size_t from = server.Output().size();
        server.Send("save keep\n");
        ASSERT_TRUE(server.WaitFor("The game was not saved; keep is as it was.", kWaitSeconds, from))
            << server.Output();
        const std::string said = server.Output().substr(from);
        EXPECT_EQ(CountOf(said, c.says), 1) << said;
        EXPECT_EQ(CountOf(said, "Couldn't write") + CountOf(said, "Failed to open"), 1) << said;
        server.Send("quit\n");
        EXPECT_EQ(server.Wait(kWaitSeconds), 0) << server.Output();
        fs::remove_all(current / c.blocked);
    }
}

TEST_F(SaveKept, ASaveKilledBetweenItsRenamesStillLoads) {
    // What a kill between the renames leaves: the old copy stepped aside,
    // the new one complete or not under its temporary name.
    const fs::path saves = base.Main() / "save";
    fs::rename(saves / "keep", saves / "keep.old");
    fs::create_directories(saves / "keep.tmp");
    fs::copy_file(saves / "keep.old/server.ssv", saves / "keep.tmp/server.ssv");

    ServerProcess server(base.root, kLevel);
    ASSERT_TRUE(server.Ready()) << server.Output();
    ExpectLoads(server);
    // Saving under the name again works and leaves one loadable copy.
    const size_t from = server.Output().size();
    server.Send("save keep\n");
    ASSERT_TRUE(server.WaitFor("Game saved to keep.", kWaitSeconds, from)) << server.Output();
    EXPECT_FALSE(fs::exists(saves / "keep.old"));
    EXPECT_FALSE(fs::exists(saves / "keep.tmp"));
    ExpectLoads(server);
    server.Send("quit\n");
    EXPECT_EQ(server.Wait(kWaitSeconds), 0) << server.Output();
}

// `+load` from the command line, the commands after it on the same line,
// then quitting: a save that loads and saves whose level files are damaged
// (refused with a line) alike leave the console working, so the commands run
// and the program quits.
TEST_F(SaveKept, ARefusedLoadFromTheCommandLineLeavesTheConsoleWorking) {
    const fs::path saves = base.Main() / "save";
    struct Case {
        const char* name;
        const char* damaged;   // file of the copy cut short, or null
        const char* refusal;   // the line that says so, or null
    };
    const Case cases[] = {
        {"whole", nullptr, nullptr},
        {"level table cut", "sample.sv2", "The saved game's level sample could not be read"},
        {"level entities cut", "sample.sav", "the file is cut short"},
        {"game file cut", "game.ssv", "the file is cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(saves / "copy");
        fs::copy(saves / "keep", saves / "copy");
        if (c.damaged) fs::resize_file(saves / "copy" / c.damaged, 1000);
        const auto r = RunDedicated(base.root, {"+load", "copy", "+echo", "afterwards", "+quit"}, kWaitSeconds);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(CountOf(r.output, "afterwards"), 1) << r.output;
        if (c.refusal) {
            EXPECT_NE(r.output.find(c.refusal), std::string::npos) << r.output;
        } else {
            EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output;
        }
    }
}

}  // namespace
