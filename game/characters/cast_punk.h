// The punk: a gun carrier with cigar and hats, voices of its own for three
// named punks, and one who draws his gun only when he fires.
#pragma once

#include <array>

#include "game/characters/cast_guns_routines.h"
#include "game/services/gun_carrier_moves.h"

// The punk's moves after the ones every carrier has (saved games number them
// in this order).
enum PUNK_MOVE : int {
    PUNK_RSIDE_STEP = GM_COMMON_COUNT,
    PUNK_GESTURE_1,
    PUNK_GESTURE_2,
    PUNK_GESTURE_3,
    PUNK_GESTURE_4,
    PUNK_GESTURE_5,
    PUNK_GESTURE_6,
    PUNK_GESTURE_7,             // also the tommygun carrier's weapon check
    PUNK_SHOTGUN_GESTURE_1,     // also the shotgun carrier's idle
    PUNK_SHOTGUN_GESTURE_2,
    PUNK_SHOTGUN_GESTURE_3,
    PUNK_SHOTGUN_GESTURE_4,
    PUNK_SHOTGUN_GESTURE_5,
    PUNK_SHOTGUN_GESTURE_6,
    PUNK_SHOTGUN_GESTURE_7,
    PUNK_DEATH_1,
    PUNK_DEATH_2,
    PUNK_DEATH_3,               // also the head-shot death
    PUNK_DEATH_4,
    PUNK_DEATH_CROUCHED,
    PUNK_SPECIAL_WALK,
    PUNK_SPECIAL_STAND,
    PUNK_MOVE_COUNT
};

static_assert(PUNK_MOVE_COUNT == PUNK_MOVES, "the saved games' count of the punk's moves");
extern const GunCarrier PUNK_CARRIER;

void Spawn_cast_punk(Edict* ent);
GUN_CARRIER_DECLARE(Punk);
