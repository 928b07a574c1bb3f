// The route-node graph: the set of a level's nodes, the grid that finds the
// nodes near a point, joining new nodes and growing their routes.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/nav_local.h"
#include "game/services/nav_services.h"
#include "game/characters/characters_testing.h"

namespace {

// Holds a level's nodes and the table that gives each node the next hop and length to each other
// node. NAV_CreateNodeIn stores a node, enters it in the grid, finds its visible neighbours and
// joins it to their routes, in that order because each step uses the one before. NAV_OptimizeStep
// later repairs and shortens routes in small slices, and NAV_ComputeRouteDistances restores
// lengths after a load. A next of -1 means no route, and a distance of 0 means one not worked out.
constexpr float SEE_RANGE = 512.0f;
constexpr float WALK_CHECK_RANGE = 48.0f;
constexpr float JUMP_UP_HEIGHT = 48.0f;
constexpr int JUMP_UP_COST = 3;
// One cell is 1 / 0.0032 = 312.5 units wide.
constexpr float GRID_SCALE = 0.0032f;
constexpr float GRID_LIMIT = 5000.0f;
constexpr float SETTLE_TIME = 3.0f;
constexpr float FIX_PRINT_GAP = 0.5f;
constexpr int IMPROVE_MARGIN = 16;
// Creating a node that brings the count to 695 or more switches nav_dynamic off.
constexpr int DYNAMIC_OFF_ABOVE = 694;

// The optimiser's place and times carry over between levels.
struct Optimizer {
    int source = 0;
    int dest = 0;
    float last_change = 0.0f;
    float last_fix_print = -1.0f;
};
Optimizer opt;
// Only ever counts up, so a number kept from before NAV_NextLevelSerial differs from the current
// one.
int level_serial = 0;
// Shared by the recursive calls of NAV_CalculateRouteDistance, so it must be set to zero before
// each new chain.
int recursion_count = 0;

ConsoleVariable* Var(const char* name, const char* default_text) {
    return g_engine.cvar_get(name, default_text, 0);
}

const char* KindWord(int flags) {
    if (flags & NAV_NODE_JUMP) return "JUMP ";
    if (flags & NAV_NODE_LAND) return "LAND ";
    if (flags & NAV_NODE_PLAT) return "PLAT ";
    if (flags & NAV_NODE_TELE) return "TELE ";
    if (flags & NAV_NODE_BUTTON) return "BUTN ";
    return "New  ";
}

bool SeesNode(const NavNode* n, int other) {
    for (int i = 0; i < n->visible_count && i < NAV_MAX_VISIBLE; ++i) {
        if (n->visible[i] == other) {
            return true;
        }
    }
    return false;
}

NavNode* At(NavNodeSet* set, int n) {
    // Any index outside the set gives null, -1 included, so callers can pass a next or paired
    // value without testing it first.
    return n >= 0 && n < set->count ? set->nodes[n] : nullptr;
}

}  // namespace

int Nav_Length(const Vector3& a, const Vector3& b) {
    const float d = Vec_Distance(a, b);
    // Written as a negated "less than" so that a NaN distance also counts as unreachable. Other
    // lengths lose their fraction: 99.9 becomes 99.
    if (!(d < static_cast<float>(NAV_UNREACHABLE))) {
        return NAV_UNREACHABLE;
    }
    return static_cast<int>(d);
}

uint16_t Nav_AddLength(int a, int b) {
    const int sum = a + b;
    // Stops at NAV_UNREACHABLE instead of wrapping in 16 bits, where 40000 + 40000 would turn into
    // 14464 and look like a short route.
    return static_cast<uint16_t>(std::clamp(sum, 0, static_cast<int>(NAV_UNREACHABLE)));
}

bool Nav_VarSet(const char* name) {
    const ConsoleVariable* v = Var(name, "0");
    return v && v->value != 0.0f;
}

void NAV_DebugPrint(const char* format, ...) {
    if (!Nav_VarSet("nav_debug")) {
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // Passed as an argument, not as the format, so a percent sign in the finished text is printed
    // as it is.
    g_engine.debug_print("%s", text);
}

void NAV_InitNodeSet(NavNodeSet* set) {
    if (set) {
        // Pointers are overwritten, not freed, so this is for new or emptied sets. A null set only
        // gets the console variables registered.
        std::memset(static_cast<void*>(set), 0, sizeof(*set));
    }
    Var("nav_dynamic", "0");
    Var("nav_debug", "0");
    Var("nav_optimize", "1000");
    Var("nav_aipath", "0");
}

void NAV_ResetOptimizer() {
    opt = Optimizer{};
}

NavNode* NAV_Node(int node) {
    NavNodeSet* set = level.node_set;
    return set ? At(set, node) : nullptr;
}

bool NAV_NodeOrigin(int node, Vector3& origin) {
    const NavNode* n = NAV_Node(node);
    if (!n) {
        return false;
    }
    origin = n->origin;
    return true;
}

int NAV_GridIndex(float c) {
    if (!std::isfinite(c)) {
        // Not a place on the grid: the middle cell.
        return NAV_GRID_CELLS / 2;
    }
    c = std::clamp(c, -GRID_LIMIT + 1.0f, GRID_LIMIT - 1.0f);
    // Cells are centred on multiples of 312.5, with 0 in the middle of cell 16: 100 gives
    // floor(16.82) = 16, 200 gives floor(17.14) = 17 and -200 gives floor(15.86) = 15.
    const int i = static_cast<int>(std::floor(c * GRID_SCALE + 16.5f));
    return std::clamp(i, 0, NAV_GRID_CELLS - 1);
}

void NAV_GridLink(NavGridLink** head, NavNode* node) {
    auto* link = static_cast<NavGridLink*>(g_engine.tag_alloc(sizeof(NavGridLink), ZONE_TAG_GAME));
    // New links go to the front, so a search of the cell meets the newest nodes first.
    link->node = node;
    link->next = *head;
    *head = link;
}

void NAV_GridInsert(NavNodeSet* set, NavNode* node) {
    int cell[2];
    int step[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const float c = node->origin[k];
        cell[k] = NAV_GridIndex(c);
        // This is the position with cell centres on whole numbers. At 100, p is 16.32, above cell
        // 16, so the neighbour is 17; at 200, p is 16.64, below cell 17, so it is 16. Because of
        // this double entry, looking in a single cell also finds nodes up to half a cell beyond
        // its edges.
        const float p = c * GRID_SCALE + 16.0f;
        // Toward the nearer neighbour; at the grid's edge the block turns
        // inward, so a node always sits in four cells.
        const bool lower_half = !(static_cast<float>(cell[k]) < p);
        if (lower_half) {
            step[k] = cell[k] - 1 >= 0 ? -1 : 1;
        } else {
            step[k] = cell[k] + 1 < NAV_GRID_CELLS ? 1 : -1;
        }
    }
    const int a = cell[0];
    const int b = cell[1];
    NAV_GridLink(&set->grid[a * NAV_GRID_CELLS + b], node);
    NAV_GridLink(&set->grid[(a + step[0]) * NAV_GRID_CELLS + b], node);
    NAV_GridLink(&set->grid[a * NAV_GRID_CELLS + b + step[1]], node);
    NAV_GridLink(&set->grid[(a + step[0]) * NAV_GRID_CELLS + b + step[1]], node);
}

NavGridLink* Nav_CellList(NavNodeSet* set, const Vector3& at) {
    return set->grid[NAV_GridIndex(at[0]) * NAV_GRID_CELLS + NAV_GridIndex(at[1])];
}

void NAV_FindVisibleNodes(NavNodeSet* set, NavNode* node) {
    std::fill(std::begin(node->visible), std::end(node->visible), static_cast<int16_t>(-1));
    int count = 0;
    // The partner takes the first place without any trace, since a jump may join points with no
    // walkable line between them.
    if (At(set, node->paired)) {
        node->visible[count++] = node->paired;
    }
    const int ducking = (node->flags & NAV_NODE_DUCKING) ? 1 : 0;
    for (NavGridLink* link = Nav_CellList(set, node->origin); link && count < NAV_MAX_VISIBLE; link = link->next) {
        NavNode* m = link->node;
        // The partner is already listed. A node that names this one as its pair is skipped too;
        // its link comes from the pairing, not from sight.
        if (m == node || m->index == node->paired || m->paired == node->index) {
            continue;
        }
        const float d = Vec_Distance(node->origin, m->origin);
        if (d > SEE_RANGE) {
            continue;
        }
        if (!NAV_LineClear(node->origin, m->origin, NAV_BOX_STANDING, ducking)) {
            continue;
        }
        // Within 48 units a clear line is enough; farther off the ground between must be walkable
        // too.
        if (d > WALK_CHECK_RANGE &&
            !NAV_CanWalkBetween(node->origin, m->origin, node->water, m->water, ducking, 4)) {
            continue;
        }
        node->visible[count++] = m->index;
        // Sight is entered on both sides, but a neighbour whose list is full stays without it.
        // Visibility can therefore be one-way, and NAV_BuildRoutes checks before it writes the
        // route back.
        if (m->visible_count < NAV_MAX_VISIBLE && !SeesNode(m, node->index)) {
            m->visible[m->visible_count++] = node->index;
        }
    }
    node->visible_count = static_cast<int16_t>(count);
    if (count == 0) {
        g_engine.debug_print("none visible\n");
    }
}

int NAV_BuildRoutes(NavNodeSet* set, NavNode* n) {
    int noroute = 0;
    for (int d = 0; d < set->count; ++d) {
        NavNode* dest = set->nodes[d];
        // Both directions are wiped first, so calling this again for an existing node replaces its
        // old routes, as the jump code does after pairing.
        n->routes[d] = {-1, 0};
        dest->routes[n->index] = {-1, 0};
        if (dest == n || n->visible_count <= 0) {
            continue;
        }
        NavNode* choice = nullptr;
        int cost = NAV_UNREACHABLE;
        for (int i = 0; i < n->visible_count && i < NAV_MAX_VISIBLE; ++i) {
            NavNode* v = At(set, n->visible[i]);
            if (!v) {
                continue;
            }
            if (v == dest) {
                cost = Nav_Length(n->origin, dest->origin);
                // Jumping up more than 48 units to the paired LAND node costs three times its
                // length: 100 units count as 300, so a walk round of up to 299 is the cheaper
                // offer for other nodes.
                if ((dest->flags & NAV_NODE_LAND) && dest->paired == n->index &&
                    dest->origin[2] - n->origin[2] > JUMP_UP_HEIGHT) {
                    cost = std::min(cost * JUMP_UP_COST, static_cast<int>(NAV_UNREACHABLE));
                }
                // A length of 0 would read as not worked out, so the least cost is 1.
                cost = std::max(cost, 1);
                choice = dest;
                // A visible destination is taken directly, without comparing ways through other
                // neighbours.
                break;
            }
            if (v->routes[d].next < 0) {
                continue;
            }
            // A neighbour 100 units away with a known route of 250 offers 350. The lowest offer
            // wins, and one that reaches NAV_UNREACHABLE is never taken.
            const int offer = Nav_AddLength(Nav_Length(n->origin, v->origin), v->routes[d].distance);
            if (offer < cost) {
                cost = offer;
                choice = v;
            }
        }
        if (!choice) {
            ++noroute;
            continue;
        }
        n->routes[d] = {choice->index, static_cast<uint16_t>(cost)};
        if (choice == dest) {
            if (SeesNode(dest, n->index)) {
                dest->routes[n->index] = {n->index, static_cast<uint16_t>(cost)};
            }
        } else if (dest->routes[choice->index].next >= 0) {
            // The way back uses the destination's own first hop toward the chosen neighbour and
            // adds the last leg: if that route starts at node 7 and is 250 long, and the leg is
            // 100, the entry becomes node 7 with 350.
            dest->routes[n->index] = {dest->routes[choice->index].next,
                                      Nav_AddLength(Nav_Length(n->origin, choice->origin),
                                                    dest->routes[choice->index].distance)};
        }
    }
    return noroute;
}

NavNode* NAV_CreateNodeIn(NavNodeSet* set, Edict* maker, const Vector3& origin, const Vector3& velocity, int flags,
                          int paired, int water) {
    if (!set) {
        return nullptr;
    }
    if (set->count >= NAV_MAX_NODES) {
        NAV_DebugPrint("MAX_NODES reached, unable to create node\n");
        return nullptr;
    }
    if (!Nav_FiniteVector(origin)) {
        return nullptr;
    }
    auto* node = static_cast<NavNode*>(g_engine.tag_alloc(sizeof(NavNode), ZONE_TAG_GAME));
    node->index = set->count;
    node->time = level.time;
    node->origin = origin;
    node->velocity = Nav_FiniteVector(velocity) ? velocity : Vector3{};
    node->flags = static_cast<uint16_t>(flags);
    // A pair must already be in the set. The new node's own index or a later one turns into -1.
    node->paired = static_cast<int16_t>(paired >= 0 && paired < set->count ? paired : -1);
    // Shallow water counts as dry when the maker stands on the ground or there is no maker; level
    // 3 is kept.
    if ((water == 1 || water == 2) && (!maker || maker->groundentity)) {
        water = 0;
    }
    node->water = static_cast<uint8_t>(std::clamp(water, 0, 3));
    if (maker) {
        const float yaw = maker->s.angles[1];
        node->yaw = std::isfinite(yaw) ? static_cast<int16_t>(std::clamp(yaw, -32768.0f, 32767.0f)) : 0;
        const Edict* marker = maker->last_territory_touched;
        // Only groups 2 to 255 are stored, as the field is a single byte.
        if (marker && marker->territory_group > 1 && marker->territory_group < 256) {
            node->territory = static_cast<uint8_t>(marker->territory_group);
        }
    }
    // The node must be stored and counted before the steps below, because they look nodes up by
    // index and ignore those at or beyond count.
    set->nodes[set->count] = node;
    ++set->count;
    set->changed = 1;
    NAV_SetNodeGround(node);
    NAV_GridInsert(set, node);
    NAV_FindVisibleNodes(set, node);
    const int noroute = NAV_BuildRoutes(set, node);
    if (maker && maker->nav_route) {
        // The maker's trail continues from the new node. Code that creates several nodes in a row
        // ends with the last one as current.
        maker->nav_route->current = node->index;
    }
    NAV_LinkNodeEntities(node);

    NAV_DebugPrint("%s%snode #%3i: %2i vis, %3i noroute\n", KindWord(node->flags),
                   (node->flags & NAV_NODE_DUCKING) ? " (ducking) " : "", set->count, node->visible_count, noroute);
    // The operator is told that dropping stopped, route tracing on or not.
    if (set->count > DYNAMIC_OFF_ABOVE) {
        g_engine.cvar_set("nav_dynamic", "0");
        g_engine.debug_print("MAX_NODES reached, nav_dynamic disabled.\n");
    }
    return node;
}

NavNode* NAV_CreateNode(Edict* maker, const Vector3& origin, const Vector3& velocity, int flags, int paired,
                        int water) {
    return NAV_CreateNodeIn(level.node_set, maker, origin, velocity, flags, paired, water);
}

int NAV_OptimizeStep(NavNodeSet* set) {
    if (!set || set->count <= 0) {
        return 0;
    }
    const ConsoleVariable* budget_var = Var("nav_optimize", "1000");
    // The budget counts route pairs and neighbours looked at, at least 1 per call. The place is
    // kept between calls: 100 nodes make 10000 pairs, so with 1000 steps a full pass takes ten
    // calls or more.
    const int budget = budget_var ? std::max(1, static_cast<int>(budget_var->value)) : 1000;
    // A time from a later level (or a loaded game) is forgotten.
    if (opt.last_change > level.time) {
        opt.last_change = 0.0f;
    }
    if (opt.last_fix_print > level.time) {
        opt.last_fix_print = -1.0f;
    }
    // The kept place may come from a larger graph, so it is brought back into range before it
    // indexes this one.
    if (opt.source < 0 || opt.source >= set->count || opt.dest < 0 || opt.dest >= set->count) {
        opt.source = 0;
        opt.dest = 0;
    }
    int steps = 0;
    int improved = 0;
    while (steps < budget) {
        NavNode* b = set->nodes[opt.source];
        const int d = opt.dest;
        NavNode* dest = set->nodes[d];
        ++steps;
        if (dest != b) {
            NavRoute& route = b->routes[d];
            NavNode* h = At(set, route.next);
            if (route.next >= 0 && !h) {
                route = {-1, 0};
            } else if (h && h != dest) {
                // Two nodes send each other back and forth for the same destination. Both hops are
                // cut, except that a node keeps its hop if the other end names it as its pair.
                if (h->routes[d].next == b->index) {
                    NAV_DebugPrint("Breaking looped link (%i - %i)\n", b->index, h->index);
                    if (h->paired != b->index) {
                        h->routes[d].next = -1;
                    }
                    if (b->paired != h->index) {
                        route.next = -1;
                    }
                    opt.last_change = level.time;
                } else if (h->routes[d].next < 0) {
                    if (level.time - opt.last_fix_print >= FIX_PRINT_GAP || opt.last_fix_print < 0.0f) {
                        NAV_DebugPrint("Fixing broken route (%i - %i)\n", b->index, h->index);
                        opt.last_fix_print = level.time;
                    }
                    // The next node has no way on, so this hop leads nowhere. Dropping it lets the
                    // search below find another way once things have settled.
                    route.next = -1;
                    opt.last_change = level.time;
                }
            }
            // Shorter ways are sought only when more than 3 seconds have passed since the last
            // cut: after one at 10.0, the search waits until the time is past 13.0.
            if (level.time - opt.last_change > SETTLE_TIME) {
                for (int i = 0; i < b->visible_count && i < NAV_MAX_VISIBLE; ++i) {
                    ++steps;
                    NavNode* v = At(set, b->visible[i]);
                    if (!v) {
                        continue;
                    }
                    // A neighbour whose own route leads straight back here is no use, as taking it
                    // would form the loop that is cut above.
                    const bool v_routes = v != dest && v->routes[d].next >= 0 && v->routes[d].next != b->index;
                    const bool v_is_dest = v == dest && route.next != d;
                    if (!v_routes && !v_is_dest) {
                        continue;
                    }
                    int offer = Nav_Length(b->origin, v->origin);
                    if (v != dest) {
                        offer = Nav_AddLength(offer, v->routes[d].distance);
                    }
                    // A known route gives way only to one more than 16 units shorter: against 300,
                    // an offer of 283 is taken and 284 is not. This keeps tiny gains from
                    // rewriting routes again and again.
                    if (route.next < 0 || offer + IMPROVE_MARGIN < static_cast<int>(route.distance)) {
                        route = {v->index, static_cast<uint16_t>(std::max(offer, 1))};
                        set->changed = 1;
                        ++improved;
                    }
                }
            }
        }
        if (++opt.dest >= set->count) {
            opt.dest = 0;
            if (++opt.source >= set->count) {
                opt.source = 0;
                break;   // one whole pass ends the slice
            }
        }
    }
    return improved;
}

void NAV_RebuildRoutes(NavNodeSet* set) {
    if (!set) {
        return;
    }
    // Only hops between visible nodes remain afterwards. Longer routes are missing until
    // NAV_OptimizeStep fills them in from the neighbours' entries.
    for (int n = 0; n < set->count; ++n) {
        NavNode* node = set->nodes[n];
        for (NavRoute& r : node->routes) {
            r = {-1, 0};
        }
        for (int i = 0; i < node->visible_count && i < NAV_MAX_VISIBLE; ++i) {
            const NavNode* v = At(set, node->visible[i]);
            if (v) {
                node->routes[v->index] = {v->index, static_cast<uint16_t>(Nav_Length(node->origin, v->origin))};
            }
        }
    }
    set->changed = 1;
}

int NAV_CalculateRouteDistance(NavNodeSet* set, int from, int to) {
    NavNode* f = At(set, from);
    if (!f || !At(set, to)) {
        return -1;
    }
    NavRoute& route = f->routes[to];
    // A length other than 0 is already worked out, so chains that share a tail compute that tail
    // once.
    if (route.distance != 0) {
        return route.distance;
    }
    if (route.next < 0 || !At(set, route.next)) {
        if (Nav_VarSet("nav_debug")) {
            g_engine.debug_print("NAV_CalculateRouteDistance: Route has broken chain.\n");
        }
        route.next = -1;
        return -1;
    }
    // A chain without repeats cannot have more steps than there are nodes, so a higher count means
    // the hops run in a circle.
    if (++recursion_count > set->count + 1) {
        if (Nav_VarSet("nav_debug")) {
            g_engine.debug_print("NAV_CalculateRouteDistance: Recursive link, breaking.\n");
        }
        route.next = -1;
        return -1;
    }
    const int next = route.next;
    if (next == to) {
        // A first hop straight to the destination is its own length.
        route.distance = static_cast<uint16_t>(std::max(Nav_Length(f->origin, set->nodes[to]->origin), 1));
        return route.distance;
    }
    const int rest = NAV_CalculateRouteDistance(set, next, to);
    // A break further on clears this hop too, so the whole chain up to the break ends without a
    // route.
    if (rest < 0) {
        route.next = -1;
        return -1;
    }
    // The first leg's length must be known by now, which is why NAV_ComputeRouteDistances fills in
    // the visible nodes first. A leg of 100 and a rest of 250 store 350.
    route.distance = Nav_AddLength(f->routes[next].distance, rest);
    if (route.distance == 0) {
        route.distance = 1;
    }
    return route.distance;
}

void NAV_ComputeRouteDistances(NavNodeSet* set) {
    for (int n = 0; n < set->count; ++n) {
        NavNode* node = set->nodes[n];
        // Visible nodes get a direct hop with its real length, whatever hop was loaded for them.
        // The second loop builds the longer routes on these legs.
        for (int i = 0; i < node->visible_count && i < NAV_MAX_VISIBLE; ++i) {
            const NavNode* v = At(set, node->visible[i]);
            if (v) {
                node->routes[v->index] = {v->index,
                                          static_cast<uint16_t>(std::max(Nav_Length(node->origin, v->origin), 1))};
            }
        }
    }
    for (int n = 0; n < set->count; ++n) {
        NavNode* node = set->nodes[n];
        for (int d = 0; d < set->count; ++d) {
            if (d == n || node->routes[d].distance != 0 || node->routes[d].next < 0) {
                continue;
            }
            recursion_count = 0;
            if (NAV_CalculateRouteDistance(set, n, d) < 0) {
                node->routes[d] = {-1, 0};
            }
        }
    }
}

// Frees every node and grid link and the set itself.
void Nav_ReleaseSet(NavNodeSet* set) {
    Nav_EmptySet(set);
    g_engine.tag_free(set);
}

void NAV_FreeNodeSet(NavNodeSet* set) {
    if (!set) {
        return;
    }
    // Saved only if something changed, nav_dynamic is on and the level has a name. The set's
    // memory is gone afterwards and level.node_set is not cleared here, so a caller must not go on
    // using it.
    if (set->changed && Nav_VarSet("nav_dynamic") && level.mapname[0]) {
        // A failed save has printed its reason; the set goes either way.
        NAV_SaveNodes(set, level.mapname);
    }
    Nav_ReleaseSet(set);
}

void NAV_NextLevelSerial() {
    ++level_serial;
}

int NAV_LevelSerial() {
    return level_serial;
}
