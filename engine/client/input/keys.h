// Keys, bindings and line editing: key state, the binding table, routing of
// key events by destination, the console input line with its history and
// completion, and the chat line.
#pragma once

#include <cstdint>
#include <cstdio>

#include "shared/key_numbers.h"
#include "shared/key_state.h"

constexpr int BINDING_SIZE = 1024;     // a binding holds at most 1023 characters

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
