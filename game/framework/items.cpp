/*
 * Gives an item entity a place in the world without collision, movement or being sent to clients.
 */
#include "game/framework/items.h"

#include "game/framework/game.h"

bool Item_SpawnFromTable(Edict* /*ent*/) {
    return false;
}

void Item_LoadTable() {}

void Item_SpawnStandIn(Edict* ent) {
    ent->solid = SOLID_NOT;
    ent->movetype = MOVETYPE_NONE;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    g_engine.link_entity(ent);
}
