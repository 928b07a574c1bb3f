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
#include "game/episodes/episode_common.h"
#include "game/episodes/episode_doormen.h"
#include "game/episodes/episode_flags.h"
#include "game/episodes/episode_skidrow.h"

inline constexpr std::array<SpawnEntry, 22> EPISODE_SPAWNS = {{
    {"misc_skidrow_radio", SP_misc_skidrow_radio},
    {"misc_skidrow_ambush", SP_misc_skidrow_ambush},
    {"misc_skidrow_radio_repeater", SP_misc_skidrow_radio_repeater},
    {"ai_ty_fuseblown", EP_SpawnStandIn},
    {"ai_moker_notinoffice", EP_SpawnStandIn},
    {"misc_skidrow_afraid", SP_misc_skidrow_afraid},
    {"misc_steeltown_afraid", EP_SpawnStandIn},
    {"misc_kroker_afraid", EP_SpawnStandIn},
    {"rc_initiation_observer", EP_SpawnStandIn},
    {"rc_initiation_brush", EP_SpawnStandIn},
    {"misc_pv_afraid", EP_SpawnStandIn},
    {"misc_ty_afraid", EP_SpawnStandIn},
    {"ai_ty_mo_boundry", EP_SpawnStandIn},
    {"ai_sy_dykes_boundry", EP_SpawnStandIn},
    {"misc_sy_afraid", EP_SpawnStandIn},
    {"ep_skidrow_flag", SP_ep_skidrow_flag},
    {"ai_sy_oilcan", EP_SpawnStandIn},
    {"ai_ty_valvehandle", EP_SpawnStandIn},
    {"ai_pv_fuseblown1", EP_SpawnStandIn},
    {"ai_pv_fuseblown2", EP_SpawnStandIn},
    {"ai_pv_deadlouie", EP_SpawnStandIn},
    {"ai_sy_blefty", EP_SpawnStandIn},
}};

inline constexpr std::array<CallbackEntry, 2> EPISODE_FLAG_CALLBACKS = {{
    // the help indicator and the bar door man
    {"EP_ShowHelpThink", EP_ShowHelpThink},
    {"EP_DoorAnswer", EP_DoorAnswer},
}};
// Each episode's own callbacks join the episodes' table here.
inline constexpr auto EPISODE_CALLBACKS =
    Table_Concat(EPISODE_FLAG_CALLBACKS, EPISODE_COMMON_CALLBACKS, SKIDROW_CALLBACKS);
