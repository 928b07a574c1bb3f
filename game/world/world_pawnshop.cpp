// The pawn shop: the machine's parts and display, the menu keys, what is on
// sale where, the checks and the sale, the vendor's greeting and the exit.
#include "game/world/world_pawnshop.h"
#include "game/world/world_testing.h"

#include <algorithm>
#include <cstring>
#include <array>
#include <initializer_list>
#include <iterator>

#include "game/base/game.h"
#include "game/base/match_rules.h"
#include "game/base/player_stats.h"
#include "game/base/utils.h"
#include "game/items/item_pickups.h"
#include "game/items/items.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "game/services/player_services.h"
#include "game/services/weapon_services.h"
#include "game/services/world_services.h"
#include "shared/sound_channels.h"
#include "shared/stat_slots.h"
#include "shared/render_flags.h"

namespace {

// Runs a shop as one shared state, `shop`, that the keys change and a 0.1 s think turns into model
// frames. Spawning builds the machine from its parts and begins a visit; loading a level finds the
// parts again and begins a new one. The use key first checks the selected item and leaves it
// pending, and a second press or the buy key completes the sale. Category and item numbers count
// from 1 and index the price, stock and goods tables. Greeting, closing and the late pistol pickup
// each run on a small entity of their own that frees itself when done.
constexpr float SHOP_TICK = 0.1f;
constexpr float LOCK_STEP = 0.2f;
constexpr float LOCK_AT_SPAWN = 0.5f;
constexpr float LOCK_LEAVING = 2.0f;
constexpr float CLOSE_DELAY = 3.5f;
constexpr float GREET_DELAY = 2.0f;
constexpr float HINT_TIME = 2.0f;
constexpr float PURCHASE_PICKUP_TIME = 2.0f;
constexpr float TRADE_PICKUP_DELAY = 5.0f;
constexpr int SLOT_PART_FIRST = 9;
constexpr int WHEEL_PART_FIRST = 6;
// Row or digit n rests on frame n * 4, and the frames between are the turn: digit 7 is frame 28,
// row 3 is frame 12.
constexpr int FRAMES_PER_ROW = 4;
constexpr EpisodeFlags FLAG_COIL_TALK = 0x8;
constexpr EpisodeFlags FLAG_POISONVILLE_WELCOME = 0x1000;
constexpr int PISTOL_WITH_TRADE_BULLETS = 10;
constexpr int SILENCER_SHOTS = 20;
constexpr int ARMOUR_FULL = 100;

constexpr const char* MENU_SOUND = "world/pawnomatic/menu.wav";
constexpr const char* COUNTER_SOUND = "world/pawnomatic/counter.wav";

// The order is fixed by the PART_ constants: 6 to 8 are the price digits, hundreds first, and 9 to
// 16 the counters of the item rows. The entity pointers are filled in by Spawn_pawn_o_matic or
// Shop_LevelLoaded.
ShopPart parts[SHOP_PART_COUNT] = {
    {nullptr, "models/props/menu_mdx/select.mdx", 0, 0},
    {nullptr, "models/props/menu_mdx/selections.mdx", 0, 0},
    {nullptr, "models/props/menu_mdx/light2.mdx", 8, 1},
    {nullptr, "models/props/menu_mdx/frame.mdx", 0, 0},
    {nullptr, "models/props/menu_mdx/menu.mdx", 32, 1},
    {nullptr, "models/props/menu_mdx/light.mdx", 8, 1},
    {nullptr, "models/props/menu_mdx/number1.mdx", 39, 1},
    {nullptr, "models/props/menu_mdx/number2.mdx", 39, 1},
    {nullptr, "models/props/menu_mdx/number3.mdx", 39, 1},
    {nullptr, "models/props/menu_mdx/slot1.mdx", 32, 1},
    {nullptr, "models/props/menu_mdx/slot2.mdx", 32, 1},
    {nullptr, "models/props/menu_mdx/slot3.mdx", 32, 1},
    {nullptr, "models/props/menu_mdx/slot4.mdx", 32, 1},
    {nullptr, "models/props/menu_mdx/slot5.mdx", 32, 1},
    {nullptr, "models/props/menu_mdx/slot6.mdx", 32, 1},
    {nullptr, "models/props/menu_mdx/slot7.mdx", 32, 1},
    {nullptr, "models/props/menu_mdx/slot8.mdx", 32, 1},
};
enum : int { PART_SELECT = 0, PART_CATEGORY_LIGHT = 2, PART_LIST = 4, PART_ITEM_LIGHT = 5 };

// There is one state for the whole program, so it outlives a level. BeginVisit and
// Shop_LevelLoaded replace it whole, and Shop_IsOpen checks that its machine still exists.
ShopState shop{};

// Category rows 1..7 (row 8 is the exit), items 1..7.
constexpr int PRICES[SHOP_CATEGORY_ROWS - 1][SHOP_CATALOGUE_ITEMS] = {
    {50, 150, 250, 750, 200, 350, 500},
    {10, 25, 50, 25, 50, 100, 200},
    {5, 25, 20, 100, 50, 25, 50},
    {100, 25, 25, 0, 0, 0, 0},
    {25, 50, 0, 0, 0, 0, 0},
    {100, 200, 150, 300, 100, 200, 0},
    {0, 0, 0, 0, 0, 0, 0},
};

// Item names that are looked up in the item table; null for catalogue rows
// that sell something else (modifications, health) or nothing.
constexpr const char* WEAPON_NAMES[SHOP_CATALOGUE_ITEMS] = {
    "Pistol", "Shotgun", "Tommygun", "Heavy machinegun", "Grenade Launcher", "Bazooka", "FlameThrower"};
// Light pieces have odd item numbers and heavy ones even, the same order that Shop_GiveArmor
// computes with.
constexpr const char* ARMOUR_NAMES[6] = {"Helmet Armor",  "Helmet Armor Heavy", "Jacket Armor",
                                         "Jacket Armor Heavy", "Legs Armor", "Legs Armor Heavy"};

// Serves two tables. In WEAPON_AMMO the pitch stays 0, because GiveItem takes just the name and
// the amount from it.
struct AmmoSale {
    const char* name;   // the ammunition item
    int amount;         // what one sale adds
    int pitch;          // first of its two lines in table A
};
// Category 3 items 1..4, then category 4 items 1..2.
constexpr AmmoSale AMMO_SALES[6] = {
    {"Bullets", 10, SA_AMMO_BULLETS1}, {"Shells", 5, SA_AMMO_SHOTGUN1}, {"308cal", 30, SA_AMMO_3081},
    {"Grenades", 3, SA_AMMO_FRAG1},    {"Rockets", 5, SA_AMMO_ROCKETS1}, {"Gas", 100, SA_AMMO_GAS1},
};

// The ammunition a bought weapon comes with.
constexpr AmmoSale WEAPON_AMMO[SHOP_CATALOGUE_ITEMS] = {
    {"Bullets", 10, 0}, {"Shells", 10, 0},   {"Bullets", 50, 0}, {"308cal", 30, 0},
    {"Grenades", 3, 0}, {"Rockets", 5, 0},   {"Gas", 100, 0},
};

// A zero bit means the purchase is recorded as a weapon in the inventory instead of in
// pistol_mods. A null picture makes the pickup show the item's own icon.
struct ModSale {
    int bit;               // weapon-modification bit; 0 for the silenced pistol
    const char* needs;     // the weapon it fits
    int pitch;             // first of its two lines in table B
    const char* picture;
};
constexpr ModSale MOD_SALES[5] = {
    {0, "Pistol", SB_MOD_SILENCE1, nullptr},
    {PISTOL_MOD_RATE, "Pistol", SB_MOD_ROF1, "/pics/h_pistol_rof.tga"},
    {PISTOL_MOD_MAGNUM, "Pistol", SB_MOD_MAGNUM1, "/pics/h_pistol_mag.tga"},
    {PISTOL_MOD_RELOAD, "Pistol", SB_MOD_RELOAD1, "/pics/h_pistol_rl.tga"},
    {PISTOL_MOD_COOLING, "Heavy machinegun", SB_MOD_HMG1, "/pics/h_heavymachinegun_cooling.tga"},
};

// Items on sale as bits (bit 0 = item 1) for categories 1..6.
using Stock = std::array<uint8_t, 6>;
// Item n becomes bit n - 1, so Items({1, 3}) is binary 101, or 5. Item numbers must stay within 1
// to 8 to fit the byte.
constexpr uint8_t Items(std::initializer_list<int> items) {
    uint8_t bits = 0;
    for (int i : items) {
        bits = static_cast<uint8_t>(bits | (1u << (i - 1)));
    }
    return bits;
}
constexpr Stock NO_STOCK{};
// The six entries follow the category order; a plain 0 in these tables means that nothing of that
// category is sold.
constexpr Stock SKIDROW_LEVEL1{Items({1}), Items({2, 3}), Items({1}), Items({2}), Items({1, 2}), Items({1})};
constexpr Stock SKIDROW_LEVEL2{Items({1, 2}), Items({1, 2, 3, 4}), Items({1, 2}), 0, Items({1, 2}), Items({1, 3})};
// Indexed directly by episode number, so episodes without stock need their empty row to keep the
// later ones in place.
constexpr Stock EPISODE_STOCK[7] = {
    NO_STOCK,
    NO_STOCK,   // the first episode goes by shop level
    {Items({1, 2}), Items({1, 2, 3, 4}), Items({1, 2}), Items({1}), Items({1, 2}), Items({1, 3, 5})},
    {Items({1, 2, 3, 7}), Items({1, 2, 3, 4, 5}), Items({1, 2, 3}), 0, Items({1, 2}), Items({1, 3, 5})},
    {Items({1, 2, 3, 5, 7}), Items({1, 2, 3, 4}), Items({1, 2, 3}), Items({1}), Items({1, 2}), Items({1, 2, 3, 5})},
    NO_STOCK,
    {Items({1, 2, 3, 4, 5, 6, 7}), Items({1, 2, 3, 4, 5}), Items({1, 2, 3, 4}), Items({1, 2}), Items({1, 2}),
     Items({1, 2, 3, 4, 5, 6})},
};

float Now() { return level.time; }

bool HasFlag(const Edict* player, EpisodeFlags bit) { return (player->episode_flags & bit) == bit; }

bool Locked() { return Now() < shop.lock_until; }

// Replaces a running lock, even a longer one, and cancels the closing mark. Code that wants the
// mark set must therefore set it after this call, as Shop_MenuUse does.
void Lock(float seconds) {
    shop.lock_until = Now() + seconds;
    shop.closing = 0;
}

// Every key: nothing while the input is locked, else a fresh short lock.
bool TakeKey() {
    if (Locked()) {
        return false;
    }
    Lock(LOCK_STEP);
    return true;
}

int Random(int count) { return Com_Random15() % count; }

ItemDef* Named(const char* name) { return name ? Item_FindByName(name) : nullptr; }

// Gives 0 for a null or unknown name and for an entity without a client, so callers read these
// cases as not owned.
int Owned(const Edict* player, const char* name) {
    const ItemDef* item = Named(name);
    return item && player->client ? player->client->pers.inventory[Item_Index(item)] : 0;
}

int32_t* Slot(Edict* player, int index) { return &player->client->pers.inventory[index]; }

void PlayerSound(Edict* player, const char* sound) {
    g_engine.entity_sound(player, CHAN_VOICE, g_engine.register_sound(sound), 1.0f, ATTN_NORM, 0.0f);
}

// The pair rule: the second line when the first was said more recently.
void SayPair(Edict* player, VoiceLine* table, int base) {
    // With both times at 0 the first line is chosen. If it is said at time 12, then 12 > 0 picks
    // the second; once that is said at 15, 12 > 15 fails and the first is due again.
    Shop_Say(player, table, table[base].last_played > table[base + 1].last_played ? base + 1 : base);
}

void SayNoThanks(Edict* player) { Shop_Say(player, SHOP_VOICE_A, SA_NOTHANKS1 + Random(3)); }

void DropPending(Edict* player) {
    // A pending sale belongs to the item that was checked. Moving the cursor must cancel it, or
    // the next press would sell the new selection without a check.
    if (shop.pending) {
        shop.pending = 0;
        SayNoThanks(player);
    }
}

// CheckPurchase and GiveItem read the category from category_index, not from the cursor, so this
// must run before an item is checked.
void SetPrice(int category) {
    shop.category_index = category - 1;
    shop.price = Shop_Price(category, shop.item);
}

// Enters the item column at row 1 and starts the slot counters rolling. wheels_shown stays set for
// the rest of the visit, so the price digits keep following shop.price afterwards.
void OpenItems() {
    shop.column = SHOP_COLUMN_ITEM;
    shop.item = 1;
    shop.slots_animating = 1;
    shop.wheels_shown = 1;
    SetPrice(shop.category);
}

// A given picture replaces the item's icon, but the name still comes from the item, so a null item
// shows nothing at all.
void ShowPickup(Edict* player, const ItemDef* item, const char* picture, float seconds) {
    if (!item) {
        return;
    }
    GameClient* client = player->client;
    const char* icon = picture ? picture : item->icon;
    if (icon) {
        client->ps.stats[STAT_PICKUP_IMAGE] = Hud_StatValue(g_engine.register_image(icon));
    }
    client->ps.stats[STAT_PICKUP_NAME] = Hud_StatValue(CONFIG_ITEM_NAMES + Item_Index(item));
    client->pickup_msg_time = Now() + seconds;
}

// The count is set to 1 rather than raised, so getting a weapon twice does not stack it. Setting
// newweapon asks for a switch to it.
void GiveWeapon(Edict* player, const char* name) {
    ItemDef* weapon = Named(name);
    if (!weapon) {
        return;
    }
    *Slot(player, Item_Index(weapon)) = 1;
    player->client->newweapon = weapon;
}

void AddAmmo(Edict* player, const char* name, int amount) {
    if (ItemDef* ammo = Named(name)) {
        Item_AddAmmo(player, ammo, amount);
    }
}

// Leaves by calling the touch function of the first trigger_multiple found, as if the player had
// walked into it, so that trigger has to be the level's exit.
void CloseShop(Edict* player) {
    // Cleared first, so that a closing entity still waiting finds the shop shut and just frees
    // itself.
    shop.open = 0;
    if (Edict* ent = G_FindByField(nullptr, &Edict::classname, "trigger_multiple", true)) {
        if (ent->touch && player) {
            ent->touch(ent, player, nullptr, nullptr);
        }
        return;
    }
    g_engine.debug_print("error\n");
}

// The first player in the level. A player who comes back to the level, or
// whose saved game is loaded, is in it again without connecting anew.
Edict* FirstPlayer() {
    // Entity 0 is the world; the client slots follow it as 1 to maxclients.
    for (int i = 1; i <= game.maxclients; ++i) {
        Edict* ent = &g_edicts[i];
        if (ent->in_use && ent->client) {
            return ent;
        }
    }
    return nullptr;
}

// The player a later step of the shop is for (kept by its entity), or the
// first player when he is gone.
Edict* PlayerOf(const Edict* later) {
    Edict* player = later->activator;
    return player && player->in_use && player->client ? player : FirstPlayer();
}

// The refusal or pitch for the selected item; true when it can be bought.
bool CheckPurchase(Edict* player) {
    const int category = shop.category_index + 1;
    const int item = shop.item;
    // Must come before the table lookups below: it rejects rows outside the catalogue, and the
    // stock tables list just those items that have an entry in the goods tables.
    if (!Shop_CanSell(level.episode, shop.shop_level, category, item)) {
        SayPair(player, SHOP_VOICE_B, SB_STOCK_OUT1);
        return false;
    }
    GameClient* client = player->client;
    switch (category) {
    case SHOP_MODS: {
        const ModSale& mod = MOD_SALES[item - 1];
        if (Owned(player, mod.needs) <= 0) {
            SayPair(player, SHOP_VOICE_B, SB_MOD_NOWORK1);
            return false;
        }
        // The silenced pistol is a weapon of its own, so having it is read from the inventory; the
        // other modifications are bits on the client.
        const bool have = mod.bit == 0 ? Owned(player, "SPistol") > 0 : (client->pers.pistol_mods & mod.bit) != 0;
        if (have) {
            SayPair(player, SHOP_VOICE_B, SB_ALREADYHAVE1);
            return false;
        }
        SayPair(player, SHOP_VOICE_B, mod.pitch);
        return true;
    }
    case SHOP_AMMO:
    case SHOP_FUEL: {
        // The fuel entries follow the four ammunition ones. Fuel item 2 gives 4 + 2 - 1 = 5, the
        // Gas entry.
        const AmmoSale& sale = AMMO_SALES[(category == SHOP_AMMO ? 0 : 4) + item - 1];
        const ItemDef* ammo = Named(sale.name);
        // The kind is checked before it indexes ammo_max. A player at or above the maximum is
        // refused, while one a single round short can still buy.
        if (!ammo || ammo->kind < 0 || ammo->kind >= AMMO_KIND_COUNT ||
            client->pers.inventory[Item_Index(ammo)] >= client->pers.ammo_max[ammo->kind]) {
            Shop_Say(player, SHOP_VOICE_B, SB_FULLUP1);
            return false;
        }
        SayPair(player, SHOP_VOICE_A, sale.pitch);
        return true;
    }
    case SHOP_HEALTH:
        if (player->health == player->health_max) {
            Shop_Say(player, SHOP_VOICE_B, SB_FULLUP2);
            return false;
        }
        Shop_Say(player, SHOP_VOICE_B, item == 1 ? SB_MEDKIT1 : SB_MEDKIT2);
        return true;
    case SHOP_ARMOUR: {
        // A trial run that changes nothing. The result is both the verdict and the place of the
        // sales line in the armour table.
        const int pitch = Shop_GiveArmor(player, item, true);
        if (pitch < 0) {
            Shop_Say(player, SHOP_VOICE_B, SB_ALREADYHAVE1);
            return false;
        }
        SayPair(player, SHOP_VOICE_ARMOUR, pitch);
        return true;
    }
    case SHOP_WEAPONS:
        if (Owned(player, WEAPON_NAMES[item - 1]) > 0) {
            SayPair(player, SHOP_VOICE_B, SB_ALREADYHAVE1);
            return false;
        }
        Shop_Say(player, SHOP_VOICE_B, SB_WEAPON1 + Random(SHOP_WEAPON_LINES));
        return true;
    default:
        SayPair(player, SHOP_VOICE_B, SB_STOCK_OUT1);
        return false;
    }
}

// Makes no checks of its own: it relies on CheckPurchase having passed for the same category_index
// and item, and on Shop_Buy having taken the money.
void GiveItem(Edict* player) {
    const int category = shop.category_index + 1;
    const int item = shop.item;
    GameClient* client = player->client;
    switch (category) {
    case SHOP_WEAPONS: {
        GiveWeapon(player, WEAPON_NAMES[item - 1]);
        ShowPickup(player, Named(WEAPON_NAMES[item - 1]), nullptr, PURCHASE_PICKUP_TIME);
        const AmmoSale& ammo = WEAPON_AMMO[item - 1];
        AddAmmo(player, ammo.name, ammo.amount);
        break;
    }
    case SHOP_MODS: {
        const ModSale& mod = MOD_SALES[item - 1];
        if (mod.bit == 0) {
            GiveWeapon(player, "SPistol");
            client->pers.silencer_shots = SILENCER_SHOTS;
            ShowPickup(player, Named("SPistol"), nullptr, PURCHASE_PICKUP_TIME);
        } else {
            // Adds the bit to those already bought, so modifications add up.
            client->pers.pistol_mods |= mod.bit;
            ShowPickup(player, Named("Pistol_Mods"), mod.picture, PURCHASE_PICKUP_TIME);
        }
        break;
    }
    case SHOP_AMMO:
    case SHOP_FUEL: {
        const AmmoSale& sale = AMMO_SALES[(category == SHOP_AMMO ? 0 : 4) + item - 1];
        AddAmmo(player, sale.name, sale.amount);
        ShowPickup(player, Named(sale.name), nullptr, PURCHASE_PICKUP_TIME);
        break;
    }
    case SHOP_HEALTH: {
        const int amount = item == 1 ? 10 : 25;
        // The inner min stops at the maximum: 95 of 100 plus 10 gives 100. The outer max keeps
        // health that is already above the maximum, so 120 stays 120 instead of dropping to 100.
        player->health = std::max(player->health, std::min(player->health + amount, player->health_max));
        ShowPickup(player, Named(item == 1 ? "Small Health" : "Large Health"), nullptr, PICKUP_DISPLAY_TIME);
        break;
    }
    case SHOP_ARMOUR:
        Shop_GiveArmor(player, item, false);
        ShowPickup(player, Named(ARMOUR_NAMES[item - 1]), nullptr, PICKUP_DISPLAY_TIME);
        break;
    default:
        break;
    }
}

// The coil for a pistol: the coil is taken, 10 bullets given, and the
// pistol's pickup shows a moment later.
void TradeCoil(Edict* player, bool give_pistol) {
    if (ItemDef* coil = Named("Coil")) {
        *Slot(player, Item_Index(coil)) = 0;
    }
    // Without this the trade gives bullets alone.
    if (give_pistol) {
        GiveWeapon(player, "Pistol");
    }
    AddAmmo(player, "Bullets", PISTOL_WITH_TRADE_BULLETS);
    // The delay needs an entity of its own, because the greeter that leads here is freed as soon
    // as Greet returns.
    Edict* later = ED_Alloc();
    later->classname = "pawn_o_matic_pickup";
    later->activator = player;
    later->think = Shop_PistolPickupThink;
    later->next_think = Now() + TRADE_PICKUP_DELAY;
}

void HealthRemark(Edict* player) {
    static constexpr struct {
        int below;
        int line;
    } REMARKS[] = {{5, 3}, {25, 1}, {50, 0}, {75, 2}};
    int line = 4;
    for (const auto& r : REMARKS) {
        if (player->health < r.below) {
            line = r.line;
            break;
        }
    }
    Shop_Say(player, SHOP_VOICE_FUNNY, line);
    Lock(2.0f);
}

void Greet(Edict* player) {
    const bool flag8 = HasFlag(player, FLAG_COIL_TALK);
    const bool coil = Owned(player, "Coil") > 0;
    switch (level.episode) {
    case EPISODE_SKIDROW:
        // A player without a pistol at shop level 1 is sent for a coil. The flag remembers that he
        // has been told: on the first talk he hears the request, or trades at once if he brings a
        // coil; later he is asked again or trades. Each branch locks the keys for a time of its
        // own after the line.
        if (Owned(player, "Pistol") <= 0 && shop.shop_level == 1) {
            if (!flag8 && !coil) {
                Shop_Say(player, SHOP_VOICE_B, player->client->pers.cash > 50 ? SB_COIL2 : SB_COIL1);
                Lock(9.0f);
                EP_SetEpisodeFlag(player, FLAG_COIL_TALK);
            } else if (!flag8) {
                Shop_Say(player, SHOP_VOICE_B, SB_COIL3);
                Lock(6.0f);
                EP_SetEpisodeFlag(player, FLAG_COIL_TALK);
                TradeCoil(player, true);
            } else if (!coil) {
                const bool first = Random(2) == 0;
                Shop_Say(player, SHOP_VOICE_B, first ? SB_COILNO1 : SB_COILNO2);
                Lock(first ? 1.3f : 2.0f);
            } else {
                Shop_Say(player, SHOP_VOICE_B, SB_COILYES1);
                Lock(4.0f);
                TradeCoil(player, true);
            }
        } else if (coil) {
            Shop_Say(player, SHOP_VOICE_B, SB_COIL3);
            Lock(6.0f);
            TradeCoil(player, false);
        } else {
            HealthRemark(player);
        }
        break;
    case EPISODE_POISONVILLE:
        // The welcome is said once and remembered by its flag. After that, the coil flag set on
        // Skid Row decides between a remark on his health and a fixed line.
        if (!HasFlag(player, FLAG_POISONVILLE_WELCOME)) {
            Shop_Say(player, SHOP_VOICE_B, SB_WELCOME);
            Lock(2.0f);
            EP_SetEpisodeFlag(player, FLAG_POISONVILLE_WELCOME);
        } else if (flag8) {
            HealthRemark(player);
        } else {
            Shop_Say(player, SHOP_VOICE_FUNNY, 4);
        }
        break;
    case 3:
    case 4:
    case 5:
    case 6: {
        // Indexed by episode number, hence the three leading zeros that the cases above do not
        // reach. Episode 3 sets 0x10000000 and episode 6 sets 0x40.
        static constexpr EpisodeFlags FIRST_VISIT[7] = {0, 0, 0, 0x10000000, 0x80, 0x10, 0x40};
        Shop_Say(player, SHOP_VOICE_B, SB_WELCOME);
        Lock(2.0f);
        EP_SetEpisodeFlag(player, FIRST_VISIT[level.episode]);
        break;
    }
    default:
        break;
    }
}

// Times kept from an earlier visit would make SayPair choose by a clock that no longer applies; at
// 0 each pair starts with its first line.
void ResetLines(VoiceLine* table, int count) {
    for (int i = 0; i < count; ++i) {
        table[i].last_played = 0.0f;
    }
}

// A player's visit begins at the machine `select` (part 0): the shop opens on
// the first category, the keys wait a moment, and the vendor greets him 2 s
// later. Each visit to the level is one, also one that a loaded game begins.
void BeginVisit(Edict* select) {
    // The reset comes first, so no pending sale, closing mark or greeting mark is carried over
    // from the visit before.
    shop = ShopState{};
    shop.open = 1;
    shop.column = SHOP_COLUMN_CATEGORY;
    shop.category = 1;
    shop.item = 0;
    shop.position = select->s.origin;
    shop.lock_until = Now() + LOCK_AT_SPAWN;
    shop.shop_level = select->count;
    shop.machine = select;
    // Kept beside the pointer so that Shop_IsOpen can tell this machine from a later entity in the
    // same slot.
    shop.machine_spawn = ED_SpawnCount(select);
    ResetLines(SHOP_VOICE_A, SHOP_LINES_A);
    ResetLines(SHOP_VOICE_B, SHOP_LINES_B);
    ResetLines(SHOP_VOICE_FUNNY, SHOP_LINES_FUNNY);
    ResetLines(SHOP_VOICE_ARMOUR, SHOP_LINES_ARMOUR);

    // The greeting is put on an entity because the player may not be in the level yet; Shop_Greet
    // keeps trying until he is.
    Edict* greeter = ED_Alloc();
    greeter->classname = "pawn_o_matic_greeting";
    greeter->think = Shop_Greet;
    greeter->next_think = Now() + GREET_DELAY;
}

// A part's frame, with the counter sound when it turns; true when it changed.
bool ShowFrame(Edict* part, int frame) {
    if (part->s.frame == frame) {
        return false;
    }
    part->s.frame = frame;
    g_engine.entity_sound(part, CHAN_VOICE, g_engine.register_sound(COUNTER_SOUND), 1.0f, ATTN_NORM, 0.0f);
    return true;
}

}  // namespace

const ShopState& Shop_State() { return shop; }

ShopPart* Shop_Parts() { return parts; }

bool Shop_IsOpen() {
    // The open mark alone proves little, as the state outlives the level. The machine must still
    // be in use, be the same spawn and still run the display think; the pointer is tested before
    // it is followed.
    return shop.open && shop.machine && shop.machine->in_use && ED_SpawnCount(shop.machine) == shop.machine_spawn &&
           shop.machine->think == Shop_DisplayThink;
}

// Anything outside the table costs 0, so the cursor may rest on rows that have no price.
int Shop_Price(int category, int item) {
    if (category < 1 || category > SHOP_CATEGORY_ROWS - 1 || item < 1 || item > SHOP_CATALOGUE_ITEMS) {
        return 0;
    }
    return PRICES[category - 1][item - 1];
}

bool Shop_CanSell(int episode, int shop_level, int category, int item) {
    if (category < 1 || category > 6 || item < 1 || item > SHOP_CATALOGUE_ITEMS) {
        return false;
    }
    const Stock* stock = &NO_STOCK;
    if (episode == EPISODE_SKIDROW) {
        // Skid Row goes by shop level, and a level other than 1 or 2 sells nothing.
        stock = shop_level == 1 ? &SKIDROW_LEVEL1 : shop_level == 2 ? &SKIDROW_LEVEL2 : &NO_STOCK;
    } else if (episode >= 0 && episode < static_cast<int>(std::size(EPISODE_STOCK))) {
        stock = &EPISODE_STOCK[episode];
    }
    // At Skid Row level 1, category 2 holds items 2 and 3, binary 110. Item 3 shifts that by 2 and
    // leaves 1, so it is sold; item 1 leaves the low bit 0, so it is not.
    return ((*stock)[category - 1] >> (item - 1)) & 1;
}

// Returns -1 for a refusal, else the first of two lines in the armour table, which has four lines
// for each body part: light at +0, heavy at +2. Item 4 is part 1 and heavy, so it gives 1 * 4 + 2
// = 6. With `check` true the inventory is left alone.
int Shop_GiveArmor(Edict* player, int item, bool check) {
    if (item < 1 || item > 6 || !player->client) {
        return -1;
    }
    const int part = (item - 1) / 2;
    // Needs the three light pieces to have consecutive inventory indexes in part order, and the
    // three heavy ones likewise.
    int32_t* light = Slot(player, ITEM_HELMET + part);
    int32_t* heavy = Slot(player, ITEM_HELMET_HEAVY + part);
    const bool heavy_piece = (item % 2) == 0;
    if (!heavy_piece) {
        if (*light >= ARMOUR_FULL || *heavy >= ARMOUR_FULL) {
            return -1;
        }
        if (!check) {
            // A light piece bought over a heavy one repairs the heavy by 25 and adds no light
            // armour: heavy 60 becomes 85. Without a heavy piece the light one gains 50, so 70
            // stops at 100.
            if (*heavy > 0) {
                *heavy = std::min(*heavy + 25, ARMOUR_FULL);
            } else {
                *light = std::min(*light + 50, ARMOUR_FULL);
            }
        }
        return part * 4;
    }
    if (*heavy >= ARMOUR_FULL) {
        return -1;
    }
    // The heavy piece replaces the light one of the same part, so whatever light armour was left
    // is lost.
    if (!check) {
        *light = 0;
        *heavy = ARMOUR_FULL;
    }
    return part * 4 + 2;
}

void Shop_Say(Edict* player, VoiceLine* table, int index) {
    VoiceLine& line = table[index];
    // The vendor is looked up by class for each line, so no pointer to him has to be kept valid.
    // Without him the line is neither heard nor captioned, but the hint and the time below are
    // still set.
    Edict* vendor = G_FindByField(nullptr, &Edict::classname, "cast_runt", true);
    if (!vendor) {
        g_engine.debug_print("this pawnomatic does not have a correct vendor\n");
    } else {
        g_engine.entity_sound(vendor, CHAN_VOICE, g_engine.register_sound(line.sound), 1.0f, ATTN_NORM, 0.0f);
        Voice_ShowCaption(vendor, index, player, table);
    }
    if (player && player->client) {
        player->client->ps.stats[STAT_TALK_HINT] = static_cast<int16_t>(line.kind);
        player->client->talk_hint_time = Now() + HINT_TIME;
    }
    // SayPair compares these times, so a line must be marked here for its partner to be chosen
    // next.
    line.last_played = Now();
}

void Spawn_pawn_o_matic(Edict* ent) {
    // Clamped because the skin is stored as a byte for each entry that memset fills below.
    const auto skin = static_cast<uint8_t>(std::clamp(ent->skin, 0, 255));
    for (int i = 0; i < SHOP_PART_COUNT; ++i) {
        Edict* part = ED_Alloc();
        part->classname = "pawn_o_matic";
        part->movetype = MOVETYPE_NONE;
        part->solid = SOLID_NOT;
        // Every part gets the same origin and angles, so the layout of the machine lies in the
        // models themselves.
        part->s.origin = ent->s.origin;
        part->s.angles = ent->s.angles;
        ModelPart& mp = part->s.parts[0];
        mp.model_index = g_engine.register_model(parts[i].model);
        std::memset(mp.skins, skin, sizeof(mp.skins));
        mp.base_skin = skin;
        g_engine.get_object_bounds(parts[i].model, &mp);
        part->s.part_count = 1;
        part->s.render_flags |= ERF_FULL_BRIGHT;
        part->s.light_flags |= ELF_SHADOW;
        g_engine.link_entity(part);
        parts[i].ent = part;
    }
    g_engine.register_sound(MENU_SOUND);
    g_engine.register_sound(COUNTER_SOUND);
    Edict* select = parts[PART_SELECT].ent;
    // Just this one part thinks and it drives all the others. The think also marks it as the
    // machine for Shop_IsOpen and Shop_LevelLoaded.
    select->think = Shop_DisplayThink;
    select->next_think = Now() + SHOP_TICK;
    // The machine keeps the shop level: a visit that begins on the level
    // read back from a file sells what this one does.
    select->count = ent->count == 0 ? 1 : ent->count;
    BeginVisit(select);
    // The placed entity is freed last, since its origin, angles, skin and count are read above.
    ED_Free(ent);
}

void Shop_LevelLoaded() {
    // The part pointers belong to the level before the load, so they are cleared here and found
    // again among the loaded entities.
    shop = ShopState{};
    for (ShopPart& part : parts) {
        part.ent = nullptr;
    }
    Edict* select = nullptr;
    for (int n = 1; n < g_exports.num_edicts; ++n) {
        Edict* ent = &g_edicts[n];
        if (!ent->in_use) {
            continue;
        }
        // A greeting or a closing still to come belonged to the visit that
        // was saved; the visit that begins now has its own.
        if (G_IsClass(ent, "pawn_o_matic_greeting") || G_IsClass(ent, "pawn_o_matic_close")) {
            ED_Free(ent);
            continue;
        }
        const char* model = ent->s.parts[0].bounds_file;
        if (!G_IsClass(ent, "pawn_o_matic") || !model) {
            continue;
        }
        for (ShopPart& part : parts) {
            // The model file tells which part an entity is. A part already found is kept, so a
            // second entity with the same model does not displace it.
            if (!part.ent && std::strcmp(part.model, model) == 0) {
                part.ent = ent;
                break;
            }
        }
        if (!select && ent->think == Shop_DisplayThink) {
            select = ent;
        }
    }
    // A level without a machine keeps the empty state, in which the shop counts as closed.
    if (select) {
        if (select->count == 0) {
            select->count = 1;
        }
        BeginVisit(select);
    }
}

void Shop_MenuDown(Edict* player) {
    if (!TakeKey()) {
        return;
    }
    PlayerSound(player, MENU_SOUND);
    if (shop.column == SHOP_COLUMN_CATEGORY) {
        // Wraps from the last row to the first: row 8 gives 8 % 8 + 1 = 1, and row 7 gives 8.
        shop.category = shop.category % SHOP_CATEGORY_ROWS + 1;
    } else {
        shop.item = shop.item % SHOP_ITEM_ROWS + 1;
        // Keeps the price wheels in step with the cursor; a row without goods shows 0.
        SetPrice(shop.category);
    }
    DropPending(player);
}

void Shop_MenuUp(Edict* player) {
    if (!TakeKey()) {
        return;
    }
    PlayerSound(player, MENU_SOUND);
    if (shop.column == SHOP_COLUMN_CATEGORY) {
        shop.category = shop.category <= 1 ? SHOP_CATEGORY_ROWS : shop.category - 1;
    } else {
        shop.item = shop.item <= 1 ? SHOP_ITEM_ROWS : shop.item - 1;
        SetPrice(shop.category);
    }
    DropPending(player);
}

void Shop_MenuLeft(Edict* player) {
    if (!TakeKey()) {
        return;
    }
    PlayerSound(player, MENU_SOUND);
    // The item number stays as it was, but opening a category sets it back to 1.
    shop.column = SHOP_COLUMN_CATEGORY;
    DropPending(player);
}

void Shop_MenuRight(Edict* player) {
    if (!TakeKey()) {
        return;
    }
    if (shop.column == SHOP_COLUMN_CATEGORY) {
        // The key has already been taken at this point, so the short lock applies although nothing
        // opens.
        if (shop.category >= SHOP_CATEGORY_ROWS - 1) {
            return;   // the empty row and the exit do not open
        }
        OpenItems();
    }
    PlayerSound(player, MENU_SOUND);
    DropPending(player);
}

void Shop_MenuUse(Edict* player) {
    if (Locked()) {
        return;
    }
    // TakeKey is not used in this function, because its Lock would clear the closing mark and a
    // second press on the exit could not be recognised.
    if (!shop.closing) {
        Lock(LOCK_STEP);
    }
    PlayerSound(player, MENU_SOUND);
    if (shop.category == SHOP_EXIT_ROW) {
        if (shop.closing) {
            CloseShop(player);
            return;
        }
        // The first press locks the keys for 2 s and closes the shop after 3.5 s. Between those
        // times a second press leaves at once, while any other key that is accepted clears the
        // mark through Lock.
        Lock(LOCK_LEAVING);
        Shop_Say(player, SHOP_VOICE_B, SB_LEAVE1);
        shop.closing = 1;
        Edict* later = ED_Alloc();
        later->classname = "pawn_o_matic_close";
        later->activator = player;
        later->think = Shop_CloseThink;
        later->next_think = Now() + CLOSE_DELAY;
        return;
    }
    // The first press on an item checks it and makes the offer; with an offer open, the press
    // falls through to the last branch and buys.
    if (shop.column == SHOP_COLUMN_ITEM && !shop.pending) {
        SetPrice(shop.category);
        shop.pending = CheckPurchase(player) ? 1 : 0;
    } else if (shop.column == SHOP_COLUMN_CATEGORY) {
        if (shop.category >= 1 && shop.category <= 6) {
            OpenItems();
        }
    } else if (shop.pending) {
        Shop_Buy(player);
    }
}

void Shop_Buy(Edict* player) {
    if (!shop.pending) {
        if (!TakeKey()) {
            return;
        }
        g_engine.client_print(player, PRINT_HIGH, "yo select something first\n");
        return;
    }
    // An offer already made can be accepted while the keys are locked. The running lock is then
    // left alone, since a new one would cut a longer one short.
    if (!Locked()) {
        Lock(LOCK_STEP);
    }
    // Cleared before the cash test, so an offer ends with this answer either way and the item must
    // be selected again.
    shop.pending = 0;
    GameClient* client = player->client;
    // Exact cash is enough, and the test keeps the balance from going below zero.
    if (client->pers.cash < shop.price) {
        Shop_Say(player, SHOP_VOICE_B, SB_STOCK_CASH2);
        return;
    }
    Shop_Say(player, SHOP_VOICE_A, SA_SOLD1 + Random(3));
    client->pers.cash -= shop.price;
    GiveItem(player);
}

// Answers with a refusal line even when nothing was on offer.
void Shop_Decline(Edict* player) {
    if (!TakeKey()) {
        return;
    }
    shop.pending = 0;
    SayNoThanks(player);
}

void Shop_DisplayThink(Edict* self) {
    self->next_think = Now() + SHOP_TICK;
    const bool items = shop.column == SHOP_COLUMN_ITEM;
    if (Edict* light = parts[PART_CATEGORY_LIGHT].ent) {
        // Frame 0 is shown in the column that does not have the cursor, so one of the two lights
        // follows it at a time.
        light->s.frame = items ? 0 : shop.category;
    }
    if (Edict* light = parts[PART_ITEM_LIGHT].ent) {
        light->s.frame = items ? shop.item : 0;
    }
    if (Edict* list = parts[PART_LIST].ent) {
        list->s.frame = items ? shop.category * FRAMES_PER_ROW : 0;
    }
    // The counters advance one frame a tick until they reach the category's row. Category 3 has
    // its goal at frame 12, which from frame 0 takes 12 ticks, or 1.2 s.
    const int goal = shop.category * FRAMES_PER_ROW;
    bool reached = false;
    for (int i = SLOT_PART_FIRST; i < SHOP_PART_COUNT; ++i) {
        Edict* slot = parts[i].ent;
        if (!slot) {
            continue;
        }
        if (!items) {
            slot->s.frame = 0;
        } else if (shop.slots_animating) {
            // Runs past the last frame back to 0, so a counter that stands beyond the goal still
            // comes round to it.
            const int next = slot->s.frame + 1 > parts[i].last_frame ? 0 : slot->s.frame + 1;
            ShowFrame(slot, next);
            reached = reached || next == goal;
        }
    }
    // Cleared after the loop, as doing it inside would leave the later counters one frame behind.
    if (reached) {
        shop.slots_animating = 0;   // the counters of this tick all turned
    }
    // Until a category has been opened the digits stay as they are.
    if (!shop.wheels_shown) {
        return;
    }
    const int price = std::clamp(shop.price, 0, 999);
    // A price of 350 splits into 3, 5 and 0 and gives frames 12, 20 and 0. The clamp above keeps
    // it to the three digits there are.
    const int wheel_frames[3] = {(price / 100) * FRAMES_PER_ROW, ((price % 100) / 10) * FRAMES_PER_ROW,
                                 (price % 10) * FRAMES_PER_ROW};
    for (int w = 0; w < 3; ++w) {
        Edict* wheel = parts[WHEEL_PART_FIRST + w].ent;
        if (wheel && ShowFrame(wheel, wheel_frames[w])) {
            // Keys are held back for a moment whenever a digit changes.
            Lock(LOCK_STEP);
        }
    }
}

void Shop_Greet(Edict* self) {
    // Set before the tests below, so a greeting that finds the game not begun, or no player, is
    // tried again 0.1 s later.
    self->next_think = Now() + SHOP_TICK;
    if (shop.greeted) {
        ED_Free(self);
        return;
    }
    Edict* player = FirstPlayer();
    if (!g_game_begun || !player) {
        return;
    }
    shop.greeted = 1;
    Greet(player);
    ED_Free(self);
}

void Shop_CloseThink(Edict* self) {
    // The player may have left at once with a second press, or moved to another row; in both cases
    // nothing is closed and the entity just goes.
    if (Shop_IsOpen() && shop.category == SHOP_EXIT_ROW) {
        CloseShop(PlayerOf(self));
    }
    ED_Free(self);
}

void Shop_PistolPickupThink(Edict* self) {
    // Null when the level has no player at all; the pickup is then dropped.
    if (Edict* player = PlayerOf(self)) {
        ShowPickup(player, Named("Pistol"), nullptr, PICKUP_DISPLAY_TIME);
    }
    ED_Free(self);
}

void Shop_Command(Edict* player, const char* word) {
    static constexpr struct {
        const char* word;
        void (*run)(Edict*);
    } KEYS[] = {
        {"invuse", Shop_MenuUse},         {"leftarrow", Shop_MenuLeft}, {"rightarrow", Shop_MenuRight},
        {"uparrow", Shop_MenuUp},         {"downarrow", Shop_MenuDown}, {"key1", Shop_Buy},
        {"key3", Shop_Decline},
    };
    // The key functions use the player's client without testing it, so this check has to stand
    // before them.
    if (!player || !player->client || !word) {
        return;
    }
    for (const auto& key : KEYS) {
        // Case does not matter, and a word that is not in the table does nothing.
        if (Str_ICompare(word, key.word) == 0) {
            key.run(player);
            return;
        }
    }
}
