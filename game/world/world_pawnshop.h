// The pawn shop (pawn_o_matic): a menu machine of 17 animated model parts
// that turns a player's arrow, use and answer keys into a shopping dialogue
// with the level's runt vendor. One shop per level; its state is the
// level's. While it is open the player's client commands go to it.
#pragma once

#include "game/base/records.h"
#include "game/base/voice_line.h"

constexpr int SHOP_PART_COUNT = 17;
constexpr int SHOP_CATEGORY_ROWS = 8;   // row 7 is empty, row 8 the exit
constexpr int SHOP_ITEM_ROWS = 8;       // the catalogue holds 7 items: row 8 is never in stock
constexpr int SHOP_CATALOGUE_ITEMS = 7;
constexpr int SHOP_EXIT_ROW = 8;

enum SHOP_CATEGORY : int {
    SHOP_WEAPONS = 1,
    SHOP_MODS = 2,
    SHOP_AMMO = 3,
    SHOP_FUEL = 4,
    SHOP_HEALTH = 5,
    SHOP_ARMOUR = 6,
};

enum SHOP_COLUMN : int { SHOP_COLUMN_CATEGORY = 0, SHOP_COLUMN_ITEM = 1 };

struct ShopPart {
    Edict* ent;
    const char* model;
    int32_t last_frame;    // 0: not animated
    int32_t animated;
};

struct ShopState {
    int32_t open;
    int32_t column;
    int32_t category;         // category cursor 1..8
    int32_t item;             // item cursor 1..8 (0 before the first opening)
    int32_t category_index;   // of the shown price
    int32_t price;
    int32_t pending;          // a purchase waits for "key1"
    float lock_until;
    int32_t closing;
    int32_t greeted;
    int32_t shop_level;
    int32_t slots_animating;
    int32_t wheels_shown;     // the wheels follow the price from the first opening on
    Vector3 position;
    Edict* machine;           // part 0, checked against its slot's spawn count
    uint32_t machine_spawn;
};

// True while the level's shop is open: the client commands go to it.
bool Shop_IsOpen();

void Spawn_pawn_o_matic(Edict* ent);

// The menu keys of a player in the shop.
void Shop_MenuDown(Edict* player);
void Shop_MenuUp(Edict* player);
void Shop_MenuLeft(Edict* player);
void Shop_MenuRight(Edict* player);
void Shop_MenuUse(Edict* player);
void Shop_Buy(Edict* player);
void Shop_Decline(Edict* player);

// The vendor says line `index` of `table`; the talk hint goes to `player`.
void Shop_Say(Edict* player, VoiceLine* table, int index);

// True when the item (1..8) of the category (1..8) is on sale in this
// episode at this shop level.
bool Shop_CanSell(int episode, int shop_level, int category, int item);
// The catalogue price; 0 outside it.
int Shop_Price(int category, int item);

// Armour item 1..6: in check mode the armour pitch pair to say (0..10) or
// -1 when refused; in give mode it gives and answers the same.
int Shop_GiveArmor(Edict* player, int item, bool check);

// Callbacks.
void Shop_DisplayThink(Edict* self);
void Shop_Greet(Edict* self);
void Shop_CloseThink(Edict* self);
void Shop_PistolPickupThink(Edict* self);

// The vendor's lines (world/pawnomatic/<key>.wav).
constexpr int SHOP_LINES_A = 28;
constexpr int SHOP_LINES_B = 51;
constexpr int SHOP_LINES_FUNNY = 5;
constexpr int SHOP_LINES_ARMOUR = 12;
extern VoiceLine SHOP_VOICE_A[SHOP_LINES_A];
extern VoiceLine SHOP_VOICE_B[SHOP_LINES_B];
extern VoiceLine SHOP_VOICE_FUNNY[SHOP_LINES_FUNNY];
extern VoiceLine SHOP_VOICE_ARMOUR[SHOP_LINES_ARMOUR];

// Line numbers in table A.
enum SHOP_LINE_A : int {
    SA_SOLD1 = 0,
    SA_NOTHANKS1 = 3,
    SA_AMMO_BULLETS1 = 8,
    SA_AMMO_FRAG1 = 12,
    SA_AMMO_SHOTGUN1 = 18,
    SA_AMMO_ROCKETS1 = 22,
    SA_AMMO_GAS1 = 24,
    SA_AMMO_3081 = 26,
};
// Line numbers in table B.
enum SHOP_LINE_B : int {
    SB_COIL1 = 0,
    SB_COIL2 = 1,
    SB_COILNO1 = 2,
    SB_COILNO2 = 3,
    SB_COILYES1 = 4,
    SB_LEAVE1 = 6,
    SB_STOCK_CASH2 = 11,
    SB_STOCK_OUT1 = 12,
    SB_ALREADYHAVE1 = 14,
    SB_FULLUP1 = 16,
    SB_FULLUP2 = 17,
    SB_COIL3 = 18,
    SB_WELCOME = 21,
    SB_MEDKIT1 = 22,
    SB_MEDKIT2 = 23,
    SB_MOD_MAGNUM1 = 26,
    SB_MOD_NOWORK1 = 28,
    SB_MOD_RELOAD1 = 30,
    SB_MOD_ROF1 = 32,
    SB_MOD_SILENCE1 = 36,
    SB_MOD_HMG1 = 40,
    SB_WEAPON1 = 42,
};
constexpr int SHOP_WEAPON_LINES = 9;
