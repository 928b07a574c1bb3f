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

#include "engine/foundation/shared.h"

struct Edict;

// ---------------------------------------------------------------------------
// Contents bits. Solid, monster and dead monster have a meaning of their own
// here; the others come from the map and pass through unchanged.
enum CONTENTS : int {
    CONTENTS_SOLID = 0x1,
    CONTENTS_WINDOW = 0x2,
    CONTENTS_AUX = 0x4,
    CONTENTS_LAVA = 0x8,
    CONTENTS_SLIME = 0x10,
    CONTENTS_WATER = 0x20,
    CONTENTS_MIST = 0x40,
    CONTENTS_SHOOT_THROUGH = 0x80,
    CONTENTS_AREAPORTAL = 0x8000,
    CONTENTS_PLAYERCLIP = 0x10000,
    CONTENTS_MONSTERCLIP = 0x20000,
    CONTENTS_CURRENT_0 = 0x40000,
    CONTENTS_CURRENT_90 = 0x80000,
    CONTENTS_CURRENT_180 = 0x100000,
    CONTENTS_CURRENT_270 = 0x200000,
    CONTENTS_CURRENT_UP = 0x400000,
    CONTENTS_CURRENT_DOWN = 0x800000,
    CONTENTS_ORIGIN = 0x1000000,
    CONTENTS_MONSTER = 0x2000000,
    CONTENTS_DEADMONSTER = 0x4000000,
    CONTENTS_DETAIL = 0x8000000,
    CONTENTS_TRANSLUCENT = 0x10000000,
    CONTENTS_LADDER = 0x20000000,
};
constexpr int CONTENTS_LIQUID = CONTENTS_LAVA | CONTENTS_SLIME | CONTENTS_WATER;

// Surface flag bits (texture info flags).
enum SURF : int {
    SURF_LIGHT = 0x1,
    SURF_SLICK = 0x2,
    SURF_SKY = 0x4,
    SURF_WARP = 0x8,
    SURF_TRANS33 = 0x10,
    SURF_TRANS66 = 0x20,
    SURF_FLOWING = 0x40,
    SURF_NODRAW = 0x80,
    SURF_SEE_THROUGH = 0x1000,
    SURF_WATER = 0x80000,
    SURF_CONCRETE = 0x100000,
    SURF_FABRIC = 0x200000,
    SURF_GRAVEL = 0x400000,
    SURF_METAL = 0x800000,
    SURF_METAL_LIGHT = 0x1000000,
    SURF_TIN = 0x2000000,
    SURF_TILE = 0x4000000,
    SURF_WOOD = 0x8000000,
};

// ---------------------------------------------------------------------------
// Limits of the tables (the most a map may bring).
constexpr int MAP_VERSION = 38;
constexpr int MAP_HEADER_SIZE = 160;
constexpr int MAP_LUMP_COUNT = 19;

constexpr int MAX_MAP_MODELS = 1024;
constexpr int MAX_MAP_BRUSHES = 8192;
constexpr int MAX_MAP_ENTSTRING = 262144;
constexpr int MAX_MAP_TEXINFO = 8192;
constexpr int MAX_MAP_AREAS = 256;
constexpr int MAX_MAP_AREAPORTALS = 256;
constexpr int MAX_MAP_PLANES = 65536;
constexpr int MAX_MAP_NODES = 65536;
constexpr int MAX_MAP_BRUSHSIDES = 65536;
constexpr int MAX_MAP_LEAFS = 65536;
constexpr int MAX_MAP_LEAFBRUSHES = 65536;
constexpr int MAX_MAP_VISIBILITY = 1048576;
constexpr int MAX_PORTAL_FLAGS = 1024;       // open state per portal number
constexpr int MAX_MAP_AREA_BYTES = MAX_MAP_AREAS / 8;
// Leaf clusters are 16-bit, so a visibility row never exceeds 4096 bytes.
constexpr int MAX_VIS_ROW_BYTES = 32768 / 8;
// Deepest node chain a map may have below any node; deeper trees (and cycles)
// are refused so the recursive queries stay within the stack.
constexpr int MAX_NODE_DEPTH = 1024;

// ---------------------------------------------------------------------------
// Records.

// Plane: type 0, 1, 2 when the normal is the +x, +y or +z axis (queries then
// read one coordinate); larger for any other direction. sign_bits bit i is set
// when normal component i is negative.
struct MapPlane {
    Vector3 normal;
    float dist;
    uint8_t type;
    uint8_t sign_bits;
    uint8_t pad[14];
};
static_assert(sizeof(MapPlane) == 32);

struct SurfaceInfo {
    char name[16];   // texture name cut to 15 characters
    int flags;
    int value;
};

// The surface record traces point to, with the full texture name behind it.
struct CollisionSurface {
    SurfaceInfo c;
    char full_name[32];
};

struct TraceResult {
    int all_solid;           // the whole move lies inside solid
    int start_solid;         // the start position lies inside solid
    float fraction;          // how far the move got (1 = nothing hit)
    Vector3 end;             // the position reached
    MapPlane plane;          // the plane hit (a copy)
    SurfaceInfo* surface;    // the surface hit; the null surface when none
    int contents;            // contents bits of the brush hit
    Edict* entity;           // filled by the entity clip of server and client
};

struct InlineModel {
    Vector3 mins;
    Vector3 maxs;
    Vector3 origin;
    int head_node;
};
static_assert(sizeof(InlineModel) == 40);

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

InlineModel* CM_InlineModel(const char* name);   // "*n"
int CM_InlineModelCount();
int CM_ClusterCount();
int CM_LeafCount();
int CM_AreaCount();
const char* CM_EntityText();
const char* CM_MapName();
int CM_LeafContents(int leaf);
int CM_LeafCluster(int leaf);
int CM_LeafArea(int leaf);

// ---------------------------------------------------------------------------
// Queries.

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
int CM_BuildAreaMask(uint8_t* buffer, int area);   // buffer of MAX_MAP_AREA_BYTES
int CM_NodeVisible(int node, const uint8_t* row);
void CM_RefloodAreas();
void CM_WritePortalState(FILE* file);
void CM_ReadPortalState(FILE* file);
