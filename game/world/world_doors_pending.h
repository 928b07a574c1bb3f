// Door routines the secret doors call (stand-ins until the doors are merged).
#pragma once

#include "game/base/records.h"

void Mover_DoorAreaPortals(Edict* door, bool open);
void Mover_DoorMessageTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Mover_DoorKilled(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                      int object);
