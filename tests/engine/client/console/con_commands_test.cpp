// The console's key commands: when "toggleconsole" may open the console and
// what it does instead, the chat modes, and the ways the rest of the client
// reaches the console.
#include "engine/client/menu/menu.h"
#include "engine/client/menu/menu_testing.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/seams.h"
#include "tests/engine/client/screen/scr_test_env.h"

namespace {

// Runs the console's key commands as command lines and checks where the key focus, the paused
// variable and the console's records end up. The fixture registers stubs for d1 and killserver
// that append their names to one shared string, so a test can tell what a toggle ran without a
// level starting or a server stopping. A test first sets variables, server state and client state,
// then runs the command, then reads the records. The stubs only append, so the string has to be
// emptied between cases.
std::string g_ran;

class ConsoleCommands : public scrtest::ClientScreen {
protected:
    void SetUp() override {
        ClientScreen::SetUp();
        g_ran.clear();
        Cmd_AddCommand("d1", [] { g_ran += "d1;"; });
        Cmd_AddCommand("killserver", [] { g_ran += "killserver;"; });
        // The starting values describe a one-player game that is not paused; tests change them
        // with Cvar_SetString.
        Cvar_FindOrCreate("developer", "0", 0);
        Cvar_FindOrCreate("deathmatch", "0", 0);
        Cvar_FindOrCreate("maxclients", "1", 0);
        Cvar_FindOrCreate("paused", "0", 0);
    }
    void TearDown() override {
        // Tests leave the server state at 2, so it goes back to 0 here rather than carrying over.
        Com_WriteServerState(0);
        ClientScreen::TearDown();
    }
    // Runs "toggleconsole" and whatever it queued.
    void Toggle() {
        Cmd_ExecuteLine("toggleconsole");
        // Commands the toggle queues run only when the buffer is drained; without this the "d1;"
        // and "killserver;" cases would find g_ran empty.
        Cbuf_ExecuteAll();
    }
};

TEST_F(ConsoleCommands, ToggleIsRefusedOutsideAGameUnlessDeveloper) {
    struct Case {
        const char* name;
        const char* developer;
        const char* deathmatch;
        CONNECTION_STATE state;
        int server_state;
        int attract;
        KEY_DEST dest_after;
        const char* ran;
    };
    // Neighbouring rows isolate one condition. With server state 2 and developer 0, deathmatch 0
    // keeps the keys in the game and deathmatch 1 opens the console; with server state 0 it opens
    // even though deathmatch is 0.
    const Case cases[] = {
        {"disconnected", "0", "0", CONN_DISCONNECTED, 0, 0, KEYDEST_GAME, ""},
        {"connecting", "0", "0", CONN_CONNECTING, 0, 0, KEYDEST_GAME, ""},
        {"single player on our own server", "0", "0", CONN_ACTIVE, 2, 0, KEYDEST_GAME, ""},
        {"deathmatch on our own server", "0", "1", CONN_ACTIVE, 2, 0, KEYDEST_CONSOLE, ""},
        {"someone else's server", "0", "0", CONN_ACTIVE, 0, 0, KEYDEST_CONSOLE, ""},
        {"developer, disconnected: start the game", "1", "0", CONN_DISCONNECTED, 0, 0, KEYDEST_GAME, "d1;"},
        {"developer, single player", "1", "0", CONN_ACTIVE, 2, 0, KEYDEST_CONSOLE, ""},
        {"a demo plays: stop it", "1", "0", CONN_ACTIVE, 0, 1, KEYDEST_GAME, "killserver;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cvar_SetString("developer", c.developer);
        Cvar_SetString("deathmatch", c.deathmatch);
        Com_WriteServerState(c.server_state);
        cls.state = c.state;
        // An earlier case may have left the console holding the keys, and the toggle would then
        // close it instead of trying to open it.
        cls.key_dest = KEYDEST_GAME;
        cl.attract_loop = c.attract;
        g_ran.clear();
        Toggle();
        EXPECT_EQ(cls.key_dest, c.dest_after);
        EXPECT_EQ(g_ran, c.ran);
    }
}

TEST_F(ConsoleCommands, ToggleOpensAndClosesAndPausesOurOwnSinglePlayerGame) {
    Cvar_SetString("developer", "1");
    Com_WriteServerState(2);
    MakeActive();
    strcpy(keys.lines[keys.edit_line], "]half typed");
    // The prompt character plus the ten of "half typed" put the cursor at 11, just past the text.
    keys.line_pos = 11;
    cls.disable_screen = 1234;
    // The clock must be non-zero before the print, or the row's time would be 0 anyway and the
    // notify check below would prove nothing.
    cls.real_time = 500;
    Con_AddText("a notify line\n");
    Menu_Main();   // an open menu closes

    Toggle();
    EXPECT_EQ(cls.key_dest, KEYDEST_CONSOLE);
    EXPECT_STREQ(Cvar_String("paused"), "1");
    EXPECT_EQ(cls.disable_screen, 0);                      // the loading plaque ends
    EXPECT_EQ(keys.line_pos, 1);                           // the input line starts empty
    EXPECT_STREQ(keys.lines[keys.edit_line], "]");
    for (float t : con_state.row_times) ASSERT_EQ(t, 0);   // no notify lines
    EXPECT_EQ(Menu_Depth(), 0);

    Toggle();
    EXPECT_EQ(cls.key_dest, KEYDEST_GAME);
    EXPECT_STREQ(Cvar_String("paused"), "0");
    EXPECT_EQ(Menu_Depth(), 0);

    // Several players: opening the console does not pause.
    Cvar_SetString("maxclients", "4");
    // This toggle opens the console again; paused was left at "0" by the closing one, so a "1"
    // could only come from here.
    Toggle();
    EXPECT_STREQ(Cvar_String("paused"), "0");
}

TEST_F(ConsoleCommands, ChatModesAndToggleChat) {
    MakeActive();
    Cmd_ExecuteLine("messagemode");
    EXPECT_EQ(cls.key_dest, KEYDEST_MESSAGE);
    EXPECT_EQ(keys.chat_team, 0);
    // The focus is already on the message line, so chat_team is what tells the two modes apart.
    Cmd_ExecuteLine("messagemode2");
    EXPECT_EQ(cls.key_dest, KEYDEST_MESSAGE);
    EXPECT_EQ(keys.chat_team, 1);

    cls.key_dest = KEYDEST_GAME;
    Cmd_ExecuteLine("togglechat");
    EXPECT_EQ(cls.key_dest, KEYDEST_CONSOLE);
    Cmd_ExecuteLine("togglechat");
    EXPECT_EQ(cls.key_dest, KEYDEST_GAME);
    // Not in a game: the console stays.
    cls.state = CONN_CONNECTED;
    cls.key_dest = KEYDEST_CONSOLE;
    Cmd_ExecuteLine("togglechat");
    EXPECT_EQ(cls.key_dest, KEYDEST_CONSOLE);
}

TEST_F(ConsoleCommands, PrintsAndTheViewReachTheConsole) {
    cls.real_time = 100;
    Com_Print("through the common print\n");
    Con_AddText("through the client\n");
    // The row is read by its width and trimmed of padding. The second print sits on write_line
    // despite its newline, so the first is one row above.
    EXPECT_EQ(Trim(std::string(reinterpret_cast<const char*>(Con_RowText(con_state.write_line - 1)),
                               size_t(con_state.row_width))),
              "through the common print");
    EXPECT_EQ(Trim(std::string(reinterpret_cast<const char*>(Con_RowText(con_state.write_line)),
                               size_t(con_state.row_width))),
              "through the client");
    Con_SetChatHighlight(1);
    EXPECT_EQ(con_state.colour_mask, CON_HIGHLIGHT);
    // A negative count scrolls back: the bottom line shown drops one behind the line being
    // written, and Con_ScrollEnd makes them equal again.
    Con_Scroll(-1);
    EXPECT_EQ(con_state.bottom_line, con_state.write_line - 1);
    Con_ScrollEnd();
    EXPECT_EQ(con_state.bottom_line, con_state.write_line);

    // Clearing the notify lines (the view does at level start) zeroes every row's time.
    Con_ResetNotifyTimes();
    for (float t : con_state.row_times) ASSERT_EQ(t, 0);
    // The common layer ends the loading plaque through its seam.
    cls.disable_screen = 5;
    Com_Seams().scr_hide_loading_plaque();
    EXPECT_EQ(cls.disable_screen, 0);
}

}  // namespace
