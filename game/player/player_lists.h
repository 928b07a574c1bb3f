// The player code's classnames (the spots) and the callbacks it stores in
// entities.
#pragma once

#include <array>

#include "game/base/callback_table.h"
#include "game/base/spawn_table.h"
#include "game/player/player_chat.h"
#include "game/player/player_local.h"
#include "game/services/player_services.h"
#include "game/player/player_talk.h"
#include "game/services/weapon_services.h"

// The array size is written by hand: a fifth entry without raising the 4 does not compile, while a
// size larger than the list leaves an empty entry at the end.
inline constexpr std::array<SpawnEntry, 4> PLAYER_SPAWNS = {{
    {"info_player_start", Spawn_info_player_start},
    {"info_player_deathmatch", Spawn_info_player_deathmatch},
    {"info_player_coop", Spawn_info_player_coop},
    {"info_player_intermission", Spawn_info_player_intermission},
}};

// Each text repeats its function's identifier. The compiler does not compare the two, so a rename
// has to change both, and the count of 10 must follow when a callback is added or removed.
inline constexpr std::array<CallbackEntry, 10> PLAYER_CALLBACKS = {{
    {"Player_Die", Player_Die},
    {"Player_Pain", Player_Pain},
    {"Player_BodySinkThink", Player_BodySinkThink},
    {"Player_BodyDie", Player_BodyDie},
    {"Player_RateNoticeThink", Player_RateNoticeThink},
    {"Player_SecurityCoopSpotsThink", Player_SecurityCoopSpotsThink},
    {"Weapon_CasingThink", Weapon_CasingThink},
    {"Player_FlashlightSpotThink", Player_FlashlightSpotThink},
    {"Vote_EndThink", Vote_EndThink},
    {"Player_ResetProfanityThink", Player_ResetProfanityThink},
}};
