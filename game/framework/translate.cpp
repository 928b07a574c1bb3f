/*
 * Each print wrapper expands its arguments into a local buffer of MAX_GAME_PRINT bytes and hands
 * the result to the raw engine table. The finished text goes out as an argument of "%s", so a
 * percent sign in it is not expanded a second time.
 */
#include "game/framework/translate.h"

#include <cstdarg>
#include <cstdio>

#include "game/framework/game.h"

namespace {

void Format(char (&text)[MAX_GAME_PRINT], const char* fmt, va_list ap) {
    // Longer text is cut to fit, terminator included; a negative result means formatting failed,
    // and the text becomes empty.
    if (std::vsnprintf(text, sizeof(text), fmt, ap) < 0) {
        text[0] = 0;
    }
}

}  // namespace

void Trans_BroadcastPrint(int print_level, const char* fmt, ...) {
    char text[MAX_GAME_PRINT];
    va_list ap;
    va_start(ap, fmt);
    Format(text, fmt, ap);
    va_end(ap);
    g_engine_raw.broadcast_print(print_level, "%s", text);
}

void Trans_DevPrint(const char* fmt, ...) {
    char text[MAX_GAME_PRINT];
    va_list ap;
    va_start(ap, fmt);
    Format(text, fmt, ap);
    va_end(ap);
    g_engine_raw.debug_print("%s", text);
}

void Trans_ClientPrint(Edict* ent, int print_level, const char* fmt, ...) {
    char text[MAX_GAME_PRINT];
    va_list ap;
    va_start(ap, fmt);
    Format(text, fmt, ap);
    va_end(ap);
    g_engine_raw.client_print(ent, print_level, "%s", text);
}

void Trans_CentrePrint(Edict* ent, const char* fmt, ...) {
    char text[MAX_GAME_PRINT];
    va_list ap;
    va_start(ap, fmt);
    Format(text, fmt, ap);
    va_end(ap);
    g_engine_raw.center_print(ent, "%s", text);
}

void Trans_LoadMessages() {}
