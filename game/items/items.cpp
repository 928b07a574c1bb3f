/*
 * Holds the item table and the code that looks items up in it, registers their assets and turns
 * map entities into items. The lookups scan the table from record 0 and return pointers into
 * g_items itself, so a write through a result changes the record for the whole game.
 * Item_SpawnFromTable matches an entity's classname and hands entity and record to Item_Spawn;
 * PrecacheItem registers a record's assets and follows its ammunition name back into the table.
 * The loops take their bound from ItemCount, which copes with a count that has not been set yet. A
 * record's position is its index, so moving one means changing ITEM_INDEX as well.
 */
#include "game/items/items.h"

#include <cstring>

#include "game/base/game.h"
#include "game/items/item_pickups.h"
#include "shared/entity_effects.h"

// Values follow the ArmourDef field order: base count, maximum count, normal protection, energy
// protection, armour number. Two table records share this one, legs (3) and heavy legs (6), so a
// change here affects both. These constants have external linkage only because items.h declares
// them extern first; without that include, a const at file scope would be private to this source
// file.
const ArmourDef g_armour_light = {25, 50, 0.3f, 0.0f, 1};
// Shared by the jacket (2) and the heavy jacket (5). Those two records differ in classname, model,
// icon and name, but not in their armour figures.
const ArmourDef g_armour_medium = {50, 100, 0.6f, 0.3f, 2};
// Shared by the helmet (1) and the heavy helmet (4). Its energy protection of 0.6 is double the
// medium figure, while the light record has none at all.
const ArmourDef g_armour_heavy = {100, 200, 0.8f, 0.6f, 3};

// clang-format off
ItemDef g_items[GAME_ITEM_COUNT] = {
    // 0
    {},
    // 1
    {.classname = "item_armor_helmet",
     .on_pickup = Item_PickupArmour,
     .pickup_sound = "world/pickups/generic.wav",
     .world_model = "models/pu_icon/armor_head/armor_head.md2",
     .icon = "/pics/h_helmet_lt.tga",
     .pickup_name = "Helmet Armor",
     .count_digits = 3,
     .flags = ITEM_ARMOUR,
     .armour = &g_armour_heavy,
     .kind = ARMOUR_HELMET,
     .precache = ""},
    // 2
    {.classname = "item_armor_jacket",
     .on_pickup = Item_PickupArmour,
     .pickup_sound = "world/pickups/generic.wav",
     .world_model = "models/pu_icon/armor/tris.md2",
     .icon = "/pics/h_chest_lt.tga",
     .pickup_name = "Jacket Armor",
     .count_digits = 3,
     .flags = ITEM_ARMOUR,
     .armour = &g_armour_medium,
     .kind = ARMOUR_JACKET,
     .precache = ""},
    // 3
    {.classname = "item_armor_legs",
     .on_pickup = Item_PickupArmour,
     .pickup_sound = "world/pickups/generic.wav",
     .world_model = "models/pu_icon/armor_lo/armor_lo.md2",
     .icon = "/pics/h_pants_lt.tga",
     .pickup_name = "Legs Armor",
     .count_digits = 3,
     .flags = ITEM_ARMOUR,
     .armour = &g_armour_light,
     .kind = ARMOUR_LEGS,
     .precache = ""},
    // 4
    {.classname = "item_armor_helmet_heavy",
     .on_pickup = Item_PickupArmour,
     .pickup_sound = "world/pickups/generic.wav",
     .world_model = "models/pu_icon/armor_head/armor_head_hd.md2",
     .icon = "/pics/h_helmet_hvy.tga",
     .pickup_name = "Helmet Armor Heavy",
     .count_digits = 3,
     .flags = ITEM_ARMOUR,
     .armour = &g_armour_heavy,
     .kind = ARMOUR_HELMET,
     .precache = ""},
    // 5
    {.classname = "item_armor_jacket_heavy",
     .on_pickup = Item_PickupArmour,
     .pickup_sound = "world/pickups/generic.wav",
     .world_model = "models/pu_icon/armor/armorhdtop.md2",
     .icon = "/pics/h_chest_hvy.tga",
     .pickup_name = "Jacket Armor Heavy",
     .count_digits = 3,
     .flags = ITEM_ARMOUR,
     .armour = &g_armour_medium,
     .kind = ARMOUR_JACKET,
     .precache = ""},
    // 6
    {.classname = "item_armor_legs_heavy",
     .on_pickup = Item_PickupArmour,
     .pickup_sound = "world/pickups/generic.wav",
     .world_model = "models/pu_icon/armor_lo/armor_lo_hd.md2",
     .icon = "/pics/h_pants_hvy.tga",
     .pickup_name = "Legs Armor Heavy",
     .count_digits = 3,
     .flags = ITEM_ARMOUR,
     .armour = &g_armour_light,
     .kind = ARMOUR_LEGS,
     .precache = ""},
    // 7 to 16: the weapons; the player code gives them their pickup, use, drop
    // and weapon think when the game starts (Weapon_BindItems).
    // 7
    {.classname = "weapon_blackjack",
     .pickup_sound = "misc/w_pkup.wav",
     .view_model = "models/weapons/blakjak/blakjak.mdx",
     .icon = "h_pipe",
     .pickup_name = "Pipe",
     .flags = ITEM_WEAPON | ITEM_STAY_COOP,
     .precache = "weapons/melee/swing.wav"},
    // 8
    {.classname = "weapon_crowbar",
     .pickup_sound = "misc/w_pkup.wav",
     .world_model = "models/weapons/g_crowbar/tris.md2",
     .world_effects = EF_WEAPON_WORLD,
     .view_model = "models/weapons/crowbar/crowbar.mdx",
     .icon = "/pics/h_cbar.tga",
     .pickup_name = "Crowbar",
     .flags = ITEM_WEAPON | ITEM_STAY_COOP,
     .precache = "weapons/melee/swing.wav"},
    // 9
    {.classname = "weapon_pistol",
     .pickup_sound = "misc/w_pkup.wav",
     .world_model = "models/weapons/g_pistol/tris.md2",
     .world_effects = EF_WEAPON_WORLD,
     .view_model = "models/weapons/v_colt/pistol.mdx",
     .icon = "/pics/h_pistol.tga",
     .pickup_name = "Pistol",
     .quantity = 1,
     .ammo_name = "Bullets",
     .flags = ITEM_WEAPON | ITEM_STAY_COOP,
     .precache = ""},
    // 10
    {.classname = "weapon_spistol",
     .pickup_sound = "misc/w_pkup.wav",
     .world_model = "models/weapons/silencer_mdx/pistol.mdx",
     .world_effects = EF_WEAPON_WORLD,
     .view_model = "models/weapons/silencer_mdx/pistol.mdx",
     .icon = "/pics/h_silencer.tga",
     .pickup_name = "SPistol",
     .quantity = 1,
     .ammo_name = "Bullets",
     .flags = ITEM_WEAPON | ITEM_STAY_COOP | ITEM_SILENCED,
     .precache = "weapons/pistol/silencer.wav weapons/pistol/silencerattatch.wav"},
    // 11
    {.classname = "weapon_shotgun",
     .pickup_sound = "misc/w_pkup.wav",
     .world_model = "models/weapons/g_shotgun/tris.md2",
     .world_effects = EF_WEAPON_WORLD,
     .view_model = "models/weapons/shotgun/shotgun.mdx",
     .icon = "/pics/h_shotgun.tga",
     .pickup_name = "Shotgun",
     .quantity = 1,
     .ammo_name = "Shells",
     .flags = ITEM_WEAPON | ITEM_STAY_COOP,
     .precache = "weapons/shotgun/shotgf1b.wav weapons/shotgun/shotgr1b.wav"},
    // 12
    {.classname = "weapon_tommygun",
     .pickup_sound = "misc/w_pkup.wav",
     .world_model = "models/weapons/g_tomgun/tris.md2",
     .world_effects = EF_WEAPON_WORLD,
     .view_model = "models/weapons/v_tomgun/tomgun.mdx",
     .icon = "/pics/h_tgun.tga",
     .pickup_name = "Tommygun",
     .quantity = 1,
     .ammo_name = "Bullets",
     .flags = ITEM_WEAPON | ITEM_STAY_COOP,
     .precache = "weapons/machinegun/machgf1b.wav"},
    // 13
    {.classname = "weapon_heavymachinegun",
     .pickup_sound = "misc/w_pkup.wav",
     .world_model = "models/weapons/g_hmg/tris.md2",
     .world_effects = EF_WEAPON_WORLD,
     .view_model = "models/weapons/v_hmg/hmg.mdx",
     .icon = "/pics/h_hmg.tga",
     .pickup_name = "Heavy machinegun",
     .quantity = 1,
     .ammo_name = "308cal",
     .flags = ITEM_WEAPON | ITEM_STAY_COOP,
     .precache = ""},
    // 14
    {.classname = "weapon_grenadelauncher",
     .pickup_sound = "misc/w_pkup.wav",
     .world_model = "models/weapons/g_grenade_launcher/tris.md2",
     .world_effects = EF_WEAPON_WORLD,
     .view_model = "models/weapons/v_grenade_launcher/grenade_launcher.mdx",
     .icon = "/pics/h_grenade_l.tga",
     .pickup_name = "Grenade Launcher",
     .quantity = 1,
     .ammo_name = "Grenades",
     .flags = ITEM_WEAPON | ITEM_STAY_COOP,
     .precache = ""},
    // 15
    {.classname = "weapon_bazooka",
     .pickup_sound = "misc/w_pkup.wav",
     .world_model = "models/weapons/g_rocket_launcher/tris.md2",
     .world_effects = EF_WEAPON_WORLD,
     .view_model = "models/weapons/v_rocket_launcher/rlaunch.mdx",
     .icon = "/pics/h_bazooka.tga",
     .pickup_name = "Bazooka",
     .quantity = 1,
     .ammo_name = "Rockets",
     .flags = ITEM_WEAPON | ITEM_STAY_COOP,
     .precache = "models/props/glass/glass2.md2"},
    // 16
    {.classname = "weapon_flamethrower",
     .pickup_sound = "misc/w_pkup.wav",
     .world_model = "models/pu_icon/flame_shell/tris.md2",
     .world_effects = EF_WEAPON_WORLD,
     .view_model = "models/weapons/v_flamegun/flamegun.mdx",
     .icon = "/pics/h_flamethrower.tga",
     .pickup_name = "FlameThrower",
     .quantity = 2,
     .ammo_name = "Gas",
     .flags = ITEM_WEAPON | ITEM_STAY_COOP,
     .precache = ""},
    // 17
    {.classname = "ammo_grenades",
     .on_pickup = Item_PickupAmmo,
     .on_use = Item_UseNothing,
     .on_drop = Item_DropAmmo,
     .pickup_sound = "world/pickups/ammo.wav",
     .world_model = "models/pu_icon/grenade/tris.md2",
     .icon = "/pics/h_grenade.tga",
     .pickup_name = "Grenades",
     .count_digits = 3,
     .quantity = 3,
     .flags = ITEM_AMMO,
     .kind = AMMO_GRENADES,
     .precache = ""},
    // 18
    {.classname = "ammo_shells",
     .on_pickup = Item_PickupAmmo,
     .on_use = Item_UseNothing,
     .on_drop = Item_DropAmmo,
     .pickup_sound = "world/pickups/ammo.wav",
     .world_model = "models/pu_icon/shotgun_shell/tris.md2",
     .icon = "/pics/h_shots.tga",
     .pickup_name = "Shells",
     .count_digits = 3,
     .quantity = 10,
     .flags = ITEM_AMMO,
     .kind = AMMO_SHELLS,
     .precache = ""},
    // 19
    {.classname = "ammo_bullets",
     .on_pickup = Item_PickupAmmo,
     .on_use = Item_UseNothing,
     .on_drop = Item_DropAmmo,
     .pickup_sound = "world/pickups/ammo.wav",
     .world_model = "models/pu_icon/pclip/tris.md2",
     .icon = "/pics/h_bullet.tga",
     .pickup_name = "Bullets",
     .count_digits = 3,
     .quantity = 20,
     .flags = ITEM_AMMO,
     .kind = AMMO_BULLETS,
     .precache = ""},
    // 20
    {.classname = "ammo_rockets",
     .on_pickup = Item_PickupAmmo,
     .on_use = Item_UseNothing,
     .on_drop = Item_DropAmmo,
     .pickup_sound = "world/pickups/ammo.wav",
     .world_model = "models/pu_icon/rocket/tris.md2",
     .icon = "/pics/h_missle.tga",
     .pickup_name = "Rockets",
     .count_digits = 3,
     .quantity = 5,
     .flags = ITEM_AMMO,
     .kind = AMMO_ROCKETS,
     .precache = ""},
    // 21
    {.classname = "ammo_308",
     .on_pickup = Item_PickupAmmo,
     .on_use = Item_UseNothing,
     .on_drop = Item_DropAmmo,
     .pickup_sound = "misc/w_pkup.wav",
     .world_model = "models/pu_icon/hmgclip/tris.md2",
     .icon = "/pics/h_hmg_clip.tga",
     .pickup_name = "308cal",
     .count_digits = 3,
     .quantity = 30,
     .flags = ITEM_AMMO,
     .kind = AMMO_308CAL,
     .precache = ""},
    // 22
    {.classname = "ammo_cylinder",
     .on_pickup = Item_PickupCylinder,
     .on_use = Item_UseNothing,
     .on_drop = Item_DropAmmo,
     .pickup_sound = "world/pickups/ammo.wav",
     .world_model = "models/pu_icon/tgclip/tris.md2",
     .icon = "/pics/h_tclip.tga",
     .pickup_name = "Cylinder",
     .count_digits = 3,
     .quantity = 50,
     .flags = ITEM_AMMO | ITEM_MARKED,
     .kind = AMMO_BULLETS,
     .precache = ""},
    // 23
    {.classname = "ammo_flametank",
     .on_pickup = Item_PickupAmmo,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/ammo.wav",
     .world_model = "models/pu_icon/flametank/tris.md2",
     .icon = "/pics/h_ftank.tga",
     .pickup_name = "Gas",
     .count_digits = 2,
     .quantity = 50,
     .flags = ITEM_AMMO,
     .kind = AMMO_GAS,
     .precache = ""},
    // 24
    {.classname = "item_coil",
     .on_pickup = Item_PickupKey,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/coil.wav",
     .world_model = "models/pu_icon/coil/tris.md2",
     .icon = "/pics/h_coil.tga",
     .pickup_name = "Coil",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 25
    {.classname = "item_lizzyhead",
     .on_pickup = Item_PickupKey,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/lizzyhead.wav",
     .world_model = "models/pu_icon/head/head.mdx",
     .icon = "/pics/h_lizzyhead.tga",
     .pickup_name = "Lizzy Head",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 26
    {.classname = "item_cashroll",
     .on_pickup = Item_PickupCash,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/cash.wav",
     .world_model = "models/pu_icon/cash/tris.md2",
     .icon = "/pics/hh_money.tga",
     .pickup_name = "Cash",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 27
    {.classname = "item_cashbaglarge",
     .on_pickup = Item_PickupCash,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/cash.wav",
     .world_model = "models/pu_icon/money/money_lg.md2",
     .icon = "/pics/hh_money.tga",
     .pickup_name = "Large Cash Bag",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 28
    {.classname = "item_cashbagsmall",
     .on_pickup = Item_PickupCash,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/cash.wav",
     .world_model = "models/pu_icon/money/money_sm.md2",
     .icon = "/pics/hh_money.tga",
     .pickup_name = "Small Cash Bag",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 29
    {.classname = "item_battery",
     .on_pickup = Item_PickupKey,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/generic.wav",
     .world_model = "models/pu_icon/battery/tris.md2",
     .icon = "/pics/h_bat.tga",
     .pickup_name = "Battery",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 30
    {.classname = "item_jetpack",
     .on_pickup = Item_PickupJetpack,
     .on_use = Item_UseJetpack,
     .pickup_sound = "world/pickups/generic.wav",
     .world_model = "models/items/misc/jetpack/jetpack.mdx",
     .icon = "/pics/h_jetpack.tga",
     .pickup_name = "Jet Pack",
     .flags = ITEM_STAY_COOP | ITEM_MARKED,
     .precache = ""},
    // 31
    {.classname = "item_health_sm",
     .on_pickup = Item_PickupSmallHealth,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/health.wav",
     .world_model = "models/pu_icon/health_s/tris.md2",
     .icon = "/pics/h_smed.tga",
     .pickup_name = "Small Health",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 32
    {.classname = "item_health_lg",
     .on_pickup = Item_PickupLargeHealth,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/health.wav",
     .world_model = "models/pu_icon/health/tris.md2",
     .icon = "/pics/h_lmed.tga",
     .pickup_name = "Large Health",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 33
    {.classname = "item_flashlight",
     .on_pickup = Item_PickupKey,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/generic.wav",
     .world_model = "models/pu_icon/f_light/tris.md2",
     .icon = "/pics/h_flashl.tga",
     .pickup_name = "Flashlight",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_KEPT,
     .precache = ""},
    // 34
    {.classname = "item_watch",
     .on_pickup = Item_PickupKey,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/generic.wav",
     .world_model = "models/pu_icon/watch/tris.md2",
     .icon = "/pics/h_watch.tga",
     .pickup_name = "Watch",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 35
    {.classname = "item_whiskey",
     .on_pickup = Item_PickupKey,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/generic.wav",
     .world_model = "models/pu_icon/whiskey/tris.md2",
     .icon = "/pics/h_bottle.tga",
     .pickup_name = "Whiskey",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 36
    {.classname = "item_pack",
     .on_pickup = Item_PickupPack,
     .pickup_sound = "world/pickups/generic.wav",
     .world_model = "models/pu_icon/backpack/tris.md2",
     .icon = "/pics/h_backpack.tga",
     .pickup_name = "Ammo Pack",
     .count_digits = 2,
     .quantity = 180,
     .flags = ITEM_UNIT_KEPT | ITEM_MARKED,
     .precache = ""},
    // 37
    {.classname = "item_adrenaline",
     .on_pickup = Item_PickupAdrenaline,
     .pickup_sound = "world/pickups/health.wav",
     .world_model = "models/pu_icon/adrenaline/tris.md2",
     .icon = "/pics/h_smed.tga",
     .pickup_name = "Adrenaline",
     .count_digits = 2,
     .quantity = 60,
     .flags = ITEM_MARKED,
     .precache = ""},
    // 38
    {.classname = "key_fuse",
     .on_pickup = Item_PickupKey,
     .pickup_sound = "world/pickups/coil.wav",
     .world_model = "models/pu_icon/fuse/tris.md2",
     .icon = "/pics/h_fuse.tga",
     .pickup_name = "Fuse",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 39
    {.classname = "item_safedocs",
     .on_pickup = Item_PickupKey,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/generic.wav",
     .world_model = "models/pu_icon/folder/tris.md2",
     .icon = "/pics/h_safedocs.tga",
     .pickup_name = "Safe docs",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 40
    {.classname = "item_valve",
     .on_pickup = Item_PickupKey,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/generic.wav",
     .world_model = "models/pu_icon/valve/tris.md2",
     .icon = "/pics/h_valve.tga",
     .pickup_name = "Valve",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 41
    {.classname = "item_oilcan",
     .on_pickup = Item_PickupKey,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/generic.wav",
     .world_model = "models/pu_icon/oilcan/tris.md2",
     .icon = "/pics/h_oilcan.tga",
     .pickup_name = "Oil Can",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 42
    {.classname = "key_key1",
     .on_pickup = Item_PickupKey,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/keys.wav",
     .world_model = "models/pu_icon/key/key_a.md2",
     .icon = "/pics/h_key.tga",
     .pickup_name = "StoreRoomKey",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 43
    {.classname = "key_key2",
     .on_pickup = Item_PickupKey,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/keys.wav",
     .world_model = "models/pu_icon/key/key_b.md2",
     .icon = "/pics/h_key.tga",
     .pickup_name = "Electrical_Room",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 44
    {.classname = "key_key3",
     .on_pickup = Item_PickupKey,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/keys.wav",
     .world_model = "models/pu_icon/key/key_c.md2",
     .icon = "/pics/h_key.tga",
     .pickup_name = "Chem_Plant_Key",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 45
    {.classname = "key_key4",
     .on_pickup = Item_PickupKey,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/keys.wav",
     .world_model = "models/pu_icon/key/key_c.md2",
     .icon = "/pics/h_key.tga",
     .pickup_name = "Bridge_Key",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 46
    {.classname = "key_key5",
     .on_pickup = Item_PickupKey,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/keys.wav",
     .world_model = "models/pu_icon/key/key_c.md2",
     .icon = "/pics/h_key.tga",
     .pickup_name = "Shipyard_Key",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 47
    {.classname = "key_key6",
     .on_pickup = Item_PickupKey,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/keys.wav",
     .world_model = "models/pu_icon/key/key_c.md2",
     .icon = "/pics/h_key.tga",
     .pickup_name = "Warehouse_Key",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 48
    {.classname = "key_key7",
     .on_pickup = Item_PickupKey,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/keys.wav",
     .world_model = "models/pu_icon/key/key_c.md2",
     .icon = "/pics/h_key.tga",
     .pickup_name = "Shop_Key",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 49
    {.classname = "key_key8",
     .on_pickup = Item_PickupKey,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/keys.wav",
     .world_model = "models/pu_icon/key/key_c.md2",
     .icon = "/pics/h_ticket.tga",
     .pickup_name = "Ticket",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 50
    {.classname = "key_key9",
     .on_pickup = Item_PickupKey,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/keys.wav",
     .world_model = "models/pu_icon/key/key_c.md2",
     .icon = "/pics/h_key.tga",
     .pickup_name = "Office_Key",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 51
    {.classname = "key_key10",
     .on_pickup = Item_PickupKey,
     .on_use = Item_UseNothing,
     .pickup_sound = "world/pickups/keys.wav",
     .world_model = "models/pu_icon/key/key_c.md2",
     .icon = "/pics/h_key.tga",
     .pickup_name = "Key10",
     .count_digits = 2,
     .flags = ITEM_STAY_COOP | ITEM_UNIT_LOST | ITEM_MARKED,
     .precache = ""},
    // 52
    {.on_pickup = Item_PickupPistolMod,
     .pickup_sound = "misc/w_pkup.wav",
     .pickup_name = "Pistol_Mods",
     .count_digits = 3,
     .flags = ITEM_MARKED,
     .precache = ""},
};
// clang-format on

void Item_SetCount() {
    // The count includes the empty record 0, so it is one past the highest index and not the
    // number of usable items.
    game.num_items = GAME_ITEM_COUNT;
}

namespace {

// Gives the loop bound for every table scan here. A count outside 1 to GAME_ITEM_COUNT is replaced
// by the full table size, so lookups work before Item_SetCount has run, when the count may still
// be zero, and a count that is too large cannot carry a scan past the end of g_items.
int ItemCount() {
    // With num_items at 0, at -1 or at GAME_ITEM_COUNT + 1 the result is GAME_ITEM_COUNT. A
    // smaller positive count is taken as it stands: 10 would limit the scans to records 0 to 9.
    return game.num_items > 0 && game.num_items <= GAME_ITEM_COUNT ? game.num_items : GAME_ITEM_COUNT;
}

// Registers one asset from a precache list, choosing the engine call by the last three letters of
// its path. `word` points into the middle of the list and is not terminated at `length`, which is
// why the length is passed separately and the text is copied before use. The item serves only to
// name the culprit in the error message.
void RegisterWord(ItemDef* item, const char* word, size_t length) {
    // The upper limit leaves room for the terminator: 63 characters plus the zero byte fill
    // name[64] exactly. The lower limit is the shortest useful path, one letter, a dot and three
    // letters of ending, and it also keeps the `length - 3` below from reaching in front of the
    // buffer. An empty word, as two blanks in a row would produce, has length 0 and lands here
    // too.
    if (length >= 64 || length < 5) {
        // The message carries the item's classname, not the bad word. Empty text replaces a null
        // classname because printing a null pointer through %s is undefined.
        g_engine.game_error("PrecacheItem: %s has bad precache string", item->classname ? item->classname : "");
        // Needed in case game_error comes back: the copy below must not run with a length that
        // failed the test.
        return;
    }
    // This buffer lives only until the function returns, so the engine calls below must not hold
    // on to the pointer they are given.
    char name[64];
    std::memcpy(name, word, length);
    // The copy takes only the characters of the word, so the terminator has to be added before any
    // of the string comparisons.
    name[length] = '\0';
    // Points at the last three characters. For "weapons/melee/swing.wav", 23 characters long, it
    // is name + 20 and reads "wav".
    const char* ending = name + length - 3;
    // Sprites (sp2) go through the same registration call as the two model formats. The comparison
    // is exact, so endings in the table have to be written in lower case.
    if (std::strcmp(ending, "md2") == 0 || std::strcmp(ending, "mdx") == 0 || std::strcmp(ending, "sp2") == 0) {
        g_engine.register_model(name);
    } else if (std::strcmp(ending, "wav") == 0) {
        g_engine.register_sound(name);
    }
    // Standing apart from the chain above makes no difference to the result, since an ending can
    // equal only one of the five strings. At most one engine call is made per word, and a word
    // with some other ending registers nothing and raises no error.
    if (std::strcmp(ending, "pcx") == 0) {
        g_engine.register_image(name);
    }
}

}  // namespace

// Scans the table in index order and returns the first match, or null for a null name or no match.
// Callers must test the result before using it. The pointer is good for Item_Index, which
// subtracts the table's start from it.
ItemDef* Item_FindByClassname(const char* classname) {
    if (!classname) {
        return nullptr;
    }
    const int count = ItemCount();
    for (int i = 0; i < count; ++i) {
        // The null test has to come first, since record 0 and the pistol modification record have
        // no classname. The latter can therefore not be found here, only through Item_FindByName.
        if (g_items[i].classname && Str_ICompare(g_items[i].classname, classname) == 0) {
            return &g_items[i];
        }
    }
    return nullptr;
}

// Works like Item_FindByClassname but on pickup_name, the fixed key in the table and not the
// display name read from items.txt. It is also what links weapons to ammunition: "Rockets" passes
// over records 0 to 19 and returns record 20. Renaming an ammunition record means changing
// ammo_name in each weapon that refers to it.
ItemDef* Item_FindByName(const char* pickup_name) {
    if (!pickup_name) {
        return nullptr;
    }
    const int count = ItemCount();
    for (int i = 0; i < count; ++i) {
        // Record 0 has no pickup name, so it is skipped and can never be the result.
        if (g_items[i].pickup_name && Str_ICompare(g_items[i].pickup_name, pickup_name) == 0) {
            return &g_items[i];
        }
    }
    return nullptr;
}

// Registers the assets named directly in the record first, then those of its ammunition, then the
// words of its precache list. Nothing here remembers what was already done, so shared assets are
// passed to the engine again: the pistol, the silenced pistol and the tommygun each lead to the
// Bullets record. A null item is ignored, and the empty record 0 registers nothing because all its
// pointers are null.
void PrecacheItem(ItemDef* item) {
    if (!item) {
        return;
    }
    // Each asset is optional and tested on its own. The pipe, for example, has a view model but no
    // world model, and the armour records have no view model.
    if (item->pickup_sound) {
        g_engine.register_sound(item->pickup_sound);
    }
    if (item->world_model) {
        g_engine.register_model(item->world_model);
    }
    if (item->view_model) {
        g_engine.register_model(item->view_model);
    }
    // The icon text is passed on exactly as the table holds it, whether it is a full path such as
    // "/pics/h_cbar.tga" or a bare name such as "h_pipe".
    if (item->icon) {
        g_engine.register_image(item->icon);
    }
    // A null name and an empty one both mean the item uses no ammunition. The pointer is tested
    // before its first character is read.
    if (item->ammo_name && item->ammo_name[0]) {
        // The link is by name and is resolved on each call. A name that matches no record gives
        // null, and the ammunition is then skipped without an error.
        ItemDef* ammo = Item_FindByName(item->ammo_name);
        // The second test stops a record that names itself from recursing without end. It does not
        // look further than that, so ammunition records should go on naming no ammunition of their
        // own; as the table stands, the recursion is one level deep. For the bazooka it visits
        // "Rockets" (20), registers that record's sound, model and icon, and returns.
        if (ammo && ammo != item) {
            PrecacheItem(ammo);
        }
    }
    // Null and "" both end with nothing more to register: null returns at once, while "" fails the
    // first test of the loop. By this point the ammunition has already been handled, so the early
    // return loses nothing.
    const char* text = item->precache;
    if (!text) {
        return;
    }
    // Cuts the list at blanks and registers one word per pass. For the silenced pistol the first
    // pass finds 27 characters, "weapons/pistol/silencer.wav", and the second finds the 34 of the
    // next path. The list itself is only read, never changed, so it can be walked again on a later
    // call.
    while (*text) {
        const char* end = text;
        // Only a blank separates words. A tab or a line break would stay inside the word and
        // become part of the path.
        while (*end && *end != ' ') {
            ++end;
        }
        // The difference of the two pointers is the word's length without the blank. It is zero
        // when the list starts with a blank or has two in a row, and RegisterWord reports that as
        // an error.
        RegisterWord(item, text, static_cast<size_t>(end - text));
        // Steps over the blank, but stays on the terminator when the list is finished; adding one
        // there would read past the end of the string. A single trailing blank is harmless,
        // because the step then lands on the terminator and the loop stops.
        text = *end ? end + 1 : end;
    }
}

// Finds the record for the entity's classname and lets Item_Spawn set the entity up with it. The
// entity pointer must not be null, as it is read without a test. When no record matches, the
// entity is left untouched, so the caller can go on to try other ways of spawning it.
bool Item_SpawnFromTable(Edict* ent) {
    const int count = ItemCount();
    for (int i = 0; i < count; ++i) {
        ItemDef* item = &g_items[i];
        // Unlike Item_FindByClassname, this compares with strcmp, so letter case must match the
        // table exactly. Both null tests come before the comparison: records without a classname
        // are passed over, and an entity without one fails on every record and ends in false.
        if (!item->classname || !ent->classname || std::strcmp(item->classname, ent->classname) != 0) {
            continue;
        }
        Item_Spawn(ent, item);
        // True reports that the classname belongs to an item. Item_Spawn returns nothing, so the
        // result says nothing about how the spawn itself went. Leaving here also means that the
        // first matching record wins and the entity is spawned once.
        return true;
    }
    return false;
}
