// The console variable record and its flag bits, as the engine and the game
// library both see them.
#pragma once

enum CVAR_FLAGS : int {
    CVAR_ARCHIVE = 1,
    CVAR_USERINFO = 2,
    CVAR_SERVERINFO = 4,
    CVAR_WRITE_PROTECTED = 8,
    CVAR_LATCHED = 16,
};

struct ConsoleVariable {
    char* name;
    char* text;
    char* latched_text;
    int flags;
    int modified;
    float value;
    ConsoleVariable* next;
};
