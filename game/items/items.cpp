#include "game/items/items.h"

#include <cstring>

#include "game/base/game.h"
#include "game/items/item_pickups.h"
#include "game/services/weapon_services.h"

const ArmourDef g_armour_light = {25, 50, 0.3f, 0.0f, 1};
const ArmourDef g_armour_medium = {50, 100, 0.6f, 0.3f, 2};
const ArmourDef g_armour_heavy = {100, 200, 0.8f, 0.6f, 3};

// clang-format off
ItemDef g_items[GAME_ITEM_COUNT] = {
    // 0
    {nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, 0, nullptr, nullptr,
     nullptr, 0, 0, nullptr, 0x0, nullptr, 0, nullptr},
    // 1
    {"item_armor_helmet", Item_PickupArmour, nullptr, nullptr, nullptr,
     "world/pickups/generic.wav", "models/pu_icon/armor_head/armor_head.md2", 0, nullptr, "/pics/h_helmet_lt.tga",
     "Helmet Armor", 3, 0, nullptr, 0x4, &g_armour_heavy, 2, ""},
    // 2
    {"item_armor_jacket", Item_PickupArmour, nullptr, nullptr, nullptr,
     "world/pickups/generic.wav", "models/pu_icon/armor/tris.md2", 0, nullptr, "/pics/h_chest_lt.tga",
     "Jacket Armor", 3, 0, nullptr, 0x4, &g_armour_medium, 1, ""},
    // 3
    {"item_armor_legs", Item_PickupArmour, nullptr, nullptr, nullptr,
     "world/pickups/generic.wav", "models/pu_icon/armor_lo/armor_lo.md2", 0, nullptr, "/pics/h_pants_lt.tga",
     "Legs Armor", 3, 0, nullptr, 0x4, &g_armour_light, 3, ""},
    // 4
    {"item_armor_helmet_heavy", Item_PickupArmour, nullptr, nullptr, nullptr,
     "world/pickups/generic.wav", "models/pu_icon/armor_head/armor_head_hd.md2", 0, nullptr, "/pics/h_helmet_hvy.tga",
     "Helmet Armor Heavy", 3, 0, nullptr, 0x4, &g_armour_heavy, 2, ""},
    // 5
    {"item_armor_jacket_heavy", Item_PickupArmour, nullptr, nullptr, nullptr,
     "world/pickups/generic.wav", "models/pu_icon/armor/armorhdtop.md2", 0, nullptr, "/pics/h_chest_hvy.tga",
     "Jacket Armor Heavy", 3, 0, nullptr, 0x4, &g_armour_medium, 1, ""},
    // 6
    {"item_armor_legs_heavy", Item_PickupArmour, nullptr, nullptr, nullptr,
     "world/pickups/generic.wav", "models/pu_icon/armor_lo/armor_lo_hd.md2", 0, nullptr, "/pics/h_pants_hvy.tga",
     "Legs Armor Heavy", 3, 0, nullptr, 0x4, &g_armour_light, 3, ""},
    // 7
    {"weapon_blackjack", nullptr, Weapon_Use, nullptr, Weapon_PipeThink,
     "misc/w_pkup.wav", nullptr, 0, "models/weapons/blakjak/blakjak.mdx", "h_pipe",
     "Pipe", 0, 0, nullptr, 0x9, nullptr, 0, "weapons/melee/swing.wav"},
    // 8
    {"weapon_crowbar", Weapon_Pickup, Weapon_Use, Weapon_Drop, Weapon_CrowbarThink,
     "misc/w_pkup.wav", "models/weapons/g_crowbar/tris.md2", 0x4000000, "models/weapons/crowbar/crowbar.mdx", "/pics/h_cbar.tga",
     "Crowbar", 0, 0, nullptr, 0x9, nullptr, 0, "weapons/melee/swing.wav"},
    // 9
    {"weapon_pistol", Weapon_Pickup, Weapon_Use, Weapon_Drop, Weapon_PistolThink,
     "misc/w_pkup.wav", "models/weapons/g_pistol/tris.md2", 0x4000000, "models/weapons/v_colt/pistol.mdx", "/pics/h_pistol.tga",
     "Pistol", 0, 1, "Bullets", 0x9, nullptr, 0, ""},
    // 10
    {"weapon_spistol", Weapon_Pickup, Weapon_Use, Weapon_Drop, Weapon_SPistolThink,
     "misc/w_pkup.wav", "models/weapons/silencer_mdx/pistol.mdx", 0x4000000, "models/weapons/silencer_mdx/pistol.mdx", "/pics/h_silencer.tga",
     "SPistol", 0, 1, "Bullets", 0x89, nullptr, 0, "weapons/pistol/silencer.wav weapons/pistol/silencerattatch.wav"},
    // 11
    {"weapon_shotgun", Weapon_Pickup, Weapon_UseWithAmmo, Weapon_Drop, Weapon_ShotgunThink,
     "misc/w_pkup.wav", "models/weapons/g_shotgun/tris.md2", 0x4000000, "models/weapons/shotgun/shotgun.mdx", "/pics/h_shotgun.tga",
     "Shotgun", 0, 1, "Shells", 0x9, nullptr, 0, "weapons/shotgun/shotgf1b.wav weapons/shotgun/shotgr1b.wav"},
    // 12
    {"weapon_tommygun", Weapon_Pickup, Weapon_UseWithAmmo, Weapon_Drop, Weapon_TommygunThink,
     "misc/w_pkup.wav", "models/weapons/g_tomgun/tris.md2", 0x4000000, "models/weapons/v_tomgun/tomgun.mdx", "/pics/h_tgun.tga",
     "Tommygun", 0, 1, "Bullets", 0x9, nullptr, 0, "weapons/machinegun/machgf1b.wav"},
    // 13
    {"weapon_heavymachinegun", Weapon_Pickup, Weapon_UseWithAmmo, Weapon_Drop, Weapon_HeavyMachinegunThink,
     "misc/w_pkup.wav", "models/weapons/g_hmg/tris.md2", 0x4000000, "models/weapons/v_hmg/hmg.mdx", "/pics/h_hmg.tga",
     "Heavy machinegun", 0, 1, "308cal", 0x9, nullptr, 0, ""},
    // 14
    {"weapon_grenadelauncher", Weapon_Pickup, Weapon_UseWithAmmo, Weapon_Drop, Weapon_GrenadeLauncherThink,
     "misc/w_pkup.wav", "models/weapons/g_grenade_launcher/tris.md2", 0x4000000, "models/weapons/v_grenade_launcher/grenade_launcher.mdx", "/pics/h_grenade_l.tga",
     "Grenade Launcher", 0, 1, "Grenades", 0x9, nullptr, 0, ""},
    // 15
    {"weapon_bazooka", Weapon_Pickup, Weapon_UseWithAmmo, Weapon_Drop, Weapon_BazookaThink,
     "misc/w_pkup.wav", "models/weapons/g_rocket_launcher/tris.md2", 0x4000000, "models/weapons/v_rocket_launcher/rlaunch.mdx", "/pics/h_bazooka.tga",
     "Bazooka", 0, 1, "Rockets", 0x9, nullptr, 0, "models/props/glass/glass2.md2"},
    // 16
    {"weapon_flamethrower", Weapon_Pickup, Weapon_UseWithAmmo, Weapon_Drop, Weapon_FlameThrowerThink,
     "misc/w_pkup.wav", "models/pu_icon/flame_shell/tris.md2", 0x4000000, "models/weapons/v_flamegun/flamegun.mdx", "/pics/h_flamethrower.tga",
     "FlameThrower", 0, 2, "Gas", 0x9, nullptr, 0, ""},
    // 17
    {"ammo_grenades", Item_PickupAmmo, Item_UseNothing, Item_DropAmmo, nullptr,
     "world/pickups/ammo.wav", "models/pu_icon/grenade/tris.md2", 0, nullptr, "/pics/h_grenade.tga",
     "Grenades", 3, 3, nullptr, 0x2, nullptr, 3, ""},
    // 18
    {"ammo_shells", Item_PickupAmmo, Item_UseNothing, Item_DropAmmo, nullptr,
     "world/pickups/ammo.wav", "models/pu_icon/shotgun_shell/tris.md2", 0, nullptr, "/pics/h_shots.tga",
     "Shells", 3, 10, nullptr, 0x2, nullptr, 1, ""},
    // 19
    {"ammo_bullets", Item_PickupAmmo, Item_UseNothing, Item_DropAmmo, nullptr,
     "world/pickups/ammo.wav", "models/pu_icon/pclip/tris.md2", 0, nullptr, "/pics/h_bullet.tga",
     "Bullets", 3, 20, nullptr, 0x2, nullptr, 0, ""},
    // 20
    {"ammo_rockets", Item_PickupAmmo, Item_UseNothing, Item_DropAmmo, nullptr,
     "world/pickups/ammo.wav", "models/pu_icon/rocket/tris.md2", 0, nullptr, "/pics/h_missle.tga",
     "Rockets", 3, 5, nullptr, 0x2, nullptr, 2, ""},
    // 21
    {"ammo_308", Item_PickupAmmo, Item_UseNothing, Item_DropAmmo, nullptr,
     "misc/w_pkup.wav", "models/pu_icon/hmgclip/tris.md2", 0, nullptr, "/pics/h_hmg_clip.tga",
     "308cal", 3, 30, nullptr, 0x2, nullptr, 5, ""},
    // 22
    {"ammo_cylinder", Item_PickupCylinder, Item_UseNothing, Item_DropAmmo, nullptr,
     "world/pickups/ammo.wav", "models/pu_icon/tgclip/tris.md2", 0, nullptr, "/pics/h_tclip.tga",
     "Cylinder", 3, 50, nullptr, 0x102, nullptr, 0, ""},
    // 23
    {"ammo_flametank", Item_PickupAmmo, Item_UseNothing, nullptr, nullptr,
     "world/pickups/ammo.wav", "models/pu_icon/flametank/tris.md2", 0, nullptr, "/pics/h_ftank.tga",
     "Gas", 2, 50, nullptr, 0x2, nullptr, 4, ""},
    // 24
    {"item_coil", Item_PickupKey, Item_UseNothing, nullptr, nullptr,
     "world/pickups/coil.wav", "models/pu_icon/coil/tris.md2", 0, nullptr, "/pics/h_coil.tga",
     "Coil", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 25
    {"item_lizzyhead", Item_PickupKey, Item_UseNothing, nullptr, nullptr,
     "world/pickups/lizzyhead.wav", "models/pu_icon/head/head.mdx", 0, nullptr, "/pics/h_lizzyhead.tga",
     "Lizzy Head", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 26
    {"item_cashroll", Item_PickupCash, Item_UseNothing, nullptr, nullptr,
     "world/pickups/cash.wav", "models/pu_icon/cash/tris.md2", 0, nullptr, "/pics/hh_money.tga",
     "Cash", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 27
    {"item_cashbaglarge", Item_PickupCash, Item_UseNothing, nullptr, nullptr,
     "world/pickups/cash.wav", "models/pu_icon/money/money_lg.md2", 0, nullptr, "/pics/hh_money.tga",
     "Large Cash Bag", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 28
    {"item_cashbagsmall", Item_PickupCash, Item_UseNothing, nullptr, nullptr,
     "world/pickups/cash.wav", "models/pu_icon/money/money_sm.md2", 0, nullptr, "/pics/hh_money.tga",
     "Small Cash Bag", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 29
    {"item_battery", Item_PickupKey, Item_UseNothing, nullptr, nullptr,
     "world/pickups/generic.wav", "models/pu_icon/battery/tris.md2", 0, nullptr, "/pics/h_bat.tga",
     "Battery", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 30
    {"item_jetpack", Item_PickupJetpack, Item_UseJetpack, nullptr, nullptr,
     "world/pickups/generic.wav", "models/items/misc/jetpack/jetpack.mdx", 0, nullptr, "/pics/h_jetpack.tga",
     "Jet Pack", 0, 0, nullptr, 0x108, nullptr, 0, ""},
    // 31
    {"item_health_sm", Item_PickupSmallHealth, Item_UseNothing, nullptr, nullptr,
     "world/pickups/health.wav", "models/pu_icon/health_s/tris.md2", 0, nullptr, "/pics/h_smed.tga",
     "Small Health", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 32
    {"item_health_lg", Item_PickupLargeHealth, Item_UseNothing, nullptr, nullptr,
     "world/pickups/health.wav", "models/pu_icon/health/tris.md2", 0, nullptr, "/pics/h_lmed.tga",
     "Large Health", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 33
    {"item_flashlight", Item_PickupKey, Item_UseNothing, nullptr, nullptr,
     "world/pickups/generic.wav", "models/pu_icon/f_light/tris.md2", 0, nullptr, "/pics/h_flashl.tga",
     "Flashlight", 2, 0, nullptr, 0x48, nullptr, 0, ""},
    // 34
    {"item_watch", Item_PickupKey, Item_UseNothing, nullptr, nullptr,
     "world/pickups/generic.wav", "models/pu_icon/watch/tris.md2", 0, nullptr, "/pics/h_watch.tga",
     "Watch", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 35
    {"item_whiskey", Item_PickupKey, Item_UseNothing, nullptr, nullptr,
     "world/pickups/generic.wav", "models/pu_icon/whiskey/tris.md2", 0, nullptr, "/pics/h_bottle.tga",
     "Whiskey", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 36
    {"item_pack", Item_PickupPack, nullptr, nullptr, nullptr,
     "world/pickups/generic.wav", "models/pu_icon/backpack/tris.md2", 0, nullptr, "/pics/h_backpack.tga",
     "Ammo Pack", 2, 180, nullptr, 0x140, nullptr, 0, ""},
    // 37
    {"item_adrenaline", Item_PickupAdrenaline, nullptr, nullptr, nullptr,
     "world/pickups/health.wav", "models/pu_icon/adrenaline/tris.md2", 0, nullptr, "/pics/h_smed.tga",
     "Adrenaline", 2, 60, nullptr, 0x100, nullptr, 0, ""},
    // 38
    {"key_fuse", Item_PickupKey, nullptr, nullptr, nullptr,
     "world/pickups/coil.wav", "models/pu_icon/fuse/tris.md2", 0, nullptr, "/pics/h_fuse.tga",
     "Fuse", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 39
    {"item_safedocs", Item_PickupKey, Item_UseNothing, nullptr, nullptr,
     "world/pickups/generic.wav", "models/pu_icon/folder/tris.md2", 0, nullptr, "/pics/h_safedocs.tga",
     "Safe docs", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 40
    {"item_valve", Item_PickupKey, Item_UseNothing, nullptr, nullptr,
     "world/pickups/generic.wav", "models/pu_icon/valve/tris.md2", 0, nullptr, "/pics/h_valve.tga",
     "Valve", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 41
    {"item_oilcan", Item_PickupKey, Item_UseNothing, nullptr, nullptr,
     "world/pickups/generic.wav", "models/pu_icon/oilcan/tris.md2", 0, nullptr, "/pics/h_oilcan.tga",
     "Oil Can", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 42
    {"key_key1", Item_PickupKey, Item_UseNothing, nullptr, nullptr,
     "world/pickups/keys.wav", "models/pu_icon/key/key_a.md2", 0, nullptr, "/pics/h_key.tga",
     "StoreRoomKey", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 43
    {"key_key2", Item_PickupKey, Item_UseNothing, nullptr, nullptr,
     "world/pickups/keys.wav", "models/pu_icon/key/key_b.md2", 0, nullptr, "/pics/h_key.tga",
     "Electrical_Room", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 44
    {"key_key3", Item_PickupKey, Item_UseNothing, nullptr, nullptr,
     "world/pickups/keys.wav", "models/pu_icon/key/key_c.md2", 0, nullptr, "/pics/h_key.tga",
     "Chem_Plant_Key", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 45
    {"key_key4", Item_PickupKey, Item_UseNothing, nullptr, nullptr,
     "world/pickups/keys.wav", "models/pu_icon/key/key_c.md2", 0, nullptr, "/pics/h_key.tga",
     "Bridge_Key", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 46
    {"key_key5", Item_PickupKey, Item_UseNothing, nullptr, nullptr,
     "world/pickups/keys.wav", "models/pu_icon/key/key_c.md2", 0, nullptr, "/pics/h_key.tga",
     "Shipyard_Key", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 47
    {"key_key6", Item_PickupKey, Item_UseNothing, nullptr, nullptr,
     "world/pickups/keys.wav", "models/pu_icon/key/key_c.md2", 0, nullptr, "/pics/h_key.tga",
     "Warehouse_Key", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 48
    {"key_key7", Item_PickupKey, Item_UseNothing, nullptr, nullptr,
     "world/pickups/keys.wav", "models/pu_icon/key/key_c.md2", 0, nullptr, "/pics/h_key.tga",
     "Shop_Key", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 49
    {"key_key8", Item_PickupKey, Item_UseNothing, nullptr, nullptr,
     "world/pickups/keys.wav", "models/pu_icon/key/key_c.md2", 0, nullptr, "/pics/h_ticket.tga",
     "Ticket", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 50
    {"key_key9", Item_PickupKey, Item_UseNothing, nullptr, nullptr,
     "world/pickups/keys.wav", "models/pu_icon/key/key_c.md2", 0, nullptr, "/pics/h_key.tga",
     "Office_Key", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 51
    {"key_key10", Item_PickupKey, Item_UseNothing, nullptr, nullptr,
     "world/pickups/keys.wav", "models/pu_icon/key/key_c.md2", 0, nullptr, "/pics/h_key.tga",
     "Key10", 2, 0, nullptr, 0x118, nullptr, 0, ""},
    // 52
    {nullptr, Item_PickupPistolMod, nullptr, nullptr, nullptr,
     "misc/w_pkup.wav", nullptr, 0, nullptr, nullptr,
     "Pistol_Mods", 3, 0, nullptr, 0x100, nullptr, 0, ""},
};
// clang-format on

void Item_SetCount() {
    game.num_items = GAME_ITEM_COUNT;
}

namespace {

int ItemCount() {
    return game.num_items > 0 && game.num_items <= GAME_ITEM_COUNT ? game.num_items : GAME_ITEM_COUNT;
}

void RegisterWord(ItemDef* item, const char* word, size_t length) {
    if (length >= 64 || length < 5) {
        g_engine.game_error("PrecacheItem: %s has bad precache string", item->classname ? item->classname : "");
        return;
    }
    char name[64];
    std::memcpy(name, word, length);
    name[length] = '\0';
    const char* ending = name + length - 3;
    if (std::strcmp(ending, "md2") == 0 || std::strcmp(ending, "mdx") == 0 || std::strcmp(ending, "sp2") == 0) {
        g_engine.register_model(name);
    } else if (std::strcmp(ending, "wav") == 0) {
        g_engine.register_sound(name);
    }
    if (std::strcmp(ending, "pcx") == 0) {
        g_engine.register_image(name);
    }
}

}  // namespace

ItemDef* Item_FindByClassname(const char* classname) {
    if (!classname) {
        return nullptr;
    }
    const int count = ItemCount();
    for (int i = 0; i < count; ++i) {
        if (g_items[i].classname && Str_ICompare(g_items[i].classname, classname) == 0) {
            return &g_items[i];
        }
    }
    return nullptr;
}

ItemDef* Item_FindByName(const char* pickup_name) {
    if (!pickup_name) {
        return nullptr;
    }
    const int count = ItemCount();
    for (int i = 0; i < count; ++i) {
        if (g_items[i].pickup_name && Str_ICompare(g_items[i].pickup_name, pickup_name) == 0) {
            return &g_items[i];
        }
    }
    return nullptr;
}

void PrecacheItem(ItemDef* item) {
    if (!item) {
        return;
    }
    if (item->pickup_sound) {
        g_engine.register_sound(item->pickup_sound);
    }
    if (item->world_model) {
        g_engine.register_model(item->world_model);
    }
    if (item->view_model) {
        g_engine.register_model(item->view_model);
    }
    if (item->icon) {
        g_engine.register_image(item->icon);
    }
    if (item->ammo_name && item->ammo_name[0]) {
        ItemDef* ammo = Item_FindByName(item->ammo_name);
        if (ammo && ammo != item) {
            PrecacheItem(ammo);
        }
    }
    const char* text = item->precache;
    if (!text) {
        return;
    }
    while (*text) {
        const char* end = text;
        while (*end && *end != ' ') {
            ++end;
        }
        RegisterWord(item, text, static_cast<size_t>(end - text));
        text = *end ? end + 1 : end;
    }
}

bool Item_SpawnFromTable(Edict* ent) {
    const int count = ItemCount();
    for (int i = 0; i < count; ++i) {
        ItemDef* item = &g_items[i];
        if (!item->classname || !ent->classname || std::strcmp(item->classname, ent->classname) != 0) {
            continue;
        }
        Item_Spawn(ent, item);
        return true;
    }
    return false;
}
