// Patch record: the menu area. The engine fills the services; the library
// fills the hook and the switch. A null hook and a zero switch leave the
// engine's menus as they are.
#pragma once

#include <cstdint>

// The settings screens the library adds items to.
enum PATCH_MENU_SCREEN : int32_t {
    PATCH_MENU_OPTIONS = 0,
    PATCH_MENU_VIDEO = 1,
    PATCH_MENU_SCREENS = 2,
};

// Kinds of added items (the engine's item kinds).
enum PATCH_MENU_ITEM_KIND : int32_t {
    PATCH_MENU_ITEM_SLIDER = 0,
    PATCH_MENU_ITEM_LIST = 3,    // stepped with left and right
    PATCH_MENU_ITEM_FIELD = 5,
};

// The engine's own items of the settings screens that the library's layout
// places among its items (0: a row is the library's own item).
enum PATCH_MENU_ENGINE_ITEM : int32_t {
    PATCH_MENU_OWN_ITEM = 0,
    // The options screen (its sound items keep their places above).
    PATCH_MENU_ENGINE_MOUSE_SPEED,
    PATCH_MENU_ENGINE_ALWAYS_RUN,
    PATCH_MENU_ENGINE_INVERT_MOUSE,
    PATCH_MENU_ENGINE_LOOKSPRING,
    PATCH_MENU_ENGINE_LOOKSTRAFE,
    PATCH_MENU_ENGINE_FREELOOK,
    PATCH_MENU_ENGINE_JOYSTICK,
    PATCH_MENU_ENGINE_PROPS,
    PATCH_MENU_ENGINE_TALK_ICONS,
    PATCH_MENU_ENGINE_HIRE_ICONS,
    PATCH_MENU_ENGINE_CAPTIONS,
    PATCH_MENU_ENGINE_OLD_CHAT,
    PATCH_MENU_ENGINE_ALT_TAB,
    PATCH_MENU_ENGINE_KEYS,
    PATCH_MENU_ENGINE_DEFAULTS,
    PATCH_MENU_ENGINE_CONSOLE,
    // The video screen.
    PATCH_MENU_ENGINE_MODE,
    PATCH_MENU_ENGINE_FULLSCREEN,
    PATCH_MENU_ENGINE_SCREEN_SIZE,
    PATCH_MENU_ENGINE_BRIGHTNESS,
    PATCH_MENU_ENGINE_SHADOWS,
    PATCH_MENU_ENGINE_FOG,
    PATCH_MENU_ENGINE_PAIN_SKINS,
    PATCH_MENU_ENGINE_REVERT,
    PATCH_MENU_ENGINE_APPLY,
    PATCH_MENU_ENGINE_ITEMS,
};

// One row of a settings screen's layout as the library gives it: an item
// the library adds, or one of the engine's items placed there. Rows follow
// each other 10 units apart, `gap` more below the row before.
struct PatchMenuItem {
    int32_t kind;                 // PATCH_MENU_ITEM_KIND
    const char* label;            // an engine item: its new label (null keeps its own)
    const char* const* choices;   // a list's choices, null-ended
    int32_t min, max;             // a slider's range (an engine slider: its new range when max > min)
    int32_t width;                // a field's characters
    int32_t preview;              // 1: the library draws beside the item (item_preview)
    int32_t hidden;               // 1: left off the screen (its condition does not hold now)
    int32_t engine_item;          // PATCH_MENU_ENGINE_ITEM
    int32_t gap;                  // units of space above the row beyond the 10-unit step
};

// The player set-up screen's 3-D view.
struct PatchMenuView {
    int32_t x, y, width, height;
    float fov_y;   // vertical field of view, degrees
};

struct PatchMenuSlots {
    // One character of the console font at screen pixels.
    void (*draw_char)(int x, int y, int ch);
    // 1 while the options, video, key-binding or player set-up menu is the current one.
    int (*settings_menu_shown)();
    // After the current menu drew: the screen's size in pixels.
    void (*draw_overlay)(int width, int height);
    // Closing every menu first gives the current menu ESC, once (never again
    // from inside that ESC), and plays the closing sound when a level stays open.
    uint8_t forced_close_esc;
    // The scale the menus are laid out and drawn at for a screen of this size
    // (1: the screen's own pixels).
    float (*scale)(int width, int height);
    // Draws the current menu (draw_menu) in place of the engine: the library
    // sets its scaled screen around it and draws its overlay inside.
    void (*draw_main)(void (*draw_menu)());
    // Closing the window runs the "quit" command (the connection is left and
    // the settings written) rather than ending the program on the spot.
    uint8_t close_as_quit;
    // The arrow keys' "cmd" texts go to the server only while a local server
    // runs or cl_sendarrows is set.
    uint8_t arrow_gate;
    // Row `index` of a screen's layout below its fixed items: 1 and the
    // row, 0 past the last.
    int (*item_info)(int screen, int index, PatchMenuItem* out);
    // The item's value from its variable: a list's choice or a slider's
    // step; a field's text in text (size bytes, always terminated).
    int (*item_read)(int screen, int index, char* text, int size);
    // Writes the item's variable from a choice, a step or a field's text.
    void (*item_write)(int screen, int index, int value, const char* text);
    // The key-binding screen's added actions: 1 with label and command, 0 past the last.
    int (*key_action)(int index, const char** label, const char** command);
    // Draws beside an added item whose description asked for it; x, y is
    // the screen position right of the item's value.
    void (*item_preview)(int screen, int index, int x, int y);
    // A slider drawn at x, y (screen units, right of its label), the knob at
    // fraction 0..1 along it, in place of the engine's font pieces.
    void (*draw_slider)(int x, int y, float fraction);
    // The menu cursor's glyph: waiting 1 while the key-binding screen waits
    // for a key; ms the time.
    int (*cursor_glyph)(int waiting, int ms);
    // One menu character at screen units in place of the engine's menu font
    // (the library's letters); as_written 1 while a text field's own text
    // draws (it keeps its case).
    void (*draw_menu_char)(int x, int y, int ch, int as_written);
    // After a key on the current item (kind: PATCH_MENU_ITEM_LIST or
    // _FIELD): keeps a list's choice (cursor) within its count of choices,
    // or puts a text field's cursor at the end of its text (count: its
    // length) and its first shown character where that end stays in view
    // (shown: the characters the field shows; first_shown null for a list).
    void (*clamp_item)(int kind, int count, int shown, int* cursor, int* first_shown);
    // Before the player set-up screen draws: a list's choice past its
    // count of choices, returned as the choice to show.
    int (*clamp_list)(int current, int count);
    // The player set-up screen's 3-D view from the menu's place and the
    // size the menus are laid out in, all in menu units (the engine turns
    // the rectangle into pixels); 1 when filled.
    int (*player_view)(int menu_x, int menu_y, int menu_width, int menu_height, PatchMenuView* out);
};

// clang-format off
#define PATCH_MENU_SLOTS(X)                                                        \
    X(MENU_DRAW_OVERLAY, HOOK, menu.draw_overlay, 0, 0)                            \
    X(MENU_FORCED_CLOSE_ESC, FLAG, menu.forced_close_esc, 0, 1)                    \
    X(MENU_SCALE, HOOK, menu.scale, 0, 0)                                          \
    X(MENU_DRAW_MAIN, HOOK, menu.draw_main, 0, 0)                                  \
    X(MENU_CLOSE_AS_QUIT, FLAG, menu.close_as_quit, 0, 1)                          \
    X(MENU_ARROW_GATE, FLAG, menu.arrow_gate, 0, 1)                                \
    X(MENU_ITEM_INFO, HOOK, menu.item_info, 0, 0)                                  \
    X(MENU_ITEM_READ, HOOK, menu.item_read, 0, 0)                                  \
    X(MENU_ITEM_WRITE, HOOK, menu.item_write, 0, 0)                                \
    X(MENU_KEY_ACTION, HOOK, menu.key_action, 0, 0)                                \
    X(MENU_ITEM_PREVIEW, HOOK, menu.item_preview, 0, 0)                            \
    X(MENU_DRAW_SLIDER, HOOK, menu.draw_slider, 0, 0)                              \
    X(MENU_CURSOR_GLYPH, HOOK, menu.cursor_glyph, 0, 0)                            \
    X(MENU_DRAW_MENU_CHAR, HOOK, menu.draw_menu_char, 0, 0)                        \
    X(MENU_CLAMP_ITEM, HOOK, menu.clamp_item, 0, 0)                                \
    X(MENU_CLAMP_LIST, HOOK, menu.clamp_list, 0, 0)                                \
    X(MENU_PLAYER_VIEW, HOOK, menu.player_view, 0, 0)
// clang-format on
