// The record of hooks the upper floors fill at game start.
#include "game/base/game_hooks.h"

#include <cstdio>
#include <cstdlib>

#include "game/base/game.h"

GameHooks g_game_hooks;

void GameHooks_Unset(const char* name) {
    if (g_engine.game_error) {
        g_engine.game_error("game hook %s called before the game started", name);
    }
    std::fprintf(stderr, "game hook %s called before the game started\n", name);
    std::abort();
}
