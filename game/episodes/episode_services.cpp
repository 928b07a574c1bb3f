#include "game/services/episode_services.h"

#include "game/base/game.h"

void EP_SpawnStandIn(Edict* ent) {
    // Story markers wait in the level, invisible and not solid.
    ent->solid = SOLID_NOT;
    ent->movetype = MOVETYPE_NONE;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    g_engine.link_entity(ent);
}
