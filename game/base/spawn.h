// Spawning a level's entities from the map's entity text.
#pragma once

#include "game/base/records.h"
#include "game/base/limits.h"

// The spawn_map_entities entry: resets the level and spawns every block.
void ED_LoadFromFile(const char* map_name, const char* entity_text, const char* spawn_point);
// Parses one block into `ent` (its opening brace already read); returns the
// text position after the closing brace.
const char* ED_ParseEntity(const char* text, Edict* ent);
void ED_ParseField(const char* key, const char* value, Edict* ent);
// A level-memory copy with the \n escape and the font's code page applied.
char* ED_NewString(const char* text);
void ED_CallSpawn(Edict* ent);
void G_LinkTeams();
void Spawn_worldspawn(Edict* ent);

