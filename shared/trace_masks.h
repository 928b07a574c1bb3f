// The contents masks the game traces and moves with, one name for each.
#pragma once

#include "shared/collision_records.h"

enum TRACE_MASK : int {
    // The world's solid brushes and windows: sight, light and flames, a
    // pushed or dropped thing's floor, the chase camera.
    MASK_WORLD = CONTENTS_SOLID | CONTENTS_WINDOW,
    // What no one sees through: solid, lava, slime.
    MASK_OPAQUE = CONTENTS_SOLID | CONTENTS_LAVA | CONTENTS_SLIME,
    // A dead player's box, a bleeding body's trail; the patch library's
    // test of what a stepping entity stands on.
    MASK_DEAD_SOLID = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_PLAYERCLIP,
    // The route lines between nodes.
    MASK_ROUTE = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_PLAYERCLIP | CONTENTS_MONSTERCLIP,
    // The shot mask: a living player's box, a character's shot line and its
    // stand-up test, the telefrag test; the client's prediction of the
    // player and its chase camera.
    MASK_SHOT = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_PLAYERCLIP | CONTENTS_MONSTER,
    // A character's own box (and the objects that move like one).
    MASK_CHARACTER_CLIP = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_MONSTERCLIP | CONTENTS_MONSTER,
    // A character's steps, and the boxes that test where one may go.
    MASK_STEP = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_PLAYERCLIP | CONTENTS_MONSTERCLIP | CONTENTS_MONSTER,
    MASK_STEP_LIQUID = MASK_STEP | CONTENTS_LAVA | CONTENTS_SLIME | CONTENTS_WATER,
    // A swinging door's room to open: solid brushes alone.
    MASK_SWING = CONTENTS_SOLID,
    // The liquids alone: where a player's view enters water (the splash).
    MASK_SPLASH = CONTENTS_LIQUID,
    // The world with the liquids' surfaces: the patch library's flame
    // stream and its reverb probes.
    MASK_WORLD_LIQUID = MASK_WORLD | CONTENTS_LIQUID,
    // What hides a player from the patch library's name under the
    // crosshair: solid, lava, slime and characters.
    MASK_NAME_SIGHT = MASK_OPAQUE | CONTENTS_MONSTER,
    // Characters and players alone.
    MASK_CHARACTERS = CONTENTS_MONSTER,
    // Solid brushes, characters and bodies (lasers, the beacon's beam).
    MASK_BODIES = CONTENTS_SOLID | CONTENTS_MONSTER | CONTENTS_DEADMONSTER,
    // Solid, windows, characters and bodies: bullets and hit boxes, the
    // floor under a corpse, what a player's talk or order is aimed at.
    MASK_CORPSE = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_MONSTER | CONTENTS_DEADMONSTER,
    // A bullet's line: as MASK_CORPSE with the liquids' surfaces and the
    // brushes shot lines pass through (the shot code decides what to do on
    // them); once the bullet is in water, without the liquids.
    MASK_BULLET = MASK_CORPSE | CONTENTS_LAVA | CONTENTS_SLIME | CONTENTS_WATER | CONTENTS_SHOOT_THROUGH,
    MASK_BULLET_IN_WATER = MASK_CORPSE | CONTENTS_SHOOT_THROUGH,
};
static_assert(MASK_SHOT == 0x2010003 && MASK_STEP == 0x2030003 && MASK_CORPSE == 0x6000003);
