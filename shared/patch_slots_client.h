// Patch record: the client area (frame pacing and demo control, console text
// and history, input and window). The slots below are the places those
// features fill; each hook is null (and each limit the engine's own value)
// until they do.
#pragma once

#include <cstdint>

struct PatchClientSlots {
    // Frame gate at the start of the client frame. acc holds the
    // milliseconds gathered since the last rendered frame; the gate may
    // clear it. Returns the threshold: the render half runs when *acc is at
    // least that (0: now; INT32_MAX: not this frame). The gate runs the
    // network half itself (PatchServices::CL_NetworkFrame).
    int (*frame_gate)(int* acc);
    // The main loop's wait between engine frames: returns the milliseconds
    // to hand to the next frame (at least 1).
    int (*loop_wait)();
    // Text printed to the console, before the engine's console adds it.
    void (*console_text)(const char* text);
    // A key event before the key layer handles it: 1 when consumed.
    int (*key_event)(int key, int down, unsigned time);
    // A window message before the engine's window procedure: 1 when handled
    // (the engine then leaves it alone).
    int (*window_message)(void* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
    // The game window became active (1) or inactive (0).
    void (*activation)(int active);
    // A console line was entered: it is in the history slot before the edit line.
    void (*command_entered)();
    // The configuration file has just been written.
    void (*config_written)();
    // Mouse buttons read: 3, or 5 with the fourth and fifth.
    int32_t mouse_buttons;
};

// clang-format off
#define PATCH_CLIENT_SLOTS(X)                                                       \
    X(CLIENT_FRAME_GATE, HOOK, client.frame_gate, 0, 0)                            \
    X(CLIENT_CONSOLE_TEXT, HOOK, client.console_text, 0, 0)                        \
    X(CLIENT_KEY_EVENT, HOOK, client.key_event, 0, 0)                              \
    X(CLIENT_LOOP_WAIT, HOOK, client.loop_wait, 0, 0)                              \
    X(CLIENT_WINDOW_MESSAGE, HOOK, client.window_message, 0, 0)                    \
    X(CLIENT_ACTIVATION, HOOK, client.activation, 0, 0)                            \
    X(CLIENT_COMMAND_ENTERED, HOOK, client.command_entered, 0, 0)                  \
    X(CLIENT_CONFIG_WRITTEN, HOOK, client.config_written, 0, 0)                    \
    X(CLIENT_MOUSE_BUTTONS, LIMIT, client.mouse_buttons, 3, 5)
// clang-format on
