// The menu framework and the menu stack over the null renderer's call log:
// cursor movement over separators, sliders and spin controls at their ends,
// text fields, the stack's cut-back, depth limit and pause, the single-player
// screens' slots and the credits scroll.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>

#include "engine/client/keys/key_dispatch.h"
#include "engine/client/menu/menu.h"
#include "engine/client/menu/menu_testing.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "tests/engine/client/screen/scr_test_env.h"

namespace {

class MenuTest : public scrtest::ClientScreen {
protected:
    void SetUp() override {
        ClientScreen::SetUp();
        Cvar_FindOrCreate("maxclients", "1", 0);
        Cvar_FindOrCreate("paused", "0", 0);
        Cvar_FindOrCreate("deathmatch", "0", 0);
        Cvar_FindOrCreate("skill", "1", 0);
        Menu_RegisterCommands();
        MakeActive();
    }
    void TearDown() override {
        M_CloseAllMenus();
        Com_WriteServerState(0);
        ClientScreen::TearDown();
    }
};

MenuAction Action(const char* name, int y) {
    MenuAction a{};
    a.generic.kind = MENUITEM_ACTION;
    a.generic.name = name;
    a.generic.y = y;
    return a;
}

MenuSeparator Separator() {
    MenuSeparator s{};
    s.generic.kind = MENUITEM_SEPARATOR;
    return s;
}

// ---- Framework ------------------------------------------------------------------

TEST_F(MenuTest, CursorSkipsSeparatorsAndWrapsBothWays) {
    MenuFramework m{};
    MenuSeparator s0 = Separator(), s2 = Separator(), s4 = Separator();
    MenuAction a1 = Action("one", 10), a3 = Action("three", 30);
    for (void* item : {static_cast<void*>(&s0.generic), static_cast<void*>(&a1.generic),
                       static_cast<void*>(&s2.generic), static_cast<void*>(&a3.generic),
                       static_cast<void*>(&s4.generic)})
        Menu_AppendItem(&m, item);
    struct Case {
        int from, key, to;
    } cases[] = {
        {3, K_DOWNARROW, 1},    // past the last item to the first selectable one
        {1, K_DOWNARROW, 3},    // over the separator between
        {1, K_UPARROW, 3},      // below 0 wraps to the end, then back over separators
        {3, K_TAB, 1},
        {1, K_KP_UPARROW, 3},
    };
    for (const Case& c : cases) {
        m.cursor = c.from;
        EXPECT_STREQ(Menu_StandardKey(&m, c.key), menu_move_sound);
        EXPECT_EQ(m.cursor, c.to) << c.from << " key " << c.key;
        ASSERT_NE(Menu_CurrentItem(&m), nullptr);
        EXPECT_NE(Menu_CurrentItem(&m)->kind, MENUITEM_SEPARATOR);
    }
}

TEST_F(MenuTest, EmptyMenusAndMenusOfSeparatorsOnlyAreSafe) {
    MenuFramework empty{};
    Menu_SkipSeparators(&empty, 1);
    Menu_SkipSeparators(&empty, -1);
    Menu_PlaceVertically(&empty);
    Menu_DrawItems(&empty);
    EXPECT_EQ(Menu_CurrentItem(&empty), nullptr);
    EXPECT_FALSE(Menu_Activate(&empty));
    Menu_Step(&empty, 1);
    EXPECT_EQ(Menu_StandardKey(&empty, K_DOWNARROW), menu_move_sound);

    MenuFramework seps{};
    MenuSeparator a = Separator(), b = Separator();
    Menu_AppendItem(&seps, &a.generic);
    Menu_AppendItem(&seps, &b.generic);
    for (int key : {K_DOWNARROW, K_UPARROW}) {
        Menu_StandardKey(&seps, key);   // one pass, then stops
        EXPECT_GE(seps.cursor, 0);
        EXPECT_LT(seps.cursor, 2);
    }
    // Keys with no menu move nothing and make no sound.
    EXPECT_EQ(Menu_StandardKey(nullptr, K_DOWNARROW), nullptr);
    EXPECT_EQ(Menu_StandardKey(nullptr, K_LEFTARROW), nullptr);
}

TEST_F(MenuTest, AppendDropsThe65thItemAndCountsListEntries) {
    static MenuAction actions[65];
    MenuFramework m{};
    for (auto& a : actions) {
        a = Action("a", 0);
        Menu_AppendItem(&m, &a.generic);
    }
    EXPECT_EQ(m.item_count, 64);
    EXPECT_EQ(m.slot_count, 64);
    EXPECT_EQ(actions[64].generic.parent, nullptr);

    const char* entries[] = {"x", "y", "z", nullptr};
    MenuList list{};
    list.generic.kind = MENUITEM_LIST;
    list.entries = entries;
    MenuFramework m2{};
    Menu_AppendItem(&m2, &list.generic);
    Menu_AppendItem(&m2, &actions[0].generic);
    EXPECT_EQ(m2.slot_count, 4);
}

TEST_F(MenuTest, SliderClampsOnlyWhenItSlides) {
    MenuFramework m{};
    MenuSlider s{};
    s.generic.kind = MENUITEM_SLIDER;
    s.generic.name = "volume";
    s.min_value = 0;
    s.max_value = 1;
    s.current_value = 1.5f;
    Menu_AppendItem(&m, &s.generic);
    TakeLog();
    Menu_DrawItems(&m);
    // The knob (131) sits at the right end: x + 24 + 72, shifted by a fifth of 640.
    EXPECT_EQ(Count(TakeLog(), "DrawCharMenu " + std::to_string(128 + 24 + 72) + " 0 131"), 1);
    EXPECT_EQ(s.current_value, 1.5f);
    Menu_StandardKey(&m, K_RIGHTARROW);
    EXPECT_EQ(s.current_value, 1.0f);
    Menu_StandardKey(&m, K_LEFTARROW);
    Menu_StandardKey(&m, K_LEFTARROW);
    EXPECT_EQ(s.current_value, 0.0f);
}

TEST_F(MenuTest, SpinControlsStayInsideTheirList) {
    const char* entries[] = {"no", "yes", nullptr};
    const char* none[] = {nullptr};
    struct Case {
        const char** list;
        int start, direction, expect;
    } cases[] = {
        {entries, 1, 1, 1},     // at the last entry, right stays
        {entries, 0, -1, 0},    // at the first, left stays
        {entries, 0, 1, 1},
        {entries, 7, 1, 1},     // remembered beyond a shrunk list
        {entries, -3, -1, 0},
        {none, 0, 1, 0},        // empty list
        {none, 0, -1, 0},
    };
    for (const Case& c : cases) {
        MenuFramework m{};
        MenuSpinControl s{};
        s.generic.kind = MENUITEM_SPINCONTROL;
        s.entries = c.list;
        s.current = c.start;
        Menu_AppendItem(&m, &s.generic);
        Menu_DrawItems(&m);   // an index outside the list draws no entry
        Menu_Step(&m, c.direction);
        EXPECT_EQ(s.current, c.expect) << c.start << " " << c.direction;
        Menu_DrawItems(&m);
    }
}

TEST_F(MenuTest, LongEntriesAreCutAndTwoLineEntriesDrawTwoRows) {
    const std::string long_entry(300, 'w');
    const char* entries[] = {long_entry.c_str(), "top\nbottom", nullptr};
    MenuFramework m{};
    MenuSpinControl s{};
    s.generic.kind = MENUITEM_SPINCONTROL;
    s.entries = entries;
    Menu_AppendItem(&m, &s.generic);
    m.cursor = 1;   // no cursor drawn over the rows
    TakeLog();
    Menu_DrawItems(&m);
    EXPECT_EQ(Count(TakeLog(), "DrawCharMenu"), MENU_ENTRY_MAX);
    s.current = 1;
    Menu_DrawItems(&m);
    int rows[2] = {0, 0};
    for (const std::string& line : TakeLog()) {
        int x = 0, y = 0, c = 0;
        if (sscanf(line.c_str(), "DrawCharMenu %d %d %d", &x, &y, &c) == 3 && (y == 0 || y == 10)) ++rows[y / 10];
    }
    EXPECT_EQ(rows[0], 3);
    EXPECT_EQ(rows[1], 6);
}

TEST_F(MenuTest, FieldEditing) {
    MenuField f{};
    f.generic.kind = MENUITEM_FIELD;
    f.length = 16;
    f.shown_chars = 10;
    // Sixteen typed characters fit; the view scrolls once the cursor passes 10.
    for (char c : std::string("abcdefghijklmnopq")) EXPECT_TRUE(Menu_FieldKey(&f, c));
    EXPECT_STREQ(f.buffer, "abcdefghijklmnop");
    EXPECT_EQ(f.cursor, 16);
    EXPECT_EQ(f.first_shown, 6);
    // Backspace removes before the cursor and scrolls back.
    EXPECT_TRUE(Menu_FieldKey(&f, K_BACKSPACE));
    EXPECT_STREQ(f.buffer, "abcdefghijklmno");
    EXPECT_EQ(f.first_shown, 5);
    // Keys the menu handles, and keys above 127 other than the keypad.
    for (int key : {K_TAB, K_ENTER, K_ESCAPE, K_KP_ENTER, K_UPARROW, K_F1}) EXPECT_FALSE(Menu_FieldKey(&f, key));
    // Keypad keys type their characters.
    MenuField n{};
    n.generic.kind = MENUITEM_FIELD;
    n.generic.flags = MENU_FLAG_NUMBERS_ONLY;
    n.length = 5;
    n.shown_chars = 5;
    EXPECT_TRUE(Menu_FieldKey(&n, K_KP_END));
    EXPECT_TRUE(Menu_FieldKey(&n, '7'));
    EXPECT_FALSE(Menu_FieldKey(&n, 'a'));   // digits only: the menu gets the letter
    EXPECT_STREQ(n.buffer, "17");
    // Ctrl+V without clipboard text: the key is used, nothing pasted.
    keys.down[K_CTRL] = 1;
    EXPECT_TRUE(Menu_FieldKey(&n, 'v'));
    keys.down[K_CTRL] = 0;
    EXPECT_STREQ(n.buffer, "17");
}

TEST_F(MenuTest, FieldPositionsBeyondItsTextAreKeptInside) {
    MenuFramework m{};
    MenuField f{};
    f.generic.kind = MENUITEM_FIELD;
    f.length = 200;
    f.shown_chars = 500;
    f.cursor = 70;
    f.first_shown = 75;
    strcpy(f.buffer, "short");
    Menu_AppendItem(&m, &f.generic);
    Menu_DrawItems(&m);
    EXPECT_LE(f.cursor, 5);
    EXPECT_LE(f.first_shown, 5);
    for (int i = 0; i < 100; ++i) Menu_FieldKey(&f, 'x');
    EXPECT_EQ(strlen(f.buffer), size_t(MENU_FIELD_SIZE - 1));
    Menu_DrawItems(&m);
}

TEST_F(MenuTest, StatusLineCentresTheItemTextOrTheMenuText) {
    MenuFramework m{};
    MenuAction a = Action("go", 0);
    a.generic.status_bar = "abcd";
    Menu_AppendItem(&m, &a.generic);
    m.status_bar = "menu";
    Menu_DrawItems(&m);
    scrtest::Lines log = TakeLog();
    EXPECT_EQ(Count(log, "FillRect 0 472 640 8 2"), 1);
    // x = 8 * (640 / 16 - 2) + 640 / 5
    EXPECT_EQ(Count(log, "DrawCharMenu " + std::to_string(8 * 38 + 128) + " 472 97"), 1);
    m.cursor = 5;
    Menu_DrawItems(&m);
    log = TakeLog();
    EXPECT_EQ(Count(log, "DrawCharMenu " + std::to_string(8 * 38 + 128) + " 472 109"), 1);
}

// ---- Stack -------------------------------------------------------------------

template <int N>
void DrawN() {}
template <int N>
const char* KeyN(int) {
    return nullptr;
}

TEST_F(MenuTest, StackCutsBackToAnOpenScreenAndTheNinthIsFatal) {
    Menu_Main();
    Menu_Game();
    EXPECT_EQ(Menu_Depth(), 2);
    Menu_Main();
    EXPECT_EQ(Menu_Depth(), 1);
    M_CloseAllMenus();

    M_PushMenu(DrawN<1>, KeyN<1>);
    M_PushMenu(DrawN<2>, KeyN<2>);
    M_PushMenu(DrawN<3>, KeyN<3>);
    M_PushMenu(DrawN<4>, KeyN<4>);
    M_PushMenu(DrawN<5>, KeyN<5>);
    M_PushMenu(DrawN<6>, KeyN<6>);
    M_PushMenu(DrawN<7>, KeyN<7>);
    M_PushMenu(DrawN<8>, KeyN<8>);
    EXPECT_EQ(Menu_Depth(), 8);
    EXPECT_EXIT(M_PushMenu(DrawN<9>, KeyN<9>), ::testing::ExitedWithCode(1), "M_PushMenu: MAX_MENU_DEPTH");
    // An open one is no new layer: the stack is cut back to it.
    M_PushMenu(DrawN<3>, KeyN<3>);
    EXPECT_EQ(Menu_Depth(), 3);
    // Screens opened by their commands: the last one cuts back to the first.
    M_CloseAllMenus();
    Cbuf_AddText("menu_main\nmenu_game\nmenu_loadgame\nmenu_credits\nmenu_quit\nmenu_main\n");
    Cbuf_ExecuteAll();
    EXPECT_EQ(Menu_Depth(), 1);
    M_PopMenu();
    EXPECT_EQ(Menu_Depth(), 0);
    EXPECT_EQ(cls.key_dest, KEYDEST_GAME);
}

TEST_F(MenuTest, PopOfAnEmptyStackIsFatalAKeyWithoutAScreenCloses) {
    EXPECT_EXIT(M_PopMenu(), ::testing::ExitedWithCode(1), "M_PopMenu: depth < 1");
    cls.key_dest = KEYDEST_MENU;
    Menu_KeyEvent('x');
    EXPECT_EQ(cls.key_dest, KEYDEST_GAME);
    EXPECT_EQ(Menu_Depth(), 0);
}

TEST_F(MenuTest, OneLocalPlayerPausesWhileMenusShow) {
    struct Case {
        int server_state;
        const char* maxclients;
        const char* paused;
    } cases[] = {{1, "1", "1"}, {1, "4", "0"}, {0, "1", "0"}};
    for (const Case& c : cases) {
        Com_WriteServerState(c.server_state);
        Cvar_SetString("maxclients", c.maxclients);
        Menu_Main();
        EXPECT_STREQ(Cvar_String("paused"), c.paused) << c.server_state << " " << c.maxclients;
        M_CloseAllMenus();
        EXPECT_STREQ(Cvar_String("paused"), "0");
    }
}

TEST_F(MenuTest, MainMenuDrawsTheBackdropAndHidesTheView) {
    Menu_Main();
    EXPECT_EQ(cls.key_dest, KEYDEST_MENU);
    TakeLog();
    Menu_DrawActive();
    const scrtest::Lines log = TakeLog();
    EXPECT_EQ(Count(log, "DimScreen"), 1);
    EXPECT_EQ(Count(log, "DrawPicStretched 0 0 640 480 /pics/backround.tga"), 1);
    EXPECT_EQ(Count(log, "DrawPicStretchedAlpha 349 373 "), 1);
    EXPECT_EQ(Menu_MainShown(), 1);
    // Up from the first item wraps to quit.
    Menu_KeyEvent(K_UPARROW);
    Menu_KeyEvent(K_ENTER);
    Menu_DrawActive();
    EXPECT_EQ(Count(TakeLog(), "FillRectColor 0 0 640 480 0 0 0 1"), 1);
    Menu_KeyEvent('n');
    EXPECT_EQ(Menu_Depth(), 1);
    Menu_KeyEvent(K_ESCAPE);
    EXPECT_EQ(Menu_Depth(), 0);
    EXPECT_EQ(Menu_MainShown(), 0);
}

TEST_F(MenuTest, SkillsStartANewGame) {
    Menu_Main();
    Menu_Game();
    Menu_DrawActive();
    Menu_KeyEvent(K_DOWNARROW);   // from "medio" to "dif~cil"
    Cvar_SetString("deathmatch", "1");
    Menu_KeyEvent(K_ENTER);
    EXPECT_STREQ(Cvar_String("skill"), "3");
    EXPECT_STREQ(Cvar_String("deathmatch"), "0");
    EXPECT_EQ(cl.server_count, -1);
    EXPECT_EQ(Menu_Depth(), 0);
    EXPECT_EQ(cls.key_dest, KEYDEST_GAME);
}

TEST_F(MenuTest, SaveSlotsReadTheirCommentOrReadEmpty) {
    const std::string comment32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    reftest::WriteFile(Game() / "save" / "save1" / "server.ssv",
                       reftest::Bytes(comment32.begin(), comment32.end()));
    reftest::WriteFile(Game() / "save" / "save2" / "server.ssv", reftest::Bytes{'s', 'h'});
    const std::string longer = comment32 + "and more that is not the comment";
    reftest::WriteFile(Game() / "save" / "save3" / "server.ssv", reftest::Bytes(longer.begin(), longer.end()));
    SaveSlots_Scan();
    EXPECT_STREQ(SaveSlots_Name(0), "<VAC~O>");
    EXPECT_FALSE(SaveSlots_Valid(0));
    EXPECT_EQ(std::string(SaveSlots_Name(1)), comment32);
    EXPECT_STREQ(SaveSlots_Name(2), "sh");
    EXPECT_TRUE(SaveSlots_Valid(2));
    EXPECT_EQ(std::string(SaveSlots_Name(3)), comment32);

    // Loading: an empty slot closes the menus and loads nothing; a saved one loads.
    Cmd_AddCommand("load", [] { reftest::RecordConsole((std::string("ran load ") + Cmd_Arg(1) + "\n").c_str()); });
    Menu_LoadGame();
    Menu_KeyEvent(K_ENTER);   // slot 0
    Cbuf_ExecuteAll();
    EXPECT_EQ(Menu_Depth(), 0);
    EXPECT_EQ(TakeConsole().find("ran load"), std::string::npos);
    Menu_LoadGame();
    Menu_KeyEvent(K_DOWNARROW);
    Menu_KeyEvent(K_DOWNARROW);
    Menu_KeyEvent(K_ENTER);   // slot 2
    Cbuf_ExecuteAll();
    EXPECT_NE(TakeConsole().find("ran load save2"), std::string::npos);
}

TEST_F(MenuTest, SaveMenuNeedsALocalServer) {
    Cbuf_AddText("menu_savegame\n");
    Cbuf_ExecuteAll();
    EXPECT_EQ(Menu_Depth(), 0);
    EXPECT_NE(cls.key_dest, KEYDEST_MENU);
    Com_WriteServerState(2);
    Cbuf_AddText("menu_savegame\n");
    Cbuf_ExecuteAll();
    EXPECT_EQ(Menu_Depth(), 1);
}

TEST_F(MenuTest, CreditsRiseAndStartAgain) {
    cls.real_time = 1000;
    Menu_Credits();
    Menu_DrawActive();
    // At the start every line is below the screen.
    EXPECT_EQ(Count(TakeLog(), "DrawChar "), 0);
    cls.real_time = 1000 + 4000;   // 100 pixels up
    Menu_DrawActive();
    EXPECT_GT(Count(TakeLog(), "DrawChar "), 0);
    cls.real_time = 1000 + 200000;   // long gone: starts again from the bottom
    Menu_DrawActive();
    TakeLog();
    Menu_DrawActive();
    EXPECT_EQ(Count(TakeLog(), "DrawChar "), 0);
    EXPECT_STREQ(Menu_StandardKey(nullptr, 'q'), nullptr);
    Menu_KeyEvent(K_ESCAPE);
    EXPECT_EQ(Menu_Depth(), 0);
}

// A long walk through every screen by the keys a player has (arrows, Tab,
// Enter, Escape), starting again with Escape whenever the menus close: the
// stack never nests past its limit (the ninth would end the program) and no
// Escape pops an empty stack (that too would end it).
TEST_F(MenuTest, NoWalkThroughTheScreensNestsNineDeepOrPopsAnEmptyStack) {
    const int keys[] = {K_UPARROW, K_DOWNARROW, K_DOWNARROW, K_DOWNARROW, K_DOWNARROW, K_LEFTARROW,
                        K_RIGHTARROW, K_TAB, K_ENTER, K_ENTER, K_ENTER, K_ESCAPE};
    for (const char* list : {"maps.lst", "teammaps.lst"}) {
        const std::string text = "sample \"The Sample Level\"\n";
        reftest::WriteFile(Game() / list, reftest::Bytes(text.begin(), text.end()));
    }
    std::mt19937 pick(68);
    int deepest = 0;
    uint32_t time = 1000;
    for (int i = 0; i < 20000; ++i) {
        const int key = cls.key_dest == KEYDEST_MENU ? keys[pick() % std::size(keys)] : K_ESCAPE;
        Key_HandleEvent(key, 1, time++);
        Key_HandleEvent(key, 0, time++);
        // What the screens queue (a level, a connection, a save) is not run.
        Cbuf_Create();
        ASSERT_LE(Menu_Depth(), MAX_MENU_DEPTH) << "after key " << key << " at step " << i;
        deepest = std::max(deepest, Menu_Depth());
    }
    // The walk went through the nested screens (main, multiplayer, start
    // server, deathmatch flags).
    EXPECT_GE(deepest, 4);
}

}  // namespace
