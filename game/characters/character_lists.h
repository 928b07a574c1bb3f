// The characters' classnames (the character types and the AI map entities)
// and their callbacks.
//
// Until the characters are built, every classname spawns through
// Cast_SpawnStandIn, which keeps the entity in the level as a marker.
#pragma once

#include <array>

#include "game/base/callbacks.h"
#include "game/base/spawn_table.h"
#include "game/services/character_services.h"

inline constexpr std::array<SpawnEntry, 22> CHARACTER_SPAWNS = {{
    {"cast_punk", Cast_SpawnStandIn},
    {"cast_thug", Cast_SpawnStandIn},
    {"cast_thug_sit", Cast_SpawnStandIn},
    {"cast_bitch", Cast_SpawnStandIn},
    {"cast_dog", Cast_SpawnStandIn},
    {"cast_runt", Cast_SpawnStandIn},
    {"cast_bum_sit", Cast_SpawnStandIn},
    {"cast_shorty", Cast_SpawnStandIn},
    {"cast_whore", Cast_SpawnStandIn},
    {"cast_punk2", Cast_SpawnStandIn},
    {"cast_rosie", Cast_SpawnStandIn},
    {"ai_boundary", Cast_SpawnStandIn},
    {"ai_event_hostile", Cast_SpawnStandIn},
    {"ai_event_follow", Cast_SpawnStandIn},
    {"ai_guard", Cast_SpawnStandIn},
    {"ai_territory", Cast_SpawnStandIn},
    {"ai_trigger_character", Cast_SpawnStandIn},
    {"ai_locked_door", Cast_SpawnStandIn},
    {"misc_grunt", Cast_SpawnStandIn},
    {"ai_safespot", Cast_SpawnStandIn},
    {"misc_skidrow_ai_reset", Cast_SpawnStandIn},
    {"ai_combat_spot", Cast_SpawnStandIn},
}};

inline constexpr std::array<CallbackEntry, 1> CHARACTER_CALLBACKS = {{
    {"AI_GoalMarkerFree", AI_GoalMarkerFree},
}};
