// Room left in the engine's model, sound and picture tables, and in the
// entity table, for things made while a level runs. The engine ends the
// level when one of its tables overflows; the game asks here first.
#pragma once

#include "shared/game_api.h"

// Puts counting forms of the engine's register and set-model services into
// `services` (the originals are kept and called).
void Registry_InstallCounting(EngineServices* services);
// A new level or a level read back: the tables start again.
void Registry_NewLevel();
// True when the tables have room for one more thing of any class: a few
// entities and a few new names in each table.
bool Registry_RoomForEntities();
bool Registry_RoomForNames();
