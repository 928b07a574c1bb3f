// The engine's saved-game files on a server with the stand-in game: the
// level file (.sv2) and the server file are checked whole before anything
// uses them, folder names that could leave the save folder are refused, and
// a folder copy takes the place of the old one only when it is whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/foundation/cm.h"
#include "engine/foundation/files.h"
#include "fake_game.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class SvSaveFiles : public ::testing::Test {
protected:
    void SetUp() override {
        fake::StartEngine();
        // A game folder of this test's own; the fixture maps stay on the path.
        game_dir = fs::path(testing::TempDir()) / ("sv_save_files_" + std::to_string(getpid()));
        fs::remove_all(game_dir);
        fs::create_directories(game_dir);
        FS_AddSearchDir(game_dir.c_str());
        fake::Run("map door_rooms");
        ASSERT_EQ(sv.state, SERVER_GAME);
    }
    void TearDown() override {
        if (svs.initialized) SV_ShutdownServer("", 0);
        fs::remove_all(game_dir);
    }
    fs::path Current(const char* file) const { return game_dir / "save/current" / file; }

    fs::path game_dir;
};

TEST_F(SvSaveFiles, LevelFileRoundTripAndDamage) {
    SV_CreateCurrentFolder();
    Str_Copy(sv.config_strings[CONFIG_LEVEL_NAME], "Door Rooms", CONFIGSTRING_SIZE);
    CM_SetAreaPortalOpen(1, 1);
    SV_WriteLevelFile();   // the stand-in game writes no .sav: the .sv2 is there all the same
    const std::string good = ReadBytes(Current("door_rooms.sv2"));
    ASSERT_EQ(good.size(), 3104u * 64 + 4096);
    EXPECT_FALSE(fs::exists(Current("door_rooms.sv2.tmp")));

    Str_Copy(sv.config_strings[CONFIG_LEVEL_NAME], "changed", CONFIGSTRING_SIZE);
    EXPECT_TRUE(SV_ReadLevelFile());
    EXPECT_STREQ(sv.config_strings[CONFIG_LEVEL_NAME], "Door Rooms");

    std::string open_end = good;
    std::memset(&open_end[3103 * 64], 'x', 64);   // the table's last row without its zero
    std::string bad_flag = good;
    bad_flag[3104 * 64 + 4] = 2;                   // portal 1 neither open nor closed
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"short", good.substr(0, good.size() - 1)},
        {"long", good + "x"},
        {"empty", ""},
        {"configstrings run off the end", open_end},
        {"portal flag 2", bad_flag},
    };
    for (const auto& c : cases) {
        WriteBytes(Current("door_rooms.sv2"), c.bytes);
        Str_Copy(sv.config_strings[CONFIG_LEVEL_NAME], "running", CONFIGSTRING_SIZE);
        EXPECT_FALSE(SV_ReadLevelFile()) << c.label;
        EXPECT_STREQ(sv.config_strings[CONFIG_LEVEL_NAME], "running") << c.label;
    }
}

TEST_F(SvSaveFiles, FolderNames) {
    static const std::string longest(63, 'a');
    static const std::string too_long(64, 'a');
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"slot1", true}, {"save0", true}, {"My Game", true}, {"", false}, {"..", false}, {"a/b", false},
        {"a\\b", false}, {"c:x", false}, {"*", false}, {"a?", false}, {"[ab]", false}, {"tab\there", false},
        {"x..y", false}, {longest.c_str(), true}, {too_long.c_str(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SV_SaveFolderNameSafe(c.name), c.safe) << c.name;
    }
}

TEST_F(SvSaveFiles, CopyIsWholeOrNothing) {
    const fs::path from = game_dir / "save/from";
    const fs::path to = game_dir / "save/to";
    WriteBytes(from / "server.ssv", "server");
    WriteBytes(from / "game.ssv", "game");
    WriteBytes(from / "a.sav", "level a");
    WriteBytes(from / "a.sv2", "engine a");
    WriteBytes(from / "notes.txt", "not part of a save");
    WriteBytes(to / "server.ssv", "old");
    ASSERT_TRUE(SV_CopySaveGame("from", "to"));
    EXPECT_EQ(ReadBytes(to / "a.sav"), "level a");
    EXPECT_EQ(ReadBytes(to / "a.sv2"), "engine a");
    EXPECT_EQ(ReadBytes(to / "server.ssv"), "server");
    EXPECT_FALSE(fs::exists(to / "notes.txt"));
    EXPECT_FALSE(fs::exists(game_dir / "save/to.tmp"));
    EXPECT_FALSE(fs::exists(game_dir / "save/to.old"));

    // A level file without its engine half: nothing changes.
    WriteBytes(from / "b.sav", "level b");
    WriteBytes(from / "server.ssv", "newer");
    EXPECT_FALSE(SV_CopySaveGame("from", "to"));
    EXPECT_EQ(ReadBytes(to / "server.ssv"), "server");
    EXPECT_FALSE(fs::exists(game_dir / "save/to.tmp"));
}

TEST_F(SvSaveFiles, ServerFileLayoutAndLatchedVariables) {
    // The stand-in game writes no game file, so the server file is written
    // by hand in the layout and read back through "load".
    auto field = [](const std::string& text, size_t size) {
        std::string f = text;
        f.resize(size, '\0');
        return f;
    };
    const std::string header = field("comment", 32) + field("door_rooms", 128);
    Cvar_FindOrCreate("game", "", CVAR_SERVERINFO | CVAR_LATCHED);   // as the file system makes it
    const struct {
        const char* label;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"not latched", header + field("rcon_password", 128) + field("x", 128), "rcon_password is not a latched"},
        {"no such variable", header + field("nothing_like_it", 128) + field("1", 128), "is not a latched"},
        {"game not a folder", header + field("game", 128) + field("../up", 128), "is not a folder name"},
        {"pair cut short", header + field("coop", 128), "Couldn't read"},
        {"level string", field("c", 32) + field("../etc", 128), "Refused level"},
        {"comment without end", std::string(32, 'c') + field("door_rooms", 128), "Couldn't read"},
    };
    for (const auto& c : cases) {
        WriteBytes(game_dir / "save/evil/server.ssv", c.bytes);
        fake::console.clear();
        fake::Run("load evil");
        EXPECT_NE(fake::console.find(c.message), std::string::npos) << c.label << "\n" << fake::console;
        EXPECT_EQ(sv.state, SERVER_GAME) << c.label;
        EXPECT_STREQ(Cvar_String("rcon_password"), "") << c.label;
        EXPECT_FALSE(fs::exists(game_dir / "save/current/server.ssv")) << c.label;
    }
}

}  // namespace

namespace {

// The stand-in game with the four save entries: each writes a small file
// and counts its calls.
struct SaveCalls {
    int write_game = 0;
    int read_game = 0;
    int write_level = 0;
    int read_level = 0;
    std::string last_read_level;
};
SaveCalls save_calls;

void GiveSaveEntries() {
    save_calls = SaveCalls{};
    fake::exports.write_game = [](const char* path, int) {
        ++save_calls.write_game;
        WriteBytes(path, "game");
    };
    fake::exports.read_game = [](const char*) { ++save_calls.read_game; };
    fake::exports.write_level = [](const char* path) {
        ++save_calls.write_level;
        WriteBytes(path, "level");
    };
    fake::exports.read_level = [](const char* path) {
        ++save_calls.read_level;
        save_calls.last_read_level = path;
    };
}

TEST_F(SvSaveFiles, ReturningLevelIsRestoredAndRunsOn) {
    GiveSaveEntries();
    fake::calls = {};
    fake::Run("gamemap door_rooms");   // leaves door_rooms: its files are written
    EXPECT_EQ(save_calls.write_level, 1);
    EXPECT_TRUE(fs::exists(Current("door_rooms.sav")));
    EXPECT_TRUE(fs::exists(Current("door_rooms.sv2")));
    EXPECT_EQ(save_calls.read_level, 1);   // and read back on the return
    EXPECT_EQ(fake::calls.frames, 2 + 100);

    // Without reloading, or after "map" (which starts afresh), nothing is read.
    Cvar_SetString("sv_noreload", "1");
    fake::calls = {};
    fake::Run("gamemap door_rooms");
    EXPECT_EQ(save_calls.read_level, 1);
    EXPECT_EQ(fake::calls.frames, 2);
    Cvar_SetString("sv_noreload", "0");
    fake::Run("map door_rooms");
    EXPECT_FALSE(fs::exists(Current("door_rooms.sav")));
    EXPECT_EQ(save_calls.read_level, 1);

    // A level string with '*' begins a new unit: the levels before are gone.
    fake::Run("gamemap door_rooms");
    EXPECT_EQ(save_calls.read_level, 2);
    fake::Run("gamemap *door_rooms");
    EXPECT_EQ(save_calls.read_level, 2);
}

TEST_F(SvSaveFiles, ListenServerAutosavesToSave0) {
    GiveSaveEntries();
    // The title the level left with comes back with its level file.
    Str_Copy(sv.config_strings[CONFIG_LEVEL_NAME], "The Door Rooms of a very long level title", CONFIGSTRING_SIZE);
    fake::Run("gamemap door_rooms");
    const std::string server = ReadBytes(game_dir / "save/save0/server.ssv");
    ASSERT_GE(server.size(), 160u);
    EXPECT_EQ(std::string(server.c_str()), std::string("INICIO The Door Rooms of a very"));   // 31 characters
    EXPECT_EQ(std::string(server.c_str() + 32), "door_rooms");
    EXPECT_EQ((server.size() - 160) % 256, 0u);
    EXPECT_EQ(ReadBytes(game_dir / "save/save0/game.ssv"), "game");

    // The game's own request does the same with the level's files.
    fake::services.auto_save();
    EXPECT_TRUE(fs::exists(game_dir / "save/save0/door_rooms.sav"));
    EXPECT_EQ(ReadBytes(game_dir / "save/save0/door_rooms.sv2").size(), 3104u * 64 + 4096);
}

}  // namespace

namespace {

TEST_F(SvSaveFiles, SaveRefusals) {
    GiveSaveEntries();
    Cvar_SetForced("deathmatch", "1");
    fake::console.clear();
    fake::Run("save slot");
    EXPECT_NE(fake::console.find("Can't savegame in a deathmatch\n"), std::string::npos) << fake::console;
    Cvar_SetForced("deathmatch", "0");
    SV_ShutdownServer("", 0);
    fake::console.clear();
    fake::Run("save slot");
    EXPECT_NE(fake::console.find("You must be in a game to save.\n"), std::string::npos) << fake::console;
    EXPECT_FALSE(fs::exists(game_dir / "save/slot"));
    EXPECT_EQ(save_calls.write_game, 0);
}

}  // namespace
