// The seated thug: idles in his chair until the AI wants anything else of
// him, then rises once and goes on as a standing thug.
#pragma once

#include "game/base/records.h"
#include "game/services/character_services.h"

// The seated thug's avoid callback; it also marks the character as seated.
void Cast_ThugSit_Avoid(Edict* self, Edict* other, int face);
// Whether the think must rise the character now: alive, seated, and playing
// a move that is not a seated one.
bool Cast_ThugSit_WantsToRise(const Edict* self);
// Puts the chosen move aside, plays the rise and draws the pistols.
void Cast_ThugSit_StandUp(Edict* self);
// End of the rise: the move that was chosen plays.
void Cast_ThugSit_ResumeMove(Edict* self);
