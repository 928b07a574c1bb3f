// The episodes' classnames (story markers and scripted entities) and their
// callbacks.
//
// Until the episode scripts are built, every classname spawns through
// EP_SpawnStandIn, which keeps the entity in the level as a marker.
#pragma once

#include <array>

#include "game/base/callbacks.h"
#include "game/base/spawn_table.h"
#include "game/services/episode_services.h"
#include "game/episodes/episode_doormen.h"
#include "game/episodes/episode_flags.h"
#include "game/episodes/episode_poisonville.h"
#include "game/episodes/episode_shipyards.h"

inline constexpr std::array<SpawnEntry, 22> EPISODE_SPAWNS = {{
    {"misc_skidrow_radio", EP_SpawnStandIn},
    {"misc_skidrow_ambush", EP_SpawnStandIn},
    {"misc_skidrow_radio_repeater", EP_SpawnStandIn},
    {"ai_ty_fuseblown", EP_SpawnStandIn},
    {"ai_moker_notinoffice", EP_SpawnStandIn},
    {"misc_skidrow_afraid", EP_SpawnStandIn},
    {"misc_steeltown_afraid", EP_SpawnStandIn},
    {"misc_kroker_afraid", EP_SpawnStandIn},
    {"rc_initiation_observer", EP_SpawnStandIn},
    {"rc_initiation_brush", EP_SpawnStandIn},
    {"misc_pv_afraid", Spawn_misc_pv_afraid},
    {"misc_ty_afraid", EP_SpawnStandIn},
    {"ai_ty_mo_boundry", EP_SpawnStandIn},
    {"ai_sy_dykes_boundry", Spawn_ai_sy_dykes_boundry},
    {"misc_sy_afraid", Spawn_misc_sy_afraid},
    {"ep_skidrow_flag", EP_SpawnStandIn},
    {"ai_sy_oilcan", Spawn_ai_sy_oilcan},
    {"ai_ty_valvehandle", EP_SpawnStandIn},
    {"ai_pv_fuseblown1", Spawn_ai_pv_fuseblown1},
    {"ai_pv_fuseblown2", Spawn_ai_pv_fuseblown2},
    {"ai_pv_deadlouie", Spawn_ai_pv_deadlouie},
    {"ai_sy_blefty", Spawn_ai_sy_blefty},
}};

inline constexpr std::array<CallbackEntry, 2> SHARED_EPISODE_CALLBACKS = {{
    // the help indicator and the bar door man
    {"EP_ShowHelpThink", EP_ShowHelpThink},
    {"EP_DoorAnswer", EP_DoorAnswer},
}};

inline constexpr auto EPISODE_CALLBACKS =
    Table_Concat(SHARED_EPISODE_CALLBACKS, POISONVILLE_CALLBACKS, SHIPYARDS_CALLBACKS);
