// The collision model: a version-38 map's planes, node tree, leaves, brushes,
// inline models, areas with their portals and the compressed visibility rows,
// loaded into fixed tables and queried for traces, contents, leaves in a box,
// cluster visibility and area connectivity.
//
// One collision map is loaded at a time and shared by the server and the client
// of the same process. Everything here runs on the main thread only: the trace
// state, the box hull and the two row buffers are single shared instances.
#pragma once

#include <cstdint>
#include <cstdio>

#include "shared/collision_records.h"
#include "shared/shared.h"
#include "engine/foundation/limits.h"

// ---------------------------------------------------------------------------
// Limits of the tables (the most a map may bring).
constexpr int MAP_VERSION = 38;
constexpr int MAP_HEADER_SIZE = 160;
constexpr int MAP_LUMP_COUNT = 19;

// ---------------------------------------------------------------------------
// Query counters for the common frame's trace line.
// Unsigned so they wrap harmlessly when nobody resets them.
struct CmCounters {
    uint32_t traces;
    uint32_t point_queries;
    uint32_t brush_clips;
};
extern CmCounters cm_counters;

// ---------------------------------------------------------------------------
// Loading.

// Loads the map `name` (cached when it is the map already loaded and the caller
// is the client or `flushmap` is 0), stores its checksum in *checksum and
// returns the world model. An empty name gives an empty world.
InlineModel* CMod_LoadBrushModel(const char* name, int client_load, unsigned* checksum);
// The same from a map image already in memory (the file system's buffer, a
// test's or the fuzzer's bytes). The image is not kept.
InlineModel* CMod_LoadFromBuffer(const char* name, const uint8_t* data, int length, unsigned* checksum);
// Forgets the loaded map (all counts 0, name empty).
void CM_ClearMap();
// Names the collision world now loaded: it changes whenever a map is loaded
// or cleared (not when a load keeps the cached map), and is never 0 once
// anything was loaded. Node, leaf and model numbers taken under one world
// mean nothing under another: a holder keeps the number it took them under.
unsigned CM_WorldSerial();

InlineModel* CM_InlineModel(const char* name);   // "*n"
int CM_InlineModelCount();
int CM_ClusterCount();
const char* CM_EntityText();
int CM_LeafCluster(int leaf);
int CM_LeafArea(int leaf);

// ---------------------------------------------------------------------------
// Queries. A query started from a node the loaded world does not have answers
// as if the point or box lay outside the world (leaf 0).

int CM_SetBoxTree(const Vector3& mins, const Vector3& maxs);
int CM_LeafAtPoint(const Vector3& point);
int CM_LeafAtPointFrom(const Vector3& point, int node);
int CM_BoxLeafs(const Vector3& mins, const Vector3& maxs, int* list, int maximum, int* top_node);
int CM_BoxLeafsFrom(const Vector3& mins, const Vector3& maxs, int* list, int maximum, int* top_node, int head_node);
int CM_ContentsAtPoint(const Vector3& point, int head_node);
int CM_ContentsAtPointRotated(const Vector3& point, int head_node, const Vector3& origin, const Vector3& angles);

TraceResult CM_TraceBox(const Vector3& start, const Vector3& end, const Vector3& mins, const Vector3& maxs,
                        int head_node, int mask);
TraceResult CM_TraceBoxRotated(const Vector3& start, const Vector3& end, const Vector3& mins, const Vector3& maxs,
                               int head_node, int mask, const Vector3& origin, const Vector3& angles);

// Rows of (cluster count + 7) / 8 bytes in static buffers that the next request
// of the same kind overwrites.
const uint8_t* CM_ClusterVisibleSet(int cluster);
const uint8_t* CM_ClusterHearableSet(int cluster);

// ---------------------------------------------------------------------------
// Areas and portals.

void CM_SetAreaPortalOpen(int portal, int open);
int CM_AreasLinked(int area1, int area2);
// 1 when p2 lies in the visible (hearing 0) or hearable (hearing 1) set of
// p1's cluster and the areas of the two points are connected.
int CM_PointsInSet(const Vector3& p1, const Vector3& p2, int hearing);
int CM_BuildAreaMask(uint8_t* buffer, int area);   // buffer of MAX_MAP_AREA_BYTES
int CM_NodeVisible(int node, const uint8_t* row);
void CM_RefloodAreas();
void CM_WritePortalState(FILE* file);
void CM_ReadPortalState(FILE* file);
