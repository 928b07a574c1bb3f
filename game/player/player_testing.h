// The program never calls these: seams for the tests of game player (resets, clocks, observers).
#pragma once

#include "game/player/player_chat.h"
#include "game/player/player_commands_local.h"

int Player_LightPaintCount();

// Forgets the running vote and the kicked address.
void Vote_Reset();
