// The provisional walker: every character classname spawns as a thug-bodied
// walker that stands, and walks to the first player along the route nodes.
#pragma once

#include "game/base/records.h"

void Cast_WalkerDie(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                    int object);
// Think of the marker a walker heads for while it follows a route: frees
// itself once its walker no longer uses it.
void Cast_RouteStepThink(Edict* marker);
