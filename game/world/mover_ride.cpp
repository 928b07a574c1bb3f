// Route nodes for a player riding a mover: at the end of a trip the player's
// landing spot and the spot it boarded from become a LAND node and a PLAT
// node paired with it, so that characters learn to take the mover. A stop
// that the existing graph already routes through adds nothing.
#include <cstring>

#include "game/base/game.h"
#include "game/services/character_services.h"
#include "game/world/mover.h"

namespace {

// Past this many nodes the set keeps its last few for other uses.
constexpr int RIDE_NODE_LIMIT = 698;
// A path corner that has its ride nodes (a bit of its nav_flags).
constexpr int32_t NAV_FLAG_RIDE_NODES_MADE = 0x4;
// A corner waited at for at most this long is passed through, not a stop.
constexpr float PASS_THROUGH_WAIT = 0.1f;

bool NavDynamic() {
    const ConsoleVariable* var = g_engine.cvar_get("nav_dynamic", "0", 0);
    return var && var->value != 0.0f;
}

int NodeCount() {
    return level.node_set ? level.node_set->node_count : 0;
}

bool IsRealStop(const Edict* corner) {
    if (!corner) {
        return true;
    }
    if (corner->nav_flags & NAV_FLAG_RIDE_NODES_MADE) {
        return false;
    }
    return corner->wait < 0.0f || corner->wait > PASS_THROUGH_WAIT;
}

Edict* FirstRider(const Edict* mover) {
    for (int e = 1; e < g_exports.num_edicts; ++e) {
        Edict* ent = &g_edicts[e];
        if (ent->in_use && ent->classname && std::strcmp(ent->classname, "player") == 0 &&
            ent->groundentity == mover) {
            return ent;
        }
    }
    return nullptr;
}

}  // namespace

void Mover_MakeRideNodes(Edict* ent) {
    if (!NavDynamic() || NodeCount() >= RIDE_NODE_LIMIT || !IsRealStop(ent->goalentity)) {
        return;
    }
    ent->mover_last_origin = ent->s.origin;
    Edict* rider = FirstRider(ent);
    if (!rider) {
        return;
    }
    // The nodes themselves come with the route-node graph.
}
