// The intermission at the end of a level and the cut-scene camera views:
// moving the players to the intermission spot, and putting the first
// player's view on a camera.
#pragma once

#include <cstdint>

#include "game/framework/records.h"

void Player_BeginIntermission(Edict* target);
void Player_MoveToIntermission(Edict* ent);

// A view position as the movement state's 16-bit eighths of a unit:
// clamped to the 16-bit range, NaN as 0.
int16_t Player_ToMoveCoord(float value);
