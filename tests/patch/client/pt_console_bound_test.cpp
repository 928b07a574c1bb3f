// The library's console rules bound to the engine in this process and
// reached through the engine's own callers, over the null renderer's call
// log: the notify times kept across a re-wrap and a notify reset, the line
// editor driven by key events and window messages, the dropped console's
// tint and scroll-back marks, and a server's "error " text. Most cases run
// bound and unbound: without the library the engine keeps its own rules.
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/client/cl_main.h"
#include "engine/client/keys/key_dispatch.h"
#include "engine/client/menu/menu.h"
#include "engine/client/net/cl_parse.h"
#include "engine/client/net/cl_patch_net.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "shared/patch_layout.h"
#include "patch/client/pt_console.h"
#include "patch/client/pt_console_bind.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"
#include "tests/engine/client/screen/scr_test_env.h"

namespace {

int g_menu_keys = 0;
const char* CountMenuKey(int) {
    ++g_menu_keys;
    return nullptr;
}
void NoMenuDraw() {}

int g_tally = 0;
void Tally() { ++g_tally; }

std::string g_clipboard;
int ReadClipboard(char* out, int size) {
    if (g_clipboard.empty() || size <= 0) return 0;
    snprintf(out, size_t(size), "%s", g_clipboard.c_str());
    return 1;
}

class PtConsoleBound : public scrtest::ClientScreen {
protected:
    void SetUp() override {
        ClientScreen::SetUp();
        Cvar_FindOrCreate("maxclients", "1", 0);
        Cvar_FindOrCreate("paused", "0", 0);
        Menu_RegisterCommands();
        if (!Cmd_Exists("bind")) Key_Setup();
        saved_ = engine_patch_record;
        g_menu_keys = g_tally = 0;
        g_clipboard.clear();
    }
    void TearDown() override {
        M_CloseAllMenus();
        engine_patch_record = saved_;
        video.width = 640;
        video.height = 480;
        ClientScreen::TearDown();
    }

    // Binds the library (bound) or leaves the engine's own record, and
    // starts the renderer afresh so that a bound library takes it too.
    void Start(bool bound) {
        Vid_UnloadRenderer();
        engine_patch_record = saved_;
        CL_InstallPatchRecord();
        CL_InstallNetServices();
        engine_patch_record.fingerprint = Patch_EngineFingerprint();
        if (bound) {
            ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
        }
        engine_patch_record.client.Sys_ReadClipboard = ReadClipboard;
        ASSERT_EQ(Vid_LoadRenderer("ref_null.so"), 1);
        log_fn = reinterpret_cast<LogFn>(Vid_RendererSymbol("RefNull_TestLog"));
        ASSERT_NE(log_fn, nullptr);
        ASSERT_EQ(video.width, 640);
        // Each case starts at the console with empty lines, no level.
        M_CloseAllMenus();
        cls.state = CONN_DISCONNECTED;
        cls.key_dest = KEYDEST_CONSOLE;
        cls.real_time = 0;
        cl.refresh_prepared = 0;
        scr_state.con_current = 0;
        for (auto& line : keys.lines) strcpy(line, "]");
        keys.line_pos = 1;
        keys.chat_length = 0;
        keys.chat[0] = 0;
        con_state.initialized = 1;
        Con_FitToScreen();
        TakeLog();
        TakeConsole();
    }

    // A frame's console layer on a screen of a new size: the console is
    // laid out for it first.
    static void Resize(int width, int height) {
        video.width = width;
        video.height = height;
        Scr_DrawConsoleLayer();
    }

    static float TimeOf(int line) { return con_state.row_times[size_t(Con_RowOf(line))]; }
    static int KindOf(int line) { return con_state.row_kinds[size_t(Con_RowOf(line))]; }
    static std::string TextOf(int line) {
        std::string s(reinterpret_cast<const char*>(Con_RowText(line)), size_t(con_state.row_width));
        for (char& c : s) c = char(c & 0x7F);
        return Trim(s);
    }

    static void Press(int key) {
        Key_HandleEvent(key, 1, 0);
        Key_HandleEvent(key, 0, 0);
    }
    // A key held until the keyboard repeats it once.
    static void Repeat(int key) {
        Key_HandleEvent(key, 1, 0);
        Key_HandleEvent(key, 1, 0);
        Key_HandleEvent(key, 0, 0);
    }
    static void WithCtrl(int key) {
        Key_HandleEvent(K_CTRL, 1, 0);
        Press(key);
        Key_HandleEvent(K_CTRL, 0, 0);
    }
    // Characters as the window's character messages bring them.
    static void Type(const std::string& text) {
        for (char c : text) Vid_WindowProc(video.window, WIN_MSG_CHAR, uintptr_t(uint8_t(c)), 0);
    }
    static void Wheel(int delta) {
        Vid_WindowProc(video.window, WIN_MSG_MOUSEWHEEL, uintptr_t(uint16_t(int16_t(delta))) << 16, 0);
    }
    static std::string ConsoleLine() { return keys.lines[keys.edit_line & (KEY_LINES - 1)]; }
    static void SetConsoleLine(const char* text) {
        snprintf(keys.lines[keys.edit_line & (KEY_LINES - 1)], KEY_LINE_SIZE, "%s", text);
        keys.line_pos = int(strlen(text));
    }

    PatchRecord saved_{};
};

// ---- Notify times ----------------------------------------------------------------------

// Rows printed in the game keep their notify times when the console is laid
// out again for another screen; the engine clears them all.
TEST_F(PtConsoleBound, ARewrapKeepsTheRowsTimes) {
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound" : "unbound");
        Start(bound);
        Resize(1280, 720);
        MakeActive();
        cls.real_time = 5000;
        Com_Print("first line\n");
        cls.real_time = 6000;
        Com_Print("second line\n");
        Resize(640, 480);
        ASSERT_EQ(TextOf(con_state.write_line), "second line");
        EXPECT_EQ(TimeOf(con_state.write_line), bound ? 6000.0f : 0.0f);
        EXPECT_EQ(TimeOf(con_state.write_line - 1), bound ? 5000.0f : 0.0f);
    }
}

// Laid out for more rows than before, the oldest row carried over may
// continue a line the ring no longer holds: with the library it loses its
// continuation mark (and its time), so no chat entry or notify line is
// joined to a lost beginning.
TEST_F(PtConsoleBound, ACarriedContinuedRowLosesItsMark) {
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound" : "unbound");
        Start(bound);
        Resize(1280, 720);
        MakeActive();
        const int old_count = con_state.row_count;
        // A line of two rows, then enough lines that its second row is the
        // oldest the ring holds.
        cls.real_time = 4000;
        Com_Print("%s\n", std::string(size_t(con_state.row_width) + 10, 'x').c_str());
        ASSERT_TRUE(KindOf(con_state.write_line) & CON_ROW_CONTINUED);
        cls.real_time = 5000;
        for (int i = 1; i < old_count; ++i) Com_Print("n\n");
        ASSERT_TRUE(KindOf(con_state.write_line - old_count + 1) & CON_ROW_CONTINUED);
        Resize(640, 480);
        ASSERT_GT(con_state.row_count, old_count);
        const int oldest = con_state.write_line - old_count + 1;
        ASSERT_EQ(TextOf(oldest), "xxxxxxxxxx");
        EXPECT_EQ((KindOf(oldest) & CON_ROW_CONTINUED) != 0, !bound);
        EXPECT_EQ(TimeOf(oldest), 0.0f);
        EXPECT_EQ(TimeOf(oldest + 1), bound ? 5000.0f : 0.0f);
    }
}

// A row gets its notify time only when printed in the game (with the
// library: not while connecting or loading).
TEST_F(PtConsoleBound, OnlyRowsPrintedInTheGameAreTimed) {
    struct Case {
        bool bound;
        CONNECTION_STATE state;
        bool timed;
    };
    const Case cases[] = {
        {false, CONN_ACTIVE, true},    {true, CONN_ACTIVE, true},        {false, CONN_CONNECTED, true},
        {true, CONN_CONNECTED, false}, {true, CONN_DISCONNECTED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bound ? "bound" : "unbound") + " state " + std::to_string(int(c.state)));
        Start(c.bound);
        cls.state = c.state;
        cls.real_time = 7000;
        Com_Print("a line\n");
        EXPECT_EQ(TimeOf(con_state.write_line), c.timed ? 7000.0f : 0.0f);
    }
}

// The loading plaque's end clears the notify times; with the library the
// chat rows (first character in the chat colour) keep theirs.
TEST_F(PtConsoleBound, TheNotifyResetKeepsChatRows) {
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound" : "unbound");
        Start(bound);
        MakeActive();
        cls.real_time = 3000;
        Com_Print("plain news\n");
        Con_SetChatHighlight(1);
        Com_Print("player: hello\n");
        Con_SetChatHighlight(0);
        Com_Print("more news\n");
        Scr_HideLoadingPlaque();
        EXPECT_EQ(TimeOf(con_state.write_line - 2), 0.0f);
        EXPECT_EQ(TimeOf(con_state.write_line - 1), bound ? 3000.0f : 0.0f);
        EXPECT_EQ(TimeOf(con_state.write_line), 0.0f);
    }
}

// The console toggle keeps the notify times with the library (the engine's
// own toggle clears them); a loading plaque it ends still clears them.
TEST_F(PtConsoleBound, TheConsoleToggleKeepsTheNotifyTimes) {
    struct Case {
        const char* name;
        bool bound;
        bool plaque;
        float time;   // the row's time after the toggle
    };
    const Case cases[] = {
        {"engine", false, false, 0.0f},
        {"library", true, false, 3000.0f},
        {"library, plaque up", true, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.bound);
        MakeActive();
        cls.real_time = 3000;
        Com_Print("news\n");
        com_loading_plaque = c.plaque ? 1 : 0;
        Con_Toggle();
        EXPECT_EQ(TimeOf(con_state.write_line), c.time);
        EXPECT_EQ(cls.key_dest, KEYDEST_CONSOLE);
        EXPECT_EQ(com_loading_plaque, 0);
    }
}

// ---- Line editing ----------------------------------------------------------------------

// Page keys move the scroll-back three rows with the library (two without);
// the mouse wheel pages over the console and over a game not yet running,
// never in a running game.
TEST_F(PtConsoleBound, PagingAndTheWheelScrollThreeRows) {
    struct Case {
        const char* name;
        bool bound;
        KEY_DEST dest;
        CONNECTION_STATE state;
        int key;     // 0: the wheel, turned back then forward once
        int back;    // rows the scroll-back moves back
    };
    const Case cases[] = {
        {"page up, engine", false, KEYDEST_CONSOLE, CONN_DISCONNECTED, K_PGUP, 2},
        {"page up, library", true, KEYDEST_CONSOLE, CONN_DISCONNECTED, K_PGUP, 3},
        {"keypad page up, library", true, KEYDEST_CONSOLE, CONN_ACTIVE, K_KP_PGUP, 3},
        {"wheel over the console, engine", false, KEYDEST_CONSOLE, CONN_ACTIVE, 0, 0},
        {"wheel over the console, library", true, KEYDEST_CONSOLE, CONN_ACTIVE, 0, 3},
        {"wheel before the game runs, library", true, KEYDEST_GAME, CONN_DISCONNECTED, 0, 3},
        {"wheel in the game, library", true, KEYDEST_GAME, CONN_ACTIVE, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.bound);
        for (int i = 0; i < 40; ++i) Com_Print("line %d\n", i);
        cls.state = c.state;
        cls.key_dest = c.dest;
        // (A wheel key without a binding prints that it is unbound.)
        if (c.key) {
            Press(c.key);
        } else {
            Wheel(120);
        }
        EXPECT_EQ(con_state.write_line - con_state.bottom_line, c.back);
        if (c.key) {
            Press(c.key == K_PGUP ? K_PGDN : K_KP_PGDN);
        } else {
            Wheel(-120);
        }
        EXPECT_EQ(con_state.bottom_line, con_state.write_line);
    }
}

// With the library Home and End move the cursor on a line with text, and
// scroll to the oldest or newest row with Control or on an empty line; the
// engine's always scroll.
TEST_F(PtConsoleBound, HomeAndEndScrollWithControlOrOnAnEmptyLine) {
    struct Case {
        const char* name;
        bool bound;
        const char* line;
        bool ctrl;
        bool scrolls;
        int cursor;   // after Home
    };
    const Case cases[] = {
        {"empty line, engine", false, "]", false, true, 1},
        {"empty line, library", true, "]", false, true, 1},
        {"text, engine", false, "]abc", false, true, 4},
        {"text, library", true, "]abc", false, false, 1},
        {"text with control, library", true, "]abc", true, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.bound);
        for (int i = 0; i < 40; ++i) Com_Print("line %d\n", i);
        cls.key_dest = KEYDEST_CONSOLE;
        SetConsoleLine(c.line);
        const int newest = con_state.write_line;
        const int oldest = newest - con_state.row_count + 10;
        c.ctrl ? WithCtrl(K_HOME) : Press(K_HOME);
        EXPECT_EQ(con_state.bottom_line, c.scrolls ? oldest : newest);
        EXPECT_EQ(keys.line_pos, c.cursor);
        EXPECT_EQ(ConsoleLine(), c.line);
        c.ctrl ? WithCtrl(K_END) : Press(K_END);
        EXPECT_EQ(con_state.bottom_line, newest);
        if (c.bound && !c.scrolls) {
            EXPECT_EQ(keys.line_pos, int(strlen(c.line)));
        }
    }
}

// A held key's repeats reach the console, the chat line and the menus with
// the library; only the game with the client active still drops them. The
// engine drops them everywhere but for a few keys.
TEST_F(PtConsoleBound, KeyRepeatsReachTheConsoleChatAndMenus) {
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound" : "unbound");
        Start(bound);

        // The console: Left moves the cursor (the engine's Left deletes).
        cls.key_dest = KEYDEST_CONSOLE;
        SetConsoleLine("]abcd");
        Repeat(K_LEFTARROW);
        EXPECT_EQ(keys.line_pos, bound ? 3 : 4);
        if (bound) {
            Type("X");
            EXPECT_EQ(ConsoleLine(), "]abXcd");
        }

        // The menus.
        M_PushMenu(NoMenuDraw, CountMenuKey);
        ASSERT_EQ(cls.key_dest, KEYDEST_MENU);
        Repeat(K_DOWNARROW);
        EXPECT_EQ(g_menu_keys, bound ? 2 : 1);
        M_CloseAllMenus();

        // The game with the client active: a bound key runs once.
        MakeActive();
        Cmd_AddCommand("tally", Tally);
        Cbuf_AddText("bind k tally\n");
        Cbuf_ExecuteAll();
        Repeat('k');
        Cbuf_ExecuteAll();
        EXPECT_EQ(g_tally, 1);
        Cmd_RemoveCommand("tally");
        g_menu_keys = g_tally = 0;
    }
    // The chat line, which has a cursor only with the library.
    Start(true);
    MakeActive();
    cls.key_dest = KEYDEST_MESSAGE;
    Type("hello");
    Press(K_END);
    Repeat(K_LEFTARROW);
    Type("X");
    EXPECT_STREQ(keys.chat, "helXlo");
}

// Typed and pasted characters fill the console line to 255 characters
// (prompt included) and the chat line to 130; a full line takes no more.
// Without the library the window's characters type nothing.
TEST_F(PtConsoleBound, TheLinesFillToTheirRoomAndStop) {
    struct Case {
        const char* name;
        bool bound;
        KEY_DEST dest;
        int typed;
        int pasted;
        int length;
    };
    const Case cases[] = {
        {"console typed, engine", false, KEYDEST_CONSOLE, 300, 0, 1},
        {"console typed, library", true, KEYDEST_CONSOLE, 300, 0, 255},
        {"console pasted, library", true, KEYDEST_CONSOLE, 250, 40, 255},
        {"chat typed, engine", false, KEYDEST_MESSAGE, 200, 0, 0},
        {"chat typed, library", true, KEYDEST_MESSAGE, 200, 0, 130},
        {"chat pasted, library", true, KEYDEST_MESSAGE, 100, 300, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.bound);
        MakeActive();
        cls.key_dest = c.dest;
        Type(std::string(size_t(c.typed), 'a'));
        g_clipboard = std::string(size_t(c.pasted), 'b');
        if (c.pasted) WithCtrl('v');
        const std::string line = c.dest == KEYDEST_CONSOLE ? ConsoleLine() : std::string(keys.chat);
        EXPECT_EQ(int(line.size()), c.length);
        if (c.dest == KEYDEST_MESSAGE) {
            EXPECT_EQ(keys.chat_length, c.length);
        }
        // What the paste brought ends the line.
        if (c.pasted) {
            EXPECT_EQ(line.back(), 'b');
        }
    }
}

// ---- The dropped console ---------------------------------------------------------------

struct Tint {
    bool drawn;
    float r, g, b, a;
};

// The colour set for the backdrop (the log line before it) and the alpha it
// is drawn with.
Tint BackdropTint(const scrtest::Lines& log, float* alpha) {
    for (size_t i = 0; i < log.size(); ++i) {
        char name[128] = {};
        int x = 0, y = 0, w = 0, h = 0;
        float a = 1;
        const int n = sscanf(log[i].c_str(), "DrawPicStretchedAlpha %d %d %d %d %127s %g", &x, &y, &w, &h, name, &a);
        if (n != 6 && sscanf(log[i].c_str(), "DrawPicStretched %d %d %d %d %127s", &x, &y, &w, &h, name) != 5)
            continue;
        if (!strstr(name, "conback")) continue;
        *alpha = a;
        Tint t{};
        if (i > 0 && sscanf(log[i - 1].c_str(), "PicColour %g %g %g %g", &t.r, &t.g, &t.b, &t.a) == 4) {
            t.drawn = true;
            EXPECT_TRUE(i + 1 < log.size() && log[i + 1] == "PicColour none") << "the tint stays after the backdrop";
        }
        return t;
    }
    ADD_FAILURE() << "no backdrop drawn";
    return {};
}

// The backdrop takes con_brightness always and con_alpha over a running
// game; both are held to 0..1 and a value that is not a number reads as the
// default 1.
TEST_F(PtConsoleBound, TheBackdropIsTintedByConAlphaAndConBrightness) {
    struct Case {
        const char* name;
        bool bound;
        bool active;
        const char* alpha;
        const char* brightness;
        bool tinted;
        float grey, a;
    };
    const Case cases[] = {
        {"half and a quarter", true, true, "0.5", "0.25", true, 0.25f, 0.5f},
        {"above and below the range", true, true, "2", "-1", true, 0.0f, 1.0f},
        {"below the range, not a number", true, true, "-3", "nan", true, 1.0f, 0.0f},
        {"infinite", true, true, "inf", "-inf", false, 1.0f, 1.0f},
        {"not in the game", true, false, "0.5", "0.5", true, 0.5f, 1.0f},
        {"defaults", true, true, "1", "1", false, 1.0f, 1.0f},
        {"engine", false, true, "0.5", "0.25", false, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.bound);
        if (c.active) MakeActive();
        Cvar_SetString("con_alpha", c.alpha);
        Cvar_SetString("con_brightness", c.brightness);
        scr_state.con_current = 1.0f;
        TakeLog();
        Scr_DrawConsoleLayer();
        float alpha = -1;
        const Tint t = BackdropTint(TakeLog(), &alpha);
        EXPECT_EQ(t.drawn, c.tinted);
        if (t.drawn) {
            EXPECT_FLOAT_EQ(t.r, c.grey);
            EXPECT_FLOAT_EQ(t.g, c.grey);
            EXPECT_FLOAT_EQ(t.b, c.grey);
            EXPECT_FLOAT_EQ(t.a, c.a);
        }
        EXPECT_FLOAT_EQ(alpha, c.a);
    }
}

// Scrolled back, the library's console shows a row of half-transparent
// carets across the screen one line above the input line; at the newest
// row there are none.
TEST_F(PtConsoleBound, TheScrollBackShowsARowOfCarets) {
    Start(true);
    for (int i = 0; i < 60; ++i) Com_Print("line %d\n", i);
    cls.key_dest = KEYDEST_CONSOLE;
    struct Caret {
        int x, y;
        float r, g, b;
    };
    auto carets = [](const scrtest::Lines& log, bool* faded) {
        std::vector<Caret> out;
        *faded = false;
        for (const auto& line : log) {
            Caret k{};
            int c = 0;
            float a = 0;
            if (sscanf(line.c_str(), "PicColour 1 1 1 %g", &a) == 1 && a == 0.5f) *faded = true;
            if (sscanf(line.c_str(), "DrawCharScaled %d %d %d %g %g %g", &k.x, &k.y, &c, &k.r, &k.g, &k.b) == 6 &&
                c == '^')
                out.push_back(k);
        }
        return out;
    };
    bool faded = false;
    Scr_DrawConsoleLayer();
    EXPECT_TRUE(carets(TakeLog(), &faded).empty());

    Press(K_PGUP);
    Scr_DrawConsoleLayer();
    const std::vector<Caret> shown = carets(TakeLog(), &faded);
    // 8-pixel characters, 13-pixel lines: the input line at 480 - 13 - 12.
    ASSERT_EQ(shown.size(), 20u);
    EXPECT_TRUE(faded);
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].x, 8 + 32 * int(i));
        EXPECT_EQ(shown[i].y, 455 - 13);
        EXPECT_EQ(shown[i].r, 1.0f);
        EXPECT_EQ(shown[i].g, 1.0f);
        EXPECT_EQ(shown[i].b, 0.5f);
    }
    Press(K_PGDN);
    Scr_DrawConsoleLayer();
    EXPECT_TRUE(carets(TakeLog(), &faded).empty());
}

// The cursor in the middle of the line is drawn over the letter under it:
// while it shows, that letter is still drawn too.
TEST_F(PtConsoleBound, TheCursorMidLineLeavesTheLetterUnderIt) {
    Start(true);
    cls.key_dest = KEYDEST_CONSOLE;
    SetConsoleLine("]abcd");
    Press(K_LEFTARROW);
    Press(K_LEFTARROW);
    ASSERT_EQ(keys.line_pos, 3);
    cls.real_time = 4096 + 256;   // long after the last key, in the cursor's half of the blink
    Scr_DrawConsoleLayer();
    std::string drawn;
    int cursor_x = -1, c_x = -2;
    for (const auto& line : TakeLog()) {
        int x = 0, y = 0, c = 0;
        if (sscanf(line.c_str(), "DrawCharScaled %d %d %d", &x, &y, &c) != 3 || y != 455) continue;
        drawn += char(c);
        if (c == '_') cursor_x = x;
        if (c == 'c') c_x = x;
    }
    for (char letter : std::string("]abcd_")) EXPECT_NE(drawn.find(letter), std::string::npos) << letter << " " << drawn;
    EXPECT_EQ(cursor_x, c_x) << drawn;
}

// The kind the library asks for goes with the next print of the thread
// that asked: a line another thread prints meanwhile keeps its own kind.
TEST_F(PtConsoleBound, APrintKindGoesWithTheAskingThreadsPrint) {
    Start(true);
    Patch_NextPrintKind(CON_KIND_ALERT);
    std::thread other([] { Com_Print("from another thread\n"); });
    other.join();
    Com_Print("the alert\n");
    const int last = con_state.write_line;
    ASSERT_EQ(TextOf(last - 1), "from another thread");
    ASSERT_EQ(TextOf(last), "the alert");
    EXPECT_NE(KindOf(last - 1) & 0x7F, CON_KIND_ALERT);
    EXPECT_EQ(KindOf(last) & 0x7F, CON_KIND_ALERT);
}

// ---- A server's "error " text ---------------------------------------------------------

// The text is shown with its control characters (and the delete character)
// blanked, a tab kept, so nothing in it draws as a console glyph or moves
// the console's cursor.
TEST_F(PtConsoleBound, AServerErrorIsShownWithControlCharactersBlanked) {
    struct Case {
        const char* line;
        const char* shown;
    };
    const Case cases[] = {
        {"error \"Old\x01" "client\x0b\x1f!\"\n", "\nOld client  !\n"},
        {"error bad\x02\rversion\ttoo\n", "\nbad  version\ttoo\n"},
        {"error \"rub\x7f" "out\"\n", "\nrub out\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Start(true);
        bool dropped = false;
        try {
            CL_AddServerCommandText(c.line);
        } catch (const ComError& e) {
            dropped = e.level == ERROR_DISCONNECT;
        }
        EXPECT_TRUE(dropped);
        const std::string printed = TakeConsole();
        EXPECT_NE(printed.find(c.shown), std::string::npos) << printed;
        for (char ch : printed) EXPECT_TRUE((uint8_t(ch) >= ' ' && ch != '\x7f') || ch == '\n' || ch == '\t') << int(ch);
        Cbuf_ExecuteAll();
    }
}

}  // namespace
