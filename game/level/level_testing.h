// The program never calls these: seams for the tests of game level (resets, clocks, observers).
#pragma once

#include <span>
#include <string_view>

#include "game/level/callbacks.h"
#include "game/base/spawn_table.h"
#include "game/level/translate.h"

// Number of pairs held, for tests.
int Trans_PairCount();

std::span<const SpawnEntry> Spawn_Table();

int Callback_NumberByName(std::string_view name);
