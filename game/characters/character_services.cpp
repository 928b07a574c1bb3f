/*
 * Gives shoved characters somewhere to go and settles what a character's death sets off. A shoved
 * character without a goal gets a marker entity at the closest navigation node, which frees itself
 * after three seconds. At death the carried item is dropped, and then either the deathtarget is
 * fired or the episode code is told.
 */
#include "game/services/character_services.h"

#include <algorithm>
#include <cstdint>

#include "game/services/episode_services.h"
#include "game/combat/combat.h"
#include "game/base/ai_flags.h"
#include "game/base/game.h"
#include "game/items/items.h"
#include "game/base/utils.h"
#include "game/base/player_stats.h"

void AI_GoalMarkerFree(Edict* marker) {
    // The character may have a different goal by now, which must survive the marker.
    if (marker->owner && marker->owner->goal_ent == marker) {
        marker->owner->goal_ent = nullptr;
    }
    ED_Free(marker);
}

// The goal a shoved character heads for lasts this long.
constexpr float SHOVED_GOAL_LIFE = 3.0f;

void AI_ShovedByMover(Edict* character) {
    if (character->goal_ent) {
        return;
    }
    const int node = NAV_ClosestNode(character, NAV_BOX_POINT, 0, 0);
    Vector3 at;
    // Without a usable node the character keeps its current move.
    if (node < 0 || !NAV_NodeOrigin(node, at)) {
        return;
    }
    Edict* marker = ED_Alloc();
    marker->classname = "ai_goal_marker";
    marker->s.origin = at;
    marker->aiflags |= AIFLAG_GOAL_MARKER;
    marker->owner = character;
    marker->think = AI_GoalMarkerFree;
    marker->next_think = level.time + SHOVED_GOAL_LIFE;
    character->goal_ent = marker;
    if (character->move_runwalk) {
        character->currentmove = character->move_runwalk;
    } else if (character->move_run) {
        character->currentmove = character->move_run;
    }
}

void Cast_DeathDrop(Edict* ent) {
    ent->flags &= ~static_cast<uint32_t>(FL_FLY | FL_SWIM);
    if (ent->item) {
        Item_DropCharacterWeapon(ent, ent->item->classname);
        ent->item = nullptr;
    }
    if (ent->deathtarget) {
        // The deathtarget replaces the ordinary target before firing.
        ent->target = ent->deathtarget;
        G_FireTargets(ent, ent->enemy);
    } else {
        EP_OnCharacterUse(ent, ent, ent->enemy);
    }
}
