// The library's menu changes bound to the engine's menus over the null
// renderer's call log: the version text and the unsaved-settings warning,
// and the forced close that gives the current screen ESC exactly once.
#include <algorithm>
#include <cmath>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "engine/client/menu/menu.h"
#include "engine/client/menu/menu_testing.h"
#include "engine/foundation/cmd.h"
#include "platform/sdl_window.h"
#include "shared/patch_layout.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"
#include "patch/net/pt_browser.h"
#include "patch/screen/pt_menu.h"
#include "patch/render/pt_modes.h"
#include "patch/render/pt_renderer.h"
#include "tests/engine/client/screen/scr_test_env.h"
#include "engine/client/cl_main.h"
#include "engine/client/keys/key_dispatch.h"

namespace {

int g_escapes = 0;
int g_other_keys = 0;
void PlainDraw() {}
// A screen that pops itself on ESC, as every framework screen does.
const char* PoppingKey(int key) {
    if (key == 27) {
        ++g_escapes;
        M_PopMenu();
    } else {
        ++g_other_keys;
    }
    return nullptr;
}
// A screen whose ESC closes every menu itself.
const char* ClosingKey(int key) {
    if (key == 27) {
        ++g_escapes;
        M_CloseAllMenus();
    }
    return nullptr;
}

class PtMenuBound : public scrtest::ClientScreen {
protected:
    void SetUp() override {
        ClientScreen::SetUp();
        Cvar_FindOrCreate("maxclients", "1", 0);
        Cvar_FindOrCreate("paused", "0", 0);
        Menu_RegisterCommands();
        if (!Cmd_Exists("bind")) Key_Setup();   // bind and unbind
        MakeActive();
        // A mod without a configuration of its own: settings are not kept.
        Cvar_FindOrCreate("game", "", 0);
        Cvar_SetForced("game", "mod");
        saved_ = engine_patch_record;
        CL_InstallPatchRecord();
        engine_patch_record.fingerprint = Patch_EngineFingerprint();
        ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
        g_escapes = g_other_keys = 0;
    }
    void TearDown() override {
        engine_patch_record.menu.forced_close_esc = 0;
        M_CloseAllMenus();
        engine_patch_record = saved_;
        video.width = 640;
        video.height = 480;
        ClientScreen::TearDown();
    }
    PatchRecord saved_{};

    // A key pressed and let go, as the window's key events arrive.
    static void Press(int key) {
        static uint32_t time = 100;
        Key_HandleEvent(key, 1, ++time);
        Key_HandleEvent(key, 0, ++time);
    }

    // The menu characters of one draw by row: text in order of x, the
    // highlight bit dropped. The items are read in the engine's plain
    // letters (the library's letters have their own tests below).
    std::map<int, std::string> DrawMenuRows() {
        TakeLog();
        const auto letters = engine_patch_record.menu.draw_menu_char;
        engine_patch_record.menu.draw_menu_char = nullptr;
        Menu_DrawActive();
        engine_patch_record.menu.draw_menu_char = letters;
        std::map<int, std::vector<std::pair<int, char>>> cells;
        for (const auto& line : TakeLog()) {
            int x = 0, y = 0, c = 0;
            if (sscanf(line.c_str(), "DrawCharMenu %d %d %d", &x, &y, &c) == 3) cells[y].push_back({x, char(c & 127)});
        }
        std::map<int, std::string> rows;
        for (auto& [y, row] : cells) {
            std::stable_sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& cell : row) rows[y] += cell.second;
        }
        return rows;
    }

    // Moves the menu cursor down onto the item whose row shows the label
    // (the cursor glyph, 12 or 13, is drawn on the current item's row);
    // returns that row's text, or "" when the label is never reached.
    std::string GoTo(const std::string& label) {
        for (int presses = 0; presses < 2 * MENU_MAX_ITEMS; ++presses) {
            for (const auto& [y, text] : DrawMenuRows())
                if (text.find(label) != std::string::npos && (text.find('\x0c') != std::string::npos ||
                                                                  text.find('\x0d') != std::string::npos))
                    return text;
            Press(K_DOWNARROW);
        }
        return "";
    }

    // The text of the row that shows the label, or "".
    std::string Row(const std::string& label) {
        for (const auto& [y, text] : DrawMenuRows())
            if (text.find(label) != std::string::npos) return text;
        return "";
    }

    // One character of the library's letters in the null renderer's log.
    struct Letter {
        int x, row;   // row: the text line, the letter's lift added back
        int glyph;
        float grey, scale;
    };
    static std::vector<Letter> Letters(const scrtest::Lines& log) {
        std::vector<Letter> out;
        for (const auto& line : log) {
            int x = 0, y = 0, c = 0;
            float r = 0, g = 0, b = 0, xs = 0, ys = 0;
            if (sscanf(line.c_str(), "DrawCharScaled %d %d %d %g %g %g %g %g", &x, &y, &c, &r, &g, &b, &xs, &ys) != 8)
                continue;
            EXPECT_TRUE(r == g && g == b) << line;
            EXPECT_FLOAT_EQ(xs, ys) << line;
            out.push_back({x, y + (xs > 1.01f ? 2 : 1), c, r, xs});
        }
        return out;
    }
    // The library's letters by text line, spaces put back from the 8-unit steps.
    static std::map<int, std::string> LetterRows(const scrtest::Lines& log) {
        std::map<int, std::vector<Letter>> cells;
        for (const Letter& l : Letters(log)) cells[l.row].push_back(l);
        std::map<int, std::string> rows;
        for (auto& [row, letters] : cells) {
            std::stable_sort(letters.begin(), letters.end(), [](const Letter& a, const Letter& b) { return a.x < b.x; });
            std::string& text = rows[row];
            int next_x = letters.front().x % 8;
            for (const Letter& l : letters) {
                for (; next_x + 8 <= l.x; next_x += 8) text += ' ';
                text += char(l.glyph);
                next_x = l.x + 8;
            }
        }
        return rows;
    }
    static int Count(const scrtest::Lines& log, const std::string& start) {
        return int(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
    }
    // The engine's menu characters of one draw (the library's letters set
    // aside): where each stands and its code, the highlight bit dropped.
    struct Cell {
        int x, y, ch;
    };
    std::vector<Cell> DrawMenuCells() {
        TakeLog();
        const auto letters = engine_patch_record.menu.draw_menu_char;
        engine_patch_record.menu.draw_menu_char = nullptr;
        Menu_DrawActive();
        engine_patch_record.menu.draw_menu_char = letters;
        std::vector<Cell> cells;
        for (const auto& line : TakeLog()) {
            Cell c{};
            if (sscanf(line.c_str(), "DrawCharMenu %d %d %d", &c.x, &c.y, &c.ch) == 3) {
                c.ch &= 127;
                cells.push_back(c);
            }
        }
        return cells;
    }
    // The cursor's cell of a draw: a cursor glyph (12 and 13, or ">") ahead
    // of everything else on its row.
    static const Cell* CursorCell(const std::vector<Cell>& cells) {
        for (const auto& c : cells) {
            if (c.ch != 12 && c.ch != 13 && c.ch != '>') continue;
            if (std::none_of(cells.begin(), cells.end(), [&](const Cell& o) { return o.y == c.y && o.x < c.x; }))
                return &c;
        }
        return nullptr;
    }
    // The text on the cursor's row, the cursor left out.
    static std::string CursorRow(const std::vector<Cell>& cells) {
        const Cell* cursor = CursorCell(cells);
        std::string row;
        for (const Cell& c : cells)
            if (cursor && c.y == cursor->y && &c != cursor) row += char(c.ch);
        return row;
    }
    // Moves the cursor down onto the item showing the label; the draw that
    // shows it there (empty when the label is never reached).
    std::vector<Cell> CursorOn(const std::string& label) {
        for (int presses = 0; presses < 2 * MENU_MAX_ITEMS; ++presses) {
            std::vector<Cell> cells = DrawMenuCells();
            if (CursorRow(cells).find(label) != std::string::npos) return cells;
            Press(K_DOWNARROW);
        }
        return {};
    }
    // Model folders for the player set-up screen.
    void MakePlayerModels() {
        for (const char* f : {"male_thug/body.mdx", "male_thug/head.mdx", "male_thug/legs.mdx", "male_thug/head_001.tga",
                              "male_thug/body_001.tga", "male_thug/legs_001.tga", "male_thug/head_002.tga"})
            reftest::WriteFile(Game() / "players" / f, reftest::Bytes{1});
        for (const char* name : {"hand", "rate", "allow_download_players"}) Cvar_FindOrCreate(name, "0", 0);
        Cvar_FindOrCreate("name", "player", 0);
        Cvar_FindOrCreate("skin", "male_thug/001 001 001", 0);
        Cvar_FindOrCreate("extras", "0", 0);
    }
};

// The version text on every screen and, on the four settings screens while
// the game folder keeps no configuration, the three-line warning above it.
TEST_F(PtMenuBound, VersionTextAndTheUnsavedWarning) {
    ASSERT_TRUE(Patch_UnsavedConfig()) << "the game folder has no config.cfg";
    MakePlayerModels();
    const struct {
        const char* screen;
        void (*open)();
        bool warning;
    } cases[] = {{"main", Menu_Main, false},          {"options", Menu_Options, true},
                 {"video", Menu_Video, true},         {"keys", Menu_Keys, true},
                 {"player set-up", Menu_PlayerConfig, true}, {"multiplayer", Menu_Multiplayer, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        c.open();
        ASSERT_GT(Menu_Depth(), 0);
        TakeLog();
        Menu_DrawActive();
        const auto rows = LetterRows(TakeLog());
        auto row = [&](int y) { return rows.count(y) ? rows.at(y) : std::string(); };
        EXPECT_EQ(row(480 - 13), "v1.21p12");
        if (!c.warning) {
            EXPECT_EQ(row(480 - 53), "");
        } else {
            const std::string first = row(480 - 53);
            EXPECT_EQ(first.substr(0, 5), "NOTA:") << first;
            // "{" of "perder{n" draws the font's capital a with an accent,
            // not the download bar's left end (128).
            EXPECT_NE(first.find("PERDER\016N"), std::string::npos) << first;
            EXPECT_EQ(first.find(char(128)), std::string::npos);
            EXPECT_EQ(row(480 - 31), "      HAZLOS SIN ESTAR JUGANDO UN MOD.");
        }
        M_CloseAllMenus();
    }
}

// With the library the engine's menu text is drawn in the library's
// letters: upper-cased, letters 0.59 / 0.545 the size of the rest and lifted, grey 0.65 or 0.95
// for the highlighted labels; a text field's own text keeps its case.
// Without the library the engine's menu font draws it as before.
TEST_F(PtMenuBound, MenuTextTakesTheLibrarysLetters) {
    Cvar_SetString("crosshairsize", "2");
    Menu_Options();
    TakeLog();
    Menu_DrawActive();
    scrtest::Lines log = TakeLog();
    EXPECT_EQ(Count(log, "DrawCharMenu "), 0);
    const auto rows = LetterRows(log);
    int size_row = INT32_MIN;
    for (const auto& [y, text] : rows)
        if (text.find("CROSSHAIR SIZE") != std::string::npos) size_row = y;
    ASSERT_NE(size_row, INT32_MIN);
    const std::string& size_text = rows.at(size_row);
    EXPECT_NE(size_text.find("CROSSHAIR SIZE   2X"), std::string::npos) << size_text;
    // The label is highlighted (0.95), the choice plain (0.65); letters and
    // other characters at their own sizes.
    std::string lit, plain;
    std::vector<Letter> letters = Letters(log);
    std::stable_sort(letters.begin(), letters.end(), [](const Letter& a, const Letter& b) { return a.x < b.x; });
    for (const Letter& l : letters) {
        if (l.row != size_row) continue;
        (l.grey == 0.95f ? lit : plain) += char(l.glyph);
        if (l.grey != 0.95f) {
            EXPECT_FLOAT_EQ(l.grey, 0.65f);
        }
        EXPECT_NEAR(l.scale, l.glyph >= 'A' ? 0.59f / 0.545f : 1.0f, 1e-4) << char(l.glyph);
    }
    EXPECT_EQ(lit, "CROSSHAIRSIZE");
    EXPECT_EQ(plain, "2X");
    M_CloseAllMenus();

    // A field keeps its case; its frame pieces and the dark cursor draw nothing.
    Cvar_FindOrCreate("adr0", "", 0);
    Cvar_SetString("adr0", "lan.Host");
    Menu_AddressBook();
    Menu_DrawActive();
    log = TakeLog();
    bool found = false;
    for (const auto& [y, text] : LetterRows(log)) found = found || text.find("lan.Host") != std::string::npos;
    EXPECT_TRUE(found);
    for (const Letter& l : Letters(log)) EXPECT_GE(l.glyph, 33) << l.glyph;
    M_CloseAllMenus();

    // Without the library: the engine's menu font, as written.
    engine_patch_record = saved_;
    Menu_Options();
    Menu_DrawActive();
    log = TakeLog();
    EXPECT_EQ(Count(log, "DrawCharScaled "), 0);
    EXPECT_GT(Count(log, "DrawCharMenu "), 100);
    EXPECT_NE(Row("crosshair"), "");
    EXPECT_EQ(Row("CROSSHAIR"), "");
}

// Accented letters are upper-cased with the rest of a menu text: the new
// game's skills and the options' labels draw the capitals' cells, and no
// small accented vowel is left among capitals outside a text field.
TEST_F(PtMenuBound, AccentedLettersAreUpperCasedWithTheirWords) {
    struct Case {
        void (*open)();
        const char* word;   // as the library draws it: capitals' cells in octal
    } cases[] = {
        {Menu_Game, "F\016CIL"},                  // f{cil
        {Menu_Game, "DIF\020CIL"},                // dif~cil
        {Menu_Options, "M\025SICA CD"},           // m`sica cd
        {Menu_Options, "SUBT\020TULOS"},         // subt~tulos
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        c.open();
        ASSERT_GE(Menu_Depth(), 1);
        TakeLog();
        Menu_DrawActive();
        const scrtest::Lines log = TakeLog();
        bool found = false;
        for (const auto& [y, text] : LetterRows(log)) found = found || text.find(c.word) != std::string::npos;
        EXPECT_TRUE(found);
        for (const Letter& l : Letters(log))
            for (const int small : {int('{'), int('}'), int('~'), int('^'), int('`'), 133}) EXPECT_NE(l.glyph & 0x7f, small & 0x7f) << l.glyph;
        M_CloseAllMenus();
    }
}

// The settings screens keep their text clear of the backdrop's panel (a
// 360-unit picture of a 640-unit screen) on a wide screen, with the
// library's menu scale and without it.
TEST_F(PtMenuBound, SettingsTextClearsTheBackdropPanel) {
    reftest::WriteFile(Game() / "pics" / "main.tga", reftest::Tga(360, 300));
    MakePlayerModels();
    struct Case {
        const char* name;
        void (*open)();
        bool library;
    } cases[] = {
        {"player set-up", Menu_PlayerConfig, true},
        {"options", Menu_Options, true},
        {"player set-up", Menu_PlayerConfig, false},
    };
    video.width = 1280;
    video.height = 720;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.library ? " with the library" : " without"));
        if (!c.library) engine_patch_record = saved_;
        c.open();
        ASSERT_GE(Menu_Depth(), 1);
        TakeLog();
        Menu_DrawActive();
        const scrtest::Lines log = TakeLog();
        // Menu units: 1066 wide with the library, the screen's pixels without.
        const int units = c.library ? 1066 : 1280;
        const int units_high = c.library ? 600 : 720;
        const int edge = 360 * units / 640;
        int drawn = 0;
        for (const auto& line : log) {
            int x = 0, y = 0, ch = 0;
            if (sscanf(line.c_str(), "DrawCharScaled %d %d %d", &x, &y, &ch) != 3 &&
                sscanf(line.c_str(), "DrawCharMenu %d %d %d", &x, &y, &ch) != 3)
                continue;
            // Blanks, and the version text and note in the bottom corner.
            if ((ch & 0x7f) <= ' ' || y >= units_high - 60) continue;
            ++drawn;
            EXPECT_GE(x, edge) << line;
            EXPECT_LT(x, units) << line;
        }
        EXPECT_GT(drawn, 50);
        M_CloseAllMenus();
    }
}

// The player set-up screen's model view: with the library right of the
// items at 250 x 400 menu units turned into pixels, 65 degrees high; the
// engine's own place and 40-degree width without it.
TEST_F(PtMenuBound, PlayerSetUpViewPlaceAndField) {
    MakePlayerModels();
    const struct {
        int width, height;
        bool library;
        int x, y, w, h;
        float fov_y;
    } cases[] = {
        // 1920 x 1080: menus on 1066 x 600 units, 1.8 pixels a unit.
        {1920, 1080, true, 1217, 156, 450, 720, 65},
        {640, 480, true, 378, 50, 250, 400, 65},
        {640, 480, false, 400, 96, 220, 354, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.library ? " with the library" : " without"));
        if (!c.library) engine_patch_record = saved_;
        video.width = c.width;
        video.height = c.height;
        Menu_PlayerConfig();
        ASSERT_EQ(Menu_Depth(), 1);
        TakeLog();
        Menu_DrawActive();
        const scrtest::Lines log = TakeLog();
        std::vector<std::string> scenes;
        for (const auto& line : log)
            if (line.rfind("RenderScene ", 0) == 0) scenes.push_back(line);
        ASSERT_EQ(scenes.size(), size_t(1));
        int x = 0, y = 0, w = 0, h = 0;
        float fov_x = 0, fov_y = 0;
        ASSERT_EQ(sscanf(scenes[0].c_str(), "RenderScene %d %d %d %d fov %g %g", &x, &y, &w, &h, &fov_x, &fov_y), 6);
        // Within the rounding of a scaled screen of 600 units or a hair under.
        EXPECT_NEAR(x, c.x, 2);
        EXPECT_NEAR(y, c.y, 2);
        EXPECT_NEAR(w, c.w, 1);
        EXPECT_NEAR(h, c.h, 2);
        if (c.library) {
            EXPECT_NEAR(fov_y, c.fov_y, 0.01);
            // The width's field follows the rectangle's shape.
            EXPECT_NEAR(std::tan(fov_x * M_PI / 360) / std::tan(fov_y * M_PI / 360), double(w) / h, 0.01);
            EXPECT_LE(x + w, c.width);
            EXPECT_LE(y + h, c.height);
        } else {
            EXPECT_FLOAT_EQ(fov_x, 40);
        }
        M_CloseAllMenus();
    }
}

// The library lays out the options and video screens with the engine's
// items among its own: each row at its place below the screen's first
// library row (10 units a row, a blank row between groups), and the cursor
// steps through them in that order.
TEST_F(PtMenuBound, SettingsRowsStandAtTheirPlaces) {
    struct Place {
        const char* label;
        int y;
    };
    const Place options[] = {
        {"sound compatibility", -10}, {"custom model sounds", 0}, {"reverb", 10}, {"b`fer / retardo", 20},
        {"mute when inactive", 30}, {"raw mouse input", 50}, {"mouse speed", 60}, {"always run", 70},
        {"invertir rat^n", 80}, {"lookspring", 90}, {"lookstrafe", 100}, {"vista libre", 110},
        {"usar joystick", 120}, {"crosshair", 140}, {"crosshair size", 150}, {"crosshair color", 160},
        {"crosshair names", 170}, {"props", 180}, {"talk icons", 190}, {"hire icons", 200}, {"subt~tulos", 210},
        {"brillo consola", 230}, {"console opacity", 240}, {"console font size", 250},
        {"ancho l~nea consola", 260}, {"notification lines", 270}, {"l~neas de chat", 280},
        {"chat antiguo", 290}, {"auto-redownload", 310}, {"formato captura", 320}, {"nombre captura", 330},
        {"lower cpu usage", 340}, {"allow alt-tab/enter", 350}, {"allow f12 to quit", 360},
        {"redefinir teclas", 380}, {"reset defaults", 390}, {"abrir consola", 400},
    };
    Cvar_FindOrCreate("cl_async", "0", 0);
    Cvar_FindOrCreate("r_lightflares", "1", 0);
    Cvar_FindOrCreate("cl_fireworks", "1", 0);
    Cvar_FindOrCreate("cl_bloodtime", "1", 0);
    Cvar_SetString("cl_async", "0");
    const Place video[] = {
        {"resoluci^n ventana", -10}, {"fullscreen resolution", 0}, {"pantalla completa", 10}, {"fov scaling", 20},
        {"vertical sync", 30}, {"mostrar fps", 40}, {"tama", 60}, {"HUD size", 70}, {"brillo", 80},
        {"filtro anisotr^pico", 90}, {"antialiasing", 100}, {"luz direccional", 110}, {"luces din{micas", 120},
        {"flares", 130}, {"sombras", 140}, {"niebla", 150}, {"explosiones", 160}, {"duraci^n de la sangre", 170},
        {"heridas", 180}, {"bright team skins", 190}, {"dewobble models", 200}, {"hires files", 210},
        {"revertir a actual", 220}, {"aplicar cambios", 230},
    };
    Cvar_SetString("developer", "1");
    for (const bool video_screen : {false, true}) {
        SCOPED_TRACE(video_screen ? "video" : "options");
        if (video_screen)
            Menu_Video();
        else
            Menu_Options();
        const auto& places = video_screen ? std::vector<Place>(std::begin(video), std::end(video))
                                          : std::vector<Place>(std::begin(options), std::end(options));
        // Each label's row: the row whose text is the label and its value.
        const std::map<int, std::string> rows = DrawMenuRows();
        auto row_of = [&](const std::string& label) {
            int found = INT_MIN;
            for (const auto& [y, text] : rows) {
                std::string t = text;
                while (!t.empty() && uint8_t(t[0]) < 32) t.erase(0, 1);
                if (t.rfind(label, 0) != 0) continue;
                // "crosshair" is not "crosshair size": the label ends the words.
                bool longer = false;
                for (const Place& p : places)
                    if (std::string(p.label).size() > label.size() && t.rfind(p.label, 0) == 0) longer = true;
                if (!longer) found = y;
            }
            return found;
        };
        const int base = row_of(places[1].label);
        ASSERT_NE(base, INT_MIN);
        for (const Place& p : places) {
            const int y = row_of(p.label);
            EXPECT_NE(y, INT_MIN) << p.label;
            if (y != INT_MIN) {
                EXPECT_EQ(y - base, p.y) << p.label;
            }
        }
        // The cursor goes down the rows in the order they stand: from the
        // props switch to the talk icons, from the old chat to the downloads.
        const char* const steps[][2] = {{"props", "talk icons"}, {"chat antiguo", "auto-redownload"},
                                        {"HUD size", "brillo"}, {"heridas", "bright team skins"}};
        for (const auto& step : steps) {
            if (row_of(step[0]) == INT_MIN) continue;
            ASSERT_NE(GoTo(step[0]), "") << step[0];
            Press(K_DOWNARROW);
            std::string current;
            for (const auto& [y, text] : DrawMenuRows())
                if (text.find('\x0c') != std::string::npos || text.find('\x0d') != std::string::npos) current = text;
            EXPECT_NE(current.find(step[1]), std::string::npos) << step[0] << " -> " << current;
        }
        M_CloseAllMenus();
    }
    Cvar_SetString("developer", "0");
}

// The video screen's frame-rate limit shows only while the client runs
// apart from the renderer; it and the flares item are written by the apply
// like the other video settings.
TEST_F(PtMenuBound, FrameRateLimitAndFlares) {
    Cvar_FindOrCreate("cl_async", "1", 0);
    Cvar_FindOrCreate("r_maxfps", "120", 0);
    Cvar_FindOrCreate("r_lightflares", "1", 0);
    struct Case {
        const char* async;
        const char* label;   // the item gone to ("" for none)
        std::vector<int> keys;
        const char* maxfps;
        const char* flares;
    };
    const Case cases[] = {
        // Typed, then applied with Enter on the next setting.
        // (The limit is the field below the vertical sync.)
        {"1", "vertical sync", {K_DOWNARROW, K_BACKSPACE, K_BACKSPACE, K_BACKSPACE, '9', '0', K_DOWNARROW, K_ENTER},
         "90", "1"},
        // Typed, then left with Escape: nothing written.
        {"1", "vertical sync", {K_DOWNARROW, K_BACKSPACE, '5', K_ESCAPE}, "120", "1"},
        // Letters are not taken; at most 7 digits.
        {"1", "vertical sync", {K_DOWNARROW, 'x', '1', '2', '3', '4', '5', '6', '7', K_DOWNARROW, K_ENTER}, "1201234",
         "1"},
        {"1", "flares", {K_LEFTARROW, K_ENTER}, "120", "0"},
        {"0", "flares", {K_LEFTARROW, K_ENTER}, "120", "0"},
        {"0", "", {}, "120", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.async) + " " + c.label);
        Cvar_SetString("cl_async", c.async);
        Cvar_SetString("r_maxfps", "120");
        Cvar_SetString("r_lightflares", "1");
        Menu_Video();
        // The limit is listed only with cl_async, after the vertical sync.
        const std::string limit = Row("l~mite fps");
        if (c.async[0] == '1') {
            EXPECT_NE(limit.find("120"), std::string::npos) << limit;
        } else {
            EXPECT_EQ(limit, "");
        }
        EXPECT_NE(Row("flares").find("s~"), std::string::npos);
        if (c.label[0]) {
            ASSERT_NE(GoTo(c.label), "");
            for (const int key : c.keys) Press(key);
        }
        EXPECT_STREQ(Cvar_String("r_maxfps"), c.maxfps);
        EXPECT_STREQ(Cvar_String("r_lightflares"), c.flares);
        M_CloseAllMenus();
    }
}

// The explosion and blood sliders are listed only when the client has
// those settings, and are written by the apply like the other video items.
TEST_F(PtMenuBound, ExplosionAndBloodSlidersFollowTheClientsSettings) {
    if (!Cvar_Find("cl_fireworks")) {
        Menu_Video();
        EXPECT_EQ(Row("explosiones"), "");
        EXPECT_EQ(Row("duraci^n de la sangre"), "");
        M_CloseAllMenus();
    }
    Cvar_FindOrCreate("cl_fireworks", "1", 0);
    Cvar_FindOrCreate("cl_bloodtime", "1", 0);
    struct Case {
        const char* label;
        std::vector<int> keys;
        const char* fireworks;
        const char* bloodtime;
    };
    const Case cases[] = {
        {"explosiones", {K_RIGHTARROW, K_ENTER}, "2", "1"},
        {"explosiones", {K_RIGHTARROW, K_RIGHTARROW, K_RIGHTARROW, K_ENTER}, "3", "1"},   // held at the top
        {"explosiones", {K_RIGHTARROW, K_ESCAPE}, "1", "1"},                               // left: not written
        {"duraci^n de la sangre", {K_LEFTARROW, K_ENTER}, "1", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Cvar_SetString("cl_fireworks", "1");
        Cvar_SetString("cl_bloodtime", "1");
        Menu_Video();
        ASSERT_NE(GoTo(c.label), "");
        for (const int key : c.keys) Press(key);
        EXPECT_STREQ(Cvar_String("cl_fireworks"), c.fireworks);
        EXPECT_STREQ(Cvar_String("cl_bloodtime"), c.bloodtime);
        M_CloseAllMenus();
    }
}

// Closing every menu gives the current screen ESC once; its pop of the last
// screen closes the menus without a second ESC (it used to recurse).
TEST_F(PtMenuBound, ForcedCloseSendsEscOnce) {
    for (const int depth : {1, 3}) {
        SCOPED_TRACE(depth);
        g_escapes = 0;
        for (int i = 0; i < depth; ++i) {
            static const MenuKeyFn keys[3] = {PoppingKey, [](int k) { return PoppingKey(k); },
                                              [](int k) { return PoppingKey(k + 0); }};
            static const MenuDrawFn draws[3] = {PlainDraw, [] {}, [] { PlainDraw(); }};
            M_PushMenu(draws[i], keys[i]);
        }
        ASSERT_EQ(Menu_Depth(), depth);
        M_CloseAllMenus();
        EXPECT_EQ(g_escapes, 1);
        EXPECT_EQ(g_other_keys, 0);
        EXPECT_EQ(Menu_Depth(), 0);
        EXPECT_EQ(cls.key_dest, KEYDEST_GAME);
    }
    // With no screen open nothing is sent.
    M_CloseAllMenus();
    EXPECT_EQ(g_escapes, 1);
    // A screen that closes everything on ESC is not sent ESC again from inside.
    g_escapes = 0;
    M_PushMenu(PlainDraw, ClosingKey);
    M_CloseAllMenus();
    EXPECT_EQ(g_escapes, 1);
    EXPECT_EQ(Menu_Depth(), 0);
}

// At 1920 x 1080 the menus are laid out and drawn on a screen of 600 / 1080
// of the pixels (1066 x 600 units stretched over the window); without the
// library's scale they spread over the whole width.
TEST_F(PtMenuBound, MenusAreDrawnAtTheScaleOfTheSmallerSide) {
    video.width = 1920;
    video.height = 1080;
    // The scaled screen as the float product gives it (600, or a hair under).
    const int scaled_height = int(1080.0f * (600.0f / 1080.0f));
    for (const bool scaled : {true, false}) {
        SCOPED_TRACE(scaled);
        if (!scaled) engine_patch_record.menu.scale = nullptr, engine_patch_record.menu.draw_main = nullptr;
        Menu_Options();
        int max_x = 0, max_y = 0, count = 0;
        long sum_x = 0;
        TakeLog();
        Menu_DrawActive();
        const scrtest::Lines log = TakeLog();
        for (const auto& line : log) {
            int x = 0, y = 0, c = 0;
            if (sscanf(line.c_str(), "DrawCharMenu %d %d %d", &x, &y, &c) != 3 &&
                sscanf(line.c_str(), "DrawCharScaled %d %d %d", &x, &y, &c) != 3)
                continue;
            max_x = std::max(max_x, x);
            max_y = std::max(max_y, y);
            sum_x += x;
            ++count;
        }
        ASSERT_GT(count, 100);
        if (scaled) {
            EXPECT_LE(max_x + 8, 1066);
            EXPECT_LE(max_y + 8, scaled_height);
            // Around the middle of the scaled screen.
            EXPECT_NEAR(double(sum_x) / count, 1066 / 2.0, 1066 / 4.0);
            const auto rows = LetterRows(log);
            EXPECT_EQ(rows.count(scaled_height - 13) ? rows.at(scaled_height - 13) : "", "v1.21p12");
            // The screen size is the real one again after the draw.
            EXPECT_EQ(video.width, 1920);
            EXPECT_EQ(video.height, 1080);
        } else {
            EXPECT_GT(max_x, 1066);
        }
        M_CloseAllMenus();
    }
}

// The options screen by key presses: each choice writes its variable and
// each variable shows as its choice.
TEST_F(PtMenuBound, OptionsChoicesWriteAndShowTheirVariables) {
    struct Case {
        const char* label;
        const char* variable;
        const char* before;
        const char* shown_before;
        std::vector<int> keys;
        const char* after;
    };
    const Case cases[] = {
        {"formato captura", "screenshot_quality", "95", "jpeg (95% qual)", {K_RIGHTARROW, K_RIGHTARROW}, "0"},
        {"formato captura", "screenshot_quality", "0", "targa", {K_LEFTARROW, K_LEFTARROW}, "95"},
        // A quality typed by hand shows as "jpeg" and stays when the list is left there.
        {"formato captura", "screenshot_quality", "80", "jpeg", {K_LEFTARROW}, "80"},
        {"crosshair color", "crosshaircolor", "123", "custom", {}, "123"},
        {"crosshair color", "crosshaircolor", "123", "custom", {K_LEFTARROW}, "999-900"},
        {"crosshair color", "crosshaircolor", "", "original", {K_RIGHTARROW}, "999"},
        {"reverb", "s_reverb", "5", "new", {K_LEFTARROW}, "1"},
        {"raw mouse input", "in_mouse", "2", "s~", {K_LEFTARROW}, "1"},
        {"console font size", "con_scale", "0", "auto", {K_RIGHTARROW, K_RIGHTARROW}, "1.125"},
        {"brillo consola", "con_brightness", "1", "", {K_LEFTARROW}, "0.9"},
        {"b`fer / retardo", "s_mixahead", "0.12", "", {K_RIGHTARROW}, "0.14"},
        {"crosshair names", "crosshairnames", "2", "debajo", {K_RIGHTARROW, K_RIGHTARROW}, "3"},
        // The field below the font size is written when the screen is left
        // (its settings are saved then).
        {"console font size", "con_maxwidth", "126", "", {K_DOWNARROW, K_BACKSPACE, '9', K_ESCAPE}, "129"},
        // A crosshair beyond the pictures offered is kept as it is.
        {"crosshair", "crosshair", "7", "", {K_ESCAPE}, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + c.before);
        Cvar_SetString(c.variable, c.before);
        Menu_Options();
        const std::string row = GoTo(c.label);
        ASSERT_NE(row, "") << "the item is on the screen";
        EXPECT_NE(row.find(c.shown_before), std::string::npos) << row;
        for (const int key : c.keys) Press(key);
        EXPECT_STREQ(Cvar_String(c.variable), c.after);
        M_CloseAllMenus();
    }
}

TEST_F(PtMenuBound, F12ChoicesBindTheKey) {
    const struct {
        std::vector<int> keys;   // from "no"
        const char* binding;
        const char* shown;
    } cases[] = {{{K_RIGHTARROW}, "quit", "s~"},
                 {{K_RIGHTARROW, K_RIGHTARROW}, "menu_quit", "ask"},
                 {{K_RIGHTARROW, K_LEFTARROW}, nullptr, "no"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        Key_SetBinding(K_F12, "");
        Menu_Options();
        ASSERT_NE(GoTo("allow f12 to quit"), "");
        for (const int key : c.keys) Press(key);
        const char* bound = keys.bindings[K_F12];
        if (c.binding) {
            ASSERT_NE(bound, nullptr);
            EXPECT_STREQ(bound, c.binding);
        } else {
            EXPECT_TRUE(!bound || !bound[0]) << bound;
        }
        // Shown from the binding when the screen opens again.
        M_CloseAllMenus();
        Menu_Options();
        const std::string row = Row("allow f12 to quit");
        EXPECT_EQ(row.substr(row.size() - std::string(c.shown).size()), c.shown) << row;
        M_CloseAllMenus();
    }
}

// The video screen's added settings are written by its apply (Enter on a
// setting), not while stepping; Escape leaves them as they were.
TEST_F(PtMenuBound, VideoChoicesWaitForTheApply) {
    Cvar_SetString("gl_swapinterval", "0");
    Cvar_SetString("gl_anisotropy", "16");
    Menu_Video();
    ASSERT_NE(GoTo("vertical sync"), "");
    Press(K_RIGHTARROW);
    Press(K_RIGHTARROW);
    EXPECT_STREQ(Cvar_String("gl_swapinterval"), "0");
    Press(K_ESCAPE);
    EXPECT_STREQ(Cvar_String("gl_swapinterval"), "0");

    Menu_Video();
    const std::string aniso = GoTo("filtro anisotr^pico");
    EXPECT_NE(aniso.find("16x"), std::string::npos) << aniso;
    Press(K_LEFTARROW);
    ASSERT_NE(GoTo("vertical sync"), "") << "the cursor goes round to it";
    Press(K_RIGHTARROW);
    Press(K_RIGHTARROW);
    Press(K_ENTER);
    EXPECT_STREQ(Cvar_String("gl_swapinterval"), "-1");
    EXPECT_STREQ(Cvar_String("gl_anisotropy"), "8");
    EXPECT_NE(cls.key_dest, KEYDEST_MENU) << "the apply closes the menus in a game";
}

// The video screen's mode item lists the display's modes the library keeps
// (gl_mode indexes them) and shows the one gl_mode names; choosing another
// and applying writes its index.
TEST_F(PtMenuBound, ModeItemShowsTheLibrarysModes) {
    const int widths[] = {800, 1280, 1920}, heights[] = {600, 1024, 1080};
    Patch_Vid_BuildModes(widths, heights, 3, 1920, 1080);   // 640x480 800x600 1024x768 1280x1024 1920x1080
    struct Case {
        const char* gl_mode;
        const char* shown;
    };
    for (const Case& c : {Case{"3 (1280x1024)", "1280 x 1024 - 5:4"}, Case{"4 (1920x1080)", "1920 x 1080 - 16:9"},
                          Case{"0", "640 x 480 - 4:3"}}) {
        Cvar_SetString("gl_mode", c.gl_mode);
        Menu_Video();
        const std::string row = Row("resoluci^n ventana");
        EXPECT_NE(row.find(c.shown), std::string::npos) << c.gl_mode << ": " << row;
        M_CloseAllMenus();
    }
    Cvar_SetString("gl_mode", "3 (1280x1024)");
    Menu_Video();
    ASSERT_NE(GoTo("resoluci^n ventana"), "");
    Press(K_RIGHTARROW);
    EXPECT_NE(Row("resoluci^n ventana").find("1920 x 1080"), std::string::npos);
    Press(K_RIGHTARROW);   // the last mode stays
    Press(K_ENTER);
    EXPECT_EQ(int(Cvar_Value("gl_mode")), 4);
    Patch_Vid_ClearModes();
}

// The key-binding screen lists the library's eleven actions after the
// engine's; binding one works as for the others.
TEST_F(PtMenuBound, KeysScreenBindsTheAddedActions) {
    Menu_Keys();
    for (const char* label : {"chat", "team chat", "arma anterior", "tuber~a", "ametralladora", "lanzallamas"})
        EXPECT_NE(Row(label), "") << label;
    Press(K_UPARROW);   // round to the last action
    Press(K_ENTER);
    ASSERT_TRUE(Menu_KeysWaiting());
    Press('j');
    Cbuf_ExecuteAll();
    ASSERT_NE(keys.bindings['j'], nullptr);
    EXPECT_STREQ(keys.bindings['j'], "use flamethrower");
}

// The sample game's own bindings show on the added rows: the guns go by the
// game's item names, and the chat keys are bound.
TEST_F(PtMenuBound, KeysScreenShowsTheGamesBindings) {
    Cbuf_AddText("bind 6 \"use grenade launcher\"\nbind 7 \"use bazooka\"\nbind 8 \"use flamethrower\"\n"
                 "bind t messagemode\nbind u messagemode2\n");
    Cbuf_ExecuteAll();
    Menu_Keys();
    struct Case {
        const char* label;
        const char* key;
    };
    for (const Case& c : {Case{"lanzagranadas", "6"}, Case{"bazuca", "7"}, Case{"lanzallamas", "8"},
                          Case{"team chat", "u"}}) {
        const std::string row = Row(c.label);
        ASSERT_NE(row, "") << c.label;
        EXPECT_NE(row.find(c.key, row.find(c.label) + std::string(c.label).size()), std::string::npos)
            << c.label << ": " << row;
    }
}

// At 1280 x 720 the key-binding screen's rows, drawn in the library's
// taller letters, stand a whole row apart: none touches the next.
TEST_F(PtMenuBound, KeysScreenRowsDoNotTouch) {
    video.width = 1280;
    video.height = 720;
    Menu_Keys();
    TakeLog();
    Menu_DrawActive();
    const auto rows = LetterRows(TakeLog());
    ASSERT_GT(rows.size(), 40u);
    int previous = INT32_MIN;
    std::string above;
    for (const auto& [y, text] : rows) {
        // The version text and the status line stand apart at the bottom.
        if (text.find("v1.") != std::string::npos || text.find("ENTER TO CHANGE") != std::string::npos) continue;
        if (previous != INT32_MIN) {
            EXPECT_GE(y - previous, 10) << "'" << above << "' touches '" << text << "'";
        }
        previous = y;
        above = text;
    }
    EXPECT_NE(Row("reload"), "");
    EXPECT_NE(Row("lanzallamas"), "");
}

int g_arrow_commands = 0;
int g_quits = 0;

// The arrow keys' commands reach a remote server only when the player lets
// them; closing the window runs "quit" rather than ending on the spot.
TEST_F(PtMenuBound, ArrowGateAndWindowClose) {
    Cmd_RemoveCommand("cmd");
    Cmd_AddCommand("cmd", [] { ++g_arrow_commands; });
    Cvar_FindOrCreate("cl_sendarrows", "0", 0);
    const struct {
        bool gate;
        const char* send_arrows;
        int sent;
    } cases[] = {{false, "0", 1}, {true, "0", 0}, {true, "1", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.gate) + " " + c.send_arrows);
        engine_patch_record.menu.arrow_gate = c.gate;
        Cvar_SetString("cl_sendarrows", c.send_arrows);
        MakeActive();
        g_arrow_commands = 0;
        Press(K_LEFTARROW);
        Cbuf_ExecuteAll();
        EXPECT_EQ(g_arrow_commands, c.sent);
    }

    Cmd_RemoveCommand("quit");
    Cmd_AddCommand("quit", [] { ++g_quits; });
    ASSERT_EQ(engine_patch_record.menu.close_as_quit, 1);
    WinEvent e{};
    e.kind = WIN_EVENT_QUIT;
    ASSERT_TRUE(SdlWin_PostEvent(e));
    EXPECT_NO_THROW(Sys_PumpMessages());
    EXPECT_EQ(g_quits, 0) << "the command runs with the buffer";
    Cbuf_ExecuteAll();
    EXPECT_EQ(g_quits, 1);
}

// Sliders are a dark bar with a grey knob at the value's place (not the
// download bar's glyphs); the crosshair item shows its picture beside it.
TEST_F(PtMenuBound, SlidersAndTheCrosshairPreview) {
    Cvar_SetString("crosshair", "2");   // the fixture's pics/ch2.tga
    const struct {
        const char* brightness;
        int knob;   // pixels along the bar
    } cases[] = {{"0", 0}, {"0.5", 37}, {"1", 74}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.brightness);
        Cvar_SetString("con_brightness", c.brightness);
        Menu_Options();
        TakeLog();
        Menu_DrawActive();
        const scrtest::Lines log = TakeLog();
        std::vector<std::pair<int, int>> bars, knobs;   // x, y
        for (const auto& line : log) {
            int x = 0, y = 0, w = 0, h = 0;
            float r = 0, g = 0, b = 0, a = 0;
            if (sscanf(line.c_str(), "FillRectColor %d %d %d %d %g %g %g %g", &x, &y, &w, &h, &r, &g, &b, &a) != 8)
                continue;
            if (w == 82 && h == 4 && r == 0.25f) bars.push_back({x, y});
            // A knob comes right after its bar (the menu cursor is a grey box of that size too).
            else if (w == 6 && h == 8 && r == 0.65f && knobs.size() < bars.size()) knobs.push_back({x, y});
        }
        ASSERT_GE(bars.size(), size_t(3)) << "every slider has its bar";
        ASSERT_EQ(knobs.size(), bars.size());
        // The console brightness slider: the one whose knob sits at the case's place.
        bool found = false;
        for (size_t i = 0; i < bars.size(); ++i)
            found = found || (knobs[i].first - bars[i].first == c.knob && knobs[i].second + 2 == bars[i].second);
        EXPECT_TRUE(found);
        for (const auto& line : log) {
            int x = 0, y = 0, ch = 0;
            if (sscanf(line.c_str(), "DrawCharMenu %d %d %d", &x, &y, &ch) == 3 ||
                sscanf(line.c_str(), "DrawCharScaled %d %d %d", &x, &y, &ch) == 3) {
                EXPECT_TRUE(ch < 128 || ch > 131) << "no download-bar glyph: " << line;
            }
        }
        int previews = 0;
        for (const auto& line : log)
            previews += line.rfind("DrawPic ", 0) == 0 && line.find("/pics/ch2.tga") != std::string::npos;
        EXPECT_EQ(previews, 1);
        M_CloseAllMenus();
    }
}

// At 640 x 400 the options screen with the added items is taller than the
// screen: going round to its last item scrolls that item into view, and
// back to the first scrolls back.
TEST_F(PtMenuBound, ATallScreenScrollsToTheCurrentItem) {
    video.height = 400;
    Menu_Options();
    auto row_of = [&](const std::string& label) {
        for (const auto& [y, text] : DrawMenuRows())
            if (text.find(label) != std::string::npos) return y;
        return INT32_MIN;
    };
    Press(K_UPARROW);
    const int last = row_of("reset defaults");
    EXPECT_GE(last, 0);
    EXPECT_LE(last + 8, 400 - 8);
    EXPECT_LT(row_of("volumen efectos"), 0) << "the first item went up out of view";
    Press(K_DOWNARROW);
    const int first = row_of("volumen efectos");
    EXPECT_GE(first, 0);
    EXPECT_LE(first + 8, 400 - 8);
}

// At 1920 x 1080 the options screen with the library's items reaches down
// to the backdrop's logo: the logo is left out under it (its rows stay
// readable); shorter screens, the main menu and the engine's own options
// keep it.
TEST_F(PtMenuBound, TheLogoStepsAsideForATallScreen) {
    MakePlayerModels();
    const struct {
        const char* screen;
        void (*open)();
        bool library;
        bool logo;
    } cases[] = {{"options", Menu_Options, true, false},
                 {"options", Menu_Options, false, true},
                 {"main", Menu_Main, true, true},
                 {"player set-up", Menu_PlayerConfig, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + (c.library ? " with the library" : " without"));
        if (!c.library) engine_patch_record = saved_;
        video.width = 1920;
        video.height = 1080;
        c.open();
        ASSERT_GT(Menu_Depth(), 0);
        TakeLog();
        Menu_DrawActive();
        const scrtest::Lines log = TakeLog();
        int logos = 0, backdrops = 0;
        for (const auto& line : log) {
            logos += line.find("/pics/bramvel.tga") != std::string::npos && line.rfind("DrawPic", 0) == 0;
            backdrops += line.find("/pics/backround.tga") != std::string::npos;
        }
        EXPECT_EQ(backdrops, 1);
        EXPECT_EQ(logos, c.logo ? 1 : 0);
        if (c.library && !c.logo) {
            // Some row stands where the logo would be.
            int lowest = 0;
            for (const Letter& l : Letters(log)) lowest = std::max(lowest, l.row);
            EXPECT_GT(lowest + 10, Menu_LogoTop());
        }
        M_CloseAllMenus();
    }
}

// The vertical sync offers "adaptativo" only when the running renderer's
// driver has the adaptive swap; without it the list ends at "on".
RefPatchRecord g_sync_record{};
RefExports g_sync_ref{};

TEST_F(PtMenuBound, AdaptiveSyncIsOfferedOnlyWhereTheDriverHasIt) {
    struct Case {
        int adaptive;
        const char* last_shown;
        const char* written;
    };
    for (const Case& c : {Case{1, "adaptativo", "-1"}, Case{0, "on", "1"}}) {
        SCOPED_TRACE(c.adaptive);
        g_sync_record = RefPatchRecord{};
        g_sync_record.size = sizeof(RefPatchRecord);
        g_sync_record.magic = REF_PATCH_MAGIC;
        g_sync_record.version = REF_PATCH_VERSION;
        g_sync_record.fingerprint = RefPatch_LayoutHash();
        g_sync_record.screen.set_2d_size = [](int, int) {};
        g_sync_record.gl.has_adaptive_swap = c.adaptive;
        g_sync_ref = ref;
        g_sync_ref.Init = [](void*, WindowProc) { return 0; };
        engine_patch_record.services.Vid_RendererSymbol = [](const char*) -> void* { return &g_sync_record; };
        engine_patch_record.state.ref = &g_sync_ref;
        ASSERT_EQ(engine_patch_record.operations.Vid_InitRenderer(nullptr, nullptr), 0);
        Cvar_SetString("gl_swapinterval", "0");
        Menu_Video();
        ASSERT_NE(GoTo("vertical sync"), "");
        for (int i = 0; i < 3; ++i) Press(K_RIGHTARROW);
        const std::string row = Row("vertical sync");
        EXPECT_EQ(row.substr(row.size() - std::string(c.last_shown).size()), c.last_shown) << row;
        Press(K_ENTER);
        EXPECT_STREQ(Cvar_String("gl_swapinterval"), c.written);
        M_CloseAllMenus();
    }
    Patch_Vid_Bind();
}

}  // namespace

namespace {

NetAddress ServerAddress(int n) {
    NetAddress a{};
    a.kind = NETADR_IP;
    a.ip[0] = 10;
    a.ip[2] = uint8_t(n / 256);
    a.ip[3] = uint8_t(n % 256);
    a.port = 27910;
    return a;
}

}  // namespace

// With the library the join screen's items are laid out from 120 units left
// of the screen's centre and 170 above its line at 0.4 x the height, and its
// cursor is ">"; the program's own screen keeps its place and blinking cursor.
TEST_F(PtMenuBound, TheJoinScreenStandsLeftOfTheCentreWithItsArrowCursor) {
    for (const bool library : {true, false}) {
        SCOPED_TRACE(library ? "library" : "no library");
        if (!library) engine_patch_record = saved_;
        video.width = 640;
        video.height = 480;
        Menu_JoinServer();
        const std::vector<Cell> cells = CursorOn("address book");
        const Cell* cursor = CursorCell(cells);
        ASSERT_NE(cursor, nullptr);
        int first = INT_MAX;   // the row's first letter
        for (const Cell& c : cells)
            if (c.y == cursor->y && c.ch == 'a') first = std::min(first, c.x);
        if (library) {
            EXPECT_EQ(cursor->ch, '>');
            EXPECT_EQ(cursor->y, 192 - 170);
            EXPECT_EQ(first, 320 - 120 - 16);   // a left-justified item's text starts 16 units left of it
            EXPECT_EQ(cursor->x, first - 8);
        } else {
            EXPECT_TRUE(cursor->ch == 12 || cursor->ch == 13) << cursor->ch;
            EXPECT_EQ(first, 320 - 120 + 70 - 16 + 640 / 5);
        }
        M_CloseAllMenus();
    }
}

// From 31 listed servers on, the join screen rises 5 units a server, but its
// line at 0.4 x the height never above the screen's top (its first row's
// letters, two units above the row, stay on the screen).
TEST_F(PtMenuBound, TheJoinScreenScrollsFrom31Servers) {
    struct Case {
        int height, servers, first_row;   // first_row: the first server's row
    };
    const Case cases[] = {
        {480, 30, 192 - 170 + 40},   // up to 30 servers the screen stays put
        {480, 31, 192 - 175 + 40},
        {480, 33, 192 - 185 + 40},
        {480, 40, 2 + 40},           // -(40 + 4) x 5 held where the letters stay on the screen
        {600, 33, 240 - 185 + 40},   // from the line of a taller screen
        {600, 40, 240 - 220 + 40},   // near the top, where the list is placed
        {600, 50, 2 + 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " high, " + std::to_string(c.servers) + " servers");
        video.width = 640;
        video.height = c.height;
        Menu_JoinServer();   // empties the list
        for (int n = 0; n < c.servers; ++n) {
            const NetAddress from = ServerAddress(n + 1);
            const std::string info = "host" + std::to_string(100 + n) + " sample  2/ 8";
            ASSERT_EQ(Patch_Browser_StatusReply(&from, info.c_str()), 1);
        }
        ASSERT_EQ(Menu_FoundServerCount(), c.servers);
        const std::vector<Cell> cells = CursorOn("host100");   // the first server
        const Cell* cursor = CursorCell(cells);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(cursor->y, c.first_row);
        M_CloseAllMenus();
    }
}

// A join list taller than the screen (50 servers on 480 units) stands at
// its place while its rows fit; the row under the cursor stays in view, the
// last one too.
TEST_F(PtMenuBound, AJoinListTallerThanTheScreenKeepsTheSelectedServerInView) {
    video.width = 640;
    video.height = 480;
    Menu_JoinServer();
    for (int n = 0; n < 50; ++n) {
        const NetAddress from = ServerAddress(n + 1);
        const std::string info = "host" + std::to_string(100 + n) + " sample  2/ 8";
        ASSERT_EQ(Patch_Browser_StatusReply(&from, info.c_str()), 1);
    }
    for (const char* host : {"host100", "host140", "host149"}) {
        SCOPED_TRACE(host);
        const std::vector<Cell> cells = CursorOn(host);
        const Cell* cursor = CursorCell(cells);
        ASSERT_NE(cursor, nullptr);
        EXPECT_GE(cursor->y, 0);
        EXPECT_LE(cursor->y, 480 - 24);   // above the status line
        if (std::string(host) == "host100") {
            EXPECT_EQ(cursor->y, 2 + 40);   // the list's own place
        }
    }
    M_CloseAllMenus();
}
