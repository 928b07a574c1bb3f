// The characters' classnames (the character types and the AI map entities)
// and their callbacks.
#pragma once

#include <array>

#include "game/base/callback_table.h"
#include "game/base/spawn_table.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "game/services/memory_services.h"
#include "game/characters/cast_thug.h"
#include "game/characters/cast_runt.h"
#include "game/characters/cast_bitch.h"
#include "game/services/cast_routines.h"
#include "game/characters/ai_markers.h"
#include "game/characters/cast_thug_sit.h"
#include "game/characters/cast_bum_sit.h"
#include "game/characters/cast_dog.h"
#include "game/characters/cast_pain.h"
#include "game/characters/cast_punk.h"
#include "game/characters/cast_shorty.h"
#include "game/characters/cast_whore.h"

// Pairs each classname with the function that spawns it. Several names may share one function:
// cast_punk2 and misc_grunt spawn through Spawn_cast_thug, and cast_rosie through
// Spawn_cast_bitch, so a change to either function reaches its aliases too. The size is written
// out and must follow the list: a 23rd line does not compile until 22 is raised, while a removed
// line with the size unchanged leaves an empty entry at the end. Being inline constexpr, the table
// is one shared constant however many sources include this header.
inline constexpr std::array<SpawnEntry, 22> CHARACTER_SPAWNS = {{
    {"cast_punk", Spawn_cast_punk},
    {"cast_thug", Spawn_cast_thug},
    {"cast_thug_sit", Spawn_cast_thug_sit},
    {"cast_bitch", Spawn_cast_bitch},
    {"cast_dog", Spawn_cast_dog},
    {"cast_runt", Spawn_cast_runt},
    {"cast_bum_sit", Spawn_cast_bum_sit},
    {"cast_shorty", Spawn_cast_shorty},
    {"cast_whore", Spawn_cast_whore},
    {"cast_punk2", Spawn_cast_thug},
    {"cast_rosie", Spawn_cast_bitch},
    {"ai_boundary", Spawn_ai_boundary},
    {"ai_event_hostile", Spawn_ai_event_hostile},
    {"ai_event_follow", Spawn_ai_event_follow},
    {"ai_guard", Spawn_ai_guard},
    {"ai_territory", Spawn_ai_territory},
    {"ai_trigger_character", Spawn_ai_trigger_character},
    {"ai_locked_door", Spawn_ai_locked_door},
    {"misc_grunt", Spawn_cast_thug},
    {"ai_safespot", Spawn_ai_safespot},
    {"misc_skidrow_ai_reset", Spawn_misc_skidrow_ai_reset},
    {"ai_combat_spot", Spawn_ai_combat_spot},
}};

// Pairs callback functions with their own names as text. The string is not checked against the
// function, so renaming a callback means changing both halves of its line. This table holds the
// callbacks common to characters, such as AI_GoalMarkerFree, the think that AI_ShovedByMover gives
// its marker; those of single character types, map entities and sighting memory have tables of
// their own below. A new callback belongs in the table of its group, with that table's size raised
// by one, as the sizes here are fixed by hand too.
inline constexpr std::array<CallbackEntry, 10> CHARACTER_CALLBACKS = {{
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
}};

// The seated bum, the seated thug and the dog: their callbacks.
inline constexpr std::array<CallbackEntry, 26> SEATED_AND_DOG_CALLBACKS = {{
    {"Cast_BumSit_Pain", Cast_BumSit_Pain},
    {"Cast_BumSit_Die", Cast_BumSit_Die},
    {"Cast_BumSit_Talk", Cast_BumSit_Talk},
    {"Cast_BumSit_Avoid", Cast_BumSit_Avoid},
    {"Cast_BumSit_Backoff", Cast_BumSit_Backoff},
    {"Cast_BumSit_CatchFire", Cast_BumSit_CatchFire},
    {"Cast_ThugSit_Pain", Cast_ThugSit_Pain},
    {"Cast_ThugSit_Die", Cast_ThugSit_Die},
    {"Cast_ThugSit_Attack", Cast_ThugSit_Attack},
    {"Cast_ThugSit_LongAttack", Cast_ThugSit_LongAttack},
    {"Cast_ThugSit_Talk", Cast_ThugSit_Talk},
    {"Cast_ThugSit_Avoid", Cast_ThugSit_Avoid},
    {"Cast_ThugSit_CatchFire", Cast_ThugSit_CatchFire},
    {"Cast_Dog_Pain", Cast_Dog_Pain},
    {"Cast_Dog_Die", Cast_Dog_Die},
    {"Cast_Dog_Attack", Cast_Dog_Attack},
    {"Cast_Dog_LongAttack", Cast_Dog_LongAttack},
    {"Cast_Dog_Talk", Cast_Dog_Talk},
    {"Cast_Dog_Avoid", Cast_Dog_Avoid},
    {"Cast_Dog_Backoff", Cast_Dog_Backoff},
    {"Cast_Dog_CatchFire", Cast_Dog_CatchFire},
    {"Cast_Dog_Yelp", Cast_Dog_Yelp},
    {"Cast_Dog_Bark", Cast_Dog_Bark},
    {"Cast_Dog_Growl", Cast_Dog_Growl},
    {"Cast_Dog_TalkThink", Cast_Dog_TalkThink},
    {"Cast_Dog_BiteHit", Cast_Dog_BiteHit},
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

// The gun carriers' callbacks (punk, shorty, whore).
inline constexpr std::array<CallbackEntry, 21> GUN_CARRIER_CALLBACKS = {{
    GUN_CARRIER_CALLBACK_ENTRIES(Punk),
    GUN_CARRIER_CALLBACK_ENTRIES(Shorty),
    GUN_CARRIER_CALLBACK_ENTRIES(Whore),
}};

// The character types' shared pain and death: the body-fall sound entities.
inline constexpr std::array<CallbackEntry, 4> CAST_PAIN_CALLBACKS = {{
    {"Cast_Thug_BodyFallThink", Cast_Thug_BodyFallThink},
    {"Cast_Bitch_BodyFallThink", Cast_Bitch_BodyFallThink},
    {"Cast_Runt_BodyFallThink", Cast_Runt_BodyFallThink},
    {"Cast_ThugSit_BodyFallThink", Cast_ThugSit_BodyFallThink},
}};

// The pistol and pipe fighters: the thug's, runt's and bitch's callbacks.
inline constexpr std::array<CallbackEntry, 27> FIGHTER_CALLBACKS = {{
    {"Cast_Thug_Pain", Cast_Thug_Pain},
    {"Cast_Thug_Die", Cast_Thug_Die},
    {"Cast_Thug_Attack", Cast_Thug_Attack},
    {"Cast_Thug_LongAttack", Cast_Thug_LongAttack},
    {"Cast_Thug_Talk", Cast_Thug_Talk},
    {"Cast_Thug_Avoid", Cast_Thug_Avoid},
    {"Cast_Thug_Backoff", Cast_Thug_Backoff},
    {"Cast_Thug_CatchFire", Cast_Thug_CatchFire},
    {"Cast_Thug_StandEnd", Cast_Thug_StandEnd},
    {"Cast_Runt_Pain", Cast_Runt_Pain},
    {"Cast_Runt_Die", Cast_Runt_Die},
    {"Cast_Runt_Attack", Cast_Runt_Attack},
    {"Cast_Runt_LongAttack", Cast_Runt_LongAttack},
    {"Cast_Runt_Talk", Cast_Runt_Talk},
    {"Cast_Runt_Avoid", Cast_Runt_Avoid},
    {"Cast_Runt_Backoff", Cast_Runt_Backoff},
    {"Cast_Runt_CatchFire", Cast_Runt_CatchFire},
    {"Cast_Runt_StandEnd", Cast_Runt_StandEnd},
    {"Cast_Bitch_Pain", Cast_Bitch_Pain},
    {"Cast_Bitch_Die", Cast_Bitch_Die},
    {"Cast_Bitch_Attack", Cast_Bitch_Attack},
    {"Cast_Bitch_LongAttack", Cast_Bitch_LongAttack},
    {"Cast_Bitch_Talk", Cast_Bitch_Talk},
    {"Cast_Bitch_Avoid", Cast_Bitch_Avoid},
    {"Cast_Bitch_Backoff", Cast_Bitch_Backoff},
    {"Cast_Bitch_CatchFire", Cast_Bitch_CatchFire},
    {"Cast_Bitch_StandEnd", Cast_Bitch_StandEnd},
}};
