/*
 * Answers save requests with a debug message and load requests with G_Error. No function here
 * touches a file, and a null name is printed as an empty string.
 */
#include "game/framework/save.h"

#include "game/framework/game.h"

void Save_WriteGame(const char* file_name, int /*autosave*/) {
    g_engine.debug_print("Saving games is not available: %s not written\n", file_name ? file_name : "");
}

void Save_ReadGame(const char* file_name) {
    G_Error("Loading games is not available: %s", file_name ? file_name : "");
}

void Save_WriteLevel(const char* file_name) {
    g_engine.debug_print("Saving levels is not available: %s not written\n", file_name ? file_name : "");
}

void ReadLevel(const char* file_name) {
    G_Error("Loading levels is not available: %s", file_name ? file_name : "");
}
