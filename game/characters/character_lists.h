// The characters' classnames (the character types and the AI map entities)
// and their callbacks.
//
// Until the character types are built, the twelve character classnames
// spawn a provisional walker (Cast_SpawnWalker); the AI map entities spawn
// through Cast_SpawnStandIn, which keeps the entity in the level as a marker.
#pragma once

#include <array>

#include "game/base/callbacks.h"
#include "game/base/spawn_table.h"
#include "game/services/character_services.h"
#include "game/characters/cast_walker.h"
#include "game/characters/cast_seated.h"

inline constexpr std::array<SpawnEntry, 22> CHARACTER_SPAWNS = {{
    {"cast_punk", Cast_SpawnWalker},
    {"cast_thug", Cast_SpawnWalker},
    {"cast_thug_sit", Cast_SpawnWalker},
    {"cast_bitch", Cast_SpawnWalker},
    {"cast_dog", Cast_SpawnWalker},
    {"cast_runt", Cast_SpawnWalker},
    {"cast_bum_sit", Cast_SpawnWalker},
    {"cast_shorty", Cast_SpawnWalker},
    {"cast_whore", Cast_SpawnWalker},
    {"cast_punk2", Cast_SpawnWalker},
    {"cast_rosie", Cast_SpawnWalker},
    {"ai_boundary", Cast_SpawnStandIn},
    {"ai_event_hostile", Cast_SpawnStandIn},
    {"ai_event_follow", Cast_SpawnStandIn},
    {"ai_guard", Cast_SpawnStandIn},
    {"ai_territory", Cast_SpawnStandIn},
    {"ai_trigger_character", Cast_SpawnStandIn},
    {"ai_locked_door", Cast_SpawnStandIn},
    {"misc_grunt", Cast_SpawnWalker},
    {"ai_safespot", Cast_SpawnStandIn},
    {"misc_skidrow_ai_reset", Cast_SpawnStandIn},
    {"ai_combat_spot", Cast_SpawnStandIn},
}};

inline constexpr std::array<CallbackEntry, 5> CHARACTER_CALLBACKS = {{
    {"AI_GoalMarkerFree", AI_GoalMarkerFree},
    {"Cast_Think", Cast_Think},
    {"Cast_WalkerDie", Cast_WalkerDie},
    {"Cast_RouteStepThink", Cast_RouteStepThink},
    {"Cast_ThugSit_Avoid", Cast_ThugSit_Avoid},
}};
