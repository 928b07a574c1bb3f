// Stand-in for the shared body-fall sounds until the common pain and death
// code lands: two short-lived entities per corpse play the sound of the body
// hitting the floor.
#pragma once

#include "game/base/records.h"

// Starts one body-fall sound entity (`which` 1 or 2) `delay` seconds from now.
void Cast_BodyFall(Edict* body, int surface_flags, int which, float delay);
// Think of a body-fall sound entity.
void Cast_Thug_BodyFallThink(Edict* ent);
