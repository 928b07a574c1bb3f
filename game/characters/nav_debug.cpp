// Route debugging: lines along a route, drawn for every client.
#include "game/base/game.h"
#include "game/base/temp_entity.h"
#include "game/base/utils.h"
#include "game/characters/nav_local.h"
#include "game/services/nav_services.h"
#include "shared/temp_entity_kinds.h"

namespace {

// Draws the route from one entity to another as laser lines and returns its length, or -1 when
// there is none to follow. NAV_RouteToEntity picks the case: no route, a straight line, or a first
// node from which the stored next hops are walked, with NAV_DebugLine drawing each leg.
constexpr int MAX_DRAWN_HOPS = 17;

}  // namespace

void NAV_DebugLine(const Vector3& a, const Vector3& b) {
    TE_Write(TE_LASER, {a, b});
    g_engine.send_multicast(a, MC_ALL);
}

int NAV_Debug_DrawPath(Edict* from, Edict* to) {
    if (!from || !to || !level.node_set) {
        return -1;
    }
    NavHop hop{};
    const int kind = NAV_RouteToEntity(from, -1, to, NAV_BOX_STEP, 0, &hop);
    if (kind == 0) {
        g_engine.debug_print("NAV_Debug_DrawPath: No path to destination\n");
        return -1;
    }
    if (kind == 2) {
        const int straight = Nav_Length(from->s.origin, to->s.origin);
        if (from->client) {
            g_engine.client_print(from, PRINT_HIGH, "Path distance = %i\n", straight);
        }
        NAV_DebugLine(from->s.origin, to->s.origin);
        return straight;
    }
    const NavNode* node = NAV_Node(hop.next);
    const int dest = to->nav_node;
    if (!node || !NAV_Node(dest)) {
        return -1;
    }
    // The length comes from the stored route, not from the lines drawn: 80 units to the first node
    // plus a stored 420 gives 500. It therefore stays whole when the loop below stops at
    // MAX_DRAWN_HOPS.
    const int total = Nav_Length(from->s.origin, node->origin) + hop.distance;
    if (from->client) {
        g_engine.client_print(from, PRINT_HIGH, "Path distance = %i\n", total);
    }
    NAV_DebugLine(from->s.origin, node->origin);
    for (int hops = 0; node->index != dest && hops < MAX_DRAWN_HOPS; ++hops) {
        const NavNode* next = NAV_Node(node->routes[dest].next);
        if (!next) {
            g_engine.debug_print("NAV_Debug_DrawPath: broken link in route\n");
            return -1;
        }
        NAV_DebugLine(node->origin, next->origin);
        node = next;
    }
    return total;
}
