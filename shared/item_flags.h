// Bits of an item record's flags: what kind of thing it is and how it fares
// across games and units.
#pragma once

#include <cstdint>

enum ITEM_FLAG : int32_t {
    ITEM_WEAPON = 0x1,
    ITEM_AMMO = 0x2,
    ITEM_ARMOUR = 0x4,
    ITEM_STAY_COOP = 0x8,
    ITEM_UNIT_LOST = 0x10,      // taken away when an intermission leads into a new unit ...
    ITEM_UNIT_KEPT = 0x40,      // ... unless this bit is set too
    ITEM_SILENCED = 0x80,
    ITEM_MARKED = 0x100,        // set on some records, read by nothing
};
