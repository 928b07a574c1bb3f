// The status values: what the HUD of each player shows, filled once a frame.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/base/ai_flags.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "game/base/game.h"
#include "game/items/items.h"
#include "game/player/player_hud.h"
#include "game/player/player_local.h"
#include "game/services/weapon_services.h"
#include "game/services/world_services.h"

namespace {

// Added to a heavy piece's count so that one status value tells both kind and amount: 50 of the
// heavy kind is sent as 1074, 50 of the normal kind as 50.
constexpr int HEAVY_ARMOUR_MARK = 1024;
constexpr int HIRED_FLAG = 0x800;
constexpr float CASH_EVENT_TIME = 3.0f;
constexpr int CASH_MATCH_MODE = 3;

struct KeyItemBit {
    const char* name;
    int bit;
};
// Each item has a bit of its own, so the owned ones combine into a single status value: Battery
// and Watch together give 0x5.
constexpr KeyItemBit KEY_ITEM_BITS[] = {
    {"Battery", 0x1},   {"Coil", 0x2},        {"Watch", 0x4},     {"Safe docs", 0x8},    {"Fuse", 0x10},
    {"Valve", 0x20},    {"Lizzy Head", 0x40}, {"Whiskey", 0x80},  {"Oil Can", 0x100},    {"Ticket", 0x200},
};

struct ArmourStat {
    int stat;
    int normal;
    int heavy;
};
constexpr ArmourStat ARMOUR_STATS[] = {
    {STAT_ARMOUR_HEAD, ITEM_HELMET, ITEM_HELMET_HEAVY},
    {STAT_ARMOUR_BODY, ITEM_JACKET, ITEM_JACKET_HEAVY},
    {STAT_ARMOUR_LEGS, ITEM_LEGS, ITEM_LEGS_HEAVY},
};

// An item name missing from the item table counts as none owned.
int Owned(const GameClient* client, const char* pickup_name) {
    const ItemDef* item = Item_FindByName(pickup_name);
    return item ? client->pers.inventory[Item_Index(item)] : 0;
}

// Opacity of a display that ends at `end`: full while more than `full_for`
// seconds remain, then fading by `scale` per second.
int FadeAlpha(float end, float full_for, float scale) {
    const float remaining = end - level.time;
    if (remaining > full_for) {
        return 255;
    }
    // With a scale of 255, half a second left gives 127. Callers pair full_for and scale so that
    // their product is 255 (1.0 with 255, 1.5 with 170) and the fade starts without a jump. Past
    // the end the product is negative and becomes 0.
    return std::max(0, static_cast<int>(remaining * scale));
}

bool ShowsCashPickup(const GameClient* client) {
    if (level.time > client->pickup_msg_time) {
        return false;
    }
    // The status value holds a configstring number; taking off the base gives the item index. A
    // cleared value of 0 or a number beyond the table is refused before g_items is read.
    const int index = client->ps.stats[STAT_PICKUP_NAME] - CONFIG_ITEM_NAMES;
    if (index <= 0 || index >= game.num_items) {
        return false;
    }
    const char* name = g_items[index].pickup_name;
    return name && (std::strcmp(name, "Cash") == 0 || std::strcmp(name, "Large Cash Bag") == 0 ||
                    std::strcmp(name, "Small Cash Bag") == 0);
}

// The first match wins: a living enemy (3) hides any order, and an attack or special order (1)
// hides a hold (2). 0 means none of these.
int FollowerOrder(const Edict* follower) {
    if (follower->enemy && follower->enemy->in_use && follower->enemy->health > 0) {
        return 3;
    }
    if (follower->aiflags & (AIFLAG_ORDER_ATTACK | AIFLAG_SPECIAL_ORDER)) {
        return 1;
    }
    if (follower->aiflags & AIFLAG_HOLD_POSITION) {
        return 2;
    }
    return 0;
}

int HealthPercent(const Edict* e) {
    // A follower without a maximum shows 0 rather than dividing by it.
    if (e->health_max <= 0) {
        return 0;
    }
    // The 64-bit product cannot overflow before the division. The result is cut, not rounded: 45
    // of 60 gives 75, and 1 of 200 gives 0.
    return static_cast<int>(100LL * e->health / e->health_max);
}

// Shows the first two living, hired followers in entity order. `found` is both the count and the
// offset into the status values, so the second follower's health and order must lie directly after
// the first's.
void SetFollowerStats(Edict* ent, GameClient* client) {
    int found = 0;
    for (int i = 1; i < g_exports.num_edicts && found < 2; ++i) {
        Edict* e = &g_edicts[i];
        if (!e->in_use || e->leader != ent || e == ent || e->health <= 0) {
            continue;
        }
        const SightingRecord* record = AI_GetSighting(e, ent);
        if (!record || !(record->flags & HIRED_FLAG)) {
            continue;
        }
        client->ps.stats[STAT_FOLLOWER1_HEALTH + found] = Hud_StatValue(HealthPercent(e));
        client->ps.stats[STAT_FOLLOWER1_ORDER + found] = Hud_StatValue(FollowerOrder(e));
        ++found;
    }
    // Slots left over are zeroed, or a follower who died or left would stay on the display.
    for (; found < 2; ++found) {
        client->ps.stats[STAT_FOLLOWER1_HEALTH + found] = 0;
        client->ps.stats[STAT_FOLLOWER1_ORDER + found] = 0;
    }
}

// Gives 2 for a recent theft, 1 for a recent deposit, 0 for neither. The later event wins and a
// tie goes to the deposit; a theft at 10 after a deposit at 8 shows until just before 13. A
// deposit time of 0 means there was none.
int TeamCashEvent(int team) {
    const float theft = team_cash.last_theft_time[team];
    const float deposit = team_cash.last_deposit_time[team];
    if (theft > deposit && level.time - theft < CASH_EVENT_TIME) {
        return 2;
    }
    if (deposit >= theft && deposit != 0.0f && level.time - deposit < CASH_EVENT_TIME) {
        return 1;
    }
    return 0;
}

void SetWeaponStats(Edict* ent, GameClient* client) {
    int16_t* stats = client->ps.stats;
    const ItemDef* weapon = client->pers.weapon;
    const ItemDef* ammo = weapon && weapon->ammo_name && weapon->ammo_name[0] ? Item_FindByName(weapon->ammo_name)
                                                                                : nullptr;
    if (level.weapons_holstered || !ammo) {
        stats[STAT_AMMO_ICON] = 0;
        stats[STAT_AMMO] = 0;
    } else {
        stats[STAT_AMMO_ICON] = Hud_StatValue(g_engine.register_image(ammo->icon));
        stats[STAT_AMMO] = Hud_StatValue(client->pers.inventory[Item_Index(ammo)]);
    }
    // -1 marks a weapon display without a clip, as distinct from 0 for an empty one. Gas counts
    // here because its amount is already shown as ammo.
    if (level.weapons_holstered || (ammo && ammo->pickup_name && std::strcmp(ammo->pickup_name, "Gas") == 0)) {
        stats[STAT_CLIP] = -1;
    } else {
        const int slot = client->clip_slot;
        stats[STAT_CLIP] = slot > 0 && slot < CLIP_SLOT_COUNT ? Hud_StatValue(client->pers.clip[slot]) : 0;
    }
    (void)ent;
}

}  // namespace

// Fills the client's status values in an order that matters: some slots are written for the
// general case first and replaced at the end for team matches. An entity without a client is left
// alone.
void Hud_SetStats(Edict* ent) {
    GameClient* client = ent->client;
    if (!client) {
        return;
    }
    int16_t* stats = client->ps.stats;

    const Edict* target = client->chase_target;
    if (target && target->client) {
        // A chasing player sees the target's values as they stand at this call. Layouts, frags and
        // deposits are then replaced, and the early return skips everything below, the power
        // armour check included.
        std::memcpy(stats, target->client->ps.stats, sizeof(client->ps.stats));
        stats[STAT_LAYOUTS] = LAYOUT_SHOW;
        stats[STAT_FRAGS] = 0;
        stats[STAT_DEPOSITED] = 0;
        return;
    }

    if (!ShowsCashPickup(client)) {
        stats[STAT_CASH_PICKUP] = 0;
    }
    for (const ArmourStat& a : ARMOUR_STATS) {
        const int heavy = client->pers.inventory[a.heavy];
        stats[a.stat] = Hud_StatValue(heavy > 0 ? HEAVY_ARMOUR_MARK + heavy : client->pers.inventory[a.normal]);
    }
    stats[STAT_HEALTH] = Hud_StatValue(ent->health);
    SetWeaponStats(ent, client);

    const bool deathmatch = G_IsDeathmatch();
    const bool teamplay = deathmatch && Player_IsTeamplay();
    // Only a deathmatch without teams puts the score in the cash slot; team matches and the other
    // modes show real cash.
    stats[STAT_CASH] = Hud_StatValue(deathmatch && !teamplay ? client->resp.score : client->pers.cash);
    stats[STAT_IN_SHOP] = level.freeze_time != 0.0f ? 1 : 0;
    const bool camera = level.camera_active != 0.0f;
    stats[STAT_CINEMATIC] = camera || level.fade[0] > level.time ? 1 : 0;
    stats[STAT_NOTICE] = (camera || level.notice_countdown > 0) && level.notice_active ? 1 : 0;

    if (level.time > client->talk_hint_time) {
        stats[STAT_TALK_HINT] = 0;
    }
    stats[STAT_TALK_ALPHA] = Hud_StatValue(FadeAlpha(client->talk_hint_time, 1.0f, 255.0f));
    stats[STAT_TALK2_ALPHA] = Hud_StatValue(FadeAlpha(client->talk2_time, 1.0f, 255.0f));

    SetFollowerStats(ent, client);

    int keys = 0;
    for (const KeyItemBit& k : KEY_ITEM_BITS) {
        if (Owned(client, k.name) > 0) {
            keys |= k.bit;
        }
    }
    stats[STAT_KEY_ITEMS] = Hud_StatValue(keys);

    // This step changes the game state, not just the display. Clearing the flag also keeps the
    // sound from repeating on each later call while the gas is out.
    if ((ent->flags & FL_POWER_ARMOR) && Owned(client, "Gas") <= 0) {
        ent->flags &= ~FL_POWER_ARMOR;
        g_engine.entity_sound(ent, CHAN_ITEM, g_engine.register_sound("misc/power2.wav"), 1.0f, ATTN_NORM, 0.0f);
    }

    // ShowsCashPickup reads STAT_PICKUP_NAME earlier in this function, before it is cleared here.
    if (level.time > client->pickup_msg_time) {
        stats[STAT_PICKUP_IMAGE] = 0;
        stats[STAT_PICKUP_NAME] = 0;
        stats[STAT_PICKUP_ALPHA] = 0;
    } else {
        stats[STAT_PICKUP_ALPHA] = Hud_StatValue(FadeAlpha(client->pickup_msg_time, 1.5f, 170.0f));
    }
    stats[STAT_SELECTED_ITEM] = Hud_StatValue(client->pers.selected_item);

    int layouts = 0;
    if (deathmatch) {
        // In deathmatch, death or the intermission brings up the scores unasked; elsewhere the
        // player must have asked for scores or help. In both cases a dead player gets no
        // inventory.
        if (ent->health <= 0 || level.intermission_time != 0.0f || client->show_scores) {
            layouts |= LAYOUT_SHOW;
        }
        if (client->show_inventory && ent->health > 0) {
            layouts |= LAYOUT_INVENTORY;
        }
    } else {
        if (client->show_scores || client->show_help) {
            layouts |= LAYOUT_SHOW;
        }
        if (client->show_inventory && ent->health > 0) {
            layouts |= LAYOUT_INVENTORY;
        }
    }
    stats[STAT_LAYOUTS] = Hud_StatValue(layouts);
    stats[STAT_FRAGS] = Hud_StatValue(client->resp.score);
    stats[STAT_DEPOSITED] = Hud_StatValue(client->resp.deposited);
    stats[STAT_HELP_FLASH] = Hud_StatValue(EP_HelpIndicator());

    // Must come after SetFollowerStats and the talk hint: a team match reuses their slots for the
    // two banks, the latest cash events and the cash the player carries.
    if (teamplay) {
        stats[STAT_FOLLOWER1_HEALTH] = Hud_StatValue(team_cash.bank[1]);
        stats[STAT_FOLLOWER2_HEALTH] = Hud_StatValue(team_cash.bank[2]);
        stats[STAT_FOLLOWER1_ORDER] = Hud_StatValue(TeamCashEvent(1));
        stats[STAT_FOLLOWER2_ORDER] = Hud_StatValue(TeamCashEvent(2));
        stats[STAT_TALK_HINT] = Hud_StatValue(client->pers.bagcash);
    }
}
