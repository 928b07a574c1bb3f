// What the AI asks of the route-node graph in a fight: a node to hide at
// from an enemy (nearer to him, farther away, or anywhere) and a node to
// shoot from. Both test-place the character at the candidate nodes, so
// they are rationed: at most one cover search per game frame for all
// characters.
#include <algorithm>
#include <cmath>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/nav_local.h"
#include "game/services/character_services.h"
#include "game/services/memory_services.h"
#include "game/services/nav_services.h"
#include "shared/trace_masks.h"

namespace {

constexpr float SEARCH_REST = 1.0f;
constexpr float NEARBY_CELL_TIME = 3.0f;
constexpr int NEARBY_CELL_CHANCE = 3;   // in 10
constexpr float MIN_ENEMY_DISTANCE = 128.0f;
constexpr float MODE_MARGIN = 48.0f;
constexpr float FIT_CHECK = 128.0f;
constexpr float PEEK_SIDE = 16.0f;
constexpr float PEEK_LOW = 20.0f;
constexpr float PEEK_HIGH = 10.0f;
constexpr int ROUTE_HOP_LIMIT = 8;
constexpr float ENEMY_NEAR = 200.0f;
constexpr float TOWARD_DOT = 0.5f;
constexpr float BEHIND_DOT = -0.5f;
constexpr float HURRIED_HEALTH = 150.0f;
constexpr float OWN_TURF_GRACE = 7.0f;
constexpr float STEP_NEAR = 256.0f;
constexpr float STEP_ROUTE = 512.0f;
constexpr float STEP_DONE = 256.0f;
constexpr float STEP_BELOW = 256.0f;

// The game frame (and level) of the last cover search and of the last
// firing-spot search.
struct FrameStamp {
    int serial = -1;
    int frame = -1;
    // True when the stamp was already taken this frame; takes it otherwise.
    bool Spent() {
        if (serial == NAV_LevelSerial() && frame == level.framenum) {
            return true;
        }
        serial = NAV_LevelSerial();
        frame = level.framenum;
        return false;
    }
};
FrameStamp g_cover_frame;
FrameStamp g_step_frame;

bool Blocked(const Edict* ent, const NavNode* node) {
    return !ent->client && node->blocked_until > level.time;
}

bool TerritoryAllows(const Edict* ent, const NavNode* node) {
    const int group = ent->cast_group;
    if (node->territory == 0 || node->territory == group || (group == 1 && ent->leader)) {
        return true;
    }
    return group >= 2 && ent->territory_time != 0.0f && level.time - ent->territory_time > OWN_TURF_GRACE;
}

Vector3 Unit(const Vector3& v) {
    Vector3 u = v;
    Vec_Normalize(u);
    return u;
}

// The character stands, crouched, at a place for a test; the place it came
// from is put back when this goes out of scope.
struct TestPlacement {
    Edict* ent;
    Vector3 origin;
    float top;
    int32_t eye;
    explicit TestPlacement(Edict* e) : ent(e), origin(e->s.origin), top(e->maxs[2]), eye(e->view_height) {}
    void At(const Vector3& place) const {
        ent->s.origin = place;
        ent->maxs[2] = 4.0f;
        ent->view_height = 0;
    }
    ~TestPlacement() {
        ent->s.origin = origin;
        ent->maxs[2] = top;
        ent->view_height = eye;
    }
    TestPlacement(const TestPlacement&) = delete;
    TestPlacement& operator=(const TestPlacement&) = delete;
};

// Whether the enemy can be shot at from the node (crouched there); kept in
// the node for the rest of the frame.
bool ShotFromNode(const TestPlacement& place, Edict* enemy, NavNode* node) {
    if (node->search_time == level.time && node->search_result != 0) {
        return node->search_result == 2;
    }
    place.At(node->origin);
    const bool clear = AI_ClearShot(place.ent, enemy, 0) != 0;
    node->search_time = level.time;
    node->search_result = clear ? 2 : 1;
    return clear;
}

// Up to four peeks from the node (to either side across the line to the
// enemy, lower and higher), each tried at even odds: true when one of them
// sees the enemy.
bool PeekSeesEnemy(const TestPlacement& place, Edict* enemy, const NavNode* node) {
    Vector3 across = Nav_Sub(enemy->s.origin, node->origin);
    across = {-across[1], across[0], 0.0f};
    Vec_Normalize(across);
    const Vector3 peeks[4] = {
        {node->origin[0] + across[0] * PEEK_SIDE, node->origin[1] + across[1] * PEEK_SIDE, node->origin[2]},
        {node->origin[0] - across[0] * PEEK_SIDE, node->origin[1] - across[1] * PEEK_SIDE, node->origin[2]},
        {node->origin[0], node->origin[1], node->origin[2] - PEEK_LOW},
        {node->origin[0], node->origin[1], node->origin[2] + PEEK_HIGH},
    };
    for (const Vector3& peek : peeks) {
        if (Com_Random15() & 1) {
            continue;
        }
        place.At(peek);
        if (AI_ClearShot(place.ent, enemy, 0)) {
            return true;
        }
    }
    return false;
}

// The grid cell list to search: the character's own, or now and then (when
// it searched a moment ago) a cell a little way off.
NavGridLink* SearchCell(NavNodeSet* set, const Edict* ent, bool searched_lately) {
    NavGridLink* own = Nav_CellList(set, ent->s.origin);
    if (!searched_lately || Com_Random15() % 10 >= NEARBY_CELL_CHANCE) {
        return own;
    }
    const auto offset = [] {
        const int cells = 1 + Com_Random15() % 4;
        return (Com_Random15() & 1) ? cells : -cells;
    };
    const int i = std::clamp(NAV_GridIndex(ent->s.origin[0]) + offset(), 0, NAV_GRID_CELLS - 1);
    const int j = std::clamp(NAV_GridIndex(ent->s.origin[1]) + offset(), 0, NAV_GRID_CELLS - 1);
    NavGridLink* other = set->grid[i * NAV_GRID_CELLS + j];
    return other ? other : own;
}

struct RouteWalk {
    Edict* self;
    Edict* enemy;
    Vector3 start;
    Vector3 start_dir;       // toward the enemy at the start
    float enemy_distance;
    bool had_shot;
    int mode;
};

// Walks the route to node `target` from its first hop: false when a hop
// runs at the enemy, turns its back on him, comes too near him, is cut
// off, or (for one hidden at the start) leaves it in his sight.
bool RouteStaysHidden(const TestPlacement& place, const RouteWalk& walk, int first, int target) {
    Vector3 previous = walk.start;
    const float too_near = std::max(walk.enemy_distance * 0.5f, MIN_ENEMY_DISTANCE);
    int at = first;
    for (int hop = 1; hop <= ROUTE_HOP_LIMIT; ++hop) {
        NavNode* node = NAV_Node(at);
        if (!node) {
            return false;
        }
        const Vector3 point = node->origin;
        const Vector3 hop_dir = Unit(Nav_Sub(point, previous));
        if (walk.mode == -1 || walk.had_shot) {
            const bool near = Vec_Distance(point, walk.enemy->s.origin) < ENEMY_NEAR ||
                              Vec_Distance(previous, walk.enemy->s.origin) < ENEMY_NEAR;
            if (near && Vec_Dot(hop_dir, walk.start_dir) > TOWARD_DOT) {
                return false;
            }
            if (hop > 1 && Vec_Dot(Unit(Nav_Sub(walk.enemy->s.origin, point)), hop_dir) < BEHIND_DOT) {
                return false;
            }
        }
        if (Vec_Distance(point, walk.enemy->s.origin) < too_near) {
            return false;
        }
        const TraceResult tr = g_engine.trace_box(previous, nullptr, nullptr, point, walk.self, MASK_STEP);
        if (tr.fraction < 1.0f || tr.all_solid || tr.start_solid) {
            return false;
        }
        if (!walk.had_shot && ShotFromNode(place, walk.enemy, node)) {
            return false;
        }
        if (at == target) {
            return true;
        }
        previous = point;
        at = node->routes[target].next;
    }
    return false;
}

}  // namespace

bool NAV_FindCoverSpot(Edict* ent, Edict* enemy, int mode, Vector3& spot) {
    NavNodeSet* set = level.node_set;
    if (!ent || !enemy || !set || level.time - ent->cover_time < SEARCH_REST || g_cover_frame.Spent()) {
        return false;
    }
    const bool searched_lately = ent->cover_time > 0.0f && level.time - ent->cover_time < NEARBY_CELL_TIME;
    ent->cover_time = level.time;

    TestPlacement place(ent);
    RouteWalk walk{ent, enemy, ent->s.origin, Unit(Nav_Sub(enemy->s.origin, ent->s.origin)),
                   Vec_Distance(ent->s.origin, enemy->s.origin), AI_ClearShot(ent, enemy, 0) != 0, mode};
    const Vector3 box_mins = ent->mins;
    const Vector3 box_maxs = {ent->maxs[0], ent->maxs[1], 4.0f};

    const NavNode* best = nullptr;
    float best_d2 = mode == -1 ? 0.0f : 1e30f;
    float best_cost = 1e30f;
    int links = 0;
    for (NavGridLink* link = SearchCell(set, ent, searched_lately); link && links < NAV_MAX_NODES;
         link = link->next, ++links) {
        NavNode* node = link->node;
        if (!node || Blocked(ent, node) || !TerritoryAllows(ent, node)) {
            continue;
        }
        const float d1 = Vec_Distance(walk.start, node->origin);
        float d2 = Vec_Distance(node->origin, enemy->s.origin);
        if (node->flags & NAV_NODE_DUCKING) {
            d2 *= 2.0f;
        }
        if (d2 < MIN_ENEMY_DISTANCE) {
            continue;
        }
        if (mode == 1 && (d2 > walk.enemy_distance - MODE_MARGIN || d2 > best_d2)) {
            continue;
        }
        if (mode == -1 && (d2 < walk.enemy_distance + MODE_MARGIN || d2 < best_d2)) {
            continue;
        }
        if (ShotFromNode(place, enemy, node)) {
            continue;
        }
        if (d1 < FIT_CHECK && !AI_TraceClear(node->origin, box_mins, box_maxs, ent, MASK_STEP)) {
            continue;
        }
        if (PeekSeesEnemy(place, enemy, node)) {
            continue;
        }
        place.At(walk.start);
        place.ent->maxs[2] = place.top;
        place.ent->view_height = place.eye;
        NavHop hop{};
        const int found = NAV_RouteVia(ent, -1, node->index, NAV_BOX_STEP, 0, 1, &hop);
        if (found == 0) {
            continue;
        }
        const int first = found == 2 ? node->index : hop.next;
        ent->nav_goal_node = static_cast<int16_t>(first + 1);
        const float cost = std::max(d1, static_cast<float>(hop.distance));
        if (mode != -1 && cost > best_cost) {
            continue;
        }
        if (!RouteStaysHidden(place, walk, first, node->index)) {
            continue;
        }
        best = node;
        best_d2 = d2;
        best_cost = cost;
        if (ent->cast_group != 1 && static_cast<float>(ent->health) < HURRIED_HEALTH) {
            break;
        }
    }
    ent->cover_ent = enemy;
    if (!best) {
        return false;
    }
    spot = best->origin;
    return true;
}

bool NAV_RouteStep(Edict* ent, Edict* target, int near_only, Vector3& spot, int* node_out) {
    NavNodeSet* set = level.node_set;
    if (!ent || !target || !set || g_step_frame.Spent()) {
        return false;
    }
    if (near_only) {
        NavHop to_target{};
        if (Vec_Distance(ent->s.origin, target->s.origin) > STEP_NEAR ||
            NAV_RouteToEntity(ent, -1, target, NAV_BOX_STEP, 0, &to_target) == 0 ||
            static_cast<float>(to_target.distance) > STEP_ROUTE) {
            return false;
        }
    }
    ent->cover_ent = target;
    TestPlacement place(ent);
    const Vector3 start = ent->s.origin;
    const Vector3 box_mins = ent->mins;
    const Vector3 box_maxs = ent->maxs;
    const NavNode* best = nullptr;
    float best_cost = 1e30f;
    int links = 0;
    for (NavGridLink* link = Nav_CellList(set, start); link && links < NAV_MAX_NODES; link = link->next, ++links) {
        NavNode* node = link->node;
        if (!node || Blocked(ent, node) || !TerritoryAllows(ent, node)) {
            continue;
        }
        if ((ent->aiflags & AIFLAG_NO_UPWARD_ATTACK) && start[2] - node->origin[2] > STEP_BELOW) {
            continue;
        }
        if (near_only && (Vec_Distance(node->origin, target->s.origin) > STEP_NEAR ||
                          !NAV_CanWalkBetween(node->origin, target->s.origin, node->water, target->water_level,
                                              0, 32))) {
            continue;
        }
        place.At(node->origin);
        ent->maxs[2] = place.top;
        ent->view_height = place.eye;
        const bool shot = AI_ClearShot(ent, target, 0) != 0;
        ent->s.origin = start;
        if (!shot || !AI_TraceClear(node->origin, box_mins, box_maxs, ent, MASK_STEP)) {
            continue;
        }
        NavHop hop{};
        const int found = NAV_RouteVia(ent, -1, node->index, NAV_BOX_STEP, 0, 1, &hop);
        if (found == 0) {
            continue;
        }
        // The route must keep one heading until it is near the target.
        bool steady = true;
        Vector3 previous = start;
        Vector3 heading{};
        bool have_heading = false;
        int at = found == 2 ? node->index : hop.next;
        for (int steps = 0; steps < ROUTE_HOP_LIMIT && steady; ++steps) {
            const NavNode* n = NAV_Node(at);
            if (!n) {
                steady = false;
                break;
            }
            const Vector3 dir = Unit(Nav_Sub(n->origin, previous));
            if (have_heading && Vec_Distance(n->origin, target->s.origin) >= ENEMY_NEAR &&
                Vec_Dot(dir, heading) <= TOWARD_DOT) {
                steady = false;
            }
            heading = dir;
            have_heading = true;
            previous = n->origin;
            if (at == node->index) {
                break;
            }
            at = n->routes[node->index].next;
        }
        if (!steady) {
            continue;
        }
        const float cost = std::max(Vec_Distance(start, node->origin), static_cast<float>(hop.distance));
        if (cost < best_cost) {
            best = node;
            best_cost = cost;
            if (cost < STEP_DONE) {
                break;
            }
        }
    }
    if (!best) {
        return false;
    }
    spot = best->origin;
    if (node_out) {
        *node_out = best->index;
    }
    return true;
}
