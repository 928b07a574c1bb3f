// The multiplayer screens: the found-server list, the map list files, the
// start-server and address-book screens and the deathmatch flags.
#include <stdlib.h>

#include <cstdio>
#include <map>
#include <set>
#include <map>
#include <string>
#include <vector>

#include "engine/client/menu/menu.h"
#include "engine/client/menu/menu_testing.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "tests/engine/client/screen/scr_test_env.h"

namespace {

class MultiplayerTest : public scrtest::ClientScreen {
protected:
    void SetUp() override {
        ClientScreen::SetUp();
        for (const char* name : {"maxclients", "paused", "dmflags", "teamplay", "timelimit", "fraglimit", "cashlimit",
                                 "deathmatch", "coop", "dm_realmode", "hostname"})
            Cvar_FindOrCreate(name, "0", 0);
        Cvar_SetString("maxclients", "1");
        Menu_RegisterCommands();
        Cmd_AddCommand("map", [] { reftest::RecordConsole((std::string("ran map ") + Cmd_Arg(1) + "\n").c_str()); });
        MakeActive();
    }
    void TearDown() override {
        M_CloseAllMenus();
        engine_patch_record.screen.found_servers = MAX_FOUND_SERVERS;   // the library's limit, back to the program's
        ClientScreen::TearDown();
    }
    void Write(const std::string& path, const std::string& text) {
        reftest::WriteFile(Game() / path, reftest::Bytes(text.begin(), text.end()));
    }
    static NetAddress Address(int last) {
        NetAddress a{};
        a.kind = NETADR_IP;
        a.ip[0] = 10;
        a.ip[3] = uint8_t(last);
        a.port = 27910;
        return a;
    }
};

TEST_F(MultiplayerTest, FoundServersAreListedOncePerNameUpToEight) {
    Menu_JoinServer();   // empties the list
    EXPECT_EQ(Menu_FoundServerCount(), 0);
    Menu_AddFoundServer(Address(1), "  Box 1/8");
    Menu_AddFoundServer(Address(2), "Box 1/8");   // the same name from elsewhere
    EXPECT_EQ(Menu_FoundServerCount(), 1);
    Menu_AddFoundServer(Address(1), "Box 2/8");   // the same server under another name
    EXPECT_EQ(Menu_FoundServerCount(), 2);
    Menu_AddFoundServer(Address(3), std::string(100, 'x').c_str());
    for (int i = 4; i < 20; ++i) Menu_AddFoundServer(Address(i), ("server " + std::to_string(i)).c_str());
    EXPECT_EQ(Menu_FoundServerCount(), MAX_FOUND_SERVERS);
    // The long name is drawn cut to 79 characters.
    TakeLog();
    Menu_DrawActive();
    std::string text;
    for (const std::string& line : TakeLog()) {
        int x = 0, y = 0, c = 0;
        if (sscanf(line.c_str(), "DrawCharMenu %d %d %d", &x, &y, &c) == 3) text += char(c & 127);
    }
    EXPECT_NE(text.find(std::string(79, 'x')), std::string::npos);
    EXPECT_EQ(text.find(std::string(80, 'x')), std::string::npos);
}

// The join list keeps as many servers as the record's limit allows: the
// program's 8, or the library's 50; a limit outside that range is held to it.
TEST_F(MultiplayerTest, TheJoinListSizeIsTheRecordsLimit) {
    struct Case {
        int set, limit;
    };
    const Case cases[] = {{MAX_FOUND_SERVERS, MAX_FOUND_SERVERS}, {20, 20}, {FOUND_SERVERS_ROOM, FOUND_SERVERS_ROOM},
                          {1000, FOUND_SERVERS_ROOM}, {0, MAX_FOUND_SERVERS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        engine_patch_record.screen.found_servers = c.set;
        Menu_SetFoundServers(nullptr, nullptr, 0);
        M_CloseAllMenus();
        Menu_JoinServer();
        for (int i = 100; i < 170; ++i) Menu_AddFoundServer(Address(i), ("server " + std::to_string(i)).c_str());
        EXPECT_EQ(Menu_FoundServerCount(), c.limit);
        // The screen has a row for each.
        TakeLog();
        Menu_DrawActive();
        std::string text;
        for (const std::string& line : TakeLog()) {
            int x = 0, y = 0, ch = 0;
            if (sscanf(line.c_str(), "DrawCharMenu %d %d %d", &x, &y, &ch) == 3) text += char(ch & 127);
        }
        EXPECT_NE(text.find("server " + std::to_string(99 + c.limit)), std::string::npos);
        EXPECT_EQ(text.find("server " + std::to_string(100 + c.limit)), std::string::npos);
    }
}

TEST_F(MultiplayerTest, MapListLinesAndTheirNames) {
    struct Case {
        std::string text;
        int counted;
        std::vector<std::string> entries;
    } cases[] = {
        {"sample \"The Sample Level\"\n", 1, {"The Sample Level\nSAMPLE"}},
        {"a1 one\r\nb2 two\r\n", 2, {"one\nA1", "two\nB2"}},
        {"a1 one\rb2 two", 2, {"one\nA1", "two\nB2"}},      // CR ends a line; the last needs none
        {"123 456\n   \n\n", 0, {}},                         // digits and blanks count nothing
        {"lonely\n", 1, {"\nLONELY"}},                       // a missing long name is empty
        {"evil;quit x\nbad\"q x\n../up x\nok/sub-1.x_2 fine\n", 4, {"fine\nOK/SUB-1.X_2"}},
        {"", 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> out;
        EXPECT_EQ(Menu_ParseMapList(c.text.data(), int(c.text.size()), &out), c.counted) << c.text;
        EXPECT_EQ(out, c.entries) << c.text;
    }
}

TEST_F(MultiplayerTest, BeginStartsTheChosenMapAsADeathmatch) {
    Write("maps.lst", "sample \"The Sample Level\"\nother \"Another\"\n");
    Cvar_SetString("hostname", "my host");
    Cbuf_AddText("menu_startserver\n");
    Cbuf_ExecuteAll();
    ASSERT_EQ(Menu_Depth(), 1);
    TakeLog();
    Menu_DrawActive();
    std::string text;
    for (const std::string& line : TakeLog()) {
        int x = 0, y = 0, c = 0;
        if (sscanf(line.c_str(), "DrawCharMenu %d %d %d", &x, &y, &c) == 3 && c < 128) text += char(c);
    }
    EXPECT_NE(text.find("The Sample Level"), std::string::npos) << text;
    EXPECT_NE(text.find("8"), std::string::npos) << "max players shows 8 for one client";
    // Down to " begin": rules, four fields, hostname, real-mode, flags, begin.
    for (int i = 0; i < 9; ++i) Menu_KeyEvent(K_DOWNARROW);
    TakeConsole();
    Menu_KeyEvent(K_ENTER);
    Cbuf_ExecuteAll();
    EXPECT_NE(TakeConsole().find("ran map SAMPLE"), std::string::npos);
    EXPECT_STREQ(Cvar_String("deathmatch"), "1");
    EXPECT_STREQ(Cvar_String("maxclients"), "8");
    EXPECT_STREQ(Cvar_String("hostname"), "my host");
    EXPECT_EQ(Menu_Depth(), 0);
}

// A real-mode value the no/yes spin has no choice for (set by hand or by an
// older configuration) starts the spin on its last choice, and the server
// begins with that choice rather than the stray number.
TEST_F(MultiplayerTest, ARealModeBeyondItsChoicesStartsOnTheLastChoice) {
    Write("maps.lst", "sample x\n");
    Cvar_SetString("dm_realmode", "5");
    Menu_StartServer();
    Menu_DrawActive();
    for (int i = 0; i < 9; ++i) Menu_KeyEvent(K_DOWNARROW);   // to " begin"
    Menu_KeyEvent(K_ENTER);
    EXPECT_STREQ(Cvar_String("dm_realmode"), "1");
}

TEST_F(MultiplayerTest, MaxPlayersOfZeroIsKept) {
    Write("maps.lst", "sample x\n");
    Menu_StartServer();
    for (int i = 0; i < 5; ++i) Menu_KeyEvent(K_DOWNARROW);   // max players
    Menu_KeyEvent(K_BACKSPACE);
    Menu_KeyEvent('0');
    for (int i = 0; i < 4; ++i) Menu_KeyEvent(K_DOWNARROW);
    Menu_KeyEvent(K_ENTER);
    EXPECT_STREQ(Cvar_String("maxclients"), "0");
}

TEST_F(MultiplayerTest, DeathmatchFlagsAgreeWithTheirRows) {
    struct Row {
        int bit;
        bool yes_when_set;
        const char* label;
    } rows[] = {{0x8, false, "falling damage"},
                {0x4, true, "weapons stay"},
                {0x1, false, "allow health"},
                {0x800, false, "allow armor"},
                {0x200, true, "spawn farthest"},
                {0x20, true, "same map"},
                {0x400, true, "force respawn"},
                {0x80, true, "teamplay by model & skin"},
                {0x1000, true, "allow exit"},
                {0x2000, true, "infinite ammo"},
                {0x8000, true, "fixed FOV"},
                {0x100, false, "Friendly Damage"},
                {0x2, true, "Auto Assign Teams"}};
    for (int k = 0; k < 13; ++k) {
        SCOPED_TRACE(rows[k].label);
        Cvar_SetString("dmflags", "0");
        Menu_DMOptions();
        // The rows' labels in order, one per line on the screen.
        TakeLog();
        Menu_DrawActive();
        std::map<int, std::map<int, char>> chars;   // by y, then x
        for (const std::string& line : TakeLog()) {
            int x = 0, y = 0, c = 0;
            if (sscanf(line.c_str(), "DrawCharMenu %d %d %d", &x, &y, &c) == 3 && y != 472) chars[y][x] = char(c & 127);
        }
        int row = 0;
        for (const auto& [y, by_x] : chars) {
            std::string text;
            for (const auto& [x, c] : by_x) text += c;
            if (row < 13 && text.find(rows[row].label) != std::string::npos) ++row;
        }
        EXPECT_EQ(row, 13);
        for (int i = 0; i < k; ++i) Menu_KeyEvent(K_DOWNARROW);
        const bool starts_yes = !rows[k].yes_when_set;   // with no bits set
        Menu_KeyEvent(starts_yes ? K_LEFTARROW : K_RIGHTARROW);
        const int flags = int(Cvar_Value("dmflags"));
        // Away from its start the row's bit is set ("no" of a clear row, "s~" of a set one)...
        EXPECT_EQ(flags, rows[k].bit) << k;
        Menu_KeyEvent(starts_yes ? K_RIGHTARROW : K_LEFTARROW);
        // ... and back it is clear again.
        EXPECT_EQ(int(Cvar_Value("dmflags")), 0) << k;
        TakeLog();
        Menu_DrawActive();
        std::string status;
        for (const std::string& line : TakeLog()) {
            int x = 0, y = 0, c = 0;
            if (sscanf(line.c_str(), "DrawCharMenu %d %d %d", &x, &y, &c) == 3 && y == 472) status += char(c);
        }
        EXPECT_EQ(status, "dmflags = " + std::to_string(int(Cvar_Value("dmflags")))) << k;
        M_CloseAllMenus();
    }
}

TEST_F(MultiplayerTest, AddressBookWritesItsVariablesOnEscape) {
    Menu_AddressBook();
    for (char c : std::string("127.0.0.1")) Menu_KeyEvent(c);
    EXPECT_STREQ(Cvar_String("adr0"), "");
    Menu_KeyEvent(K_ESCAPE);
    EXPECT_STREQ(Cvar_String("adr0"), "127.0.0.1");
    EXPECT_NE(Cvar_Find("adr8"), nullptr);
}

TEST_F(MultiplayerTest, TheOnlineItemFollowsTheSubLanguage) {
    struct Case {
        const char* lang;
        int items;
    } cases[] = {{"C", 3}, {"en_US.UTF-8", 4}, {"en_GB.UTF-8", 3}};
    for (const Case& c : cases) {
        setenv("LC_ALL", c.lang, 1);
        Menu_Multiplayer();
        TakeLog();
        Menu_DrawActive();
        // Each item's label starts a row of menu text.
        std::set<int> rows;
        for (const std::string& line : TakeLog()) {
            int x = 0, y = 0, ch = 0;
            if (sscanf(line.c_str(), "DrawCharMenu %d %d %d", &x, &y, &ch) == 3 && ch >= 32) rows.insert(y);
        }
        EXPECT_EQ(int(rows.size()), c.items) << c.lang;
        M_CloseAllMenus();
    }
    unsetenv("LC_ALL");
}

}  // namespace

namespace {

// The start screen's map: a map listed with its long name shows that name
// beside the label and the short name on the row below; one listed without
// shows its short name beside the label, not a row below it.
TEST_F(MultiplayerTest, TheInitialMapSitsBesideItsLabel) {
    struct Case {
        const char* list;
        const char* beside;
        const char* below;
    } cases[] = {
        {"sample \"The Sample Level\"\n", "TheSampleLevel", "SAMPLE"},
        {"lonely\n", "LONELY", ""},
    };
    for (const Case& c : cases) {
        Write("maps.lst", c.list);
        Cbuf_AddText("menu_startserver\n");
        Cbuf_ExecuteAll();
        ASSERT_EQ(Menu_Depth(), 1);
        TakeLog();
        Menu_DrawActive();
        // Rows of text by y, and the row of the "initial map" label.
        std::map<int, std::string> rows;
        for (const std::string& line : TakeLog()) {
            int x = 0, y = 0, ch = 0;
            if (sscanf(line.c_str(), "DrawCharMenu %d %d %d", &x, &y, &ch) == 3 && ch > 32) rows[y] += char(ch & 127);
        }
        int label_y = -1;
        for (const auto& [y, text] : rows)
            if (text.find("laitini") != std::string::npos) label_y = y;   // the label is drawn from its end
        std::string all;
        for (const auto& [y, text] : rows) all += std::to_string(y) + ":" + text + "\n";
        ASSERT_GE(label_y, 0) << c.list << all;
        EXPECT_NE(rows[label_y].find(c.beside), std::string::npos) << c.list << rows[label_y];
        EXPECT_EQ(rows[label_y + 10].find("LONELY"), std::string::npos) << c.list;
        if (c.below[0]) {
            EXPECT_NE(rows[label_y + 10].find(c.below), std::string::npos) << c.list;
        }
        M_CloseAllMenus();
    }
}

}  // namespace
