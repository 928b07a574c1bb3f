// The route-node graph characters find their way over: the level's node set,
// its file, the queries the AI asks and the nodes a moving player drops.
// Node numbers are places in the set's node table; -1 means none.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "game/base/records.h"

constexpr int NAV_MAX_NODES = 700;
constexpr int NAV_GRID_CELLS = 32;                 // per axis
constexpr int NAV_MAX_VISIBLE = 15;
constexpr uint16_t NAV_UNREACHABLE = 60000;        // "no way" while searching; caps lengths
constexpr int NAV_DROP_LIMIT = 695;                // dropping stops at this many nodes
constexpr int NAV_FILE_VERSION = 4;
constexpr int NAV_FILE_HEADER = 6;
constexpr int NAV_FILE_RECORD = 68;                // before the route codes

enum NavNodeFlag : uint16_t {
    NAV_NODE_JUMP = 0x1,      // take-off of a jump
    NAV_NODE_LAND = 0x2,      // landing of a jump
    NAV_NODE_PLAT = 0x4,      // on a platform, train or lift
    NAV_NODE_TELE = 0x8,      // teleporter
    NAV_NODE_BUTTON = 0x10,   // at a button
    NAV_NODE_DUCKING = 0x20,  // reachable only crouched
};

// Box kinds of the line test.
enum NavBoxKind : int {
    NAV_BOX_POINT = 0,
    NAV_BOX_STEP = 1,       // mins (-16,-16,-8)
    NAV_BOX_STANDING = 2,   // mins (-16,-16,-24)
};

// Bit of an entity's nav_flags: a button tied to a node.
constexpr int32_t NAV_FLAG_TIED_BUTTON = 0x1;

// One destination of a node's route table.
struct NavRoute {
    int16_t next;        // first hop; -1 no route
    uint16_t distance;   // route length; 0 not yet known
};

struct NavNode {
    int16_t index;
    float time;                  // level time at creation
    Vector3 origin;
    Vector3 velocity;            // launch velocity of a JUMP node
    uint16_t flags;              // NavNodeFlag bits
    int16_t paired;              // the other end of a jump, or a tied node; -1 none
    uint8_t water;               // water level where the node was made
    int16_t yaw;                 // maker's facing, whole degrees
    uint8_t territory;           // territory group of the maker, 0 none
    int16_t visible[NAV_MAX_VISIBLE];
    int16_t visible_count;
    NavRoute routes[NAV_MAX_NODES];
    Edict* ground;               // what the node stands on
    float blocked_until;         // characters skip the node before this time
    Edict* linked;               // button, path corner, train or lift tied to it
    float search_time;           // cover search scratch
    NavNode* search_link;
    int32_t search_result;
};

struct NavGridLink {
    NavNode* node;
    NavGridLink* next;
};

struct NavNodeSet {
    int16_t count;
    int32_t changed;             // routes or nodes changed since the last save or load
    NavNode* nodes[NAV_MAX_NODES];
    NavGridLink* grid[NAV_GRID_CELLS * NAV_GRID_CELLS];   // cell (i, j) at i * 32 + j
};

// The take-off of the jump a player is in.
struct NavJumpMarker {
    int32_t valid;
    Vector3 origin;
    Vector3 velocity;
    Vector3 angles;
    int32_t water;
};

constexpr uint32_t NAV_TRACK_CROUCH_NODE = 0x1;   // the crouched stretch has its start node
constexpr uint32_t NAV_TRACK_JUMPING = 0x2;

// A node-dropping player's state between commands.
struct NavTrack {
    uint32_t flags;
    int16_t current;             // node the player was last attached to
    Vector3 last_position;
    Edict* last_ground;
    float last_box_top;          // below 30: crouched
    Vector3 crouch_start;
    NavJumpMarker jump;
};

// First hop and length of a route query.
struct NavHop {
    int next;
    int distance;
};

// --- the graph ---
// Clears the whole set and registers the route variables.
void NAV_InitNodeSet(NavNodeSet* set);
// Makes and joins a node into the level's set; null when the set is full.
NavNode* NAV_CreateNode(Edict* maker, const Vector3& origin, const Vector3& velocity, int flags, int paired,
                        int water);
// The same into a given set (the level's set is used by the queries).
NavNode* NAV_CreateNodeIn(NavNodeSet* set, Edict* maker, const Vector3& origin, const Vector3& velocity,
                          int flags, int paired, int water);
void NAV_FindVisibleNodes(NavNodeSet* set, NavNode* node);
// The number of destinations left without a route.
int NAV_BuildRoutes(NavNodeSet* set, NavNode* node);
// One slice of route tidying; the number of routes improved.
int NAV_OptimizeStep(NavNodeSet* set);
void NAV_RebuildRoutes(NavNodeSet* set);
void NAV_ComputeRouteDistances(NavNodeSet* set);
int NAV_CalculateRouteDistance(NavNodeSet* set, int from, int to);
int NAV_GridIndex(float coordinate);
void NAV_GridLink(NavGridLink** head, NavNode* node);
void NAV_GridInsert(NavNodeSet* set, NavNode* node);
// Saves a changed set first while nodes are dropped, then frees it (null
// allowed); never raises. The caller forgets its pointer.
void NAV_FreeNodeSet(NavNodeSet* set);
void NAV_DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The node of the level's set, or null.
NavNode* NAV_Node(int node);
// The position of a node of the level's set; false when there is none.
bool NAV_NodeOrigin(int node, Vector3& origin);

// --- the file ---
// Writes <basedir>/<game or main>/navdata/<map>.nav; true once written and
// renamed into place.
bool NAV_SaveNodes(NavNodeSet* set, const char* map_name);
// Empties the set and fills it from the map's file when there is a good one.
void NAV_LoadNodes(NavNodeSet* set, const char* map_name);
// The file image of the set.
void NAV_EncodeNodes(const NavNodeSet* set, std::vector<uint8_t>& out);
// Fills an emptied set from a file image; false (set left empty, reason in
// `error`) on anything malformed.
bool NAV_DecodeNodes(NavNodeSet* set, const uint8_t* data, size_t size, const char** error);
// Ties a button or plat node to its entity.
void NAV_LinkNodeEntities(NavNode* node);

// --- queries ---
bool NAV_LineClear(const Vector3& start, const Vector3& end, int box_kind, int ducking);
bool NAV_CanWalkBetween(const Vector3& from, const Vector3& to, int water_from, int water_to, int ducking, int step);
int NAV_EntityStep(const Edict* ent);
bool NAV_EntityReaches(Edict* ent, const Vector3& point, const Edict* target);
void NAV_SetNodeGround(NavNode* node);
// The closest node to the entity (number), or -1; remembered in nav_node.
int NAV_ClosestNode(Edict* ent, int box_kind, int refresh, int avoid_enemy);
// 2 straight (next -1, distance), 1 route (first hop, length), 0 none.
int NAV_RouteToEntity(Edict* from, int from_node, Edict* to, int box_kind, int refresh, NavHop* out);
int NAV_RouteVia(Edict* from, int from_node, int to_node, int box_kind, int refresh, int straight_allowed,
                 NavHop* out);
int NAV_NodeReaches(int node, Edict* ent, int box_kind, NavHop* out);
// Origin of a node outside the box the entity can step to; false when none.
bool NAV_FindNodeInBox(Edict* ent, const Vector3& mins, const Vector3& maxs, Vector3& origin);
bool NAV_FindFleeSpot(Edict* ent, const Vector3& point, Vector3& direction);
// A firing position for `self` against `target`: the origin of a node of its
// cell it walks to by a steady route and shoots from (one search a frame; near
// only: within 256 of the target). Records the target in cover_ent; the
// node's number goes to `node` when asked for.
bool NAV_RouteStep(Edict* self, Edict* target, int near_only, Vector3& origin, int* node = nullptr);
void NAV_DebugLine(const Vector3& a, const Vector3& b);
// Draws the route from one entity to another; straight plus route length,
// or -1 without a path.
int NAV_Debug_DrawPath(Edict* from, Edict* to);

// --- dropping ---
void NAV_DropNodes(Edict* player);
// The player's track, made in level memory.
NavTrack* NAV_StartPlayerTrack(Edict* player);
// nav_clear: the level's set is freed without saving, an empty one takes
// its place (everything pointing into the old one is reset) and is saved;
// false when the save failed.
bool NAV_ClearLevelNodes();
// After the level's set was replaced by `set`: entities point at it and
// forget node numbers, button ties and tracks into the old one.
void NAV_ForgetNodes(NavNodeSet* set);

// Raised at every world spawn.
void NAV_NextLevelSerial();
int NAV_LevelSerial();
