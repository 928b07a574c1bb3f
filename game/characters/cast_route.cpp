// Where a walking character heads next: the first hop of its route toward a
// target, from the route-node graph.
#include "game/base/game.h"
#include "game/characters/cast_local.h"
#include "game/services/character_services.h"

bool Cast_FindRouteStep(Edict* /*self*/, Edict* /*target*/, Vector3& /*node*/) {
    return false;
}
