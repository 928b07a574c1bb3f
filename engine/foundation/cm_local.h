// Tables of the loaded collision map, shared by the loader and the queries.
#pragma once

#include <array>
#include <cstdint>

#include "engine/foundation/cm.h"
#include "engine/foundation/cvar.h"

// Extra entries the box hull appends after the map's own.
constexpr int BOX_NODES = 6;
constexpr int BOX_PLANES = 12;
constexpr int BOX_SIDES = 6;

struct CmNode {
    int plane;          // index into cm_map.planes
    int children[2];    // node numbers, or -1 - leaf number
};

struct CmLeaf {
    int contents;
    int cluster;
    int area;
    int first_leaf_brush;
    int leaf_brush_count;
};

struct CmBrush {
    int contents;
    int side_count;
    int first_side;
    uint32_t check_stamp;   // trace that last clipped against this brush
};

struct CmBrushSide {
    int plane;
    CollisionSurface* surface;
};

struct CmArea {
    int portal_count;
    int first_portal;
    int flood_number;
    int flood_stamp;
};

struct CmAreaPortal {
    int portal;         // index into the open flags
    int other_area;
};

// The loaded map. The counts are the map's own; the box hull lives in the
// entries right after them (see CM_BuildBoxTree).
struct CmMap {
    char name[128];
    unsigned checksum;

    int plane_count;
    int node_count;
    int leaf_count;
    int leaf_brush_count;
    int brush_count;
    int side_count;
    int surface_count;
    int model_count;
    int area_count;
    int area_portal_count;
    int cluster_count;
    int vis_size;             // bytes of visibility data; 0 = everything visible
    int vis_cluster_count;    // rows in the visibility data
    int entity_size;
    int empty_leaf;

    std::array<MapPlane, MAX_MAP_PLANES> planes;
    std::array<CmNode, MAX_MAP_NODES> nodes;
    std::array<CmLeaf, MAX_MAP_LEAFS + 1> leaves;   // + the box hull's leaf
    std::array<uint16_t, MAX_MAP_LEAFBRUSHES> leaf_brushes;
    std::array<CmBrush, MAX_MAP_BRUSHES> brushes;
    std::array<CmBrushSide, MAX_MAP_BRUSHSIDES> sides;
    std::array<CollisionSurface, MAX_MAP_TEXINFO> surfaces;
    std::array<InlineModel, MAX_MAP_MODELS> models;
    std::array<CmArea, MAX_MAP_AREAS> areas;
    std::array<CmAreaPortal, MAX_MAP_AREAPORTALS> area_portals;
    std::array<uint8_t, MAX_MAP_VISIBILITY> vis;     // the lump as stored (little-endian)
    std::array<char, MAX_MAP_ENTSTRING + 1> entities;

    // Open state per portal number (all closed after loading).
    std::array<int32_t, MAX_PORTAL_FLAGS> portal_open;
    int flood_stamp;
};

extern CmMap cm_map;
extern CollisionSurface cm_null_surface;
extern int cm_box_head_node;
extern ConsoleVariable* cm_noareas;

// True for every node number a query may start from: a node (the box hull's
// included) or -1 - leaf (the box hull's leaf included).
inline bool CM_ValidNode(int node) {
    if (node >= 0) return cm_map.node_count > 0 && node < cm_map.node_count + BOX_NODES;
    return -1 - node <= cm_map.leaf_count;
}

inline float CM_Dot(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The node a query starts from: `node` itself when the loaded world has it,
// otherwise the outside leaf (-1, leaf 0). A node number from elsewhere (an
// earlier world, a damaged save, a demo) is then answered as outside the
// world instead of ending the game; the first one per world is reported.
int CM_UsableNode(int node, const char* caller);
void CM_BuildBoxTree();
