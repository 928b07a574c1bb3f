// The player state's status values as the game fills them: their indices,
// the configstring rows of the item names shown with them and how a number
// is fitted into a value.
#pragma once

#include <algorithm>
#include <cstdint>

// Status value indices (STAT_FRAGS, 14, is shared with the engine).
enum STAT_INDEX : int {
    STAT_CASH_PICKUP = 0,
    STAT_HEALTH = 1,
    STAT_AMMO_ICON = 2,
    STAT_AMMO = 3,
    STAT_ARMOUR_HEAD = 4,
    STAT_ARMOUR_BODY = 5,
    STAT_ARMOUR_LEGS = 6,
    STAT_PICKUP_IMAGE = 7,
    STAT_PICKUP_NAME = 8,
    STAT_HELP_FLASH = 11,
    STAT_SELECTED_ITEM = 12,
    STAT_LAYOUTS = 13,
    STAT_DAMAGE_FLASH = 15,
    STAT_CASH = 16,
    STAT_PICKUP_ALPHA = 17,
    STAT_CLIP = 18,
    STAT_KEY_ITEMS = 20,
    STAT_TALK_HINT = 21,
    STAT_DEPOSITED = 22,
    STAT_TALK_ALPHA = 23,
    STAT_TALK2_ALPHA = 24,
    STAT_IN_SHOP = 25,
    STAT_FOLLOWER1_HEALTH = 26,
    STAT_FOLLOWER2_HEALTH = 27,
    STAT_FOLLOWER1_ORDER = 28,
    STAT_FOLLOWER2_ORDER = 29,
    STAT_CINEMATIC = 30,
    STAT_NOTICE = 31,
};
constexpr int STAT_COUNT = 32;

// Configstring row of item i's display name.
constexpr int CONFIG_ITEM_NAMES = 1440;

// How long a pickup stays on the HUD.
constexpr float PICKUP_DISPLAY_TIME = 5.5f;

// A number fitted into a status value (clamped to its 16-bit range).
inline int16_t Hud_StatValue(int value) {
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}
