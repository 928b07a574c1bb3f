// Stand-ins for the episode hook the sighting needs until the episode
// branch lands; removed on merging it.
#pragma once

#include "game/base/records.h"

int EP_OnSighting(Edict* observer, Edict* seen, SightingRecord* record);

// From the AI frame routines.
void AI_EndMove(Edict* ent);
void AI_StartMoveByHeight(Edict* ent);
