// Saved games through the program: a cooperative dedicated server on the
// sample level with the real game library and a test client. "save" writes
// the folder whole, "load" brings back the player where the save left them,
// and refused or failed saves and loads leave the old files and the running
// level alone.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

const fs::path kLibrary = fs::path(BV_OUT_DIR) / "playrules.so";
constexpr int kTimeoutMs = 10000;

void Play(TestClient& c, int ms, int forward) {
    for (int elapsed = 0; elapsed < ms && !c.Disconnected(); elapsed += 50) {
        UserCommand cmd{};
        cmd.msec = 50;
        cmd.forward_move = static_cast<int16_t>(forward);
        c.SendMove(cmd);
        c.Pump(50);
    }
}

std::array<int16_t, 3> Origin(const TestClient& c) {
    const auto& o = c.LastFrame().ps.move.origin;
    return {o[0], o[1], o[2]};
}

class SvSave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kLibrary)) << "the game library is not built";
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        fs::create_symlink(kLibrary, base.root / "playrules.so");
        server = std::make_unique<ServerProcess>(
            base.root, std::vector<std::string>{"+set", "coop", "1", "+set", "maxclients", "2", "+set", "developer", "1"});
        ASSERT_TRUE(server->Ready()) << server->Output();
    }
    // Types a console line and waits for the answer.
    bool Command(const std::string& line, const std::string& answer) {
        const size_t from = server->Output().size();
        server->Send(line + "\n");
        return server->WaitFor(answer, 20, from);
    }
    fs::path Save(const char* folder) const { return base.Main() / "save" / folder; }
    std::unique_ptr<TestClient> Join() {
        auto c = std::make_unique<TestClient>("ann");
        if (!c->Connect(server->Port(), TestUserinfo("ann"), kTimeoutMs)) {
            ADD_FAILURE() << c->Error() << "\n" << server->Output();
        }
        return c;
    }

    ScratchBase base;
    std::unique_ptr<ServerProcess> server;
};

TEST_F(SvSave, SaveAndLoadBringThePlayerBack) {
    server->Send("developer 1\n");
    server->Send("verbose 1\n");
    auto ann = Join();
    ASSERT_TRUE(ann->Spawned());
    Play(*ann, 1000, 300);
    Play(*ann, 1000, 0);   // standing still: a saved speed would carry the body on after the load
    const auto saved_origin = Origin(*ann);
    const int saved_health = ann->LastFrame().ps.stats[1];
    ASSERT_TRUE(Command("save slot1", "Game saved to slot1.")) << server->Output();

    // The folder holds the engine's and the game's files in their sizes.
    EXPECT_EQ(fs::file_size(Save("slot1") / "sample.sv2"), 3104u * 64 + 4096);
    // The game file: header, game record, two clients, the followers
    // carried to the next level (a count and three records), end mark.
    EXPECT_EQ(fs::file_size(Save("slot1") / "game.ssv"), 16u + 1564 + 2 * 4816 + (8 + 3 * 472) + 4);
    EXPECT_TRUE(fs::exists(Save("slot1") / "sample.sav"));
    const uintmax_t server_size = fs::file_size(Save("slot1") / "server.ssv");
    EXPECT_EQ((server_size - 160) % 256, 0u);
    const std::string server_file = base.Read("main/save/slot1/server.ssv");
    EXPECT_STREQ(server_file.c_str() + 32, "sample");
    EXPECT_EQ(server_file.find("rcon_password"), std::string::npos);
    EXPECT_FALSE(fs::exists(Save("slot1.tmp")));

    Play(*ann, 1500, 300);
    EXPECT_NE(Origin(*ann), saved_origin);

    // The player leaves; the loaded game keeps their body for their return.
    ann->SendString("disconnect");
    ann->Pump(200);
    ann.reset();
    const size_t from = server->Output().size();
    server->Send("load slot1\n");
    ASSERT_TRUE(server->WaitFor("Loading game...", 20, from)) << server->Output();
    ASSERT_TRUE(server->WaitFor("-------------------------------------", 20, from)) << server->Output();
    auto back = Join();
    ASSERT_TRUE(back->Spawned());
    Play(*back, 300, 0);
    EXPECT_EQ(back->PlayerNumber(), 0);
    const auto origin = Origin(*back);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(origin[i], saved_origin[i]) << i;
    EXPECT_EQ(back->LastFrame().ps.stats[1], saved_health);
    EXPECT_EQ(server->Output().find("refused"), std::string::npos) << server->Output();
}

TEST_F(SvSave, RefusedSavesAndLoads) {
    auto ann = Join();
    ASSERT_TRUE(ann->Spawned());
    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        {"save current", "Can't save to 'current'"},
        {"save ../x", "Bad savedir."},
        {"save a/b", "Bad savedir."},
        {"save *", "Bad savedir."},
        {"save x:y", "Bad savedir."},
        {"save", "USAGE: savegame <directory>"},
        {"load current", "Bad savedir."},
        {"load ../slot1", "Bad savedir."},
        {"load nothing_here", "No such savegame: nothing_here"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Command(c.line, c.answer)) << c.line << "\n" << server->Output();
    }
    EXPECT_FALSE(fs::exists(base.root / "x"));

    // A saved game that would set a variable no save keeps is refused whole.
    ASSERT_TRUE(Command("save good", "Game saved to good.")) << server->Output();
    fs::copy(Save("good"), Save("evil"));
    std::string bytes = base.Read("main/save/evil/server.ssv");
    std::string pair(256, '\0');
    std::memcpy(&pair[0], "rcon_password", 13);
    std::memcpy(&pair[128], "letmein", 7);
    base.Write("main/save/evil/server.ssv", bytes + pair);
    EXPECT_TRUE(Command("load evil", "rcon_password is not a latched variable")) << server->Output();
    EXPECT_TRUE(Command("rcon_password", "\"rcon_password\" is \"\"")) << server->Output();
    // The level runs on: a player still enters it.
    ann->Pump(200);
    TestClient bob("bob");
    EXPECT_TRUE(bob.Connect(server->Port(), TestUserinfo("bob"), kTimeoutMs)) << bob.Error();
}

TEST_F(SvSave, FailedSaveKeepsTheOldOne) {
    auto ann = Join();
    ASSERT_TRUE(ann->Spawned());
    ASSERT_TRUE(Command("save slot2", "Game saved to slot2.")) << server->Output();
    const std::string old_game = base.Read("main/save/slot2/game.ssv");
    // The working folder cannot be written: a plain file stands in its place
    // (permissions would not stop a test run as root).
    fs::remove_all(Save("current"));
    base.Write("main/save/current", "not a folder");
    Play(*ann, 500, 300);
    EXPECT_TRUE(Command("save slot2", "The game was not saved; slot2 is as it was.")) << server->Output();
    EXPECT_EQ(server->Output().rfind("Game saved to slot2."), server->Output().find("Game saved to slot2."));
    EXPECT_EQ(base.Read("main/save/slot2/game.ssv"), old_game);
    EXPECT_FALSE(fs::exists(Save("slot2.tmp")));
}

}  // namespace

namespace {

std::string Waits(int tens) {
    std::string text;
    for (int i = 0; i < tens; ++i) text += "w10\n";
    return text;
}

// A single-player game in one process (listen server, null renderer): the
// level change autosaves to save0, "save" and "load" run from a script, and
// a return to a level reads it back.
TEST(SvSaveListen, ScriptedSaveLoadAndReturn) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(kLibrary)) << "the game library is not built";
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    fs::create_symlink(kLibrary, base.root / "playrules.so");
    std::string script = "alias w10 \"wait;wait;wait;wait;wait;wait;wait;wait;wait;wait\"\nmap sample\n";
    script += Waits(30) + "save slot1\n" + Waits(10) + "gamemap sample\n" + Waits(30) + "load slot1\n" + Waits(30) +
              "quit\n";
    base.Write("main/play.cfg", script);
    const ProgramResult r = RunProgram(
        base.root, {"+set", "vid_ref", "null", "+set", "developer", "1", "+set", "verbose", "1", "+exec", "play.cfg"},
        60);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Game saved to slot1."), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("SV_ReadLevelFile()"), std::string::npos) << r.output;   // the return and the load
    EXPECT_NE(r.output.find("Loading game..."), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("ERROR:"), std::string::npos) << r.output;
    const std::string autosave = base.Read("main/save/save0/server.ssv");
    EXPECT_EQ(autosave.rfind("INICIO ", 0), 0u) << autosave.substr(0, 32);
    EXPECT_TRUE(fs::exists(base.Main() / "save/slot1/sample.sav"));
    EXPECT_TRUE(fs::exists(base.Main() / "save/slot1/game.ssv"));
}

}  // namespace

namespace {

// A level string with '*' starts a new unit of levels: the levels before are
// forgotten, and the autosave that follows holds the new unit's first level.
// The command text after each level start runs once the player is in it.
TEST(SvSaveListen, ANewUnitIsAutosavedWhenItsFirstLevelLoads) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(kLibrary)) << "the game library is not built";
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    fs::create_symlink(kLibrary, base.root / "playrules.so");
    base.Write("main/play.cfg", "map sample\ngamemap sample2\ngamemap sample\ngamemap *sample2\nquit\n");
    const ProgramResult r = RunProgram(base.root, {"+set", "vid_ref", "null", "+exec", "play.cfg"}, 60);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("Couldn't write"), std::string::npos) << r.output;
    const std::string autosave = base.Read("main/save/save0/server.ssv");
    ASSERT_GE(autosave.size(), 160u) << r.output;
    EXPECT_EQ(std::string(autosave.c_str() + 32), "*sample2") << r.output;
    // The levels of the unit before are not kept.
    EXPECT_FALSE(fs::exists(base.Main() / "save/current/sample.sav"));
    EXPECT_FALSE(fs::exists(base.Main() / "save/save0/sample.sav"));
    EXPECT_TRUE(fs::exists(base.Main() / "save/current/game.ssv"));
}

}  // namespace
