// The chase camera: a spectator rides behind another player, looking where
// that player looks.
#pragma once

#include "game/base/records.h"

// Moves the spectator to the next or previous player in the game (in client
// order); chasing stops when the search finds only the spectator himself.
void Player_ChaseNext(Edict* ent);
void Player_ChasePrev(Edict* ent);
// Places the chasing spectator's view behind and above his target.
void Player_UpdateChaseView(Edict* ent);
// Updates the view of every spectator who chases `target` (after the
// target's command has run).
void Player_UpdateChasers(Edict* target);
