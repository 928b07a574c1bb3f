// The weapons' records of the item table get their callbacks from here: the
// item table sits on a floor below the player code and cannot name it.
#include <array>

#include "game/items/items.h"
#include "game/services/weapon_services.h"

namespace {

struct WeaponItem {
    ITEM_INDEX item;
    ItemPickupFn pickup;
    ItemUseFn use;
    ItemUseFn drop;
    WeaponThinkFn think;
};

// The blackjack is never dropped nor picked up: it stays in the hand.
constexpr std::array<WeaponItem, 10> WEAPON_ITEMS = {{
    {ITEM_PIPE, nullptr, Weapon_Use, nullptr, Weapon_PipeThink},
    {ITEM_CROWBAR, Weapon_Pickup, Weapon_Use, Weapon_Drop, Weapon_CrowbarThink},
    {ITEM_PISTOL, Weapon_Pickup, Weapon_Use, Weapon_Drop, Weapon_PistolThink},
    {ITEM_SPISTOL, Weapon_Pickup, Weapon_Use, Weapon_Drop, Weapon_SPistolThink},
    {ITEM_SHOTGUN, Weapon_Pickup, Weapon_UseWithAmmo, Weapon_Drop, Weapon_ShotgunThink},
    {ITEM_TOMMYGUN, Weapon_Pickup, Weapon_UseWithAmmo, Weapon_Drop, Weapon_TommygunThink},
    {ITEM_HMG, Weapon_Pickup, Weapon_UseWithAmmo, Weapon_Drop, Weapon_HeavyMachinegunThink},
    {ITEM_GRENADE_LAUNCHER, Weapon_Pickup, Weapon_UseWithAmmo, Weapon_Drop, Weapon_GrenadeLauncherThink},
    {ITEM_BAZOOKA, Weapon_Pickup, Weapon_UseWithAmmo, Weapon_Drop, Weapon_BazookaThink},
    {ITEM_FLAMETHROWER, Weapon_Pickup, Weapon_UseWithAmmo, Weapon_Drop, Weapon_FlameThrowerThink},
}};

}  // namespace

void Weapon_BindItems() {
    for (const WeaponItem& w : WEAPON_ITEMS) {
        ItemDef& item = g_items[w.item];
        item.on_pickup = w.pickup;
        item.on_use = w.use;
        item.on_drop = w.drop;
        item.on_weapon_think = w.think;
    }
}
