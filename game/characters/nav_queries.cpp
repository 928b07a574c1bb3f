// What the AI asks of the route-node graph: the line and walk tests, the
// node nearest an entity and the first hop of a route toward an entity or
// a node.
#include <algorithm>
#include <cmath>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/nav_local.h"
#include "game/services/nav_services.h"
#include "shared/trace_masks.h"

namespace {

// The probe box reaches 8 below its origin, so a floor counts down to 52 under the probed point:
// from z 100 the underside sweeps from 92 to 48.
constexpr float PROBE_DEPTH = 44.0f;
constexpr float PROBE_EDGE = 16.0f;
constexpr float CROUCH_TOP = 30.0f;
constexpr float CACHE_FRESH = 0.5f;
// Once a remembered node is older than CACHE_FRESH, it can be renewed only while the entity is
// within this range of it.
constexpr float CACHE_KEEP_RANGE = 128.0f;
constexpr float NO_NODE_RETRY = 0.2f;
constexpr float BUTTON_RETRY = 3.0f;
constexpr float ENEMY_RANGE = 2048.0f;
constexpr float SCORE_START = 999999.0f;
constexpr float SCORE_CLOSE_ENOUGH = 64.0f;
constexpr float STRAIGHT_TO_PLAYER = 1024.0f;
constexpr float STRAIGHT_TO_OTHER = 384.0f;
constexpr float STRAIGHT_FROM_PLAYER = 64.0f;
constexpr float STRAIGHT_VIA = 400.0f;
// A node this close lies inside the character's box: it stands on it.
constexpr float STANDS_ON_NODE = 16.0f;

// Read on every call, so a change of the variable takes effect at once. The floor probes and
// NAV_EntityReaches use fixed masks instead.
int RouteMask() {
    return Nav_VarSet("nav_dynamic") ? MASK_ROUTE : MASK_STEP;
}

// Exact comparison without tolerance: it recognises a point copied from an entity's origin, not
// one that is merely close.
bool SameSpot(const Vector3& a, const Vector3& b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Either field is enough. Such entities ignore node blocks and the enemy penalty, and get the
// short straight range as movers.
bool IsPlayer(const Edict* ent) {
    return ent->nav_route != nullptr || ent->client != nullptr;
}

int Crouched(const Edict* ent) {
    return ent->maxs[2] < CROUCH_TOP ? 1 : 0;
}

// A block needs no clearing: it lapses once level.time reaches blocked_until.
bool Blocked(const Edict* ent, const NavNode* node) {
    return !IsPlayer(ent) && node->blocked_until > level.time;
}

// The direction test toward the enemy: above 0 means the node lies his way.
bool TowardEnemy(const Edict* ent, const NavNode* node, int avoid_enemy, float* dot_out) {
    if (!avoid_enemy || !ent->enemy || IsPlayer(ent)) {
        return false;
    }
    // An enemy beyond ENEMY_RANGE has no influence. The length has to be taken here, since
    // normalizing below overwrites the vector.
    Vector3 to_enemy = Nav_Sub(ent->enemy->s.origin, ent->s.origin);
    if (Vec_Length(to_enemy) > ENEMY_RANGE) {
        return false;
    }
    Vector3 to_node = Nav_Sub(node->origin, ent->s.origin);
    Vec_Normalize(to_enemy);
    Vec_Normalize(to_node);
    const float dot = Vec_Dot(to_enemy, to_node);
    // Written even when the answer is false because the node lies the other way; the early returns
    // above leave it untouched.
    if (dot_out) {
        *dot_out = dot;
    }
    return dot > 0.0f;
}

// An entity reaches a point: clear line, for characters the small-box
// check, and walkable.
bool Reaches(Edict* ent, const Vector3& point, int point_water, int box_kind, int ducking, const Edict* target) {
    if (!NAV_LineClear(ent->s.origin, point, box_kind, ducking)) {
        return false;
    }
    if (G_IsCharacter(ent) && !NAV_EntityReaches(ent, point, target)) {
        return false;
    }
    return NAV_CanWalkBetween(ent->s.origin, point, ent->water_level, point_water, ducking, NAV_EntityStep(ent));
}

}  // namespace

// The step box starts 16 higher than the standing one, so low obstacles don't stop it. The point
// kind passes no box at all and traces a bare line. Ducking lowers the top from 48 to 4, which
// lets the trace pass under low ceilings.
bool NAV_LineClear(const Vector3& start, const Vector3& end, int box_kind, int ducking) {
    const Vector3 mins = {-16.0f, -16.0f, box_kind == NAV_BOX_STEP ? -8.0f : -24.0f};
    const Vector3 maxs = {16.0f, 16.0f, ducking ? 4.0f : 48.0f};
    const bool point = box_kind == NAV_BOX_POINT;
    const int mask = RouteMask();
    TraceResult tr = g_engine.trace_box(start, point ? nullptr : &mins, point ? nullptr : &maxs, end, nullptr, mask);
    // The first trace ignores nobody, so it can stop on the very entity that stands at the start.
    // That one is recognised by its origin and the trace repeated without it; without the repeat,
    // an entity would block its own line.
    if (tr.entity && tr.entity != g_edicts && SameSpot(tr.entity->s.origin, start)) {
        tr = g_engine.trace_box(start, point ? nullptr : &mins, point ? nullptr : &maxs, end, tr.entity, mask);
    }
    // Touching the entity at the far end means the line arrived. This has to come before the
    // fraction test, which would count that hit as an obstacle.
    if (tr.entity && tr.entity != g_edicts && SameSpot(tr.entity->s.origin, end)) {
        return true;
    }
    return !tr.all_solid && !tr.start_solid && tr.fraction >= 1.0f;
}

// Samples the ground along the segment instead of simulating a walk: each sampled point needs a
// floor within reach that isn't lava or slime. A smaller step means denser samples and more
// traces.
bool NAV_CanWalkBetween(const Vector3& from, const Vector3& to, int water_from, int water_to, int ducking, int step) {
    if (water_from >= 3 && water_to >= 3) {
        return true;
    }
    // Going from shallower into deep water needs no floor unless the goal is 16 or more higher:
    // from z 100, a goal at 115 passes here, while one at 116 has to pass the probes.
    if (water_from < 3 && water_to >= 3 && to[2] - from[2] < 16.0f) {
        return true;
    }
    // An infinite length would give the probe loop below no end to reach.
    if (!Nav_FiniteVector(from) || !Nav_FiniteVector(to)) {
        return false;
    }
    const Vector3 mins = {-16.0f, -16.0f, -8.0f};
    const Vector3 maxs = {16.0f, 16.0f, ducking ? 4.0f : 32.0f};
    const auto probe = [&](const Vector3& at) {
        Vector3 down = at;
        down[2] -= PROBE_DEPTH;
        const TraceResult tr = g_engine.trace_box(at, &mins, &maxs, down, nullptr, MASK_ROUTE);
        // Starting in solid means there is no room for the box; a full fall means a gap or a drop
        // too deep to step down.
        if (tr.start_solid || tr.fraction >= 1.0f) {
            return false;
        }
        // One unit above the underside of the box where it came to rest: an end at z 40 gives 40 -
        // 8 + 1 = 33.
        const Vector3 feet = {tr.end[0], tr.end[1], tr.end[2] + mins[2] + 1.0f};
        return (g_engine.contents_at_point(feet) & (CONTENTS_LAVA | CONTENTS_SLIME)) == 0;
    };
    Vector3 dir = Nav_Sub(to, from);
    // Vec_Normalize returns the old length and leaves a unit vector, so `t` below is a distance in
    // world units from `from`.
    const float length = Vec_Normalize(dir);
    const Vector3 middle = {(from[0] + to[0]) * 0.5f, (from[1] + to[1]) * 0.5f, (from[2] + to[2]) * 0.5f};
    // The middle is probed at any length, so even a segment too short for the loop gets one floor
    // check.
    if (!probe(middle)) {
        return false;
    }
    // Keeps the loop advancing when a caller passes a step of zero or less.
    step = std::max(step, 1);
    if (length > static_cast<float>(step)) {
        // A length of 100 with step 32 probes at 16, 48 and 80; the next, 112, is past the limit
        // of 84.
        for (float t = PROBE_EDGE; t <= length - PROBE_EDGE; t += static_cast<float>(step)) {
            Vector3 at;
            Vec_MultiplyAdd(from, t, dir, at);
            if (!probe(at)) {
                return false;
            }
        }
    }
    return true;
}

// The spacing of floor probes for this entity. The order matters: nav_route is tested first, so an
// entity that has one gets 4 even if it is also a character.
int NAV_EntityStep(const Edict* ent) {
    if (ent->nav_route) {
        return 4;
    }
    if (G_IsCharacter(ent)) {
        return 32;
    }
    if (ent->item) {
        return 16;
    }
    return 4;
}

// A thin box, 16 wide and 2 high, swept at origin height. Unlike NAV_LineClear it ignores `ent`
// from the start, and a hit on `target` counts as arrival.
bool NAV_EntityReaches(Edict* ent, const Vector3& point, const Edict* target) {
    const Vector3 mins = {-8.0f, -8.0f, 0.0f};
    const Vector3 maxs = {8.0f, 8.0f, 2.0f};
    const TraceResult tr = g_engine.trace_box(ent->s.origin, &mins, &maxs, point, ent, MASK_STEP);
    return tr.fraction >= 1.0f || (target && tr.entity == target);
}

// Records what the node rests on within 8 units below its box; a node with nothing that close gets
// null.
void NAV_SetNodeGround(NavNode* node) {
    const Vector3 mins = {-16.0f, -16.0f, -24.0f};
    const Vector3 maxs = {16.0f, 16.0f, 32.0f};
    Vector3 down = node->origin;
    down[2] -= 8.0f;
    const TraceResult tr = g_engine.trace_box(node->origin, &mins, &maxs, down, nullptr, MASK_ROUTE);
    node->ground = tr.fraction < 1.0f ? tr.entity : nullptr;
}

// Returns a node number or -1 and remembers either on the entity with the time, so later calls can
// skip the search. A nonzero `refresh` bypasses everything remembered. Candidates come only from
// the list of the entity's own grid cell.
int NAV_ClosestNode(Edict* ent, int box_kind, int refresh, int avoid_enemy) {
    NavNodeSet* set = level.node_set;
    if (!ent || !set) {
        return -1;
    }
    const bool player = IsPlayer(ent);
    const int crouched = Crouched(ent);
    if (!refresh) {
        if ((ent->nav_flags & NAV_FLAG_TIED_BUTTON) && ent->classname &&
            Str_ICompare(ent->classname, "func_button") == 0) {
            if (ent->nav_node != 0 && NAV_Node(ent->nav_node)) {
                return ent->nav_node;
            }
            // A tied button without a usable node searches again only after this pause, as each
            // search may cost several traces.
            if (level.time - ent->nav_node_time < BUTTON_RETRY) {
                return -1;
            }
        } else if (ent->nav_node >= 0 && ent->nav_node_time != 0.0f) {
            const NavNode* cached = NAV_Node(ent->nav_node);
            // While fresh, the node is returned with no test at all, so a block or an enemy's move
            // may go unnoticed for up to CACHE_FRESH.
            if (cached && level.time - ent->nav_node_time < CACHE_FRESH) {
                return ent->nav_node;
            }
            // An older node is kept if it still passes these checks, the cheap ones first.
            // Renewing its time buys another CACHE_FRESH without traces.
            if (cached && !Blocked(ent, cached) && Vec_Distance(cached->origin, ent->s.origin) <= CACHE_KEEP_RANGE &&
                !TowardEnemy(ent, cached, avoid_enemy, nullptr) &&
                NAV_LineClear(ent->s.origin, cached->origin, NAV_BOX_STEP, crouched) &&
                (!G_IsCharacter(ent) || NAV_EntityReaches(ent, cached->origin, nullptr))) {
                ent->nav_node_time = level.time;
                return ent->nav_node;
            }
        }
        // A failed search is remembered too, but briefly, and players don't wait for it. A time of
        // zero means no search has been recorded yet.
        if (!player && ent->nav_node < 0 && ent->nav_node_time != 0.0f &&
            level.time - ent->nav_node_time < NO_NODE_RETRY) {
            return -1;
        }
    }
    int best = -1;
    float best_score = SCORE_START;
    const int step = NAV_EntityStep(ent);
    for (NavGridLink* link = Nav_CellList(set, ent->s.origin); link; link = link->next) {
        const NavNode* node = link->node;
        if (Blocked(ent, node)) {
            continue;
        }
        float score = Vec_Distance(node->origin, ent->s.origin);
        float dot = 0.0f;
        if (TowardEnemy(ent, node, avoid_enemy, &dot)) {
            // Nodes toward the enemy are penalised, not excluded: at distance 100 with dot 0.5 the
            // score is 2.5 * 356 = 890, so a node 500 away on the other side wins. They remain
            // usable when nothing else is reachable.
            score = (3.0f * dot + 1.0f) * (score + 256.0f);
        }
        // Done before the traces, so only a node that could win pays for them.
        if (score > best_score) {
            continue;
        }
        const int ducking = (node->flags & NAV_NODE_DUCKING) ? 1 : 0;
        if (!NAV_LineClear(ent->s.origin, node->origin, box_kind, ducking)) {
            continue;
        }
        if (G_IsCharacter(ent) && !NAV_EntityReaches(ent, node->origin, nullptr)) {
            continue;
        }
        if (!NAV_CanWalkBetween(ent->s.origin, node->origin, ent->water_level, node->water, ducking, step)) {
            continue;
        }
        best = node->index;
        best_score = score;
        // Good enough to stop, even if a nearer node follows in the list. A penalised score is
        // above 256 and never ends the search here.
        if (score < SCORE_CLOSE_ENOUGH) {
            break;
        }
    }
    ent->nav_node = static_cast<int16_t>(best);
    ent->nav_node_time = level.time;
    return best;
}

namespace {

// Walks the route from `q` toward `dest` up to `ahead` hops and keeps the
// last node the entity reaches directly.
int LookAhead(Edict* from, int q, int dest, int box_kind, int ahead) {
    // `at` moves on even when a hop is out of reach, while `q` moves only to reachable ones. On a
    // route 3, 7, 9 with 7 obstructed and 9 in reach, the result is 9. `dest` indexes the route
    // tables unchecked, so it must be a valid node number.
    int at = q;
    for (int i = 0; i < ahead; ++i) {
        const NavNode* node = NAV_Node(at);
        if (!node || at == dest) {
            break;
        }
        const int next = node->routes[dest].next;
        const NavNode* hop = NAV_Node(next);
        if (!hop) {
            break;
        }
        at = next;
        if (Reaches(from, hop->origin, hop->water, box_kind, (hop->flags & NAV_NODE_DUCKING) ? 1 : 0, nullptr)) {
            q = next;
        }
    }
    return q;
}

// Where the look-ahead starts: the closest node, or the next node of the
// route when the character stands on the closest one, is already on its
// way from it to that next node, or the caller named the node it is at.
// Heading for the node underfoot leads nowhere: the character would circle
// it while the next hop is out of its direct reach (someone standing in the
// way); and one that turned back to the closest node as soon as its first
// steps toward the next one took it off would circle it as well.
int FirstHop(const Edict* from, int from_node, int q0, int first) {
    // nav_goal_node is compared as a node number plus one: a stored 7 matches node 6. `q0` must be
    // valid, as its node is used without a check.
    if (NAV_Node(from_node) || Vec_Distance(from->s.origin, NAV_Node(q0)->origin) < STANDS_ON_NODE ||
        from->nav_goal_node == first + 1) {
        return first;
    }
    return q0;
}

// A route: the node to head for and its route length to the destination
// (none left when the look-ahead already reached the destination's node).
int RouteResult(int q, int dest, NavHop* out) {
    // The distance is counted from `q`, not from the entity, so the leg up to `q` is left out.
    const NavNode* node = NAV_Node(q);
    out->next = q;
    out->distance = node && q != dest ? node->routes[dest].distance : 0;
    return 1;
}

}  // namespace

// Returns 0 for no way, 1 to head for out->next, and 2 to go straight, where `next` stays -1 and
// `distance` is the straight line.
int NAV_RouteToEntity(Edict* from, int from_node, Edict* to, int box_kind, int refresh, NavHop* out) {
    NavHop ignored{};
    if (!out) {
        out = &ignored;
    }
    out->next = -1;
    out->distance = 0;
    if (!from || !to) {
        return 0;
    }
    const float distance = Vec_Distance(from->s.origin, to->s.origin);
    float straight = IsPlayer(to) ? STRAIGHT_TO_PLAYER : STRAIGHT_TO_OTHER;
    // A player as the mover overrides the range chosen by the target's kind.
    if (IsPlayer(from)) {
        straight = STRAIGHT_FROM_PLAYER;
    }
    if (distance < straight && Reaches(from, to->s.origin, to->water_level, box_kind, Crouched(from), to)) {
        out->distance = static_cast<int>(distance);
        return 2;
    }
    // Only the mover's own node is chosen with the enemy in mind; the target's is simply the
    // closest one.
    const int p = NAV_ClosestNode(to, box_kind, refresh, 0);
    const int q0 = NAV_Node(from_node) ? from_node : NAV_ClosestNode(from, box_kind, refresh, 1);
    if (p < 0 || q0 < 0) {
        return 0;
    }
    // With both at the same node the graph has nothing to add, so the mover is sent straight even
    // though the direct test above didn't pass.
    if (p == q0) {
        out->distance = static_cast<int>(distance);
        return 2;
    }
    const int first = NAV_Node(q0)->routes[p].next;
    if (!NAV_Node(first)) {
        return 0;
    }
    const int q = LookAhead(from, FirstHop(from, from_node, q0, first), p, box_kind, 2);
    return RouteResult(q, p, out);
}

// Same results as NAV_RouteToEntity, but toward a fixed node and with a look-ahead of five hops
// instead of two. Without `straight_allowed` the direct test is skipped, yet 2 is still returned
// when the starting node is the destination.
int NAV_RouteVia(Edict* from, int from_node, int to_node, int box_kind, int refresh, int straight_allowed,
                 NavHop* out) {
    NavHop ignored{};
    if (!out) {
        out = &ignored;
    }
    out->next = -1;
    out->distance = 0;
    const NavNode* target = NAV_Node(to_node);
    if (!from || !target) {
        return 0;
    }
    const float distance = Vec_Distance(from->s.origin, target->origin);
    if (straight_allowed && distance < (IsPlayer(from) ? STRAIGHT_FROM_PLAYER : STRAIGHT_VIA) &&
        Reaches(from, target->origin, target->water, box_kind, (target->flags & NAV_NODE_DUCKING) ? 1 : 0,
                nullptr)) {
        out->distance = static_cast<int>(distance);
        return 2;
    }
    const int q0 = NAV_Node(from_node) ? from_node : NAV_ClosestNode(from, box_kind, refresh, 1);
    if (q0 < 0) {
        return 0;
    }
    if (q0 == to_node) {
        out->distance = static_cast<int>(distance);
        return 2;
    }
    const int first = NAV_Node(q0)->routes[to_node].next;
    if (!NAV_Node(first)) {
        return 0;
    }
    const int q = LookAhead(from, FirstHop(from, from_node, q0, first), to_node, box_kind, 5);
    return RouteResult(q, to_node, out);
}

// Asks the opposite direction, from a node to an entity. There is no look-ahead: `next` and
// `distance` come directly from the node's own route table.
int NAV_NodeReaches(int node_number, Edict* ent, int box_kind, NavHop* out) {
    NavHop ignored{};
    if (!out) {
        out = &ignored;
    }
    out->next = -1;
    out->distance = 0;
    const NavNode* node = NAV_Node(node_number);
    if (!node || !ent) {
        return 0;
    }
    const float distance = Vec_Distance(node->origin, ent->s.origin);
    const int ducking = node->flags == NAV_NODE_DUCKING ? 1 : 0;
    if (distance < (IsPlayer(ent) ? STRAIGHT_FROM_PLAYER : STRAIGHT_VIA) &&
        NAV_LineClear(node->origin, ent->s.origin, box_kind, ducking) &&
        NAV_CanWalkBetween(node->origin, ent->s.origin, node->water, ent->water_level, ducking, NAV_EntityStep(ent))) {
        out->distance = static_cast<int>(distance);
        return 2;
    }
    // The forced search also replaces the node remembered on the entity.
    const int r = NAV_ClosestNode(ent, box_kind, 1, 0);
    if (r < 0) {
        return 0;
    }
    if (r == node_number) {
        return 2;
    }
    if (node->routes[r].next < 0) {
        return 0;
    }
    out->next = node->routes[r].next;
    out->distance = node->routes[r].distance;
    return 1;
}

// Takes the first usable node outside the box, not the nearest. The bounds are world coordinates,
// and a node exactly on an edge counts as inside.
bool NAV_FindNodeInBox(Edict* ent, const Vector3& mins, const Vector3& maxs, Vector3& origin) {
    NavNodeSet* set = level.node_set;
    if (!ent || !set) {
        return false;
    }
    if (const NavNode* cached = NAV_Node(ent->nav_node);
        cached && ent->nav_node_time != 0.0f && level.time - ent->nav_node_time < CACHE_FRESH) {
        origin = cached->origin;
        return true;
    }
    for (NavGridLink* link = Nav_CellList(set, ent->s.origin); link; link = link->next) {
        const NavNode* node = link->node;
        if (Blocked(ent, node)) {
            continue;
        }
        const Vector3& o = node->origin;
        const bool inside = o[0] >= mins[0] && o[0] <= maxs[0] && o[1] >= mins[1] && o[1] <= maxs[1] &&
                            o[2] >= mins[2] && o[2] <= maxs[2];
        const int ducking = (node->flags & NAV_NODE_DUCKING) ? 1 : 0;
        if (inside || !NAV_LineClear(ent->s.origin, o, NAV_BOX_STEP, ducking)) {
            continue;
        }
        if (G_IsCharacter(ent) && !NAV_EntityReaches(ent, o, nullptr)) {
            continue;
        }
        if (!NAV_CanWalkBetween(ent->s.origin, o, ent->water_level, node->water, ducking, 4)) {
            continue;
        }
        // These are the fields NAV_ClosestNode reads, so its next call without `refresh` may
        // return this node.
        ent->nav_node = node->index;
        ent->nav_node_time = level.time;
        origin = o;
        return true;
    }
    return false;
}

// Picks a reachable node lying toward `point` and gives the unit direction to it; `direction` is
// left alone on failure.
bool NAV_FindFleeSpot(Edict* ent, const Vector3& point, Vector3& direction) {
    NavNodeSet* set = level.node_set;
    if (!ent || !set) {
        return false;
    }
    Vector3 away = Nav_Sub(point, ent->s.origin);
    Vec_Normalize(away);
    const NavNode* best = nullptr;
    // Below any possible dot, so the first node that passes the tests is accepted.
    float best_dot = -2.0f;
    for (NavGridLink* link = Nav_CellList(set, ent->s.origin); link; link = link->next) {
        const NavNode* node = link->node;
        if (Blocked(ent, node)) {
            continue;
        }
        Vector3 dir = Nav_Sub(node->origin, ent->s.origin);
        Vec_Normalize(dir);
        const float dot = Vec_Dot(dir, away);
        // Drops nodes more than about 101 degrees off the wanted direction before any trace is
        // spent on them.
        if (dot < -0.2f) {
            continue;
        }
        if (!NAV_LineClear(ent->s.origin, node->origin, NAV_BOX_STANDING, 0) ||
            (G_IsCharacter(ent) && !NAV_EntityReaches(ent, node->origin, nullptr)) ||
            !NAV_CanWalkBetween(ent->s.origin, node->origin, ent->water_level, node->water, 0, 16)) {
            continue;
        }
        // Within 60 degrees is good enough to stop. The last link falls through to the comparison
        // below and still wins there, since any earlier best has a dot of at most 0.5.
        if (dot > 0.5f && link->next) {
            best = node;
            break;
        }
        if (dot > best_dot) {
            best = node;
            best_dot = dot;
        }
    }
    if (!best) {
        return false;
    }
    direction = Nav_Sub(best->origin, ent->s.origin);
    Vec_Normalize(direction);
    return true;
}
