// Patch record: the client area (frame pacing and demo control, console text
// and history, input and window). The slots below are the places those
// features fill; each is null until they do.
#pragma once

#include <cstdint>

struct PatchClientSlots {
    // Frame gate of the client frame: 1 runs the frame now, 0 waits.
    int (*frame_gate)(int msec);
    // Text printed to the console, before the engine's console adds it.
    void (*console_text)(const char* text);
    // A key event before the key layer handles it: 1 when consumed.
    int (*key_event)(int key, int down, unsigned time);
};

// clang-format off
#define PATCH_CLIENT_SLOTS(X)                                                       \
    X(CLIENT_FRAME_GATE, HOOK, client.frame_gate, 0, 0)                            \
    X(CLIENT_CONSOLE_TEXT, HOOK, client.console_text, 0, 0)                        \
    X(CLIENT_KEY_EVENT, HOOK, client.key_event, 0, 0)
// clang-format on
