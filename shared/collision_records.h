// Records of the collision model that the engine and the game library share:
// contents and surface bits, planes, surfaces, trace results and inline models.
#pragma once

#include <cstdint>

#include "shared/shared.h"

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
    // Sight passes through it (characters' probes, the patch library's
    // reverb probes); a grenade sometimes comes to rest on it.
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
