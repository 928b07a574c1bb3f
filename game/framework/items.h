// What spawning needs of the item table. The item table and its pickups come
// with the item code; until then no classname is an item and the item
// classnames of the classname table spawn as markers.
#pragma once

#include "game/framework/records.h"

// Spawns `ent` as the item whose classname it carries; false when no item
// has that classname.
bool Item_SpawnFromTable(Edict* ent);
// Loads items.txt over the built-in item table.
void Item_LoadTable();
void Item_SpawnStandIn(Edict* ent);
