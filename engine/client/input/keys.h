// Keys, bindings and line editing: key state, the binding table, routing of
// key events by destination, the console input line with its history and
// completion, and the chat line.
#pragma once

#include <cstdint>
#include <cstdio>

enum KEY_NUMBER : int {
    K_TAB = 9,
    K_ENTER = 13,
    K_ESCAPE = 27,
    K_SPACE = 32,
    K_SEMICOLON = 59,
    K_BACKSPACE = 127,
    K_UPARROW = 128,
    K_DOWNARROW = 129,
    K_LEFTARROW = 130,
    K_RIGHTARROW = 131,
    K_ALT = 132,
    K_CTRL = 133,
    K_SHIFT = 134,
    K_F1 = 135,
    K_F11 = 145,
    K_F12 = 146,
    K_INS = 147,
    K_DEL = 148,
    K_PGDN = 149,
    K_PGUP = 150,
    K_HOME = 151,
    K_END = 152,
    K_KP_HOME = 160,
    K_KP_UPARROW = 161,
    K_KP_PGUP = 162,
    K_KP_LEFTARROW = 163,
    K_KP_5 = 164,
    K_KP_RIGHTARROW = 165,
    K_KP_END = 166,
    K_KP_DOWNARROW = 167,
    K_KP_PGDN = 168,
    K_KP_ENTER = 169,
    K_KP_INS = 170,
    K_KP_DEL = 171,
    K_KP_SLASH = 172,
    K_KP_MINUS = 173,
    K_KP_PLUS = 174,
    K_MOUSE1 = 200,
    K_MOUSE2 = 201,
    K_MOUSE3 = 202,
    K_JOY1 = 203,
    K_JOY4 = 206,
    K_AUX1 = 207,
    K_AUX5 = 211,
    K_AUX29 = 235,
    K_AUX32 = 238,
    K_MWHEELDOWN = 239,
    K_MWHEELUP = 240,
    K_MWHEEL_L = 241,                  // horizontal wheel (tilt) to the left
    K_MWHEEL_R = 242,
    K_MOUSE4 = 243,                    // mouse buttons past the third: 203 + 40 on
    K_MOUSE5 = 244,
    K_PAUSE = 255,
};

constexpr int KEY_COUNT = 256;
constexpr int KEY_LINES = 32;          // console history lines
constexpr int KEY_LINE_SIZE = 256;
constexpr int CHAT_SIZE = 256;
constexpr int BINDING_SIZE = 1024;     // a binding holds at most 1023 characters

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
extern KeyState keys;

void Key_Setup();
void Key_ReleaseAll();
const char* Key_KeyNumberToText(int key);
int Key_TextToKeyNumber(const char* text);
void Key_SetBinding(int key, const char* text);
void Key_SaveBindings(FILE* file);
// Empties the console input line (the prompt alone).
void Key_ResetInputLine();

// Keypad keys read as the characters printed on them; other keys unchanged.
int Key_KeypadCharacter(int key);

// Where the devices send each key event: the dispatch above them
// (Key_HandleEvent), set by the main frame's file.
struct KeyUpcalls {
    void (*event)(int key, int down, uint32_t time);
};
extern KeyUpcalls key_upcalls;
