// The episodes' classnames (story markers and scripted entities) and their
// callbacks.
#pragma once

#include <array>

#include "game/base/callback_table.h"
#include "game/base/spawn_table.h"
#include "game/services/episode_services.h"
#include "game/episodes/episode_common.h"
#include "game/episodes/episode_doormen.h"
#include "game/episodes/episode_flags.h"
#include "game/episodes/episode_poisonville.h"
#include "game/episodes/episode_radiocity.h"
#include "game/episodes/episode_shipyards.h"
#include "game/episodes/episode_skidrow.h"
#include "game/episodes/episode_steeltown.h"
#include "game/episodes/episode_trainyard.h"

// Ties the episodes' map classnames to the functions that spawn them, and gathers their callbacks
// into one table of names and functions. The spawn list stands alone, while the callbacks come
// from smaller tables, some defined here and some in the episodes' own headers, that are joined at
// compile time. Being inline constexpr, the tables are one shared definition however many sources
// include them. The array sizes are written out, so an added row needs its count raised too: a row
// too many does not compile.
inline constexpr std::array<SpawnEntry, 22> EPISODE_SPAWNS = {{
    {"misc_skidrow_radio", SP_misc_skidrow_radio},
    {"misc_skidrow_ambush", SP_misc_skidrow_ambush},
    {"misc_skidrow_radio_repeater", SP_misc_skidrow_radio_repeater},
    {"ai_ty_fuseblown", Spawn_ai_ty_fuseblown},
    {"ai_moker_notinoffice", Spawn_ai_moker_notinoffice},
    {"misc_skidrow_afraid", SP_misc_skidrow_afraid},
    {"misc_steeltown_afraid", Spawn_misc_steeltown_afraid},
    {"misc_kroker_afraid", Spawn_misc_kroker_afraid},
    {"rc_initiation_observer", Spawn_rc_initiation_observer},
    {"rc_initiation_brush", Spawn_rc_initiation_brush},
    {"misc_pv_afraid", Spawn_misc_pv_afraid},
    {"misc_ty_afraid", Spawn_misc_ty_afraid},
    {"ai_ty_mo_boundry", Spawn_ai_ty_mo_boundry},
    {"ai_sy_dykes_boundry", Spawn_ai_sy_dykes_boundry},
    {"misc_sy_afraid", Spawn_misc_sy_afraid},
    {"ep_skidrow_flag", SP_ep_skidrow_flag},
    {"ai_sy_oilcan", Spawn_ai_sy_oilcan},
    {"ai_ty_valvehandle", Spawn_ai_ty_valvehandle},
    {"ai_pv_fuseblown1", Spawn_ai_pv_fuseblown1},
    {"ai_pv_fuseblown2", Spawn_ai_pv_fuseblown2},
    {"ai_pv_deadlouie", Spawn_ai_pv_deadlouie},
    {"ai_sy_blefty", Spawn_ai_sy_blefty},
}};

// Kept apart from the later episodes so the joined table can place these two between the skidrow
// and poisonville callbacks.
inline constexpr std::array<CallbackEntry, 2> JOURNAL_DOOR_MAN_CALLBACKS = {{
    // the help indicator and the bar door man
    {"EP_ShowHelpThink", EP_ShowHelpThink},
    {"EP_DoorAnswer", EP_DoorAnswer},
}};

// Each string repeats the spelling of its function, so renaming a function means changing both
// halves of the row.
inline constexpr std::array<CallbackEntry, 7> LATER_EPISODE_CALLBACKS = {{
    // steeltown, trainyard, radiocity
    {"EP_Steeltown_MokerTouch", EP_Steeltown_MokerTouch},
    {"EP_Trainyard_BoundaryTouch", EP_Trainyard_BoundaryTouch},
    {"EP_Trainyard_FuseTouch", EP_Trainyard_FuseTouch},
    {"EP_Trainyard_ValveTouch", EP_Trainyard_ValveTouch},
    {"EP_Radiocity_BrushTouch", EP_Radiocity_BrushTouch},
    {"EP_Radiocity_ObserverThink", EP_Radiocity_ObserverThink},
    {"EP_Radiocity_TicketAnswer", EP_Radiocity_TicketAnswer},
}};

// The length follows from the parts, hence auto: a row added to one of the six tables arrives here
// by itself, but a new table must be named in this call.
inline constexpr auto EPISODE_CALLBACKS =
    Table_Concat(EPISODE_COMMON_CALLBACKS, SKIDROW_CALLBACKS, JOURNAL_DOOR_MAN_CALLBACKS, POISONVILLE_CALLBACKS,
                 SHIPYARDS_CALLBACKS, LATER_EPISODE_CALLBACKS);
