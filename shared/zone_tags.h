// Tags of zone memory blocks; the game library allocates with the game and
// level tags through its engine services.
#pragma once

#include <cstdint>

enum ZONE_TAG : int16_t {
    ZONE_TAG_ENGINE = 0,
    ZONE_TAG_GAME = 765,
    ZONE_TAG_LEVEL = 766,
};
