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
};

// clang-format off
#define PATCH_GAME_SLOTS(X)                                                      \
    X(GAME_LEVEL_RUNS_WITHOUT_GAME, HOOK, game.level_runs_without_game, 0, 0)   \
    X(GAME_LOAD_INSTEAD, HOOK, game.game_load_instead, 0, 0)                     \
    X(GAME_USERINFO_FILTER, HOOK, game.userinfo_filter, 0, 0)
// clang-format on
