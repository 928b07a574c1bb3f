// The rows of the classname table (classname -> spawn function) that the
// subsystems' registration lists (*_lists.h) hold; the level code assembles
// them into the table ED_CallSpawn searches (game/level/spawn.h).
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
