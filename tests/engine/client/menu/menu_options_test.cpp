// The options and key bindings screens: rows that are absent move the later
// ones up, switches and sliders write their variables at once, and keys are
// found, bound and cleared by the command they run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/client/menu/menu.h"
#include "engine/client/menu/menu_testing.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "tests/engine/client/screen/scr_test_env.h"

namespace {

class MenuOptions : public scrtest::ClientScreen {
protected:
    void SetUp() override {
        ClientScreen::SetUp();
        for (const char* name : {"maxclients", "paused", "developer", "cl_parental_lock", "cl_physical_memory",
                                 "s_volume", "lookspring", "crosshair", "m_pitch", "sensitivity"})
            Cvar_FindOrCreate(name, "0", 0);
        Cvar_SetString("maxclients", "1");
        Cvar_SetString("cl_physical_memory", "128");
        Cvar_SetString("sensitivity", "3");
        Menu_RegisterCommands();
        if (!Cmd_Exists("bind")) Key_Setup();
        MakeActive();
    }
    void TearDown() override {
        M_CloseAllMenus();
        ClientScreen::TearDown();
    }

    // Rows of menu text by screen y: highlighted characters (labels) and plain
    // ones (values and plain labels), each read left to right with a blank for
    // every skipped cell.
    struct Rows {
        std::map<int, std::string> labels, values;
    };
    Rows Draw() {
        TakeLog();
        Menu_DrawActive();
        std::map<int, std::map<int, int>> cells[2];
        for (const std::string& line : TakeLog()) {
            int x = 0, y = 0, c = 0;
            if (sscanf(line.c_str(), "DrawCharMenu %d %d %d", &x, &y, &c) != 3) continue;
            // Glyphs below the printable range (slider pieces, cursors) are skipped.
            if ((c & 127) < 32) continue;
            cells[c >= 128 ? 0 : 1][y][x] = c & 127;
        }
        Rows rows;
        for (int kind = 0; kind < 2; ++kind)
            for (const auto& [y, row] : cells[kind]) {
                std::string text;
                int next_x = row.begin()->first;
                for (const auto& [x, c] : row) {
                    for (; next_x < x; next_x += 8) text += ' ';
                    text += char(c);
                    next_x = x + 8;
                }
                (kind == 0 ? rows.labels : rows.values)[y] = text;
            }
        return rows;
    }
    static int RowOf(const Rows& rows, const std::string& label) {
        for (const auto* map : {&rows.labels, &rows.values})
            for (const auto& [y, text] : *map)
                if (text == label) return y;
        return -1000;
    }
    static void Key(int key) {
        Menu_KeyEvent(key);
        Cbuf_ExecuteAll();
    }
};

TEST_F(MenuOptions, AbsentRowsMoveTheLaterRowsUp) {
    struct Case {
        const char* parental_lock;
        const char* memory;
        const char* developer;
        int compatibility_row;   // below the volume slider
        bool console_row;
    } cases[] = {
        {"0", "128", "0", 30, false},
        {"1", "128", "0", 20, false},
        {"0", "64", "0", 20, false},
        {"1", "32", "1", 10, true},
    };
    for (const Case& c : cases) {
        Cvar_SetString("cl_parental_lock", c.parental_lock);
        Cvar_SetString("cl_physical_memory", c.memory);
        Cvar_SetString("developer", c.developer);
        Menu_Options();
        const Rows rows = Draw();
        const int volume = RowOf(rows, "volumen efectos");
        EXPECT_EQ(RowOf(rows, "sound compatibility") - volume, c.compatibility_row) << c.parental_lock << c.memory;
        EXPECT_EQ(RowOf(rows, "m`sica cd") >= volume, c.parental_lock[0] == '0');
        EXPECT_EQ(RowOf(rows, "calidad sonido") >= volume, atoi(c.memory) > 64);
        EXPECT_EQ(RowOf(rows, "abrir consola") >= volume, c.console_row);
        // The last rows keep their distance to the compatibility row.
        EXPECT_EQ(RowOf(rows, "reset defaults") - RowOf(rows, "sound compatibility"), 240);
        M_CloseAllMenus();
    }
}

int NoItems(int, int, PatchMenuItem*) { return 0; }

// With the library its video screen holds the explosions, the directional
// lighting (three settings, which this screen's yes/no would overwrite) and
// the blood time; the alt-tab row covers alt-enter too.
TEST_F(MenuOptions, WithTheLibraryTheVideoRowsLeaveThisScreen) {
    for (const bool library : {false, true}) {
        SCOPED_TRACE(library ? "library" : "no library");
        engine_patch_record.menu.item_info = library ? NoItems : nullptr;
        Menu_Options();
        const Rows rows = Draw();
        for (const char* moved : {"explosiones", "iluminaci^n direccional", "blood time"})
            EXPECT_EQ(RowOf(rows, moved) != -1000, !library) << moved;
        EXPECT_NE(RowOf(rows, library ? "allow alt-tab/enter" : "allow alt-tab"), -1000);
        M_CloseAllMenus();
    }
    engine_patch_record.menu.item_info = nullptr;
}

std::vector<int> g_library_chars;
void LibraryChar(int, int, int ch, int) { g_library_chars.push_back(ch); }
int LibraryCursor(int waiting, int) { return waiting ? 189 : 12; }

// With the library's menu characters the key-binding cursor is drawn by
// them, like every other menu character.
TEST_F(MenuOptions, TheBindingCursorFollowsTheLibrarysCharacters) {
    engine_patch_record.menu.draw_menu_char = LibraryChar;
    engine_patch_record.menu.cursor_glyph = LibraryCursor;
    g_library_chars.clear();
    Menu_Keys();
    Draw();
    EXPECT_NE(std::find(g_library_chars.begin(), g_library_chars.end(), 12), g_library_chars.end());
    M_CloseAllMenus();
    engine_patch_record.menu.draw_menu_char = nullptr;
    engine_patch_record.menu.cursor_glyph = nullptr;
}

TEST_F(MenuOptions, SwitchesAndSlidersWriteTheirVariablesAtOnce) {
    Cvar_SetString("s_volume", "0.5");
    Cvar_SetString("lookspring", "1");
    Cvar_SetString("crosshair", "12");
    Cvar_SetString("m_pitch", "0.022");
    Menu_Options();
    Rows rows = Draw();
    // A crosshair of 12 is kept and shows the last entry.
    EXPECT_STREQ(Cvar_String("crosshair"), "12");
    EXPECT_EQ(rows.values[RowOf(rows, "crosshair")], "{ngulo");

    Key(K_RIGHTARROW);   // the volume slider
    EXPECT_FLOAT_EQ(Cvar_Value("s_volume"), 0.6f);
    // Down to "lookspring" (compatibility, mouse speed, always run, invert, lookspring).
    for (int i = 0; i < 7; ++i) Key(K_DOWNARROW);
    rows = Draw();
    Key(K_RIGHTARROW);   // already "s~": the variable still flips
    EXPECT_EQ(Cvar_Value("lookspring"), 0);
    Key(K_UPARROW);
    Key(K_RIGHTARROW);   // invert mouse
    EXPECT_FLOAT_EQ(Cvar_Value("m_pitch"), -0.022f);
    // Out-of-range switches are clamped and written back when the screen opens.
    Cvar_SetString("lookspring", "7");
    Menu_Options();
    EXPECT_STREQ(Cvar_String("lookspring"), "1");
}

TEST_F(MenuOptions, EscapeWritesTheConfiguration) {
    std::error_code ec;
    std::filesystem::remove(Game() / "config.cfg", ec);
    Menu_Main();
    Menu_Options();
    Key(K_ESCAPE);
    EXPECT_TRUE(std::filesystem::exists(Game() / "config.cfg"));
    EXPECT_EQ(Menu_Depth(), 1);
}

TEST_F(MenuOptions, KeysShowTwoBindingsAndRebindWithEnter) {
    Key_SetBinding('a', "+attack");
    Key_SetBinding('b', "+attack;wait");   // a prefix match counts
    Key_SetBinding('c', "+attack");
    Key_SetBinding('z', "+forward");
    Menu_Keys();
    Rows rows = Draw();
    EXPECT_EQ(rows.values[RowOf(rows, "attack")], "a o b");
    EXPECT_EQ(rows.values[RowOf(rows, "next weapon")], "???");

    // Enter on a command with two keys clears all of them, then waits.
    Key(K_ENTER);
    EXPECT_TRUE(Menu_KeysWaiting());
    for (int k : {'a', 'b', 'c'}) EXPECT_EQ(keys.bindings[k] && keys.bindings[k][0], false) << char(k);
    Key('k');
    EXPECT_FALSE(Menu_KeysWaiting());
    ASSERT_NE(keys.bindings['k'], nullptr);
    EXPECT_STREQ(keys.bindings['k'], "+attack");
    // Escape while waiting binds nothing and leaves the screen open.
    Key(K_DOWNARROW);
    Key(K_DOWNARROW);   // "adelante"
    Key(K_ENTER);
    Key(K_ESCAPE);
    EXPECT_FALSE(Menu_KeysWaiting());
    EXPECT_EQ(Menu_Depth(), 1);
    EXPECT_STREQ(keys.bindings['z'], "+forward");
    // Backspace clears; on an action without keys it changes nothing.
    Key(K_BACKSPACE);
    EXPECT_TRUE(!keys.bindings['z'] || !keys.bindings['z'][0]);
    Key(K_BACKSPACE);
    Key(K_ESCAPE);
    EXPECT_EQ(Menu_Depth(), 0);
}

TEST_F(MenuOptions, KeysScreenPlacesItsLastThreeActionsBelowAGap) {
    Menu_Keys();
    const Rows rows = Draw();
    const int first = RowOf(rows, "attack");
    EXPECT_EQ(RowOf(rows, "reload") - first, 27 * 9);
    EXPECT_EQ(RowOf(rows, "Positivo / Seguir") - first, 261);
    EXPECT_EQ(RowOf(rows, "Negativo / Esperar") - first, 279);
}

}  // namespace
