#include "game/services/world_services.h"

#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"

void World_SpawnStandIn(Edict* ent) {
    // The entity stays in the level with its model and place. Brush models
    // stand as walls (triggers as not-sent touch volumes), point entities as
    // markers; nothing moves or reacts.
    const bool brush_model = ent->model && ent->model[0] == '*';
    const bool trigger = ent->classname && std::strncmp(ent->classname, "trigger_", 8) == 0;
    ent->movetype = MOVETYPE_NONE;
    if (brush_model) {
        ent->solid = trigger ? SOLID_TRIGGER : SOLID_BSP;
        if (trigger) {
            ent->server_flags |= SERVER_FLAG_NOT_SENT;
        }
    } else {
        ent->solid = SOLID_NOT;
    }
    if (ent->model && ent->model[0]) {
        g_engine.set_model(ent, ent->model);
    }
    g_engine.link_entity(ent);
}
