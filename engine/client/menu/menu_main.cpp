// The stack of open screens, its draw and key entry points, the standard keys
// of framework screens, the commands that open the screens, and the animated
// main menu that is also the backdrop of every framework screen.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "engine/client/client.h"
#include "engine/client/input/keys.h"
#include "engine/client/menu/menu.h"
#include "engine/client/menu/menu_testing.h"
#include "engine/client/screen/scr.h"
#include "engine/client/video/vid.h"
#include "engine/client/sound/snd.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "platform/sys.h"

// Key handlers return one of these names, or null for silence, and Menu_KeyEvent passes the result
// to Menu_PlaySound.
const char* const menu_in_sound = "misc/menu1.wav";
const char* const menu_move_sound = "misc/menu1.wav";
const char* const menu_out_sound = "misc/menu1.wav";

namespace {

// The draw and key functions of a screen that lies beneath the current one, saved so that
// M_PopMenu can bring it back.
struct MenuLayer {
    MenuDrawFn draw;
    MenuKeyFn key;
};

// The current screen is held in draw and key, not in layers; layers[depth - 1] is the one to
// return to. The first push saves a null pair in layers[0], so depth is 1 with a single screen
// open and 0 when the menus are closed.
struct MenuStack {
    std::array<MenuLayer, MAX_MENU_DEPTH> layers{};
    int depth = 0;
    MenuDrawFn draw = nullptr;
    MenuKeyFn key = nullptr;
    // Set when a screen is opened and consumed by Menu_DrawActive after the next draw, so several
    // pushes between two draws give one sound.
    bool enter_sound = false;
    // Set whenever the backdrop is drawn and cleared when the menus close.
    int main_menu_shown = 0;
};

MenuStack g_stack;
// The screen's pixels while the library draws a menu on its scaled screen.
int g_pixel_width = 0;
int g_pixel_height = 0;
// Draw functions registered by Menu_MarkSettingsScreen, filled from the front; unused entries are
// null.
std::array<MenuDrawFn, 4> g_settings_screens{};
// True while M_CloseAllMenus sends its ESC. If the key handler closes the menus in turn, the
// nested call goes straight to the reset instead of sending ESC again.
bool g_forced_closing = false;

// Screens are recognised by the address of their draw function. Null entries must be skipped,
// because with no menu open g_stack.draw is null too and would match them.
int SettingsMenuShown() {
    for (const MenuDrawFn draw : g_settings_screens)
        if (draw && g_stack.draw == draw) return 1;
    return 0;
}

void DrawScreenChar(int x, int y, int ch) { ref.DrawChar(x, y, ch); }

// Also handed to the library's draw_main as the callback that draws the screen, hence a plain
// function without arguments.
void DrawCurrentMenu() {
    if (g_stack.draw) g_stack.draw();
}

// The library's scale for the screen: a finite value in (0, 1], else 1.
float MenuScale() {
    const auto scale = engine_patch_record.menu.scale;
    if (!scale || video.width < 1 || video.height < 1) return 1.0f;
    const float s = scale(video.width, video.height);
    // Written so that NaN fails the comparison and falls back to 1 along with zero, negative and
    // too large values.
    return s > 0 && s <= 1 ? s : 1.0f;
}

// ---- Main menu ------------------------------------------------------------------
constexpr int MAIN_ITEMS = 5;
constexpr int kLogoY = 373;   // the logo's top in 640 x 480 units
constexpr int MAIN_LAST_FRAME = 11;

struct MainItem {
    const char* name;
    int x, y;        // 640 x 480 units
    uint8_t frame;   // 0 .. 11
};

// Lives for the whole run, so the cursor and the fade frames carry over when the main menu is left
// and opened again.
struct MainMenu {
    int cursor = 0;
    std::array<MainItem, MAIN_ITEMS> items{{
        {"m_game", 108, 65, 0},
        {"m_gang", 64, 105, 0},
        {"m_option", 56, 155, 0},
        {"m_visuals", 100, 201, 0},
        {"m_exit", 98, 237, 0},
    }};
    // For both timers 0 means not started yet, so the first draw fires them at once.
    int next_ambient = 0;
    int next_tick = 0;
};

MainMenu g_main;

// Spreads three pictures over the 12 frames: 0 to 4 use the plain name, 5 to 9 the "2" picture,
// and 10 and 11 the "3" picture.
const char* FrameSuffix(int frame) {
    if (frame < 5) return "";
    if (frame < 10) return "2";
    return "3";
}

// A picture drawn at its own size scaled by (xs, ys).
void DrawScaledPic(const char* path, int x, int y, float xs, float ys) {
    int w = 0, h = 0;
    ref.GetPicSize(&w, &h, path);
    ref.DrawPicStretchedAlpha(x, y, int(float(w) * xs), int(float(h) * ys), path, 1.0f);
}

// Position and size scale from 640 x 480 units, while shift is added afterwards in screen pixels.
// At 1280 x 960 "m_gang" lands at (128, 210), and in frame 7 it uses /pics/m_gang2.tga.
void DrawMainItem(const MainItem& item, float xs, float ys, int shift) {
    char path[64];
    snprintf(path, sizeof path, "/pics/%s%s.tga", item.name, FrameSuffix(item.frame));
    DrawScaledPic(path, int(float(item.x) * xs) + shift, int(float(item.y) * ys) + shift, xs, ys);
}

void MainMenuDraw() { M_DrawMainMenu(); }

const char* MainMenuKey(int key) {
    switch (key) {
        case K_UPARROW:
        case K_KP_UPARROW:
            g_main.cursor = g_main.cursor == 0 ? MAIN_ITEMS - 1 : g_main.cursor - 1;
            return menu_move_sound;
        case K_DOWNARROW:
        case K_KP_DOWNARROW:
            g_main.cursor = g_main.cursor == MAIN_ITEMS - 1 ? 0 : g_main.cursor + 1;
            return menu_move_sound;
        case K_ENTER:
        case K_KP_ENTER:
            g_stack.enter_sound = true;
            // The case numbers follow the order of the items table, so the two must be changed
            // together.
            switch (g_main.cursor) {
                case 0: Menu_Game(); break;
                case 1: Menu_Multiplayer(); break;
                case 2: Menu_Options(); break;
                case 3: Menu_Video(); break;
                default: Menu_Quit(); break;
            }
            return nullptr;
        // Returns null because M_PopMenu has already played the closing sound.
        case K_ESCAPE: M_PopMenu(); return nullptr;
        default: return nullptr;
    }
}

}  // namespace

// Null and empty names are accepted and play nothing, so handler results can be passed in
// unchecked.
void Menu_PlaySound(const char* name) {
    if (name && name[0]) S_StartLocalSound(name);
}

int Menu_Depth() { return g_stack.depth; }

// Registering the same function again has no effect, so a screen may do it at each opening. There
// is room for four different ones; once they are taken, another is not recorded.
void Menu_MarkSettingsScreen(MenuDrawFn draw) {
    for (MenuDrawFn& slot : g_settings_screens) {
        if (slot == draw) return;
        if (!slot) {
            slot = draw;
            return;
        }
    }
}

void Menu_InstallPatchServices() {
    engine_patch_record.menu.draw_char = DrawScreenChar;
    engine_patch_record.menu.settings_menu_shown = SettingsMenuShown;
}
int Menu_MainShown() { return g_stack.main_menu_shown; }

// While the library draws, the screen size is already the scaled one and its
// smaller side 600: the scale of that is 1, so these give the same inside
// and outside the draw.
int Menu_Width() {
    // With a scale of 0.5 a 1920-pixel screen is laid out as 960 wide. The lower bound of 1 keeps
    // a tiny scale from giving a width of zero.
    const float s = MenuScale();
    return s < 1 ? std::max(1, int(float(video.width) * s)) : video.width;
}

int Menu_Height() {
    const float s = MenuScale();
    return s < 1 ? std::max(1, int(float(video.height) * s)) : video.height;
}

// Converts the logo's top from 480-unit height to menu height: 373 becomes 746 when the menu is
// 960 high.
int Menu_LogoTop() { return int(float(kLogoY) * float(Menu_Height()) / 480.0f); }

// Returns the size captured by Menu_DrawActive while the library draws, since video.width may then
// hold the scaled size. Outside such a draw the captured value is 0 and video.width is used.
int Menu_PixelWidth() { return g_pixel_width > 0 ? g_pixel_width : video.width; }
int Menu_PixelHeight() { return g_pixel_height > 0 ? g_pixel_height : video.height; }

void M_PushMenu(MenuDrawFn draw, MenuKeyFn key) {
    // Pauses only a local game with a single client; with more clients allowed the game keeps
    // running behind the menu. M_CloseAllMenus lifts the pause.
    if (Cvar_Value("maxclients") == 1 && CL_LocalServerRunning()) Cvar_SetString("paused", "1");
    int found = -1;
    for (int i = 0; i < g_stack.depth; ++i)
        if (g_stack.layers[size_t(i)].draw == draw && g_stack.layers[size_t(i)].key == key) {
            found = i;
            break;
        }
    if (found >= 0) {
        // The screen is already further down, so the stack is cut back to it instead of nesting a
        // second copy. With the main menu, options and keys open, pushing the main menu finds it
        // at layer 1, sets depth to 1 and drops the other two.
        g_stack.depth = found;
    } else {
        // No way through the screens nests this deep; only commands typed
        // one after another can, and that is the end of the program.
        if (g_stack.depth >= MAX_MENU_DEPTH) Com_RaiseError(ERROR_FATAL, "M_PushMenu: MAX_MENU_DEPTH");
        g_stack.layers[size_t(g_stack.depth)] = {g_stack.draw, g_stack.key};
        ++g_stack.depth;
    }
    g_stack.draw = draw;
    g_stack.key = key;
    g_stack.enter_sound = true;
    cls.key_dest = KEYDEST_MENU;
}

// May run inside a key handler, since item callbacks such as StartSkill and LoadSlot call it. With
// the library active that handler is then entered a second time with ESC before the first call has
// returned.
void M_CloseAllMenus() {
    // With the patch library the current screen first hears ESC (once: the
    // ESC that pops the last screen closes the menus without another).
    if (engine_patch_record.menu.forced_close_esc && !g_forced_closing && g_stack.key) {
        g_forced_closing = true;
        g_stack.key(K_ESCAPE);
        // When the ESC popped the last screen, M_PopMenu has already played this sound and depth
        // is 0, so it is played here only if screens remain.
        if (g_stack.depth > 0) Menu_PlaySound("misc/menu3.wav");
        g_stack.draw = nullptr;
        g_forced_closing = false;
    }
    g_stack.main_menu_shown = 0;
    g_stack.draw = nullptr;
    // A null key is what marks the menus as closed for Menu_KeyEvent and Menu_StandardKey.
    g_stack.key = nullptr;
    cls.key_dest = KEYDEST_GAME;
    g_stack.depth = 0;
    Key_ReleaseAll();
    Cvar_SetString("paused", "0");
}

void M_PopMenu() {
    Menu_PlaySound(menu_out_sound);
    // Only a screen on the stack pops itself: an empty stack here is a
    // fault in the menus.
    if (g_stack.depth < 1) Com_RaiseError(ERROR_FATAL, "M_PopMenu: depth < 1");
    const MenuLayer& top = g_stack.layers[size_t(g_stack.depth - 1)];
    g_stack.draw = top.draw;
    g_stack.key = top.key;
    --g_stack.depth;
    // The pair just restored is the null one from the first push. With no key handler left,
    // M_CloseAllMenus sends no ESC and only resets the state.
    if (g_stack.depth == 0) {
        M_CloseAllMenus();
        g_stack.main_menu_shown = 0;
        Menu_PlaySound("misc/menu3.wav");
    }
}

void Menu_DrawActive() {
    if (cls.key_dest != KEYDEST_MENU) return;
    Scr_MarkAllDirty();
    // While a cinematic is active the screen is cleared; otherwise the game picture stays visible,
    // dimmed, behind the menu.
    if (cl.cinematic_time > 0) ref.FillRect(0, 0, video.width, video.height, 0);
    else ref.DimScreen();
    if (const auto draw_main = engine_patch_record.menu.draw_main) {
        // Must be stored before draw_main, which may change video.width and video.height while it
        // draws. Setting both back to 0 afterwards tells the getters to use the video size again.
        g_pixel_width = video.width;
        g_pixel_height = video.height;
        draw_main(DrawCurrentMenu);
        g_pixel_width = g_pixel_height = 0;
    } else {
        DrawCurrentMenu();
        if (const auto overlay = engine_patch_record.menu.draw_overlay) overlay(video.width, video.height);
    }
    if (g_stack.enter_sound) {
        Menu_PlaySound(menu_in_sound);
        g_stack.enter_sound = false;
    }
}

void Menu_KeyEvent(int key) {
    // Keys sent to the menu with no screen open hand the keys back to the game.
    if (!g_stack.key) {
        M_CloseAllMenus();
        return;
    }
    // The handler may pop or replace the current screen, so g_stack must not be assumed unchanged
    // after it returns.
    Menu_PlaySound(g_stack.key(key));
}

namespace {

// Shared key handling, where menu may be null: ESC still leaves the screen, while movement keys
// are ignored.
const char* StandardKey(MenuFramework* menu, int key) {
    if (menu) {
        // A text field under the cursor sees the key first, and one it uses goes no further and
        // makes no sound. The cast requires the common item part to stand at the very start of
        // MenuField.
        MenuItemCommon* item = Menu_CurrentItem(menu);
        if (item && item->kind == MENUITEM_FIELD && Menu_FieldKey(reinterpret_cast<MenuField*>(item), key))
            return nullptr;
    }
    switch (key) {
        case K_ESCAPE: M_PopMenu(); return menu_out_sound;
        case K_KP_UPARROW:
        case K_UPARROW:
            if (!menu) return nullptr;
            --menu->cursor;
            // Moves on in the same direction as the key press, so going up passes over a separator
            // instead of returning to the row just left.
            Menu_SkipSeparators(menu, -1);
            return menu_move_sound;
        case K_TAB:
        case K_KP_DOWNARROW:
        case K_DOWNARROW:
            if (!menu) return nullptr;
            ++menu->cursor;
            Menu_SkipSeparators(menu, 1);
            return menu_move_sound;
        case K_KP_LEFTARROW:
        case K_LEFTARROW:
            if (!menu) return nullptr;
            Menu_Step(menu, -1);
            return menu_move_sound;
        case K_KP_RIGHTARROW:
        case K_RIGHTARROW:
            if (!menu) return nullptr;
            Menu_Step(menu, 1);
            return menu_move_sound;
        case K_ENTER:
        case K_KP_ENTER:
            if (menu) Menu_Activate(menu);
            return menu_move_sound;
        default:
            // Every key code from K_MOUSE1 to K_AUX32 acts like Enter. This depends on the numeric
            // order of the key constants.
            if (key >= K_MOUSE1 && key <= K_AUX32) {
                if (menu) Menu_Activate(menu);
                return menu_move_sound;
            }
            return nullptr;
    }
}

}  // namespace

const char* Menu_StandardKey(MenuFramework* menu, int key) {
    const char* sound = StandardKey(menu, key);
    // The screen may have been left (ESC): only a screen still shown is clamped.
    if (menu && g_stack.key && cls.key_dest == KEYDEST_MENU) Menu_ClampItem(Menu_CurrentItem(menu));
    return sound;
}

void M_DrawMainMenu() { Menu_DrawBackdrop(true); }

// Draws the backdrop and also advances its animation, so the items keep fading and the ambient
// sound keeps repeating behind whichever screen draws it.
void Menu_DrawBackdrop(bool logo) {
    g_stack.main_menu_shown = 1;
    const float xs = float(video.width) / 640.0f;
    const float ys = float(video.height) / 480.0f;
    const int now = Sys_ElapsedMs();
    // The sound is started again at most every 500 ms, and only while the backdrop is being drawn.
    if (g_main.next_ambient == 0 || now >= g_main.next_ambient) {
        Menu_PlaySound("misc/menuamb.wav");
        g_main.next_ambient = now + 500;
    }
    bool tick = false;
    if (g_main.next_tick == 0 || now >= g_main.next_tick) {
        tick = true;
        // Counted from now, not from the previous deadline, so a slow frame advances the fade by
        // one step and missed steps are not made up.
        g_main.next_tick = now + 25;
    }
    // True for one value of the low five bits, about one draw in 32; the selected item then jumps
    // 2 pixels right and down for that draw.
    const bool flicker = (rand() & 31) == 22;

    ref.DrawPicStretched(0, 0, video.width, video.height, "/pics/backround.tga");
    {
        int w = 0, h = 0;
        ref.GetPicSize(&w, &h, "/pics/main.tga");
        ref.DrawPicStretched(0, 0, int(float(w) * xs), int(float(h) * ys), "/pics/main.tga");
    }
    if (logo) DrawScaledPic("/pics/bramvel.tga", int(349 * xs), int(float(kLogoY) * ys), xs, ys);

    for (int i = 0; i < MAIN_ITEMS; ++i) {
        MainItem& item = g_main.items[size_t(i)];
        // The selected item is drawn after the loop, on top of the others. Unselected items at
        // frame 0 have faded out and are not drawn at all.
        if (i == g_main.cursor || item.frame == 0) continue;
        DrawMainItem(item, xs, ys, 0);
        // Fades one step per tick after drawing. An item left at frame 11 needs 11 ticks, at least
        // 275 ms, to disappear.
        if (tick) --item.frame;
    }
    MainItem& selected = g_main.items[size_t(g_main.cursor)];
    // The selected item climbs one frame per tick and holds at the last one.
    if (tick && selected.frame < MAIN_LAST_FRAME) ++selected.frame;
    DrawMainItem(selected, xs, ys, flicker ? 2 : 0);
}

void Menu_Main() { M_PushMenu(MainMenuDraw, MainMenuKey); }

// Coordinates are relative to a 320 x 240 box centred on the screen. At 800 x 600 the box starts
// at (240, 180), so x = 8 is drawn at 248.
void Menu_PutCentredChar(int x, int y, int ch) {
    const int at_x = ((video.width - 320) >> 1) + x;
    const int at_y = ((video.height - 240) >> 1) + y;
    if (const auto draw = engine_patch_record.menu.draw_menu_char) draw(at_x, at_y, ch, 0);
    else ref.DrawChar(at_x, at_y, ch);
}

void Menu_PutCentredText(int x, int y, const char* text) {
    // Characters are 8 pixels apart and use the codes 128 higher, as the titles in the credits do.
    // The cast keeps bytes above 127 positive.
    for (; *text; ++text, x += 8) Menu_PutCentredChar(x, y, uint8_t(*text) + 128);
}

// The commands run the same functions as the menu items, so a screen can be opened directly
// without the main menu beneath it; ESC then closes the menus altogether.
void Menu_RegisterCommands() {
    Cmd_AddCommand("menu_main", Menu_Main);
    Cmd_AddCommand("menu_game", Menu_Game);
    Cmd_AddCommand("menu_loadgame", Menu_LoadGame);
    Cmd_AddCommand("menu_savegame", Menu_SaveGame);
    Cmd_AddCommand("menu_credits", Menu_Credits);
    Cmd_AddCommand("menu_quit", Menu_Quit);
    Cmd_AddCommand("menu_options", Menu_Options);
    Cmd_AddCommand("menu_keys", Menu_Keys);
    Cmd_AddCommand("menu_playerconfig", Menu_PlayerConfig);
    Cmd_AddCommand("menu_multiplayer", Menu_Multiplayer);
    Cmd_AddCommand("menu_joinserver", Menu_JoinServer);
    Cmd_AddCommand("menu_addressbook", Menu_AddressBook);
    Cmd_AddCommand("menu_startserver", Menu_StartServer);
    Cmd_AddCommand("menu_dmoptions", Menu_DMOptions);
    Cmd_AddCommand("menu_video", Menu_Video);
}
