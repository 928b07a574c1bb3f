// The player state's status values as the game fills them: their indices,
// the configstring rows of the item names shown with them and how a number
// is fitted into a value.
#pragma once

#include <algorithm>
#include <cstdint>

#include "shared/entity_state.h"
#include "shared/stat_slots.h"

constexpr int STAT_COUNT = MAX_STATS;

// Configstring row of item i's display name.
constexpr int CONFIG_ITEM_NAMES = 1440;

// How long a pickup stays on the HUD.
constexpr float PICKUP_DISPLAY_TIME = 5.5f;

// A number fitted into a status value (clamped to its 16-bit range).
inline int16_t Hud_StatValue(int value) {
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}
