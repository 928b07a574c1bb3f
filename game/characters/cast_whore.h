// The whore: a gun carrier with a woman's voice; her heavy machine gun
// fires in short bursts from the shot routine too.
#pragma once

#include <array>

#include "game/characters/cast_guns_routines.h"
#include "game/services/gun_carrier_moves.h"

// The whore's moves after the ones every carrier has (saved games number
// them in this order). Her right side step is her avoid walk.
enum WHORE_MOVE : int {
    WHORE_GESTURE_1 = GM_COMMON_COUNT,
    WHORE_GESTURE_2,
    WHORE_GESTURE_3,
    WHORE_GESTURE_4,
    WHORE_GESTURE_5,
    WHORE_SHOTGUN_GESTURE_1,    // also the shotgun carrier's idle
    WHORE_SHOTGUN_GESTURE_2,
    WHORE_SHOTGUN_GESTURE_3,
    WHORE_SHOTGUN_GESTURE_4,
    WHORE_SHOTGUN_GESTURE_5,
    WHORE_SHOTGUN_GESTURE_6,
    WHORE_SHOTGUN_GESTURE_7,
    WHORE_DEATH_1,
    WHORE_DEATH_2,
    WHORE_DEATH_3,              // also the head-shot death
    WHORE_DEATH_4,
    WHORE_DEATH_CROUCHED_1,
    WHORE_DEATH_CROUCHED_2,
    WHORE_MOVE_COUNT
};

static_assert(WHORE_MOVE_COUNT == WHORE_MOVES, "the saved games' count of the whore's moves");
extern const GunCarrier WHORE_CARRIER;

void Spawn_cast_whore(Edict* ent);
GUN_CARRIER_DECLARE(Whore);
