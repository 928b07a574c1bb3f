// Records of the collision model that the engine and the game library share:
// planes, surfaces, trace results and inline models (the contents and surface
// bits are in shared/surface_contents.h).
#pragma once

#include <cstdint>

#include "shared/shared.h"
#include "shared/surface_contents.h"

struct Edict;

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
