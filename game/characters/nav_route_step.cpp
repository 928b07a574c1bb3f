// The firing position a character walks to: a route node of its grid cell
// from which it has a clear shot at its target, reached by a route that
// keeps heading one way.
#include <algorithm>
#include <cmath>

#include "game/base/game.h"
#include "game/characters/cast_local.h"
#include "game/characters/nav_local.h"
#include "game/services/character_services.h"
#include "game/services/nav_services.h"

namespace {

constexpr int32_t CAST_AI_NO_UPWARD_ATTACK = 0x80;   // keeps off nodes far below
constexpr float NEAR_RANGE = 256.0f;
constexpr int NEAR_ROUTE_LENGTH = 512;
constexpr float DROP_LIMIT = 256.0f;
constexpr float CLOSE_ENOUGH = 256.0f;
constexpr float STEADY_DOT = 0.5f;
constexpr float STEADY_UNTIL = 200.0f;
constexpr float OWN_TURF_WAIT = 7.0f;
constexpr int WALK_STEP = 32;
constexpr int FRIENDLY_GROUP = 1;
constexpr int FIRST_HOSTILE_GROUP = 2;

// The search runs for one character per game frame.
int searched_frame = -1;
int searched_serial = -1;

bool SearchedThisFrame() {
    if (searched_frame == level.framenum && searched_serial == NAV_LevelSerial()) {
        return true;
    }
    searched_frame = level.framenum;
    searched_serial = NAV_LevelSerial();
    return false;
}

// Whose turf a node is on decides whether the character may use it.
bool TurfAllows(const Edict* self, const NavNode* node) {
    if (node->territory == 0 || node->territory == self->cast_group) {
        return true;
    }
    if (self->cast_group == FRIENDLY_GROUP && self->leader) {
        return true;
    }
    return self->cast_group >= FIRST_HOSTILE_GROUP && self->territory_time != 0.0f &&
           level.time - self->territory_time > OWN_TURF_WAIT;
}

// The character, put at `spot` for the test, shoots at the target and fits.
bool ShootsFrom(Edict* self, Edict* target, const Vector3& spot) {
    const Vector3 was = self->s.origin;
    const int eye = self->view_height;
    self->s.origin = spot;
    const bool clear = AI_ClearShot(self, target, 1) != 0 &&
                       AI_TraceClear(spot, self->mins, self->maxs, self, CAST_MASK_STEP) != 0;
    self->s.origin = was;
    self->view_height = eye;
    return clear;
}

// Walks the route from the character to `node`: each leg must head within
// 60 degrees of the one before it until the walk comes within 200 of the
// target. A route that loops or breaks is refused.
bool RouteKeepsHeading(const Edict* self, const Edict* target, int first_hop, int node) {
    Vector3 at = self->s.origin;
    Vector3 heading{};
    bool have_heading = false;
    int hop = first_hop;
    for (int legs = 0; legs < NAV_MAX_NODES; ++legs) {
        const NavNode* next = NAV_Node(hop);
        if (!next) {
            return false;
        }
        if (Vec_Distance(at, target->s.origin) < STEADY_UNTIL) {
            return true;
        }
        Vector3 leg = Nav_Sub(next->origin, at);
        if (Vec_Normalize(leg) > 0.0f) {
            if (have_heading && Vec_Dot(heading, leg) <= STEADY_DOT) {
                return false;
            }
            heading = leg;
            have_heading = true;
        }
        if (hop == node) {
            return true;
        }
        at = next->origin;
        hop = next->routes[node].next;
    }
    return false;
}

}  // namespace

bool NAV_RouteStep(Edict* self, Edict* target, int near_only, Vector3& origin) {
    NavNodeSet* set = level.node_set;
    if (!self || !target || !set || SearchedThisFrame()) {
        return false;
    }
    if (near_only) {
        if (Vec_Distance(self->s.origin, target->s.origin) > NEAR_RANGE) {
            return false;
        }
        NavHop to_target{-1, 0};
        if (NAV_RouteToEntity(self, -1, target, NAV_BOX_STEP, 0, &to_target) == 0 ||
            to_target.distance > NEAR_ROUTE_LENGTH) {
            return false;
        }
    }
    self->cover_ent = target;

    const NavNode* best = nullptr;
    int best_cost = 0;
    for (NavGridLink* link = Nav_CellList(set, self->s.origin); link; link = link->next) {
        const NavNode* node = link->node;
        if (node->blocked_until > level.time || !TurfAllows(self, node)) {
            continue;
        }
        if ((self->aiflags & CAST_AI_NO_UPWARD_ATTACK) && node->origin[2] < self->s.origin[2] - DROP_LIMIT) {
            continue;
        }
        const int straight = Nav_Length(self->s.origin, node->origin);
        if (best && straight >= best_cost) {
            continue;   // the route is never shorter than the straight line
        }
        if (near_only && (Vec_Distance(node->origin, target->s.origin) > NEAR_RANGE ||
                          !NAV_CanWalkBetween(node->origin, target->s.origin, node->water, target->water_level,
                                              0, WALK_STEP))) {
            continue;
        }
        if (!ShootsFrom(self, target, node->origin)) {
            continue;
        }
        NavHop hop{-1, 0};
        const int how = NAV_RouteVia(self, -1, node->index, NAV_BOX_STEP, 0, 1, &hop);
        if (how == 0) {
            continue;
        }
        if (how == 1 && !RouteKeepsHeading(self, target, hop.next, node->index)) {
            continue;
        }
        const int cost = std::max(straight, hop.distance);
        if (best && cost >= best_cost) {
            continue;
        }
        best = node;
        best_cost = cost;
        if (cost < CLOSE_ENOUGH) {
            break;
        }
    }
    if (!best) {
        return false;
    }
    origin = best->origin;
    return true;
}
