// What the game library's benchmarks share: a deathmatch in the physics hall
// with the fake engine and the real collision world, `players` players
// connected and in the game, each on its own start spot of an 8 x 8 grid.
#pragma once

#include <initializer_list>
#include <utility>

#include "shared/game_api.h"
#include "shared/player_move.h"

// Starts the game library for a hall deathmatch. `cvars` are set after the
// fake engine is reset and before the game starts (maxclients and deathmatch
// are set already); `move` is the movement the game calls. Aborts when a
// player is refused.
GameExports* BenchHall_Start(int players, void (*move)(PlayerMove*),
                             std::initializer_list<std::pair<const char*, const char*>> cvars = {});
