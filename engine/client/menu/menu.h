// The menus: the widget framework every settings screen is built from, the
// stack of open screens with its draw and key entry points, and the commands
// that open the screens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/net.h"
#include "shared/patch_slots_menu.h"

// ---- Widget framework ---------------------------------------------------------
constexpr int MENU_MAX_ITEMS = 64;
constexpr int MENU_FIELD_SIZE = 80;     // a field's buffer; at most 79 characters are taken
constexpr int MENU_ENTRY_MAX = 99;      // a list or spin entry is drawn to at most this many characters

enum MENU_ITEM_KIND : int {
    MENUITEM_SLIDER = 0,
    MENUITEM_LIST = 1,
    MENUITEM_ACTION = 2,
    MENUITEM_SPINCONTROL = 3,
    MENUITEM_SEPARATOR = 4,
    MENUITEM_FIELD = 5,
};

enum MENU_FLAG : int {
    MENU_FLAG_LEFT_JUSTIFY = 1,
    MENU_FLAG_HIGHLIGHT = 2,
    MENU_FLAG_NUMBERS_ONLY = 4,
};

struct MenuFramework;
struct MenuItemCommon;
using MenuItemFn = void (*)(MenuItemCommon* item);

struct MenuItemCommon {
    MENU_ITEM_KIND kind;
    const char* name;
    int x, y;
    MenuFramework* parent;
    int cursor_x;
    int local_data[4];
    int flags;
    const char* status_bar;
    MenuItemFn callback;
    MenuItemFn status_bar_callback;
    MenuItemFn owner_draw;
    MenuItemFn cursor_draw;
};

struct MenuFramework {
    int x, y;
    int cursor;
    int item_count;
    int slot_count;
    MenuItemCommon* items[MENU_MAX_ITEMS];
    const char* status_bar;
    void (*cursor_draw)(MenuFramework* menu);
    int x_offset, y_offset;
    int owner_placed;   // its screen places it at every draw: the framework only scrolls its current item into view
};

struct MenuSlider {
    MenuItemCommon generic;
    float min_value, max_value, current_value;
    float fraction;
};

struct MenuList {
    MenuItemCommon generic;
    int current;
    const char** entries;   // null-ended
};

struct MenuAction {
    MenuItemCommon generic;
};

struct MenuSpinControl {
    MenuItemCommon generic;
    int current;
    const char** entries;   // null-ended; an entry may hold one newline
};

struct MenuSeparator {
    MenuItemCommon generic;
};

struct MenuField {
    MenuItemCommon generic;
    char buffer[MENU_FIELD_SIZE];
    int cursor;
    int length;
    int shown_chars;
    int first_shown;
};

void Menu_DrawChar(int x, int y, int ch);
// The cursor character `ch` where the framework puts it for `item`.
void Menu_DrawCursorChar(const MenuFramework* menu, const MenuItemCommon* item, int ch);
void Menu_DrawText(int x, int y, const char* text);
void Menu_DrawTextHighlighted(int x, int y, const char* text);
void Menu_DrawTextRight(int x, int y, const char* text);
void Menu_DrawTextRightHighlighted(int x, int y, const char* text);

// The item records are appended by their common head (`&slider.generic`).
void Menu_AppendItem(MenuFramework* menu, void* item);
void Menu_PlaceVertically(MenuFramework* menu);
// Moves a placed menu right until its text clears the backdrop's panel,
// as far as the screen leaves room for its widest row.
void Menu_KeepRightOfBackdrop(MenuFramework* menu);
void Menu_DrawItems(MenuFramework* menu);
MenuItemCommon* Menu_CurrentItem(MenuFramework* menu);
void Menu_SkipSeparators(MenuFramework* menu, int direction);
bool Menu_Activate(MenuFramework* menu);
void Menu_Step(MenuFramework* menu, int direction);
void Menu_SetStatusText(MenuFramework* menu, const char* text);
void Menu_DrawStatusText(const char* text);
int Menu_CountSlots(MenuFramework* menu);
bool Menu_FieldKey(MenuField* field, int key);
// After a key on the item: the patch library's clamps of a spin control's
// choice and a text field's cursor (nothing without it).
void Menu_ClampItem(MenuItemCommon* item);
// Entries up to the null, at most `limit`.
int Menu_CountEntries(const char* const* entries, int limit = 1 << 20);
// The menus' no/yes choices, in that order (index 1: yes).
inline constexpr const char* kMenuYesNo[] = {"no", "s~", nullptr};
// Keeps a spin control's choice inside its list (0 for an empty list).
void Menu_ClampSpin(MenuSpinControl* spin);
// Sets up a spin control named `name` at `y` over the null-ended `entries`
// with `current` chosen, kept inside the list; a list still to be filled
// (null) leaves the choice as given.
void Menu_Spin(MenuSpinControl* spin, const char* name, int y, const char* const* entries, int current,
               MenuItemFn callback);

// The patch library's layout of a settings screen (PATCH_MENU_SCREEN) below
// its fixed items: the items the library adds and the engine's own items it
// places (engine_items, indexed by PATCH_MENU_ENGINE_ITEM, null where the
// screen has none), appended in the layout's order from first_y, 10 units
// apart plus each row's gap. Engine items the layout does not place follow
// in their own order. Returns the y below the last; nothing without the
// library.
constexpr int MENU_EXTRA_ITEMS = 32;
int Menu_AppendLibraryLayout(MenuFramework* menu, int screen, int first_y,
                             MenuItemCommon* const (&engine_items)[PATCH_MENU_ENGINE_ITEMS]);
// Writes the added items' variables (only the text fields, or all).
void Menu_ApplyExtraItems(int screen, bool fields_only);

// ---- Stack, entry points, commands ------------------------------------------------
constexpr int MAX_MENU_DEPTH = 8;

using MenuDrawFn = void (*)();
using MenuKeyFn = const char* (*)(int key);   // returns a sound to play, or none

extern const char* const menu_in_sound;
extern const char* const menu_move_sound;
extern const char* const menu_out_sound;

void M_PushMenu(MenuDrawFn draw, MenuKeyFn key);
// The size the menus are laid out in: the screen's pixels, or with the patch
// library's menu scale the smaller, scaled screen the menus are drawn on.
int Menu_Width();
int Menu_Height();
// The screen's own pixels while a menu draws (3-D views are placed in them).
int Menu_PixelWidth();
int Menu_PixelHeight();
// Marks a screen whose changes go to the configuration (options, video, keys,
// player set-up); the patch library's warning shows on them.
void Menu_MarkSettingsScreen(MenuDrawFn draw);
// Fills the patch record's menu services.
void Menu_InstallPatchServices();
void M_PopMenu();
void M_CloseAllMenus();
void Menu_DrawActive();
void Menu_KeyEvent(int key);
const char* Menu_StandardKey(MenuFramework* menu, int key);
void Menu_RegisterCommands();
// Set while the main menu draws; the view draws no 3-D scene then.
int Menu_MainShown();
// Plays the named sound through the sound system (nothing for none).
void Menu_PlaySound(const char* name);

// Centred 320 x 240 frame: console font.
void Menu_PutCentredChar(int x, int y, int ch);
void Menu_PutCentredText(int x, int y, const char* text);

// ---- Screens -----------------------------------------------------------------------
void M_DrawMainMenu();              // the animated backdrop every framework menu sits on
// The backdrop, with or without its logo (bottom right).
void Menu_DrawBackdrop(bool logo);
// The top of the backdrop's logo in the units the menus are laid out in.
int Menu_LogoTop();
void Menu_Main();
void Menu_Game();
void Menu_LoadGame();
void Menu_SaveGame();
void Menu_Credits();
void Menu_Quit();
void Menu_Options();
void Menu_Keys();
void Menu_PlayerConfig();
// Forgets the skin choices remembered per player model.
void PlayerSetup_ClearChoices();
// The multiplayer screen's status text ("No valid player models found"), or none.
extern const char* menu_multiplayer_status;

// The video settings screen; the set-up runs when a renderer asks for it.
void Menu_VideoMenuInit();
void Menu_Video();

// Multiplayer screens.
// The join list holds MAX_FOUND_SERVERS unless the patch library's record
// sets a larger limit, up to FOUND_SERVERS_ROOM (read at each use).
constexpr int MAX_FOUND_SERVERS = 8;
constexpr int FOUND_SERVERS_ROOM = 50;
void Menu_Multiplayer();
void Menu_JoinServer();
void Menu_AddressBook();
void Menu_StartServer();
void Menu_DMOptions();
// A server's "info" reply: listed once per name, up to the limit.
void Menu_AddFoundServer(NetAddress address, const char* info);
// Replaces the found servers with count entries in this order (the patch
// library's sorted list); the texts are shown as they are.
void Menu_SetFoundServers(const NetAddress* addresses, const char (*texts)[80], int count);
// The entries ("long name\nSHORT") of a map list file's text; returns the
// lines that held a letter.
int Menu_ParseMapList(const char* text, int length, std::vector<std::string>* out);

// Save slots: names and valid flags of save0 .. save14.
constexpr int MAX_SAVEGAMES = 15;
constexpr int SAVE_COMMENT_SIZE = 32;
void SaveSlots_Scan();
bool SaveSlots_Valid(int slot);

// What the menus ask of the main frame, set by its file: the configuration
// written when a settings screen closes.
struct MenuUpcalls {
    void (*save_config)();
};
extern MenuUpcalls menu_upcalls;
