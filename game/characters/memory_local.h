// What the memory, fight and cover files share inside the character folder.
#pragma once

#include "game/base/records.h"
#include "game/services/character_services.h"
#include "game/services/player_services.h"

constexpr int NOISE_KIND_GUNSHOT = NOISE_GUNSHOT;

// The lines of the turf and drawn-weapon rules: a warning (turf: off our
// street; else put the weapon away) and the taunt on turning hostile (to a
// drawn weapon an insult, else the fixed fighting taunt).
void AI_SayWarning(Edict* self, Edict* other, bool turf);
void AI_SayTaunt(Edict* self, Edict* other, bool drawn);
