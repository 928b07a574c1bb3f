// The item table record by record, the lookups, precaching, and the display
// names read from items.txt in packs and loose files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/items/item_pickups.h"
#include "game/items/items.h"
#include "game/services/weapon_services.h"
#include "support/game_fixture.h"

namespace {

// One hand-written row per item record, compared with the live g_items entry of the same index.
// The rows are filled by position, so the order of these fields must match the order of the values
// in EXPECTED; moving a field here means moving a column there.
struct Expected {
    // Position in g_items. The comparison goes by this number and not by the row's place in the
    // list, so a failure message names the record itself.
    int index;
    const char* classname;
    const char* pickup_name;
    ItemPickupFn on_pickup;
    ItemUseFn on_use;
    ItemUseFn on_drop;
    WeaponThinkFn on_weapon_think;
    const char* pickup_sound;
    const char* world_model;
    int world_effects;
    const char* view_model;
    const char* icon;
    int count_digits;
    int quantity;
    const char* ammo_name;
    int flags;
    // A letter stands in for the address of one of the shared armour structures, which keeps the
    // rows short; ArmourOf turns it back into a pointer. In the rows, helmets carry 'C', jackets
    // 'B' and legs 'A', for the plain and the heavy versions alike.
    char armour;   // 'A' light, 'B' medium, 'C' heavy, '-' none
    int kind;
    // File names separated by single blanks. Null and "" are different expectations: record 0 has
    // a null here, while items with nothing extra to load have an empty string.
    const char* precache;
};

// clang-format off
const Expected EXPECTED[] = {
    {0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, 0, nullptr, 0x0, '-', 0, nullptr},
    {1, "item_armor_helmet", "Helmet Armor", Item_PickupArmour, nullptr, nullptr, nullptr, "world/pickups/generic.wav", "models/pu_icon/armor_head/armor_head.md2", 0, nullptr, "/pics/h_helmet_lt.tga", 3, 0, nullptr, 0x4, 'C', 2, ""},
    {2, "item_armor_jacket", "Jacket Armor", Item_PickupArmour, nullptr, nullptr, nullptr, "world/pickups/generic.wav", "models/pu_icon/armor/tris.md2", 0, nullptr, "/pics/h_chest_lt.tga", 3, 0, nullptr, 0x4, 'B', 1, ""},
    {3, "item_armor_legs", "Legs Armor", Item_PickupArmour, nullptr, nullptr, nullptr, "world/pickups/generic.wav", "models/pu_icon/armor_lo/armor_lo.md2", 0, nullptr, "/pics/h_pants_lt.tga", 3, 0, nullptr, 0x4, 'A', 3, ""},
    {4, "item_armor_helmet_heavy", "Helmet Armor Heavy", Item_PickupArmour, nullptr, nullptr, nullptr, "world/pickups/generic.wav", "models/pu_icon/armor_head/armor_head_hd.md2", 0, nullptr, "/pics/h_helmet_hvy.tga", 3, 0, nullptr, 0x4, 'C', 2, ""},
    {5, "item_armor_jacket_heavy", "Jacket Armor Heavy", Item_PickupArmour, nullptr, nullptr, nullptr, "world/pickups/generic.wav", "models/pu_icon/armor/armorhdtop.md2", 0, nullptr, "/pics/h_chest_hvy.tga", 3, 0, nullptr, 0x4, 'B', 1, ""},
    {6, "item_armor_legs_heavy", "Legs Armor Heavy", Item_PickupArmour, nullptr, nullptr, nullptr, "world/pickups/generic.wav", "models/pu_icon/armor_lo/armor_lo_hd.md2", 0, nullptr, "/pics/h_pants_hvy.tga", 3, 0, nullptr, 0x4, 'A', 3, ""},
    {7, "weapon_blackjack", "Pipe", nullptr, Weapon_Use, nullptr, Weapon_PipeThink, "misc/w_pkup.wav", nullptr, 0, "models/weapons/blakjak/blakjak.mdx", "h_pipe", 0, 0, nullptr, 0x9, '-', 0, "weapons/melee/swing.wav"},
    {8, "weapon_crowbar", "Crowbar", Weapon_Pickup, Weapon_Use, Weapon_Drop, Weapon_CrowbarThink, "misc/w_pkup.wav", "models/weapons/g_crowbar/tris.md2", 0x4000000, "models/weapons/crowbar/crowbar.mdx", "/pics/h_cbar.tga", 0, 0, nullptr, 0x9, '-', 0, "weapons/melee/swing.wav"},
    {9, "weapon_pistol", "Pistol", Weapon_Pickup, Weapon_Use, Weapon_Drop, Weapon_PistolThink, "misc/w_pkup.wav", "models/weapons/g_pistol/tris.md2", 0x4000000, "models/weapons/v_colt/pistol.mdx", "/pics/h_pistol.tga", 0, 1, "Bullets", 0x9, '-', 0, ""},
    {10, "weapon_spistol", "SPistol", Weapon_Pickup, Weapon_Use, Weapon_Drop, Weapon_SPistolThink, "misc/w_pkup.wav", "models/weapons/silencer_mdx/pistol.mdx", 0x4000000, "models/weapons/silencer_mdx/pistol.mdx", "/pics/h_silencer.tga", 0, 1, "Bullets", 0x89, '-', 0, "weapons/pistol/silencer.wav weapons/pistol/silencerattatch.wav"},
    {11, "weapon_shotgun", "Shotgun", Weapon_Pickup, Weapon_UseWithAmmo, Weapon_Drop, Weapon_ShotgunThink, "misc/w_pkup.wav", "models/weapons/g_shotgun/tris.md2", 0x4000000, "models/weapons/shotgun/shotgun.mdx", "/pics/h_shotgun.tga", 0, 1, "Shells", 0x9, '-', 0, "weapons/shotgun/shotgf1b.wav weapons/shotgun/shotgr1b.wav"},
    {12, "weapon_tommygun", "Tommygun", Weapon_Pickup, Weapon_UseWithAmmo, Weapon_Drop, Weapon_TommygunThink, "misc/w_pkup.wav", "models/weapons/g_tomgun/tris.md2", 0x4000000, "models/weapons/v_tomgun/tomgun.mdx", "/pics/h_tgun.tga", 0, 1, "Bullets", 0x9, '-', 0, "weapons/machinegun/machgf1b.wav"},
    {13, "weapon_heavymachinegun", "Heavy machinegun", Weapon_Pickup, Weapon_UseWithAmmo, Weapon_Drop, Weapon_HeavyMachinegunThink, "misc/w_pkup.wav", "models/weapons/g_hmg/tris.md2", 0x4000000, "models/weapons/v_hmg/hmg.mdx", "/pics/h_hmg.tga", 0, 1, "308cal", 0x9, '-', 0, ""},
    {14, "weapon_grenadelauncher", "Grenade Launcher", Weapon_Pickup, Weapon_UseWithAmmo, Weapon_Drop, Weapon_GrenadeLauncherThink, "misc/w_pkup.wav", "models/weapons/g_grenade_launcher/tris.md2", 0x4000000, "models/weapons/v_grenade_launcher/grenade_launcher.mdx", "/pics/h_grenade_l.tga", 0, 1, "Grenades", 0x9, '-', 0, ""},
    {15, "weapon_bazooka", "Bazooka", Weapon_Pickup, Weapon_UseWithAmmo, Weapon_Drop, Weapon_BazookaThink, "misc/w_pkup.wav", "models/weapons/g_rocket_launcher/tris.md2", 0x4000000, "models/weapons/v_rocket_launcher/rlaunch.mdx", "/pics/h_bazooka.tga", 0, 1, "Rockets", 0x9, '-', 0, "models/props/glass/glass2.md2"},
    {16, "weapon_flamethrower", "FlameThrower", Weapon_Pickup, Weapon_UseWithAmmo, Weapon_Drop, Weapon_FlameThrowerThink, "misc/w_pkup.wav", "models/pu_icon/flame_shell/tris.md2", 0x4000000, "models/weapons/v_flamegun/flamegun.mdx", "/pics/h_flamethrower.tga", 0, 2, "Gas", 0x9, '-', 0, ""},
    {17, "ammo_grenades", "Grenades", Item_PickupAmmo, Item_UseNothing, Item_DropAmmo, nullptr, "world/pickups/ammo.wav", "models/pu_icon/grenade/tris.md2", 0, nullptr, "/pics/h_grenade.tga", 3, 3, nullptr, 0x2, '-', 3, ""},
    {18, "ammo_shells", "Shells", Item_PickupAmmo, Item_UseNothing, Item_DropAmmo, nullptr, "world/pickups/ammo.wav", "models/pu_icon/shotgun_shell/tris.md2", 0, nullptr, "/pics/h_shots.tga", 3, 10, nullptr, 0x2, '-', 1, ""},
    {19, "ammo_bullets", "Bullets", Item_PickupAmmo, Item_UseNothing, Item_DropAmmo, nullptr, "world/pickups/ammo.wav", "models/pu_icon/pclip/tris.md2", 0, nullptr, "/pics/h_bullet.tga", 3, 20, nullptr, 0x2, '-', 0, ""},
    {20, "ammo_rockets", "Rockets", Item_PickupAmmo, Item_UseNothing, Item_DropAmmo, nullptr, "world/pickups/ammo.wav", "models/pu_icon/rocket/tris.md2", 0, nullptr, "/pics/h_missle.tga", 3, 5, nullptr, 0x2, '-', 2, ""},
    {21, "ammo_308", "308cal", Item_PickupAmmo, Item_UseNothing, Item_DropAmmo, nullptr, "misc/w_pkup.wav", "models/pu_icon/hmgclip/tris.md2", 0, nullptr, "/pics/h_hmg_clip.tga", 3, 30, nullptr, 0x2, '-', 5, ""},
    {22, "ammo_cylinder", "Cylinder", Item_PickupCylinder, Item_UseNothing, Item_DropAmmo, nullptr, "world/pickups/ammo.wav", "models/pu_icon/tgclip/tris.md2", 0, nullptr, "/pics/h_tclip.tga", 3, 50, nullptr, 0x102, '-', 0, ""},
    {23, "ammo_flametank", "Gas", Item_PickupAmmo, Item_UseNothing, nullptr, nullptr, "world/pickups/ammo.wav", "models/pu_icon/flametank/tris.md2", 0, nullptr, "/pics/h_ftank.tga", 2, 50, nullptr, 0x2, '-', 4, ""},
    {24, "item_coil", "Coil", Item_PickupKey, Item_UseNothing, nullptr, nullptr, "world/pickups/coil.wav", "models/pu_icon/coil/tris.md2", 0, nullptr, "/pics/h_coil.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {25, "item_lizzyhead", "Lizzy Head", Item_PickupKey, Item_UseNothing, nullptr, nullptr, "world/pickups/lizzyhead.wav", "models/pu_icon/head/head.mdx", 0, nullptr, "/pics/h_lizzyhead.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {26, "item_cashroll", "Cash", Item_PickupCash, Item_UseNothing, nullptr, nullptr, "world/pickups/cash.wav", "models/pu_icon/cash/tris.md2", 0, nullptr, "/pics/hh_money.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {27, "item_cashbaglarge", "Large Cash Bag", Item_PickupCash, Item_UseNothing, nullptr, nullptr, "world/pickups/cash.wav", "models/pu_icon/money/money_lg.md2", 0, nullptr, "/pics/hh_money.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {28, "item_cashbagsmall", "Small Cash Bag", Item_PickupCash, Item_UseNothing, nullptr, nullptr, "world/pickups/cash.wav", "models/pu_icon/money/money_sm.md2", 0, nullptr, "/pics/hh_money.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {29, "item_battery", "Battery", Item_PickupKey, Item_UseNothing, nullptr, nullptr, "world/pickups/generic.wav", "models/pu_icon/battery/tris.md2", 0, nullptr, "/pics/h_bat.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {30, "item_jetpack", "Jet Pack", Item_PickupJetpack, Item_UseJetpack, nullptr, nullptr, "world/pickups/generic.wav", "models/items/misc/jetpack/jetpack.mdx", 0, nullptr, "/pics/h_jetpack.tga", 0, 0, nullptr, 0x108, '-', 0, ""},
    {31, "item_health_sm", "Small Health", Item_PickupSmallHealth, Item_UseNothing, nullptr, nullptr, "world/pickups/health.wav", "models/pu_icon/health_s/tris.md2", 0, nullptr, "/pics/h_smed.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {32, "item_health_lg", "Large Health", Item_PickupLargeHealth, Item_UseNothing, nullptr, nullptr, "world/pickups/health.wav", "models/pu_icon/health/tris.md2", 0, nullptr, "/pics/h_lmed.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {33, "item_flashlight", "Flashlight", Item_PickupKey, Item_UseNothing, nullptr, nullptr, "world/pickups/generic.wav", "models/pu_icon/f_light/tris.md2", 0, nullptr, "/pics/h_flashl.tga", 2, 0, nullptr, 0x48, '-', 0, ""},
    {34, "item_watch", "Watch", Item_PickupKey, Item_UseNothing, nullptr, nullptr, "world/pickups/generic.wav", "models/pu_icon/watch/tris.md2", 0, nullptr, "/pics/h_watch.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {35, "item_whiskey", "Whiskey", Item_PickupKey, Item_UseNothing, nullptr, nullptr, "world/pickups/generic.wav", "models/pu_icon/whiskey/tris.md2", 0, nullptr, "/pics/h_bottle.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {36, "item_pack", "Ammo Pack", Item_PickupPack, nullptr, nullptr, nullptr, "world/pickups/generic.wav", "models/pu_icon/backpack/tris.md2", 0, nullptr, "/pics/h_backpack.tga", 2, 180, nullptr, 0x140, '-', 0, ""},
    {37, "item_adrenaline", "Adrenaline", Item_PickupAdrenaline, nullptr, nullptr, nullptr, "world/pickups/health.wav", "models/pu_icon/adrenaline/tris.md2", 0, nullptr, "/pics/h_smed.tga", 2, 60, nullptr, 0x100, '-', 0, ""},
    {38, "key_fuse", "Fuse", Item_PickupKey, nullptr, nullptr, nullptr, "world/pickups/coil.wav", "models/pu_icon/fuse/tris.md2", 0, nullptr, "/pics/h_fuse.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {39, "item_safedocs", "Safe docs", Item_PickupKey, Item_UseNothing, nullptr, nullptr, "world/pickups/generic.wav", "models/pu_icon/folder/tris.md2", 0, nullptr, "/pics/h_safedocs.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {40, "item_valve", "Valve", Item_PickupKey, Item_UseNothing, nullptr, nullptr, "world/pickups/generic.wav", "models/pu_icon/valve/tris.md2", 0, nullptr, "/pics/h_valve.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {41, "item_oilcan", "Oil Can", Item_PickupKey, Item_UseNothing, nullptr, nullptr, "world/pickups/generic.wav", "models/pu_icon/oilcan/tris.md2", 0, nullptr, "/pics/h_oilcan.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {42, "key_key1", "StoreRoomKey", Item_PickupKey, Item_UseNothing, nullptr, nullptr, "world/pickups/keys.wav", "models/pu_icon/key/key_a.md2", 0, nullptr, "/pics/h_key.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {43, "key_key2", "Electrical_Room", Item_PickupKey, Item_UseNothing, nullptr, nullptr, "world/pickups/keys.wav", "models/pu_icon/key/key_b.md2", 0, nullptr, "/pics/h_key.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {44, "key_key3", "Chem_Plant_Key", Item_PickupKey, Item_UseNothing, nullptr, nullptr, "world/pickups/keys.wav", "models/pu_icon/key/key_c.md2", 0, nullptr, "/pics/h_key.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {45, "key_key4", "Bridge_Key", Item_PickupKey, Item_UseNothing, nullptr, nullptr, "world/pickups/keys.wav", "models/pu_icon/key/key_c.md2", 0, nullptr, "/pics/h_key.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {46, "key_key5", "Shipyard_Key", Item_PickupKey, Item_UseNothing, nullptr, nullptr, "world/pickups/keys.wav", "models/pu_icon/key/key_c.md2", 0, nullptr, "/pics/h_key.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {47, "key_key6", "Warehouse_Key", Item_PickupKey, Item_UseNothing, nullptr, nullptr, "world/pickups/keys.wav", "models/pu_icon/key/key_c.md2", 0, nullptr, "/pics/h_key.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {48, "key_key7", "Shop_Key", Item_PickupKey, Item_UseNothing, nullptr, nullptr, "world/pickups/keys.wav", "models/pu_icon/key/key_c.md2", 0, nullptr, "/pics/h_key.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {49, "key_key8", "Ticket", Item_PickupKey, Item_UseNothing, nullptr, nullptr, "world/pickups/keys.wav", "models/pu_icon/key/key_c.md2", 0, nullptr, "/pics/h_ticket.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {50, "key_key9", "Office_Key", Item_PickupKey, Item_UseNothing, nullptr, nullptr, "world/pickups/keys.wav", "models/pu_icon/key/key_c.md2", 0, nullptr, "/pics/h_key.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {51, "key_key10", "Key10", Item_PickupKey, Item_UseNothing, nullptr, nullptr, "world/pickups/keys.wav", "models/pu_icon/key/key_c.md2", 0, nullptr, "/pics/h_key.tga", 2, 0, nullptr, 0x118, '-', 0, ""},
    {52, nullptr, "Pistol_Mods", Item_PickupPistolMod, nullptr, nullptr, nullptr, "misc/w_pkup.wav", nullptr, 0, nullptr, nullptr, 3, 0, nullptr, 0x100, '-', 0, ""},
};
// clang-format on

void ExpectText(const char* actual, const char* expected, const char* field, int index) {
    // Compares text by content while keeping null apart from the empty string. The field name and
    // record index go into each message, because one test calls this for several hundred values.
    if (!expected) {
        // An expected null is met by a null pointer alone; a record holding "" fails here.
        EXPECT_EQ(actual, nullptr) << field << " of " << index;
    } else {
        // The assertion leaves this helper and not the test that called it, so a missing string is
        // reported once and the caller goes on to the record's other fields.
        ASSERT_NE(actual, nullptr) << field << " of " << index;
        EXPECT_STREQ(actual, expected) << field << " of " << index;
    }
}

// Gives the address of the shared structure for a letter of the Expected table. '-' and any other
// character give null, which is what a record without armour must hold.
const ArmourDef* ArmourOf(char letter) {
    switch (letter) {
        case 'A': return &g_armour_light;
        case 'B': return &g_armour_medium;
        case 'C': return &g_armour_heavy;
        default: return nullptr;
    }
}

// The table as the started game holds it: the weapons' records take their
// callbacks from the player code at game start.
class ItemTableTest : public GameTest {};

// Walks the expected rows and checks every listed field of the matching record. Callbacks are
// compared by address and texts by content. The checks inside the loop do not stop the test, so
// one run shows all differing records.
TEST_F(ItemTableTest, EveryRecordFieldByField) {
    // This has to stop the test: the loop uses the row's index on g_items, and with more rows than
    // records it would read past the table. It also catches a record added to the table without a
    // row here.
    ASSERT_EQ(std::size(EXPECTED), static_cast<size_t>(GAME_ITEM_COUNT));
    for (const Expected& e : EXPECTED) {
        const ItemDef& item = g_items[e.index];
        ExpectText(item.classname, e.classname, "classname", e.index);
        ExpectText(item.pickup_name, e.pickup_name, "pickup_name", e.index);
        EXPECT_EQ(item.on_pickup, e.on_pickup) << e.index;
        EXPECT_EQ(item.on_use, e.on_use) << e.index;
        EXPECT_EQ(item.on_drop, e.on_drop) << e.index;
        EXPECT_EQ(item.on_weapon_think, e.on_weapon_think) << e.index;
        ExpectText(item.pickup_sound, e.pickup_sound, "pickup_sound", e.index);
        ExpectText(item.world_model, e.world_model, "world_model", e.index);
        EXPECT_EQ(item.world_effects, e.world_effects) << e.index;
        ExpectText(item.view_model, e.view_model, "view_model", e.index);
        ExpectText(item.icon, e.icon, "icon", e.index);
        EXPECT_EQ(item.count_digits, e.count_digits) << e.index;
        EXPECT_EQ(item.quantity, e.quantity) << e.index;
        ExpectText(item.ammo_name, e.ammo_name, "ammo_name", e.index);
        EXPECT_EQ(item.flags, e.flags) << e.index;
        // Compares addresses, not figures. A record must point at the shared structure itself; a
        // separate copy with the same numbers would fail.
        EXPECT_EQ(item.armour, ArmourOf(e.armour)) << e.index;
        EXPECT_EQ(item.kind, e.kind) << e.index;
        ExpectText(item.precache, e.precache, "precache", e.index);
    }
}

// Checks the numbers behind the three structures that the item records point to. It needs no
// started game, so it is a plain test without the fixture.
TEST(ItemTable, ArmourFigures) {
    struct Row {
        const ArmourDef* armour;
        int base, max;
        float normal, energy;
        int number;
    };
    // Columns are base count, maximum count, normal protection, energy protection and armour
    // number. The maximum is twice the base in each row, as in 25 and 50 for light, and light
    // gives no energy protection at all.
    const Row rows[] = {
        {&g_armour_light, 25, 50, 0.3f, 0.0f, 1},
        {&g_armour_medium, 50, 100, 0.6f, 0.3f, 2},
        {&g_armour_heavy, 100, 200, 0.8f, 0.6f, 3},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.armour->base_count, r.base);
        EXPECT_EQ(r.armour->max_count, r.max);
        EXPECT_FLOAT_EQ(r.armour->normal_protection, r.normal);
        EXPECT_FLOAT_EQ(r.armour->energy_protection, r.energy);
        EXPECT_EQ(r.armour->armour_number, r.number);
    }
}

class ItemTest : public GameTest {};

TEST_F(ItemTest, CountIsSetByGameStart) {
    // The count takes in the whole table, records 0 to 52, including the empty record 0 and record
    // 52, which has no classname. The fixture has already started the game when the body runs.
    EXPECT_EQ(game.num_items, 53);
}

// Runs the pickup-name lookup and the classname lookup over one list of cases; by_name selects
// which of the two is called. Both must match whole names in any mix of upper and lower case.
TEST_F(ItemTest, LookupsIgnoreCase) {
    struct Case {
        bool by_name;
        const char* text;
        int expected;   // -1: none
    };
    // The misses matter as much as the hits. "" must find nothing although record 0 has no names
    // at all, and "Pistol_Mods" is found by pickup name but not by classname, so the classname
    // search has to pass over records whose classname is null.
    const Case cases[] = {
        {true, "shotgun", ITEM_SHOTGUN},
        {true, "BULLETS", ITEM_BULLETS},
        {true, "heavy MACHINEGUN", ITEM_HMG},
        {true, "Pistol_Mods", ITEM_PISTOL_MODS},
        {true, "Mag Slug", -1},
        {true, "", -1},
        {false, "WEAPON_SHOTGUN", ITEM_SHOTGUN},
        {false, "ammo_flametank", ITEM_GAS},
        {false, "key_key10", 51},
        {false, "Pistol_Mods", -1},   // record 52 has no classname
        {false, "pistol_mod_rof", -1},
        {false, "", -1},
    };
    for (const Case& c : cases) {
        ItemDef* found = c.by_name ? Item_FindByName(c.text) : Item_FindByClassname(c.text);
        if (c.expected < 0) {
            EXPECT_EQ(found, nullptr) << c.text;
        } else {
            // Stops the test on a miss, since the next line needs a real record to work out its
            // index.
            ASSERT_NE(found, nullptr) << c.text;
            EXPECT_EQ(Item_Index(found), c.expected) << c.text;
        }
    }
    // A null name is allowed in both lookups and gives null, the same answer as an unknown name.
    EXPECT_EQ(Item_FindByName(nullptr), nullptr);
    EXPECT_EQ(Item_FindByClassname(nullptr), nullptr);
}

// Tells whether a recorded list holds exactly this name. The comparison is by content and
// case-sensitive, and ignores position and repeats.
bool Has(const std::vector<std::string>& list, const char* name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Precaching a weapon must also bring in its ammunition. The shotgun's ammo_name is "Shells",
// which is the pickup name of record 18, so that record's sound, model and icon are expected next
// to the weapon's own.
TEST_F(ItemTest, PrecacheRegistersAssetsAndTheAmmunition) {
    PrecacheItem(&g_items[ITEM_SHOTGUN]);
    // This reference is taken before Fake_Reset and read again after it, so the test depends on
    // the reset emptying the same object in place.
    const FakeEngine& f = Fake();
    // The first name is the weapon's pickup sound, the next two are the words of its precache
    // string, and the last is the pickup sound of the shells.
    for (const char* sound : {"misc/w_pkup.wav", "weapons/shotgun/shotgf1b.wav", "weapons/shotgun/shotgr1b.wav",
                              "world/pickups/ammo.wav"}) {
        EXPECT_TRUE(Has(f.sound_names, sound)) << sound;
    }
    for (const char* model : {"models/weapons/g_shotgun/tris.md2", "models/weapons/shotgun/shotgun.mdx",
                              "models/pu_icon/shotgun_shell/tris.md2"}) {
        EXPECT_TRUE(Has(f.models, model)) << model;
    }
    EXPECT_TRUE(Has(f.images, "/pics/h_shotgun.tga"));
    EXPECT_TRUE(Has(f.images, "/pics/h_shots.tga"));

    // The Pipe has no world model and an icon without a folder.
    Fake_Reset();
    PrecacheItem(&g_items[ITEM_PIPE]);
    // Comparing the whole list proves that nothing else was registered: the missing world model
    // adds no entry, and with a null ammo_name no ammunition is pulled in.
    EXPECT_EQ(f.models, std::vector<std::string>{"models/weapons/blakjak/blakjak.mdx"});
    // The name is handed on as it stands in the record, with no folder or extension added.
    EXPECT_EQ(f.images, std::vector<std::string>{"h_pipe"});
    EXPECT_TRUE(Has(f.sound_names, "weapons/melee/swing.wav"));

    PrecacheItem(nullptr);   // nothing
}

// Feeds hand-made precache strings through PrecacheItem to fix how they are split, which list each
// extension goes to, and which words raise an error.
TEST_F(ItemTest, PrecacheWords) {
    struct Case {
        const char* text;
        bool raises;
        std::vector<std::string> models, sounds, images;
    };
    // The two words lie on either side of the length limit: 60 + 4 = 64 characters raise an error,
    // 59 + 4 = 63 are accepted. Both strings must outlive the cases, which keep pointers into
    // them.
    const std::string long_word = std::string(60, 'x') + ".wav";   // 64 characters
    const std::string word_63 = std::string(59, 'x') + ".wav";
    // The extensions .md2, .mdx and .sp2 land in the models, .wav in the sounds and .pcx in the
    // images. In "p.pcx q.tga r.MD2" only the first word is registered: .tga is passed over
    // without an error, and so is .MD2, because extensions are compared with their case.
    const Case cases[] = {
        {"a.md", true, {}, {}, {}},
        {"a.wav", false, {}, {"a.wav"}, {}},
        {"m.md2 m.mdx s.sp2", false, {"m.md2", "m.mdx", "s.sp2"}, {}, {}},
        {"p.pcx q.tga r.MD2", false, {}, {}, {"p.pcx"}},
        {long_word.c_str(), true, {}, {}, {}},
        {word_63.c_str(), false, {}, {word_63}, {}},
        {"ok.wav  two.wav", true, {}, {"ok.wav"}, {}},   // an empty word between two blanks
    };
    for (const Case& c : cases) {
        Fake_Reset();
        // Every other field is zero or null, so whatever appears in the lists comes from the
        // precache string alone.
        ItemDef item{};
        // The classname is needed because the error text checked below quotes it.
        item.classname = "test_item";
        item.precache = c.text;
        if (c.raises) {
            try {
                PrecacheItem(&item);
                // Reached only when no error was raised. Without this line a bad string that was
                // accepted could slip through whenever the lists happened to match.
                ADD_FAILURE() << c.text;
            } catch (const GameErrorRaised& e) {
                EXPECT_STREQ(e.what(), "PrecacheItem: test_item has bad precache string");
            }
        } else {
            PrecacheItem(&item);
        }
        // These checks also run after a raised error, since words are handled one at a time from
        // the left. For "ok.wav  two.wav" the first word is already registered when the empty word
        // raises, and two.wav is never reached.
        EXPECT_EQ(Fake().models, c.models) << c.text;
        EXPECT_EQ(Fake().sound_names, c.sounds) << c.text;
        EXPECT_EQ(Fake().images, c.images) << c.text;
    }
}

// Spawns items from map text and checks that each entity is tied to its table record and that its
// assets were precached on the way.
TEST_F(ItemTest, MapItemsSpawnAsMarkersThroughTheTable) {
    // The third entity uses "item_flametank", a name that no record has. It must come out as
    // "ammo_flametank" with the Gas record, which the last two checks confirm.
    Spawn(WORLD_BLOCK + EntityBlock("weapon_tommygun", {{"origin", "0 0 16"}}) + EntityBlock("ammo_bullets") +
          EntityBlock("item_flametank"));
    Edict* gun = FindClass("weapon_tommygun");
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->item, &g_items[ITEM_TOMMYGUN]);
    EXPECT_EQ(gun->solid, SOLID_NOT);
    // The same value as world_effects in the tommygun's record.
    EXPECT_EQ(gun->s.effects, 0x4000000);
    EXPECT_TRUE(Has(Fake().models, "models/weapons/v_tomgun/tomgun.mdx"));
    EXPECT_TRUE(Has(Fake().models, "models/pu_icon/pclip/tris.md2"));   // its ammunition
    ASSERT_NE(FindClass("ammo_flametank"), nullptr);
    EXPECT_EQ(FindClass("ammo_flametank")->item, &g_items[ITEM_GAS]);
}

// --- items.txt ---------------------------------------------------------------

namespace fs = std::filesystem;

// One file to be placed in a test pack: its name in the pack's directory and its bytes.
struct PackEntry {
    std::string name;
    std::string data;
};

// Appends a 32-bit number with the lowest byte first, whatever the machine's own byte order: 12
// becomes 0c 00 00 00. The cast to unsigned keeps the shifts well defined for negative values.
void PutLong(std::string& out, int32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff));
    }
}

// Builds a whole pack in memory: a 12-byte header, the files' data end to end, then a directory of
// 64 bytes per file. For a single 12-byte file the directory starts at 24 and the pack is 88 bytes
// long. The damaged-pack test relies on exactly this layout.
std::string PackBytes(const std::vector<PackEntry>& entries) {
    std::string data;
    for (const PackEntry& e : entries) {
        data += e.data;
    }
    std::string out = "PACK";
    // The directory follows the data, so its offset is the header's 12 bytes plus all the data.
    // That is why the data is gathered before the header is written.
    PutLong(out, static_cast<int32_t>(12 + data.size()));
    // The length is in bytes, not entries: 56 for the name, 4 for the offset and 4 for the size
    // make 64 for each file.
    PutLong(out, static_cast<int32_t>(64 * entries.size()));
    out += data;
    // Offsets count from the start of the pack, so the first file begins right after the header
    // and each later one where the previous file ended.
    int32_t offset = 12;
    for (const PackEntry& e : entries) {
        std::string name = e.name;
        // Pads the name with zero bytes to its fixed width. A name needs to be at most 55
        // characters here to keep a terminating zero.
        name.resize(56, '\0');
        out += name;
        PutLong(out, offset);
        PutLong(out, static_cast<int32_t>(e.data.size()));
        offset += static_cast<int32_t>(e.data.size());
    }
    return out;
}

// Creates the missing folders first, so callers can name a path in a folder that does not exist
// yet.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // Binary mode keeps line ends and pack bytes as given. The stream is a temporary that closes
    // at the end of the statement, so the file is complete before a game is started on it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Gives each test an empty base folder on disk with a "main" folder in it. A test writes its files
// first and then calls Load, because the names are read when the world spawns; files written later
// have no effect until the next load.
class ItemNamesTest : public GameTest {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder.
        // Tests within one process share the path, so leftovers are removed before the folder is
        // made anew.
        base = fs::path(testing::TempDir()) / ("items_" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "main");
        GameTest::SetUp();
    }
    // Runs after the test's TearDown and while base still exists, since members are destroyed
    // after the destructor's body.
    ~ItemNamesTest() override { fs::remove_all(base); }
    // Starts a game on the folder and spawns a world (which loads the names).
    void Load(const char* game_folder = "") {
        // A named string is needed: the settings passed to Restart hold a bare pointer into it,
        // which must stay valid during the call.
        const std::string dir = base.string();
        Restart({{"basedir", dir.c_str()}, {"game", game_folder}});
        SpawnWorld();
    }
    // Takes the absolute configstring number. Item names start at 1440, so record n is at 1440 +
    // n.
    std::string Config(int index) { return Fake().configstrings[index]; }

    fs::path base;
};

// Covers the line rules of items.txt and then the four name functions on the same loaded data.
TEST_F(ItemNamesTest, LooseFileLines) {
    // Blanks around the name and the value are dropped, the carriage return included. A '#' after
    // leading blanks still makes a comment. Lines with an empty value, an empty name or no equals
    // sign give no pair. The first '=' splits the line, so later ones belong to the value.
    WriteFile(base / "main/items.txt",
              "# Spanish names\n"
              "  Shotgun =  Escopeta \r\n"
              "   # Pistol = Commented\n"
              "Bullets =\n"
              "= Nothing\n"
              "no equals sign\n"
              "Tommygun=Metralleta=Vieja\n");
    Load();
    EXPECT_EQ(Config(1440 + ITEM_SHOTGUN), "Escopeta");
    // The same string by its plain number, 1440 + 11, so that a shift in the item constants would
    // not go unnoticed.
    EXPECT_EQ(Config(1451), "Escopeta");
    // The only line for the pistol is commented out, so the table's own pickup name is used.
    EXPECT_EQ(Config(1440 + ITEM_PISTOL), "Pistol");
    EXPECT_EQ(Config(1440 + ITEM_BULLETS), "Bullets");
    EXPECT_EQ(Config(1440 + ITEM_TOMMYGUN), "Metralleta=Vieja");
    // Record 0 has no pickup name, and its string stays empty.
    EXPECT_EQ(Config(1440), "");
    EXPECT_EQ(Config(1440 + ITEM_PISTOL_MODS), "Pistol_Mods");

    EXPECT_EQ(Item_FindByDisplayName("Escopeta"), &g_items[ITEM_SHOTGUN]);
    EXPECT_EQ(Item_FindByDisplayName("escopeta"), &g_items[ITEM_SHOTGUN]);
    // The search goes by the name now shown; once an item is translated, its original pickup name
    // no longer finds it.
    EXPECT_EQ(Item_FindByDisplayName("Shotgun"), nullptr);
    EXPECT_EQ(Item_FindByDisplayName(nullptr), nullptr);
    EXPECT_STREQ(Item_TranslateName("SHOTGUN"), "Escopeta");
    // Item_TranslateName reports a missing pair as null and leaves the fallback to others;
    // Item_DisplayName, checked next, falls back to the pickup name.
    EXPECT_EQ(Item_TranslateName("Pistol"), nullptr);
    EXPECT_STREQ(Item_DisplayName(&g_items[ITEM_PISTOL]), "Pistol");
    EXPECT_EQ(Item_DisplayName(&g_items[0]), nullptr);
}

// Writes 257 pairs, Name0 to Name256. The first 256 are kept and the last is dropped without
// disturbing the rest.
TEST_F(ItemNamesTest, AtMost256Pairs) {
    std::string text;
    for (int i = 0; i < 257; ++i) {
        text += "Name" + std::to_string(i) + " = Shown" + std::to_string(i) + "\n";
    }
    WriteFile(base / "main/items.txt", text);
    Load();
    EXPECT_STREQ(Item_TranslateName("Name255"), "Shown255");
    EXPECT_EQ(Item_TranslateName("Name256"), nullptr);
}

TEST_F(ItemNamesTest, LongDisplayNameIsCutToOneRow) {
    WriteFile(base / "main/items.txt", "Shotgun = " + std::string(100, 'E') + "\n");
    Load();
    // 100 letters are cut to 63, leaving one byte for the terminating zero in a 64-byte row.
    EXPECT_EQ(Config(1440 + ITEM_SHOTGUN), std::string(63, 'E'));
    // The tommygun is the record right after the shotgun, so an overlong name running into the
    // next string would show here.
    EXPECT_EQ(Config(1440 + ITEM_TOMMYGUN), "Tommygun");
}

// Fixes where items.txt is taken from. The game folder comes before main, and inside a folder the
// packs come before the loose file, the highest number first. The first place that has the file
// wins, and the table's name is left when none does.
TEST_F(ItemNamesTest, SearchOrder) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> files;   // path, bytes
        const char* game_folder;
        const char* expected;
    };
    // Makes a pack whose single entry translates the shotgun, so the text that is shown tells
    // which file was read.
    auto pack = [](const char* display) { return PackBytes({{"items.txt", std::string("Shotgun=") + display}}); };
    // The size limit lies between 16383 and 16384 bytes. "Shotgun=Big" has 11 characters, so 16372
    // blanks make the largest accepted entry and 16373 one too many. The blanks are trimmed, which
    // leaves "Big". A loose file in the game folder beats a pack in main: folders are ranked
    // before packs.
    const Case cases[] = {
        {"pack before loose", {{"main/pak0.pak", pack("FromPack")}, {"main/items.txt", "Shotgun=Loose"}}, "", "FromPack"},
        {"higher pack first", {{"main/pak0.pak", pack("Zero")}, {"main/pak9.pak", pack("Nine")}}, "", "Nine"},
        {"game folder first", {{"main/pak0.pak", pack("Main")}, {"mine/items.txt", "Shotgun=Mine"}}, "mine", "Mine"},
        {"main named in any case", {{"main/items.txt", "Shotgun=Main"}}, "MAIN", "Main"},
        {"game folder that leaves its folder skipped",
         {{"mine/items.txt", "Shotgun=Mine"}, {"main/items.txt", "Shotgun=Main"}}, "mine/../mine", "Main"},
        {"pack without the entry", {{"main/pak1.pak", PackBytes({{"other.txt", "x"}})},
                                    {"main/items.txt", "Shotgun=Loose"}}, "", "Loose"},
        {"entry name compared exactly", {{"main/pak0.pak", PackBytes({{"ITEMS.TXT", "Shotgun=Upper"}})}}, "",
         "Shotgun"},
        {"16384-byte entry refused", {{"main/pak0.pak", PackBytes({{"items.txt", "Shotgun=Big" + std::string(16373, ' ')}})}},
         "", "Shotgun"},
        {"16383-byte entry read", {{"main/pak0.pak", PackBytes({{"items.txt", "Shotgun=Big" + std::string(16372, ' ')}})}},
         "", "Big"},
        {"nothing anywhere", {}, "", "Shotgun"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty folder; a pack left from an earlier case would otherwise
        // be found first.
        fs::remove_all(base);
        fs::create_directories(base / "main");
        for (const auto& [path, bytes] : c.files) {
            WriteFile(base / path, bytes);
        }
        // Starts a new game for each case, so names loaded by the previous one must be gone. The
        // cases expecting plain "Shotgun" rely on this.
        Load(c.game_folder);
        EXPECT_EQ(Config(1440 + ITEM_SHOTGUN), c.expected) << c.label;
    }
}

// Damages a good pack in one place at a time. Each version must be refused as a whole, and the
// search must then go on to the loose file.
TEST_F(ItemNamesTest, DamagedPacksAreRefused) {
    const std::string good = PackBytes({{"items.txt", "Shotgun=Good"}});
    // Returns a copy of the good pack with one 32-bit number replaced, lowest byte first. Offset 4
    // is the directory's position, 8 its length, dir + 56 the entry's data offset and dir + 60 its
    // size.
    auto with_long = [&](size_t at, int32_t v) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
        }
        return bytes;
    };
    // Where the directory starts: 12 header bytes plus 12 bytes of data make 24.
    const size_t dir = 12 + std::strlen("Shotgun=Good");
    std::string unterminated = good;
    // Fills the 56-byte name field with letters and then puts the wanted name at its front, so no
    // zero byte ends it. A reader that compared only the first nine characters would take it for
    // items.txt.
    std::memset(&unterminated[dir], 'i', 56);
    std::memcpy(&unterminated[dir], "items.txt", 9);
    // The truncated pack has 78 bytes while its header still promises a directory ending at 88.
    // For 0x7ffffff0, adding the directory's 64 bytes exceeds a signed 32-bit number, so a bounds
    // check that simply added the two would wrap to a negative end and let it pass.
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"truncated", good.substr(0, good.size() - 10)},
        {"header only", good.substr(0, 12)},
        {"bad magic", "KCAP" + good.substr(4)},
        {"directory past the end", with_long(4, 0x7ffffff0)},
        {"directory length not whole entries", with_long(8, 63)},
        {"negative directory", with_long(4, -64)},
        {"entry past the end", with_long(dir + 56, 0x7fffff00)},
        {"entry of negative length", with_long(dir + 60, -5)},
        {"name without end", unterminated},
    };
    for (const auto& c : cases) {
        fs::remove_all(base);
        WriteFile(base / "main/pak0.pak", c.bytes);
        // The loose file makes the outcome visible: "Good" would mean the pack was read, and
        // "Shotgun" that the search ended at the damaged pack.
        WriteFile(base / "main/items.txt", "Shotgun=Loose");
        Load();
        EXPECT_EQ(Config(1440 + ITEM_SHOTGUN), "Loose") << c.label;
    }
}

TEST_F(ItemNamesTest, OverLongPathIsRefusedNotCut) {
    // "<base>/main/items.txt" one character past 128: cut to 128 it would
    // name "items.tx", which exists; it must not be read.
    const std::string prefix = base.string() + "/";
    // "/main/items.txt" has 15 characters, so the filler is 114 minus the length of the prefix.
    // The sum is unsigned, so the temporary folder's path must be short enough to leave room for
    // at least one character.
    const size_t fill = 129 - prefix.size() - std::strlen("/main/items.txt");
    const fs::path deep = prefix + std::string(fill, 'd');
    // Confirms the length before anything is written, since the whole test hangs on being exactly
    // one character over.
    ASSERT_EQ((deep / "main/items.txt").string().size(), 129u);
    WriteFile(deep / "main/items.tx", "Shotgun=Cut");
    const std::string dir = deep.string();
    // Calls Restart directly because Load would use the shorter base folder.
    Restart({{"basedir", dir.c_str()}});
    SpawnWorld();
    // The table's own name shows that no file was read, neither the missing items.txt nor the
    // shortened name.
    EXPECT_EQ(Config(1440 + ITEM_SHOTGUN), "Shotgun");

    // "/main/pak9.pak" is one character shorter than the loose file's path. The limit applies to
    // each path by itself, so a folder too deep for the loose file can still serve a pack.
    WriteFile(deep / "main/pak9.pak", PackBytes({{"items.txt", "Shotgun=Packed"}}));   // 128: fits
    Restart({{"basedir", dir.c_str()}});
    SpawnWorld();
    EXPECT_EQ(Config(1440 + ITEM_SHOTGUN), "Packed");
}

}  // namespace
