// Spawning a level's entities from the map's entity text, and the
// classname table it searches after the item table, comparing names exactly.
#pragma once

#include "game/base/records.h"
#include "game/base/limits.h"
#include "game/base/spawn_table.h"

// The spawn_map_entities entry: resets the level and spawns every block.
void ED_LoadFromFile(const char* map_name, const char* entity_text, const char* spawn_point);
// Parses one block into `ent` (its opening brace already read); returns the
// text position after the closing brace.
const char* ED_ParseEntity(const char* text, Edict* ent);
void ED_ParseField(const char* key, const char* value, Edict* ent);
void ED_CallSpawn(Edict* ent);
void G_LinkTeams();
void Spawn_worldspawn(Edict* ent);

// The spawn function of a classname (exact comparison), or null.
SpawnFn Spawn_Find(const char* classname);
// True for a classname whose entity is made of the level's own brushes (its
// map entry names a brush model): one spawned without it cannot be solid.
bool Spawn_NeedsBrushModel(const char* classname);
