// Teleporter pads and their destinations: a player stepping on a pad is put
// at the destination facing the destination's way, and whatever stood there
// is killed.
#pragma once

#include "game/base/records.h"

void Spawn_misc_teleporter(Edict* ent);
void Spawn_misc_teleporter_dest(Edict* ent);
void World_TeleporterTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
