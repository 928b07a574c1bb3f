// The key state record: which keys are down, their bindings, the console's
// input lines with their history and the chat line. The engine's key code owns
// it (engine/client/input/keys.h); the patch library reads it through the
// patch record.
#pragma once

constexpr int KEY_COUNT = 256;
constexpr int KEY_LINES = 32;          // console history lines
constexpr int KEY_LINE_SIZE = 256;
constexpr int CHAT_SIZE = 256;

struct KeyState {
    char* bindings[KEY_COUNT];         // zone text, or null
    int down[KEY_COUNT];
    int repeats[KEY_COUNT];
    int any_key_down;
    bool console_keys[KEY_COUNT];
    bool menu_bound[KEY_COUNT];
    int shifted[KEY_COUNT];
    int shift_down;
    int waiting_key;                   // -1 while a caller waits for the next key
    char lines[KEY_LINES][KEY_LINE_SIZE];
    int edit_line;
    int history_line;
    int line_pos;                      // cursor, 1..255
    char chat[CHAT_SIZE];
    int chat_length;
    int chat_team;
};
