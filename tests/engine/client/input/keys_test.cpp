// Keys: names, the binding commands, routing of key events by destination,
// "+"/"-" commands with key number and time, the console line editor with
// history and completion, the chat line, and writing the bindings.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/engine/client/cl_test_env.h"
#include "engine/client/console/console.h"
#include "engine/client/menu/menu.h"
#include "engine/client/menu/menu_testing.h"
#include "engine/client/keys/key_dispatch.h"
#include "shared/patch_record.h"
#include "engine/foundation/foundation_testing.h"

namespace {

using clenv::Has;

std::vector<std::string> ran;   // command lines the buffer ran through the recorders

void Recorder() {
    std::string line;
    for (int i = 0; i < Cmd_ArgCount(); ++i) line += (i ? " " : "") + std::string(Cmd_Arg(static_cast<unsigned>(i)));
    ran.push_back(line);
}

class ClKeys : public ::testing::Test {
protected:
    void SetUp() override {
        clenv::Start();
        static bool registered = false;
        if (!registered) {
            for (const char* name : {"rec", "+rec", "-rec", "+shifted", "-shifted", "clear"})
                Cmd_AddCommand(name, Recorder);
            registered = true;
        }
        ran.clear();
        M_CloseAllMenus();   // a case may end with a menu open
        cls.state = CONN_ACTIVE;
        cls.key_dest = KEYDEST_GAME;
    }
    static void Run() { Cbuf_ExecuteAll(); }
    static void Press(int key, uint32_t time = 1000) { Key_HandleEvent(key, 1, time); }
    static void Release(int key, uint32_t time = 1010) { Key_HandleEvent(key, 0, time); }
    static void Type(const std::string& text) {
        for (char c : text) {
            Press(static_cast<unsigned char>(c));
            Release(static_cast<unsigned char>(c));
        }
    }
    static bool MainMenuOpen() { return cls.key_dest == KEYDEST_MENU && Menu_Depth() == 1; }
    static std::string Line() { return keys.lines[keys.edit_line]; }
};

TEST_F(ClKeys, NamesAndNumbers) {
    struct Case {
        const char* text;
        int key;
    };
    const Case cases[] = {
        {"TAB", 9},        {"tab", 9},       {"a", 'a'},       {"SEMICOLON", 59}, {"AUX32", 238},
        {"MWHEEL_U", 240}, {"MWHEEL_D", 239}, {"kp_enter", 169}, {"PAUSE", 255},    {"JOY1", 203},
        {"", -1},          {"nope", -1},     {"F12", 146},     {"B_SPACE", 127},  {"SPACE", 32},
        {"MWHEEL_L", -1},  {"mwheel_r", -1},  {"MOUSE4", -1},    {"MOUSE5", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Key_TextToKeyNumber(c.text), c.key);
    }
    // The table's 88 names and no more; the patch library's input (five
    // mouse buttons) names its wheel tilt and extra buttons too.
    int named = 0;
    for (int k = 0; k < KEY_COUNT; ++k) named += Key_KeyNumberToText(k)[0] != '<' && (k < 33 || k > 126);
    EXPECT_EQ(named, 88 - 1);   // SEMICOLON reads as ';'
    EXPECT_STREQ(Key_KeyNumberToText(243), "<UNKNOWN KEYNUM>");
    engine_patch_record.client.mouse_buttons = 5;
    for (const Case& c : {Case{"MWHEEL_L", 241}, Case{"mwheel_r", 242}, Case{"MOUSE4", 243}, Case{"MOUSE5", 244}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Key_TextToKeyNumber(c.text), c.key);
    }
    EXPECT_STREQ(Key_KeyNumberToText(243), "MOUSE4");
    engine_patch_record.client.mouse_buttons = 3;
    EXPECT_STREQ(Key_KeyNumberToText('a'), "a");
    EXPECT_STREQ(Key_KeyNumberToText(59), ";");
    EXPECT_STREQ(Key_KeyNumberToText(32), "SPACE");
    EXPECT_STREQ(Key_KeyNumberToText(-1), "<KEY NOT FOUND>");
    EXPECT_STREQ(Key_KeyNumberToText(153), "<UNKNOWN KEYNUM>");
    EXPECT_STREQ(Key_KeyNumberToText(238), "AUX32");
    // Every named key reads back as itself.
    for (int k = 0; k < KEY_COUNT; ++k) {
        const std::string name = Key_KeyNumberToText(k);
        if (name[0] == '<') continue;
        EXPECT_EQ(Key_TextToKeyNumber(name.c_str()), k) << name;
    }
}

TEST_F(ClKeys, BindingCommands) {
    struct Case {
        const char* line;
        const char* output;
    };
    const Case cases[] = {
        {"bind", "bind <key> [command] : attach a command to a key\n"},
        {"bind nokey x", "\"nokey\" isn't a valid key\n"},
        {"bind q", "\"q\" is not bound\n"},
        {"bind q say  hello   there", ""},
        {"bind q", "\"q\" = \"say hello there\"\n"},
        {"bind TAB +rec", ""},
        {"bindlist", "TAB \"+rec\"\nq \"say hello there\"\n"},
        {"unbind", "unbind <key> : remove commands from a key\n"},
        {"unbind nokey", "\"nokey\" isn't a valid key\n"},
        {"unbind q", ""},
        {"bind q", "\"q\" is not bound\n"},
        {"unbindall", ""},
        {"bind TAB", "\"TAB\" is not bound\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        clenv::console.clear();
        Cmd_ExecuteLine(c.line);
        EXPECT_EQ(clenv::console, c.output);
    }
}

TEST_F(ClKeys, ButtonBindingsSendOnePressAndOneReleaseWithKeyAndTime) {
    Key_SetBinding('w', "+rec");
    Press('w', 1000);
    Press('w', 1033);   // auto-repeat
    Press('w', 1066);
    Release('w', 1100);
    Run();
    EXPECT_EQ(ran, (std::vector<std::string>{"+rec 119 1000", "-rec 119 1100"}));
    EXPECT_EQ(keys.any_key_down, 0);

    // A command binding runs as it is.
    ran.clear();
    Key_SetBinding('e', "rec one;rec two");
    Press('e');
    Release('e');
    Run();
    EXPECT_EQ(ran, (std::vector<std::string>{"rec one", "rec two"}));
}

TEST_F(ClKeys, ConsoleTakesTypingKeysButReleasesStillReachButtons) {
    Key_SetBinding('w', "+rec");
    Key_SetBinding(K_F1, "rec help");
    cls.key_dest = KEYDEST_CONSOLE;
    Press('w');
    Run();
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(Line(), "]w");
    Release('w');
    Press(K_F1);   // not a console key: its binding runs
    Run();
    EXPECT_EQ(ran, (std::vector<std::string>{"-rec 119 1010", "rec help"}));

    // In the game before the level is active, typing keys go to the console line.
    Key_ReleaseAll();
    Run();
    ran.clear();
    Key_ResetInputLine();
    cls.key_dest = KEYDEST_GAME;
    cls.state = CONN_CONNECTED;
    Press('w');
    Run();
    EXPECT_EQ(Line(), "]w");
    EXPECT_TRUE(ran.empty());

    // In a menu only Escape and the function keys run their bindings.
    Key_ReleaseAll();
    Run();
    ran.clear();
    Menu_Main();
    Press('w');
    Press(K_F1);
    Run();
    EXPECT_EQ(cls.key_dest, KEYDEST_MENU);
    EXPECT_EQ(ran, std::vector<std::string>{"rec help"});
}

TEST_F(ClKeys, ShiftReleasedFirstStillReleasesTheShiftedBinding) {
    Key_SetBinding('a', "+rec");
    Key_SetBinding('A', "+shifted");
    Press(K_SHIFT);
    Press('a');
    Release(K_SHIFT);
    Release('a', 1200);
    Run();
    EXPECT_EQ(ran, (std::vector<std::string>{"+rec 97 1000", "-rec 97 1200", "-shifted 97 1200"}));
}

TEST_F(ClKeys, EscapeConsoleKeyArrowsAndMouseKeys) {
    Press(K_ESCAPE);
    Release(K_ESCAPE);
    EXPECT_TRUE(MainMenuOpen());
    // Escape in the menu closes it.
    Press(K_ESCAPE);
    Release(K_ESCAPE);
    EXPECT_EQ(Menu_Depth(), 0);
    EXPECT_EQ(cls.key_dest, KEYDEST_GAME);

    // A layout on screen is put away first.
    cls.key_dest = KEYDEST_GAME;
    cl.frame.player_state.stats[13] = 1;
    Press(K_ESCAPE);
    Release(K_ESCAPE);
    EXPECT_EQ(Menu_Depth(), 0);
    cl.frame.player_state.stats[13] = 0;

    // Either console key opens the console in a game and closes it again.
    Press('`');
    Release('`');
    EXPECT_EQ(cls.key_dest, KEYDEST_CONSOLE);
    Press('~');
    Release('~');
    EXPECT_EQ(cls.key_dest, KEYDEST_GAME);

    // The arrows tell the server on their first down only.
    Key_SetBinding(K_LEFTARROW, "rec left");
    Press(K_LEFTARROW);
    Press(K_LEFTARROW);
    Release(K_LEFTARROW);
    EXPECT_EQ(Cbuf_PendingLength(), static_cast<int>(strlen("cmd putaway\ncmd leftarrow\nrec left\n")));

    // An unbound mouse key says so.
    clenv::console.clear();
    Press(K_MOUSE2);
    EXPECT_TRUE(Has(clenv::console, "MOUSE2 is unbound"));

    // During a demo any key stops it.
    cl.attract_loop = 1;
    Press('x');
    EXPECT_TRUE(MainMenuOpen());
}

TEST_F(ClKeys, WaitingForAKeyTakesTheNextDown) {
    Key_SetBinding('k', "rec k");
    keys.waiting_key = -1;
    Release('j');
    EXPECT_EQ(keys.waiting_key, -1);
    Press('k');
    EXPECT_EQ(keys.waiting_key, 'k');
    Run();
    EXPECT_TRUE(ran.empty());
}

TEST_F(ClKeys, ReleaseAllSendsReleasesWithTimeZero) {
    Key_SetBinding('w', "+rec");
    Press('w');
    Press('q');
    EXPECT_EQ(keys.any_key_down, 2);
    Key_ReleaseAll();
    Run();
    EXPECT_EQ(ran, (std::vector<std::string>{"+rec 119 1000", "-rec 119 0"}));
    EXPECT_EQ(keys.any_key_down, 0);
    EXPECT_EQ(keys.down['w'], 0);
    EXPECT_EQ(keys.repeats['q'], 0);
}

TEST_F(ClKeys, ConsoleLineEditor) {
    cls.key_dest = KEYDEST_CONSOLE;
    Type("/rec first");
    EXPECT_EQ(Line(), "]/rec first");
    Press(K_ENTER);
    Run();
    EXPECT_EQ(ran, std::vector<std::string>{"rec first"});
    EXPECT_TRUE(Has(clenv::console, "]/rec first\n"));
    EXPECT_EQ(Line(), "]");

    Type("rec second");
    Press(K_KP_ENTER);
    // Backspace never eats the prompt.
    Type("ab");
    for (int i = 0; i < 5; ++i) {
        Press(K_BACKSPACE);
        Release(K_BACKSPACE);
    }
    EXPECT_EQ(Line(), "]");
    EXPECT_EQ(keys.line_pos, 1);

    // History: back through the lines, forward again to an empty line.
    Press(K_UPARROW);
    Release(K_UPARROW);
    EXPECT_EQ(Line(), "]rec second");
    Press(K_UPARROW);
    Release(K_UPARROW);
    EXPECT_EQ(Line(), "]/rec first");
    Press(K_DOWNARROW);
    Release(K_DOWNARROW);
    EXPECT_EQ(Line(), "]rec second");
    Press(K_DOWNARROW);
    Release(K_DOWNARROW);
    EXPECT_EQ(Line(), "]");
    Press(K_DOWNARROW);   // already at the edit line
    Release(K_DOWNARROW);
    EXPECT_EQ(Line(), "]");
    // Past the oldest line the history wraps to the empty line after the edit line.
    for (int i = 0; i < 3; ++i) {
        Press(K_UPARROW);
        Release(K_UPARROW);
    }
    EXPECT_EQ(Line(), "]");
    EXPECT_EQ(keys.history_line, (keys.edit_line + 1) & (KEY_LINES - 1));
    Run();
    ran.clear();

    // Completion of a command name, then of a variable name.
    Type("bindl");
    Press(K_TAB);
    Release(K_TAB);
    EXPECT_EQ(Line(), "]/bindlist ");
    EXPECT_EQ(keys.line_pos, static_cast<int>(strlen("]/bindlist ")));
    Key_ResetInputLine();
    Type("cl_forw");
    Press(K_TAB);
    EXPECT_EQ(Line(), "]/cl_forwardspeed ");
    Release(K_TAB);

    // Keypad keys type their characters; Ctrl+L clears.
    Key_ResetInputLine();
    Press(K_KP_HOME);
    Release(K_KP_HOME);
    Press(K_KP_MINUS);
    Release(K_KP_MINUS);
    EXPECT_EQ(Line(), "]7-");
    ran.clear();
    Press(K_CTRL);
    Press('l');
    Release('l');
    Release(K_CTRL);
    Run();
    EXPECT_EQ(ran, std::vector<std::string>{"clear"});

    // Paging scrolls the console two lines at a time; End goes back to the newest line.
    con_state.row_width = -1;
    Con_FitToScreen();
    con_state.initialized = 1;
    for (int i = 0; i < 20; ++i) Con_AddText("scroll-back\n");
    Con_ScrollEnd();
    const int newest = con_state.write_line;
    Press(K_PGUP);
    Press(K_PGUP);   // auto-repeats
    Release(K_PGUP);
    EXPECT_EQ(con_state.bottom_line, newest - 4);
    Press(K_PGDN);
    Release(K_PGDN);
    EXPECT_EQ(con_state.bottom_line, newest - 2);
    Press(K_END);
    Release(K_END);
    EXPECT_EQ(con_state.bottom_line, newest);

    // The line holds at most 255 characters.
    Key_ResetInputLine();
    Type(std::string(300, 'z'));
    EXPECT_EQ(Line().size(), static_cast<size_t>(KEY_LINE_SIZE - 1));
}

TEST_F(ClKeys, ChatLine) {
    // "say" goes to the server: the reliable buffer shows what was sent.
    cls.key_dest = KEYDEST_MESSAGE;
    Type("hallo");
    Press(K_BACKSPACE);
    Release(K_BACKSPACE);
    Type("o all");
    Press(K_ENTER);
    Release(K_ENTER);
    Run();
    EXPECT_EQ(cls.key_dest, KEYDEST_GAME);
    EXPECT_EQ(keys.chat_length, 0);

    keys.chat_team = 1;
    cls.key_dest = KEYDEST_MESSAGE;
    Type("go");
    Press(K_ENTER);
    Release(K_ENTER);
    Run();

    cls.key_dest = KEYDEST_MESSAGE;
    Type("never sent");
    Press(K_ESCAPE);
    Run();
    EXPECT_EQ(cls.key_dest, KEYDEST_GAME);
    EXPECT_EQ(keys.chat[0], 0);

    std::vector<std::string> sent;
    const SizeBuffer& m = cls.channel.message;
    for (int i = 0; i < m.cur_size;) {
        EXPECT_EQ(m.data[i], CLMSG_STRINGCMD);
        const std::string text(reinterpret_cast<const char*>(m.data + i + 1));
        sent.push_back(text);
        i += static_cast<int>(text.size()) + 2;
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"say \"hallo all\"", "say_team \"go\""}));
}

TEST_F(ClKeys, SavedBindingsReadBackAsTheSameBindings) {
    Key_SetBinding(';', "rec semi");
    Key_SetBinding('q', "say \"hi\";quit");
    Key_SetBinding(K_MOUSE1, "+attack");
    Key_SetBinding('"', "rec quote");
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    Key_SaveBindings(f);
    rewind(f);
    std::string text;
    char line[2048];
    while (fgets(line, sizeof(line), f)) text += line;
    fclose(f);
    EXPECT_TRUE(Has(text, "bind SEMICOLON \"rec semi\"\n")) << text;
    EXPECT_TRUE(Has(text, "bind MOUSE1 \"+attack\"\n")) << text;
    // Quotes in a binding would end it early: they are dropped.
    EXPECT_TRUE(Has(text, "bind q \"say hi;quit\"\n")) << text;
    // A key whose name cannot be read back is left out.
    EXPECT_FALSE(Has(text, "rec quote")) << text;

    Cmd_ExecuteLine("unbindall");
    Cbuf_AddText(text.c_str());
    Run();
    EXPECT_TRUE(ran.empty());   // reading the file back runs none of the bindings
    EXPECT_STREQ(keys.bindings[';'], "rec semi");
    EXPECT_STREQ(keys.bindings['q'], "say hi;quit");
    EXPECT_STREQ(keys.bindings[K_MOUSE1], "+attack");
}

}  // namespace
