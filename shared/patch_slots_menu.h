// Patch record: the menu area. The engine fills the services; the library
// fills the hook and the switch. A null hook and a zero switch leave the
// engine's menus as they are.
#pragma once

#include <cstdint>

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
};

// clang-format off
#define PATCH_MENU_SLOTS(X)                                                        \
    X(MENU_DRAW_OVERLAY, HOOK, menu.draw_overlay, 0, 0)                            \
    X(MENU_FORCED_CLOSE_ESC, FLAG, menu.forced_close_esc, 0, 1)
// clang-format on
