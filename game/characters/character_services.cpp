#include "game/services/character_services.h"

#include <algorithm>
#include <cstdint>

#include "game/services/episode_services.h"
#include "game/combat/combat.h"
#include "game/base/game.h"
#include "game/items/items.h"
#include "game/base/utils.h"
#include "game/base/player_stats.h"


void AI_GoalMarkerFree(Edict* marker) {
    if (marker->owner && marker->owner->goal_ent == marker) {
        marker->owner->goal_ent = nullptr;
    }
    ED_Free(marker);
}

void Cast_SpawnStandIn(Edict* ent) {
    // Characters and AI markers wait in the level, invisible and not solid,
    // so that targets naming them still find them.
    ent->solid = SOLID_NOT;
    ent->movetype = MOVETYPE_NONE;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    g_engine.link_entity(ent);
}

void Cast_DeathDrop(Edict* ent) {
    ent->flags &= ~static_cast<uint32_t>(FL_FLY | FL_SWIM);
    if (ent->item) {
        Item_DropCharacterWeapon(ent, ent->item->classname);
        ent->item = nullptr;
    }
    if (ent->deathtarget) {
        ent->target = ent->deathtarget;
        G_FireTargets(ent, ent->enemy);
    } else {
        EP_OnCharacterUse(ent, ent, ent->enemy);
    }
}
