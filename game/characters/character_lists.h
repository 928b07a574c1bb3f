// The characters' classnames (the character types and the AI map entities)
// and their callbacks.
//
// Until the character types are built, the twelve character classnames
// spawn the provisional thug type (Cast_SpawnThug); the AI map entities spawn
// through Cast_SpawnStandIn, which keeps the entity in the level as a marker.
#pragma once

#include <array>

#include "game/base/callbacks.h"
#include "game/base/spawn_table.h"
#include "game/services/character_services.h"
#include "game/characters/cast_pending.h"
#include "game/characters/cast_thug.h"
#include "game/services/cast_routines.h"

inline constexpr std::array<SpawnEntry, 22> CHARACTER_SPAWNS = {{
    {"cast_punk", Cast_SpawnThug},
    {"cast_thug", Cast_SpawnThug},
    {"cast_thug_sit", Cast_SpawnThug},
    {"cast_bitch", Cast_SpawnThug},
    {"cast_dog", Cast_SpawnThug},
    {"cast_runt", Cast_SpawnThug},
    {"cast_bum_sit", Cast_SpawnThug},
    {"cast_shorty", Cast_SpawnThug},
    {"cast_whore", Cast_SpawnThug},
    {"cast_punk2", Cast_SpawnThug},
    {"cast_rosie", Cast_SpawnThug},
    {"ai_boundary", Cast_SpawnStandIn},
    {"ai_event_hostile", Cast_SpawnStandIn},
    {"ai_event_follow", Cast_SpawnStandIn},
    {"ai_guard", Cast_SpawnStandIn},
    {"ai_territory", Cast_SpawnStandIn},
    {"ai_trigger_character", Cast_SpawnStandIn},
    {"ai_locked_door", Cast_SpawnStandIn},
    {"misc_grunt", Cast_SpawnThug},
    {"ai_safespot", Cast_SpawnStandIn},
    {"misc_skidrow_ai_reset", Cast_SpawnStandIn},
    {"ai_combat_spot", Cast_SpawnStandIn},
}};

inline constexpr std::array<CallbackEntry, 19> CHARACTER_CALLBACKS = {{
    {"AI_GoalMarkerFree", AI_GoalMarkerFree},
    {"Cast_Think", Cast_Think},
    {"Cast_RouteStepThink", Cast_RouteStepThink},
    // start-up, use and death; route jumps and light spots
    {"Cast_StartThink", Cast_StartThink},
    {"Cast_TriggeredSpawnUse", Cast_TriggeredSpawnUse},
    {"Cast_TriggeredSpawnThink", Cast_TriggeredSpawnThink},
    {"Cast_Use", Cast_Use},
    {"AI_CorpseThink", AI_CorpseThink},
    {"AI_NavJumpMarkerThink", AI_NavJumpMarkerThink},
    {"AI_LightSpotFree", AI_LightSpotFree},
    // the provisional thug type
    {"Cast_Thug_Pain", Cast_Thug_Pain},
    {"Cast_Thug_Die", Cast_Thug_Die},
    {"Cast_Thug_Attack", Cast_Thug_Attack},
    {"Cast_Thug_LongAttack", Cast_Thug_LongAttack},
    {"Cast_Thug_Talk", Cast_Thug_Talk},
    {"Cast_Thug_Avoid", Cast_Thug_Avoid},
    {"Cast_Thug_CatchFire", Cast_Thug_CatchFire},
    {"Cast_Thug_StandEnd", Cast_Thug_StandEnd},
    {"Cast_Thug_TalkThink", Cast_Thug_TalkThink},
}};

// Sighting memory, fights and cover: the helpers' and markers' thinks, the
// evade moves' end and the default attack decision.
inline constexpr std::array<CallbackEntry, 6> MEMORY_CALLBACKS = {{
    {"AI_DelayedHostilityThink", AI_DelayedHostilityThink},
    {"AI_PlayerHostileThink", AI_PlayerHostileThink},
    {"AI_CombatTargetDelayThink", AI_CombatTargetDelayThink},
    {"AI_CoverSpotThink", AI_CoverSpotThink},
    {"AI_EndEvade", AI_EndEvade},
}};
