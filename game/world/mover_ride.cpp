// Route nodes for a player riding a mover: at the end of a trip the player's
// landing spot and the spot it boarded from become a LAND node and a PLAT
// node paired with it, so that characters learn to take the mover. A stop
// that the existing graph already routes through adds nothing.
#include <cstring>

#include "game/base/game.h"
#include "game/services/nav_services.h"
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
    return level.node_set ? level.node_set->count : 0;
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

void Place(Edict* ent, const Vector3& origin) {
    ent->s.origin = origin;
    g_engine.link_entity(ent);
}

Vector3 Minus(const Vector3& a, const Vector3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

}  // namespace

void Mover_MakeRideNodes(Edict* ent) {
    if (!NavDynamic() || NodeCount() >= RIDE_NODE_LIMIT || !IsRealStop(ent->goalentity)) {
        return;
    }
    const Vector3 from = ent->mover_rest_origin;   // where the trip started
    const Vector3 to = ent->s.origin;
    ent->mover_last_origin = to;
    Edict* rider = FirstRider(ent);
    // A player without a track, or a set with no room for the pair: skip.
    if (!rider || !rider->nav_route || !level.node_set || NodeCount() + 2 > NAV_MAX_NODES) {
        return;
    }
    NavTrack* track = rider->nav_route;
    const Vector3 delta = Minus(to, from);
    const Vector3 landed = rider->s.origin;
    const Vector3 boarded = Minus(landed, delta);

    const int closest = NAV_ClosestNode(rider, NAV_BOX_STEP, 1, 0);
    if (closest >= 0) {
        // Is there a way from where the player boarded to that node already?
        Place(ent, from);
        Place(rider, boarded);
        NavHop hop{-1, 0};
        const int route = NAV_RouteVia(rider, -1, closest, NAV_BOX_STEP, 1, 0, &hop);
        Place(ent, to);
        Place(rider, landed);
        if (route) {
            return;
        }
    }

    NavNode* land = NAV_CreateNode(rider, landed, {0, 0, 0}, NAV_NODE_LAND, -1, rider->water_level);
    if (!land) {
        return;
    }
    const int land_index = land->index;
    Place(ent, from);
    NAV_CreateNode(rider, boarded, {0, 0, 0}, NAV_NODE_PLAT, land_index, rider->water_level);
    Place(ent, to);
    if (ent->goalentity) {
        ent->goalentity->nav_flags |= NAV_FLAG_RIDE_NODES_MADE;
    }
    if (NavNode* current = NAV_Node(track->current)) {
        current->linked = ent;
    }
    ent->nav_node = static_cast<int16_t>(land_index);
    track->current = static_cast<int16_t>(land_index);
}
