// The characters' classnames (the character types and the AI map entities)
// and their callbacks.
//
// Until the character types are built, the twelve character classnames
// spawn a provisional walker (Cast_SpawnWalker).
#pragma once

#include <array>

#include "game/base/callbacks.h"
#include "game/base/spawn_table.h"
#include "game/services/character_services.h"
#include "game/characters/cast_walker.h"
#include "game/characters/ai_markers.h"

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
    {"ai_boundary", Spawn_ai_boundary},
    {"ai_event_hostile", Spawn_ai_event_hostile},
    {"ai_event_follow", Spawn_ai_event_follow},
    {"ai_guard", Spawn_ai_guard},
    {"ai_territory", Spawn_ai_territory},
    {"ai_trigger_character", Spawn_ai_trigger_character},
    {"ai_locked_door", Spawn_ai_locked_door},
    {"misc_grunt", Cast_SpawnWalker},
    {"ai_safespot", Spawn_ai_safespot},
    {"misc_skidrow_ai_reset", Spawn_misc_skidrow_ai_reset},
    {"ai_combat_spot", Spawn_ai_combat_spot},
}};

inline constexpr std::array<CallbackEntry, 4> CHARACTER_CALLBACKS = {{
    {"AI_GoalMarkerFree", AI_GoalMarkerFree},
    {"Cast_Think", Cast_Think},
    {"Cast_WalkerDie", Cast_WalkerDie},
    {"Cast_RouteStepThink", Cast_RouteStepThink},
}};

// The AI map entities' touches and thinks.
inline constexpr std::array<CallbackEntry, 9> AI_MARKER_CALLBACKS = {{
    {"AI_BoundaryTouch", AI_BoundaryTouch},
    {"AI_EventHostileTouch", AI_EventHostileTouch},
    {"AI_EventFollowTouch", AI_EventFollowTouch},
    {"AI_TerritoryTouch", AI_TerritoryTouch},
    {"AI_TriggerCharacterTouch", AI_TriggerCharacterTouch},
    {"AI_LockedDoorTouch", AI_LockedDoorTouch},
    {"AI_SkidrowResetTouch", AI_SkidrowResetTouch},
    {"AI_BoundaryReturnThink", AI_BoundaryReturnThink},
    {"AI_LockedDoorSetup", AI_LockedDoorSetup},
}};

// Sighting memory, fights and cover: the helpers' and markers' thinks, the
// evade moves' end and the default attack decision.
inline constexpr std::array<CallbackEntry, 6> MEMORY_CALLBACKS = {{
    {"AI_DelayedHostilityThink", AI_DelayedHostilityThink},
    {"AI_PlayerHostileThink", AI_PlayerHostileThink},
    {"AI_CombatTargetDelayThink", AI_CombatTargetDelayThink},
    {"AI_CoverSpotThink", AI_CoverSpotThink},
    {"AI_EndEvade", AI_EndEvade},
    {"AI_CheckAttack", AI_CheckAttack},
}};
