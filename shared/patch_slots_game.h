// Patch record: the game-library, variable, command and server hooks.
#pragma once

#include <cstdint>

struct GameExports;

// Hook points of the server and the common layer. A null slot leaves the
// engine's own behaviour.
struct PatchGameSlots {
    // Level start: decides whether a level name is a cinematic, demo or
    // picture (1) that runs without the game library. A game level (0) on a
    // server without a loaded game library starts the server afresh; a
    // loaded library is kept through the others.
    int (*level_runs_without_game)(const char* level_name, int loading_save);
    // Game-library load: returns the exports to use instead of loading the
    // library, or null to load it as usual.
    GameExports* (*game_load_instead)();
    // After the engine built the userinfo text: may drop keys from it.
    void (*userinfo_filter)(char* info, int size);
    // A map or demo start's level string before the level rule checks it:
    // 1 when it names a demo file by absolute path that may be played; the
    // file name alone is written to file_name and goes on in its place.
    int (*absolute_demo)(const char* level, char* file_name, int size);
    // The demo about to be opened for the level name: the absolute path
    // remembered for it, or null for the demos folder.
    const char* (*demo_open_path)(const char* level_name);
    // Whether a latched variable's change waits for the next game: 1 waits,
    // 0 applies now, -1 leaves it to the server state (the engine's rule).
    int (*latch_waits)(const char* name, int server_state);
};

// clang-format off
#define PATCH_GAME_SLOTS(X)                                                      \
    X(GAME_LEVEL_RUNS_WITHOUT_GAME, HOOK, game.level_runs_without_game, 0, 0)   \
    X(GAME_LOAD_INSTEAD, HOOK, game.game_load_instead, 0, 0)                     \
    X(GAME_USERINFO_FILTER, HOOK, game.userinfo_filter, 0, 0)                   \
    X(GAME_ABSOLUTE_DEMO, HOOK, game.absolute_demo, 0, 0)                         \
    X(GAME_DEMO_OPEN_PATH, HOOK, game.demo_open_path, 0, 0)                       \
    X(GAME_LATCH_WAITS, HOOK, game.latch_waits, 0, 0)
// clang-format on
