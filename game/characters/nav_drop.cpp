// Route nodes dropped behind a moving player: a node wherever he leaves the
// reach of the last one, JUMP/LAND pairs for jumps and ducking nodes for
// crouched passages. The player's NavTrack keeps the state between commands.
#include <algorithm>
#include <cmath>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/characters/nav_local.h"
#include "game/services/nav_services.h"

namespace {

// Turns a player's movement into route nodes. NAV_DropNodes compares the player with what
// KeepTrack stored at the end of the previous call, so takeoffs, landings and crouching show up as
// differences, and Landed turns a finished jump into nodes. Creating a node also moves the maker's
// track to it, so the order of the drops decides which node is current afterwards. When a graph is
// thrown away, NAV_ForgetNodes wipes the tracks and entity marks that refer to it.
constexpr float CROUCH_TOP = 30.0f;
constexpr float DROP_RANGE = 128.0f;
constexpr float FALL_LIMIT = 512.0f;
constexpr float ROUTE_SLACK = 512.0f;
constexpr float ROUTE_FACTOR = 4.0f;
constexpr float JUMP_BACK_RISE = 32.0f;
constexpr float RETURN_SPEED_FACTOR = -2.0f;
constexpr float RETURN_UP_HIGH = 100.0f;
constexpr float RETURN_UP_SET = 310.0f;
constexpr float RETURN_UP_MIN = 80.0f;
constexpr float RETURN_STAMP_EARLIER = 0.01f;
constexpr int UNDER_WATER = 3;

bool Walkable(const Vector3& a, const Vector3& b, int water_a, int water_b, int ducking) {
    return NAV_LineClear(a, b, NAV_BOX_STANDING, ducking) &&
           NAV_CanWalkBetween(a, b, water_a, water_b, ducking, 4);
}

NavNode* Drop(Edict* player, const Vector3& at, const Vector3& velocity, int flags, int paired) {
    return NAV_CreateNode(player, at, velocity, flags, paired, player->water_level);
}

// After its partner exists, a LAND node sees it and routes through it.
void Rejoin(NavNode* land, const NavNode* partner) {
    NavNodeSet* set = level.node_set;
    if (!land || !partner || !set) {
        return;
    }
    // Creating the partner listed this node as visible from the partner, but not the other way
    // round. With the pair set first, NAV_FindVisibleNodes lists the partner without a trace, and
    // NAV_BuildRoutes can then route through it.
    land->paired = partner->index;
    NAV_FindVisibleNodes(set, land);
    NAV_BuildRoutes(set, land);
}

void Landed(Edict* player, NavTrack* track, int crouched) {
    NavJumpMarker& jump = track->jump;
    const Vector3 takeoff = jump.origin;
    const Vector3 landing = player->s.origin;
    if (!jump.valid || takeoff[2] - landing[2] >= FALL_LIMIT) {
        return;
    }
    const float straight = Vec_Distance(takeoff, landing);
    if (NavNode* current = NAV_Node(track->current)) {
        NavHop hop{};
        const int reach = NAV_NodeReaches(current->index, player, NAV_BOX_STANDING, &hop);
        const float length = static_cast<float>(hop.distance) + Vec_Distance(current->origin, takeoff);
        // A way round counts as good enough up to four times the straight distance plus 512 units:
        // for a jump of 200 units, up to 1312.
        if (reach != 0 && length <= ROUTE_FACTOR * straight + ROUTE_SLACK) {
            return;   // the graph already joins the two ends
        }
    }
    const int duck = crouched ? NAV_NODE_DUCKING : 0;
    const Vector3 still{};
    // A drop that can be walked in both directions needs no jump, so it becomes two plain nodes.
    // The landing is created second, which leaves the track's current node where the player
    // stands.
    if (landing[2] < takeoff[2] && Walkable(takeoff, landing, jump.water, player->water_level, crouched) &&
        Walkable(landing, takeoff, player->water_level, jump.water, crouched)) {
        NAV_CreateNode(player, takeoff, still, duck, -1, jump.water);
        Drop(player, landing, still, duck, -1);
        return;
    }
    // The LAND node comes first because NAV_CreateNodeIn accepts only the index of an existing
    // node as a pair. The JUMP node can then name it, and Rejoin closes the pair from the other
    // side.
    NavNode* land = Drop(player, landing, still, NAV_NODE_LAND | duck, -1);
    if (!land) {
        return;
    }
    NavNode* take = NAV_CreateNode(player, takeoff, jump.velocity, NAV_NODE_JUMP | duck, land->index, jump.water);
    Rejoin(land, take);
    if (take) {
        NAV_BuildRoutes(level.node_set, take);   // the jump up now costs its triple
    }
    // A return jump is added only if the landing is not too low for the distance. Over 100 units
    // it must lie more than 18 above the takeoff (50 - 32); over 40 units it may lie up to almost
    // 12 below it.
    if (landing[2] + JUMP_BACK_RISE - straight * 0.5f > takeoff[2]) {
        Vector3 back = {player->velocity[0] * RETURN_SPEED_FACTOR, player->velocity[1] * RETURN_SPEED_FACTOR,
                        player->velocity[2] * RETURN_SPEED_FACTOR};
        // The return speed is the landing velocity times -2, with its upward part adjusted:
        // falling at 60 gives 120, which becomes 310; falling at 45 gives 90, which stays; level
        // movement gives 0, which is raised to 80.
        if (back[2] > RETURN_UP_HIGH) {
            back[2] = RETURN_UP_SET;
        } else if (back[2] < RETURN_UP_MIN) {
            back[2] = RETURN_UP_MIN;
        }
        NavNode* back_land = NAV_CreateNode(player, takeoff, still, NAV_NODE_LAND | duck, -1, jump.water);
        if (back_land) {
            back_land->time -= RETURN_STAMP_EARLIER;
            NavNode* back_jump = Drop(player, landing, back, NAV_NODE_JUMP | duck, back_land->index);
            if (back_jump) {
                back_jump->time -= RETURN_STAMP_EARLIER;
            }
            Rejoin(back_land, back_jump);
            if (back_jump) {
                NAV_BuildRoutes(level.node_set, back_jump);
            }
        }
    }
    // The player stands at the landing.
    track->current = land->index;
}

// Must run at the end of each call that accepted the player's position, early exits included. The
// next call takes last_position as the takeoff point or as the place for a node.
void KeepTrack(Edict* player, NavTrack* track) {
    track->last_ground = player->groundentity;
    track->last_box_top = player->maxs[2];
    track->last_position = player->s.origin;
}

}  // namespace

NavTrack* NAV_StartPlayerTrack(Edict* player) {
    auto* track = static_cast<NavTrack*>(g_engine.tag_alloc(sizeof(NavTrack), ZONE_TAG_LEVEL));
    // No current node yet, so the first useful call of NAV_DropNodes looks for the closest one.
    // The track is only returned here; NAV_DropNodes expects it in player->nav_route.
    track->current = -1;
    if (player) {
        KeepTrack(player, track);
    }
    return track;
}

void NAV_DropNodes(Edict* player) {
    NavTrack* track = player ? player->nav_route : nullptr;
    NavNodeSet* set = level.node_set;
    if (!track || !set) {
        return;
    }
    // Leaves without KeepTrack, so a non-finite position is never stored as last_position.
    if (!Nav_FiniteVector(player->s.origin)) {
        return;
    }
    const bool noclip = player->client && player->client->ps.move.move_type == PMT_NOCLIP;
    // A player who flies through walls or has no solid box leaves no walkable trail. The current
    // node is forgotten too, so that the trail starts afresh from a nearby node afterwards.
    if (noclip || player->solid != SOLID_BBOX) {
        track->flags &= ~NAV_TRACK_JUMPING;
        track->current = -1;
        KeepTrack(player, track);
        return;
    }
    if (set->count >= NAV_DROP_LIMIT || player->water_level >= UNDER_WATER) {
        track->flags &= ~NAV_TRACK_JUMPING;
        KeepTrack(player, track);
        return;
    }
    const int crouched = player->maxs[2] < CROUCH_TOP ? 1 : 0;
    if (!NAV_Node(track->current)) {
        track->current = static_cast<int16_t>(NAV_ClosestNode(player, NAV_BOX_STANDING, 1, 0));
        if (track->current < 0) {
            // The first node is a plain one, crouching or not.
            Drop(player, player->s.origin, Vector3{}, 0, -1);
            KeepTrack(player, track);
            return;
        }
    }
    const Edict* ground = player->groundentity;
    // No nodes are dropped while he stands on a usable mover, since that ground can move away from
    // under them.
    if (ground && ground->use && ground->movetype == MOVETYPE_PUSH) {
        KeepTrack(player, track);
        return;
    }
    // Crouching and standing up.
    if (player->maxs[2] != track->last_box_top) {
        // Crouching only remembers where it began. The DUCKING node at that place is created
        // later, if a node has to be dropped while crouched, and standing up adds the closing node
        // only in that case.
        if (crouched) {
            track->crouch_start = player->s.origin;
        } else if (track->flags & NAV_TRACK_CROUCH_NODE) {
            Drop(player, player->s.origin, Vector3{}, NAV_NODE_DUCKING, -1);
            track->flags &= ~NAV_TRACK_CROUCH_NODE;
        }
    }
    // Jumps.
    if (!ground && track->last_ground && player->water_level < UNDER_WATER) {
        NavJumpMarker& jump = track->jump;
        jump.valid = 1;
        // The takeoff is the previous call's position, the last one with ground below, while the
        // velocity is the present one. Walking off a ledge counts as a takeoff as well.
        jump.origin = track->last_position;
        jump.velocity = player->velocity;
        jump.angles = player->s.angles;
        jump.water = player->water_level;
        track->flags |= NAV_TRACK_JUMPING;
    } else if (ground && !track->last_ground && (track->flags & NAV_TRACK_JUMPING)) {
        Landed(player, track, crouched);
        track->jump.valid = 0;
        track->flags &= ~NAV_TRACK_JUMPING;
    }
    // Distance from the current node.
    const NavNode* current = NAV_Node(track->current);
    if (ground && current) {
        const float d = Vec_Distance(current->origin, player->s.origin);
        if (d > DROP_RANGE || !Walkable(current->origin, player->s.origin, current->water, player->water_level,
                                        crouched)) {
            NavHop hop{};
            const int reach = NAV_NodeReaches(current->index, player, NAV_BOX_STANDING, &hop);
            const NavNode* closest = NAV_Node(player->nav_node);
            const float closest_d = closest ? Vec_Distance(closest->origin, player->s.origin) : 1e9f;
            // With reach 1 the nearest node's distance decides, with reach 2 the current node's. A
            // missing nearest node counts as 1e9 units away and so leads to a drop.
            const bool drop = reach == 0 || (reach == 1 && closest_d > DROP_RANGE) || (reach == 2 && d > DROP_RANGE);
            if (drop) {
                if (crouched && !(track->flags & NAV_TRACK_CROUCH_NODE)) {
                    Drop(player, track->crouch_start, Vector3{}, NAV_NODE_DUCKING, -1);
                    track->flags |= NAV_TRACK_CROUCH_NODE;
                }
                // The node goes where the player was one call ago, before he left the reach. With
                // the current node at 0, the last position at 125 and the present one at 130, it
                // is placed at 125.
                Drop(player, track->last_position, Vector3{}, crouched ? NAV_NODE_DUCKING : 0, -1);
            } else if (reach == 1 && closest && closest_d < d) {
                track->current = closest->index;
            }
        }
    }
    KeepTrack(player, track);
}

void NAV_ForgetNodes(NavNodeSet* set) {
    const auto named = [](const Edict* e, const char* name) {
        return e->classname && Str_ICompare(e->classname, name) == 0;
    };
    for (int i = 0; i < g_exports.num_edicts; ++i) {
        Edict* e = &g_edicts[i];
        e->nav_node_set = set;
        e->nav_node = -1;
        e->nav_node_time = 0.0f;
        e->nav_goal_node = 0;
        e->nav_jump_node = 0;
        // Only buttons that a node had claimed are released. NAV_LinkNodeEntities passes over
        // entities whose dead_state is set, so a mark left here would keep new nodes from claiming
        // them.
        if (named(e, "func_button") && (e->nav_flags & NAV_FLAG_TIED_BUTTON)) {
            e->nav_flags &= ~NAV_FLAG_TIED_BUTTON;
            e->dead_state = 0;
        }
        if (named(e, "path_corner") || named(e, "func_train") || named(e, "func_lift")) {
            e->dead_state = 0;
        }
        if (NavTrack* track = e->nav_route) {
            track->current = -1;
            track->flags = 0;
            track->jump.valid = 0;
        }
    }
}

bool NAV_ClearLevelNodes() {
    if (level.node_set) {
        Nav_ReleaseSet(level.node_set);
    }
    level.node_set = static_cast<NavNodeSet*>(g_engine.tag_alloc(sizeof(NavNodeSet), ZONE_TAG_GAME));
    NAV_InitNodeSet(level.node_set);
    // Runs once the new set is in place, so that no entity keeps a pointer to the released one.
    // The empty set is then written over the level's file, and the result tells only whether that
    // write worked.
    NAV_ForgetNodes(level.node_set);
    return NAV_SaveNodes(level.node_set, level.mapname);
}
