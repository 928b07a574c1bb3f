// The framework's classnames (the world entity and the item classnames of
// the classname table) and the framework's callbacks.
#pragma once

#include <array>

#include "game/framework/callbacks.h"
#include "game/framework/item_pickups.h"
#include "game/framework/items.h"
#include "game/framework/spawn.h"
#include "game/framework/spawn_table.h"
#include "game/framework/utils.h"

inline constexpr std::array<SpawnEntry, 9> FRAMEWORK_SPAWNS = {{
    {"item_health", Item_SpawnStandIn},
    {"item_health_small", Item_SpawnStandIn},
    {"item_health_large", Item_SpawnStandIn},
    {"item_health_mega", Item_SpawnStandIn},
    {"worldspawn", Spawn_worldspawn},
    {"pistol_mod_damage", Item_SpawnStandIn},
    {"pistol_mod_rof", Item_SpawnStandIn},
    {"pistol_mod_reload", Item_SpawnStandIn},
    {"hmg_mod_cooling", Item_SpawnStandIn},
}};

inline constexpr std::array<CallbackEntry, 2> FRAMEWORK_CALLBACKS = {{
    {"Think_Delay", Think_Delay},
    {"Item_Respawn", Item_Respawn},
}};
