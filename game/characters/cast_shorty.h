// The shorty: a gun carrier without extras; one named shorty never starts
// the dodging follow-through and always faces in his dodge.
#pragma once

#include <array>

#include "game/characters/cast_guns_routines.h"
#include "game/services/gun_carrier_moves.h"

// The shorty's moves after the ones every carrier has (saved games number
// them in this order).
enum SHORTY_MOVE : int {
    SHORTY_RSIDE_STEP = GM_COMMON_COUNT,
    SHORTY_GESTURE_1,
    SHORTY_GESTURE_2,
    SHORTY_GESTURE_3,
    SHORTY_GESTURE_4,
    SHORTY_GESTURE_5,
    SHORTY_GESTURE_6,
    SHORTY_GESTURE_7,
    SHORTY_DEATH_1,
    SHORTY_DEATH_2,
    SHORTY_DEATH_3,             // also the head-shot death
    SHORTY_DEATH_4,
    SHORTY_DEATH_CROUCHED_1,
    SHORTY_DEATH_CROUCHED_2,
    SHORTY_MOVE_COUNT
};

static_assert(SHORTY_MOVE_COUNT == SHORTY_MOVES, "the saved games' count of the shorty's moves");
extern const GunCarrier SHORTY_CARRIER;

void Spawn_cast_shorty(Edict* ent);
GUN_CARRIER_DECLARE(Shorty);
