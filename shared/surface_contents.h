// The contents bits of brushes and entities and the flag bits of surfaces,
// one name for each: the map compiler writes them, the collision model, the
// game, the client and the patch library test them. No dependencies, so the
// map compiler builds on its own with it.
#pragma once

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
