// Where a walking character heads next: the first hop of its route toward a
// target, from the route-node graph.
#include "game/base/game.h"
#include "game/characters/cast_local.h"
#include "game/services/character_services.h"

bool Cast_FindRouteStep(Edict* self, Edict* target, Vector3& node) {
    NavHop hop{-1, 0};
    if (NAV_RouteToEntity(self, -1, target, NAV_BOX_STANDING, 0, &hop) != 1 || !NAV_NodeOrigin(hop.next, node)) {
        self->nav_goal_node = 0;
        return false;
    }
    self->nav_goal_node = static_cast<int16_t>(hop.next + 1);
    return true;
}
