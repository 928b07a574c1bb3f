// The item table: one fixed record per thing a player can carry (armour,
// weapons, ammunition, cash, keys, health, the jet pack, pistol
// modifications). An item is known everywhere by its index in the table:
// inventories count by it, configstring CONFIG_ITEMS + index carries its
// display name, the HUD shows icons by it.
//
// Display names come from "items.txt" (pickup name = display name per line),
// read from the game folder's packs or loose files.
#pragma once

#include <cstdint>

#include "game/base/records.h"
#include "shared/item_flags.h"

// Pickup rule: non-zero when the player took the item.
using ItemPickupFn = int (*)(Edict* item_ent, Edict* player);
// Inventory use and drop.
using ItemUseFn = void (*)(Edict* player, ItemDef* item);
// The per-command think of the weapon in hand.
using WeaponThinkFn = void (*)(Edict* player);

// Body part an armour record covers.
enum ARMOUR_PART : int32_t {
    ARMOUR_NONE = 0,
    ARMOUR_JACKET = 1,          // body
    ARMOUR_HELMET = 2,          // head
    ARMOUR_LEGS = 3,
};

// Ammunition kind: also the index of the player's eight ammunition maxima.
enum AMMO_KIND : int32_t {
    AMMO_BULLETS = 0,
    AMMO_SHELLS = 1,
    AMMO_ROCKETS = 2,
    AMMO_GRENADES = 3,
    AMMO_GAS = 4,
    AMMO_308CAL = 5,
    AMMO_SLUGS = 6,
    AMMO_SPARE = 7,
};
constexpr int AMMO_KIND_COUNT = 8;

struct ArmourDef {
    int32_t base_count;
    int32_t max_count;
    float normal_protection;
    float energy_protection;
    int32_t armour_number;
};

struct ItemDef {
    const char* classname = nullptr;        // null for records 0 and 52
    ItemPickupFn on_pickup = nullptr;
    ItemUseFn on_use = nullptr;
    ItemUseFn on_drop = nullptr;
    WeaponThinkFn on_weapon_think = nullptr;
    const char* pickup_sound = nullptr;
    const char* world_model = nullptr;
    int32_t world_effects = 0;
    const char* view_model = nullptr;
    const char* icon = nullptr;
    const char* pickup_name = nullptr;      // key of every name lookup
    int32_t count_digits = 0;
    int32_t quantity = 0;                   // per pickup / respawn seconds / rounds per shot
    const char* ammo_name = nullptr;        // pickup name of a weapon's ammunition
    int32_t flags = 0;                      // ITEM_FLAG bits
    const ArmourDef* armour = nullptr;
    int32_t kind = 0;                       // ARMOUR_PART or AMMO_KIND
    const char* precache = nullptr;         // blank-separated extra assets; "" for none
};

// Indices of the records other code names directly.
enum ITEM_INDEX : int {
    ITEM_NONE = 0,
    ITEM_HELMET = 1,
    ITEM_JACKET = 2,
    ITEM_LEGS = 3,
    ITEM_HELMET_HEAVY = 4,
    ITEM_JACKET_HEAVY = 5,
    ITEM_LEGS_HEAVY = 6,
    ITEM_PIPE = 7,
    ITEM_CROWBAR = 8,
    ITEM_PISTOL = 9,
    ITEM_SPISTOL = 10,
    ITEM_SHOTGUN = 11,
    ITEM_TOMMYGUN = 12,
    ITEM_HMG = 13,
    ITEM_GRENADE_LAUNCHER = 14,
    ITEM_BAZOOKA = 15,
    ITEM_FLAMETHROWER = 16,
    ITEM_GRENADES = 17,
    ITEM_SHELLS = 18,
    ITEM_BULLETS = 19,
    ITEM_ROCKETS = 20,
    ITEM_308CAL = 21,
    ITEM_CYLINDER = 22,
    ITEM_GAS = 23,
    ITEM_FLASHLIGHT = 33,
    ITEM_PACK = 36,
    ITEM_ADRENALINE = 37,
    ITEM_PISTOL_MODS = 52,
};

// The three armour figure records (light, medium, heavy).
extern const ArmourDef g_armour_light;    // legs
extern const ArmourDef g_armour_medium;   // jackets
extern const ArmourDef g_armour_heavy;    // helmets

// The table (GAME_ITEM_COUNT records; record 0 is empty). Only the pistol
// modification record's icon changes at run time.
extern ItemDef g_items[GAME_ITEM_COUNT];

// Sets the game's item count; called once by InitGame.
void Item_SetCount();
ItemDef* Item_FindByClassname(const char* classname);
ItemDef* Item_FindByName(const char* pickup_name);
inline int Item_Index(const ItemDef* item) { return static_cast<int>(item - g_items); }
inline ItemDef* Item_ByIndex(int index) { return &g_items[index]; }
// Registers the item's sounds, models and pictures, and its ammunition's.
void PrecacheItem(ItemDef* item);

// Display names (items.txt).
constexpr int ITEM_NAMES_MAX_PAIRS = 256;
constexpr int ITEM_NAMES_BUFFER = 16384;
void Item_LoadDisplayNames();
const char* Item_DisplayName(const ItemDef* item);
const char* Item_TranslateName(const char* text);
ItemDef* Item_FindByDisplayName(const char* text);
// Loads the display names and sets the item configstrings.
void Item_RegisterNames();

// Spawns `ent` as the item whose classname it carries; false when no item
// has that classname.
bool Item_SpawnFromTable(Edict* ent);
