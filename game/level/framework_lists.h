// The framework's classnames (the world entity and the item classnames of
// the classname table) and the framework's callbacks.
#pragma once

#include <array>

#include "game/base/callback_table.h"
#include "game/items/item_pickups.h"
#include "game/items/items.h"
#include "game/level/spawn.h"
#include "game/base/spawn_table.h"
#include "game/base/utils.h"

// Pairs a map classname with the function that spawns it. The size is written by hand: a tenth row
// does not compile until it is raised, while a size above the row count leaves empty entries at
// the end.
inline constexpr std::array<SpawnEntry, 9> FRAMEWORK_SPAWNS = {{
    {"item_health", Spawn_item_health},
    {"item_health_small", Spawn_item_health_small},
    {"item_health_large", Spawn_item_health_large},
    {"item_health_mega", Spawn_item_health_mega},
    {"worldspawn", Spawn_worldspawn},
    {"pistol_mod_damage", Spawn_pistol_mod_damage},
    {"pistol_mod_rof", Spawn_pistol_mod_rof},
    {"pistol_mod_reload", Spawn_pistol_mod_reload},
    {"hmg_mod_cooling", Spawn_hmg_mod_cooling},
}};

// These rows open the joined callback table, so Think_Delay is number 0 and Item_FreeThink is 7. A
// row inserted here moves the numbers of the later lists as well.
inline constexpr std::array<CallbackEntry, 8> FRAMEWORK_CALLBACKS = {{
    {"Think_Delay", Think_Delay},
    {"Item_Respawn", Item_Respawn},
    {"Item_DropToFloor", Item_DropToFloor},
    {"Item_Touch", Item_Touch},
    {"Item_Reveal", Item_Reveal},
    {"Item_DropTouch", Item_DropTouch},
    {"Item_DropMakeTouchable", Item_DropMakeTouchable},
    {"Item_FreeThink", Item_FreeThink},
}};
