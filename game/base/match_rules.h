// The match's settings as the game reads them from its console variables:
// switches, whole numbers, the kind of match and the dmflags bits.
#pragma once

#include "shared/cvar_record.h"

// Sound attenuation of an ordinary sound.
constexpr float ATTN_NORM = 1.0f;

// A switch that is on (non-zero); false for a missing variable.
bool Player_IsSet(const ConsoleVariable* v);
// The variable's value as a whole number: 0 for a missing variable or one
// that is not a number, clamped to +-1e9.
int G_IntegerOf(const ConsoleVariable* v);
// A co-operative game: not deathmatch and coop set.
bool Player_IsCoop();
bool Player_IsTeamplay();
int Player_DmFlags();
