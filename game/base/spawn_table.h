// The classname table: classname -> spawn function, assembled from the
// subsystems' registration lists (*_lists.h). ED_CallSpawn searches it
// after the item table, comparing names exactly.
#pragma once

#include <span>
#include <string_view>

#include "game/base/callback_types.h"

using SpawnFn = SelfFn;

struct SpawnEntry {
    std::string_view name;
    SpawnFn spawn = nullptr;
};

constexpr int SPAWN_TABLE_SIZE = 285;

// The spawn function of a classname (exact comparison), or null.
SpawnFn Spawn_Find(const char* classname);
// True for a classname whose entity is made of the level's own brushes (its
// map entry names a brush model): one spawned without it cannot be solid.
bool Spawn_NeedsBrushModel(const char* classname);
