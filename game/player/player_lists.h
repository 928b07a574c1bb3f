// The player code's classnames (start and intermission spots) and its
// callbacks.
//
// Until the player code is built, the spots spawn through
// Player_SpawnSpotStandIn, which keeps them as markers.
#pragma once

#include <array>

#include "game/framework/callbacks.h"
#include "game/framework/spawn_table.h"
#include "game/player/player_services.h"

inline constexpr std::array<SpawnEntry, 4> PLAYER_SPAWNS = {{
    {"info_player_start", Player_SpawnSpotStandIn},
    {"info_player_deathmatch", Player_SpawnSpotStandIn},
    {"info_player_coop", Player_SpawnSpotStandIn},
    {"info_player_intermission", Player_SpawnSpotStandIn},
}};

inline constexpr std::array<CallbackEntry, 0> PLAYER_CALLBACKS = {};
