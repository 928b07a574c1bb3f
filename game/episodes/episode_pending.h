// Names the door men, the progress flags and the talk-key record will give;
// held here until their own files arrive, then this file goes.
#pragma once

#include <cstdint>

#include "game/base/records.h"
#include "game/base/sighting_record.h"

void EP_SetEpisodeFlag(Edict* player, uint32_t bit);
// The last talk-key value the player pressed (1 friendly, ...), kept until
// the next talk key.
int EP_LastTalkKey(const Edict* player);
int EP_Skidrow_BarDoorTalk(Edict* door_man, Edict* player);
int EP_DoorManSighting(Edict* door_man, Edict* seen, SightingRecord* record);
void EP_DoorManSpawn(Edict* door_man);
