// The bits of an entity state's effects word, one name for each: what the
// client draws with the entity (trails, lights, shells, the animation of its
// skin frames). The game sets them; the client acts on them.
#pragma once

enum ENTITY_EFFECT : int {
    EF_ROTATE = 0x1,            // the model turns (items on the floor)
    EF_BLOOD = 0x2,             // a blood trail (gibs)
    EF_FLAME = 0x8,
    EF_SMOKE = 0x10,            // a smoke trail (rockets)
    EF_SMOKE_PUFF = 0x20,       // puffs of smoke (grenades)
    EF_YELLOW_LIGHT = 0x40,
    EF_ENERGY = 0x80,
    EF_SHELL = 0x100,           // a shell over the model (immortal, power shield)
    EF_OVERLAY = 0x200,         // an overlay on the model (power screen)
    EF_ANIM01 = 0x400,          // skin frames 0 and 1 (a released button)
    EF_ANIM23 = 0x800,          // skin frames 2 and 3 (a pressed button)
    EF_ANIM_ALL = 0x1000,       // all skin frames in turn
    EF_ANIM_FAST = 0x2000,      // all skin frames, fast
    EF_SWARM = 0x4000,
    EF_SHELL_RED = 0x8000,      // quad damage
    EF_SHELL_BLUE = 0x10000,    // invulnerable
    EF_PAD_GLOW = 0x20000,      // the teleporter pad's sparkle
    EF_RED_TRAIL = 0x40000,
    EF_BLUE_TRAIL = 0x80000,
    EF_ALTERNATING = 0x100000,
    EF_LIGHT_SPOT = 0x200000,
    EF_GREY_LIGHT = 0x400000,   // a light carried along
    EF_SPINNING_LIGHT = 0x800000,
    EF_TRANSLUCENT_GLOW = 0x1000000,
    EF_TRAP = 0x2000000,
    EF_WEAPON_WORLD = 0x4000000,   // a weapon lying in the world
    EF_FIRE_COLUMN = 0x8000000,    // a burning player
    EF_ANIM_FAST2 = 0x10000000,    // the cash match's banner
};

// With ELF_ALPHA_CODE in the light flags the effects word is an alpha code
// instead of the bits above.
enum ENTITY_ALPHA_CODE : int {
    EF_ALPHA_OPAQUE = 1,           // a fading piece starts opaque
    EF_ALPHA_LIGHT_CONE = 160,     // a lamp figure's see-through light cone
};
