// The client commands the game answers: the dispatcher and the inventory,
// weapon, screen, team and developer commands.
//
// The command's words come from the engine's argument services. They are
// compared, looked up, copied with bounds or printed through a "%s"; a
// player's text is never a format and never command text.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "game/base/registry_room.h"
#include "game/base/game_hooks.h"
#include "game/services/character_services.h"
#include "game/combat/combat.h"
#include "game/base/game.h"
#include "game/items/item_pickups.h"
#include "game/items/items.h"
#include "game/base/spawn_table.h"
#include "game/base/utils.h"
#include "game/player/player_chat.h"
#include "game/player/player_chase.h"
#include "game/player/player_commands_local.h"
#include "game/player/player_hud.h"
#include "game/player/player_local.h"
#include "game/services/player_services.h"
#include "game/player/vehicle.h"
#include "game/player/player_talk.h"
#include "game/services/weapon_services.h"
#include "game/services/world_services.h"
#include "shared/message_kinds.h"
#include "shared/sound_channels.h"
#include "shared/stat_slots.h"
#include "shared/render_flags.h"

namespace {

// Turns the words a player types or binds into actions. Player_Command takes the first word from
// the engine and looks it up in two tables: ALWAYS, open even during intermission, and COMMANDS,
// closed during intermissions, cameras and the pawn shop; a word found nowhere is spoken as chat.
// The handlers get only the entity and fetch their arguments from the engine themselves. The
// weapon commands share newweapon, holsteredweapon and weapon_state on the client and the level's
// holster rule, which Player_ApplyHolster also enforces when a player begins.
constexpr float KILL_RESPAWN_GUARD = 5.0f;
// Most characters of the player list that go out in one print. The buffer in Cmd_Players is 64
// bytes larger, which leaves room for the closing dots.
constexpr int PLAYERS_TEXT_LIMIT = 1180;
// The circle of indices that CycleWeapons walks. It may be larger than the item table, so an index
// has to be checked against game.num_items before it is read.
constexpr int ITEM_LOOP = 256;
constexpr int SILENCER_GIFT = 20;
constexpr int PISTOL_MOD_BITS = 0x1 | 0x2 | 0x4 | 0x8;
constexpr int PISTOL_MOD_COUNTER = 30;
constexpr int GIFT_AMMO = 1000;
constexpr int GIFT_CASH = 100;
constexpr int GIFT_ARMOUR = 100;
constexpr int ITEM_SILENCED_FLAG = ITEM_SILENCED;
constexpr int ITEM_NO_GIFT = ITEM_MARKED;
constexpr uint32_t FL_CHASE_CAM = FL_CHASE_TOGGLE;
constexpr int TEAM_COUNT = 2;
constexpr int TEAM_ARGUMENT_MAX = 63;
constexpr int BURN_LEVEL = 100;
constexpr float BURN_PAIN_DELAY = 5.0f;

void Print(Edict* ent, const char* text) {
    g_engine.client_print(ent, PRINT_HIGH, "%s", text);
}

// Turns a missing argument into an empty text, so callers can compare or parse the result without
// a null test.
const char* Arg(int n) {
    const char* text = g_engine.arg_value(n);
    return text ? text : "";
}

const char* ArgString() {
    const char* text = g_engine.arg_string();
    return text ? text : "";
}

// The rule of the developer commands: nothing without `developer`; in
// deathmatch `cheats` too. A refused player is told why.
bool CheatsAllowed(Edict* ent) {
    if (!Player_IsSet(gv.developer)) {
        Print(ent, "You must run the server with '+set developer 1' to enable this command.\n");
        return false;
    }
    if (G_IsDeathmatch() && !Player_IsSet(gv.cheats)) {
        Print(ent, "You must run the server with '+set cheats 1' to enable this command.\n");
        return false;
    }
    return true;
}

// Judged by the icon's path, not by the item's name. An item without an icon does not count.
bool ContainsPipe(const ItemDef* item) {
    return item->icon && std::strstr(item->icon, "pipe") != nullptr;
}

// Shows a chosen weapon in the place where the HUD names a picked up item. It happens in
// deathmatch only, and not for the pipe; the time set at the end lets the display run out.
void ShowInPickupDisplay(Edict* ent, ItemDef* item) {
    GameClient* client = ent->client;
    if (!G_IsDeathmatch() || ContainsPipe(item)) {
        return;
    }
    client->ps.stats[STAT_PICKUP_IMAGE] = Hud_StatValue(g_engine.register_image(item->icon));
    client->ps.stats[STAT_PICKUP_NAME] = Hud_StatValue(CONFIG_ITEM_NAMES + Item_Index(item));
    client->pickup_msg_time = level.time + PICKUP_DISPLAY_TIME;
}

// "Pistol" asked for but only the silenced pistol carries shots: it takes
// the pistol's place. Null when the player has neither.
ItemDef* OwnedOrSilenced(Edict* ent, ItemDef* item) {
    GameClient* client = ent->client;
    if (client->pers.inventory[Item_Index(item)] > 0) {
        return item;
    }
    ItemDef* silenced = Item_ByIndex(ITEM_SPISTOL);
    // The silenced pistol stands in only if it is owned and has shots left. With no pistol, one
    // silenced pistol and 5 shots, "use Pistol" gives the silenced one; with 0 shots the answer is
    // null and the caller says "Out of item".
    if (item->pickup_name && std::strcmp(item->pickup_name, "Pistol") == 0 && client->pers.silencer_shots > 0 &&
        client->pers.inventory[ITEM_SPISTOL] > 0) {
        if (Player_IsSet(gv.developer)) {
            g_engine.debug_print("silencer_shots: %d\n", client->pers.silencer_shots);
        }
        return silenced;
    }
    return nullptr;
}

// Makes a weapon current at once, without lowering another one first. newweapon must be set before
// Weapon_Change runs, and the holster mark is cleared afterwards, which ends the state that
// Cmd_Use, Cmd_Holster and CycleWeapons test for.
void StartWeaponChange(Edict* ent, ItemDef* weapon) {
    GameClient* client = ent->client;
    client->newweapon = weapon;
    Weapon_Change(ent);
    client->pers.holsteredweapon = nullptr;
}

// --- inventory ---

void Cmd_Use(Edict* ent) {
    GameClient* client = ent->client;
    const char* name = ArgString();
    // A teamplay player without a team picks one with his weapon keys: "use pipe" joins team 1,
    // "use pistol" team 2. The words must match exactly, and the return stands outside both tests,
    // so a spectator cannot use items.
    if (G_IsDeathmatch() && Player_IsTeamplay() && client->pers.team == 0) {
        if (std::strcmp(name, "pipe") == 0) {
            Team_JoinTeam(ent, 1);
        } else if (std::strcmp(name, "pistol") == 0) {
            Team_JoinTeam(ent, 2);
        }
        return;
    }
    ItemDef* item = Item_FindByName(name);
    // The internal name is tried first, then the name shown to players, so either form works in a
    // key binding.
    if (!item) {
        item = Item_FindByDisplayName(name);
    }
    if (!item) {
        g_engine.client_print(ent, PRINT_HIGH, "not a valid item: %s\n", name);
        return;
    }
    if (!item->on_use) {
        Print(ent, "Item is not usable.\n");
        return;
    }
    ItemDef* owned = OwnedOrSilenced(ent, item);
    if (!owned) {
        g_engine.client_print(ent, PRINT_HIGH, "Out of item: %s\n", name);
        return;
    }
    // From here on the item may be the silenced pistol instead of the one asked for, so its own
    // on_use is the one that has to run.
    item = owned;
    // With a weapon put away there are three outcomes. A level that forbids weapons ignores the
    // command, asking for the holstered weapon draws it, and any other item first makes the
    // holstered weapon the current one again, so that on_use finds a normal state.
    if (client->pers.holsteredweapon) {
        if (level.weapons_holstered) {
            return;
        }
        if (client->pers.holsteredweapon == item) {
            StartWeaponChange(ent, item);
            return;
        }
        client->pers.weapon = client->pers.holsteredweapon;
        client->pers.holsteredweapon = nullptr;
    }
    item->on_use(ent, item);
    // With no weapon in hand nothing has to be lowered first, so a change that on_use asked for is
    // carried out here.
    if (!client->pers.holsteredweapon && !client->pers.weapon && client->newweapon) {
        Weapon_Change(ent);
    }
}

void Cmd_Drop(Edict* ent) {
    const char* name = ArgString();
    ItemDef* item = Item_FindByName(name);
    if (!item) {
        g_engine.client_print(ent, PRINT_HIGH, "not a valid item: %s\n", name);
        return;
    }
    if (!item->on_drop) {
        Print(ent, "Item is not dropable.\n");
        return;
    }
    ItemDef* owned = OwnedOrSilenced(ent, item);
    if (!owned) {
        g_engine.client_print(ent, PRINT_HIGH, "Out of item: %s\n", name);
        return;
    }
    // Drops what OwnedOrSilenced chose, so "drop Pistol" can hand over the silenced pistol when
    // that is the only one with shots.
    owned->on_drop(ent, owned);
}

void Cmd_Inven(Edict* ent) {
    GameClient* client = ent->client;
    // The score, help and inventory screens exclude each other: the other two close even when this
    // call only closes the inventory.
    client->show_scores = 0;
    client->show_help = 0;
    if (client->show_inventory) {
        client->show_inventory = 0;
        return;
    }
    client->show_inventory = 1;
    g_engine.write_byte(svc_inventory);
    // The message has no count, so the full MAX_INVENTORY numbers must go out, zeros too. Sending
    // fewer would make the client read the next message as inventory.
    for (int i = 0; i < MAX_INVENTORY; ++i) {
        g_engine.write_short(Hud_StatValue(client->pers.inventory[i]));
    }
    g_engine.send_unicast(ent, 1);
}

// The selected item, or null with the message.
ItemDef* SelectedItem(Edict* ent, const char* none) {
    // Runs first because a selection that is no longer held can move a chasing viewer on to
    // another player. After that only the range of the index is tested, not whether the item is
    // still owned.
    Player_CheckSelectedItem(ent);
    const int selected = ent->client->pers.selected_item;
    if (selected < 0 || selected >= game.num_items) {
        Print(ent, none);
        return nullptr;
    }
    return Item_ByIndex(selected);
}

void Cmd_InvUse(Edict* ent) {
    ItemDef* item = SelectedItem(ent, "No item to use.\n");
    if (!item) {
        return;
    }
    if (!item->on_use) {
        Print(ent, "Item is not usable.\n");
        return;
    }
    item->on_use(ent, item);
}

void Cmd_InvDrop(Edict* ent) {
    ItemDef* item = SelectedItem(ent, "No item to drop.\n");
    if (!item) {
        return;
    }
    if (!item->on_drop) {
        Print(ent, "Item is not dropable.\n");
        return;
    }
    // A valid selection may still name an item of which none is left, so the count is checked
    // before on_drop hands one out.
    if (ent->client->pers.inventory[Item_Index(item)] <= 0) {
        g_engine.client_print(ent, PRINT_HIGH, "Out of item: %s\n", ArgString());
        return;
    }
    item->on_drop(ent, item);
}

// --- weapons ---

void CycleWeapons(Edict* ent, int direction) {
    GameClient* client = ent->client;
    // With a weapon put away, either cycling key just draws it again. Where the level forbids
    // weapons the key does nothing.
    if (client->pers.holsteredweapon) {
        if (!level.weapons_holstered) {
            StartWeaponChange(ent, client->pers.holsteredweapon);
        }
        return;
    }
    if (!client->pers.weapon) {
        return;
    }
    // While a change is under way the walk starts from the weapon asked for, not from the one
    // still being lowered, so quick presses step on from the latest choice.
    const ItemDef* start_item =
        client->weapon_state == WEAPON_DROPPING && client->newweapon ? client->newweapon : client->pers.weapon;
    const int start = Item_Index(start_item);
    // The walk does not stop at the first weapon it uses. It goes round the full circle, so a
    // later on_use can replace the choice of an earlier one, and the weapon visited last counts
    // most.
    for (int i = 1; i <= ITEM_LOOP; ++i) {
        // Indices wrap within 256; only those of real records are read.
        const int index = ((start + direction * i) % ITEM_LOOP + ITEM_LOOP) % ITEM_LOOP;
        // The start comes round again only at i = 256, the last step. If a weapon has been
        // requested by then, it is shown and the starting weapon is not used again.
        if (index == start && client->newweapon) {
            ShowInPickupDisplay(ent, client->newweapon);
            return;
        }
        // The range test must come first, since circle positions past the item table have no
        // record to read.
        if (index >= game.num_items || client->pers.inventory[index] <= 0) {
            continue;
        }
        ItemDef* item = Item_ByIndex(index);
        if (item->on_use && (item->flags & ITEM_WEAPON)) {
            item->on_use(ent, item);
        }
    }
}

void Cmd_WeapPrev(Edict* ent) {
    // Walking up visits the nearest lower index last. From 10 the order is 11 to 255, then 0 to 9,
    // so an owned weapon at 9 gets the final on_use. The "next" command walks down for the same
    // reason.
    CycleWeapons(ent, +1);
}

void Cmd_WeapNext(Edict* ent) {
    CycleWeapons(ent, -1);
}

void Cmd_WeapLast(Edict* ent) {
    GameClient* client = ent->client;
    ItemDef* last = client->pers.lastweapon;
    // Needs a current weapon as well as a remembered one. The remembered weapon may have been
    // dropped since, which is why the inventory count is tested again here.
    if (!client->pers.weapon || !last || client->pers.inventory[Item_Index(last)] <= 0 || !last->on_use ||
        !(last->flags & ITEM_WEAPON)) {
        return;
    }
    last->on_use(ent, last);
    ShowInPickupDisplay(ent, last);
}

void Cmd_Holster(Edict* ent) {
    GameClient* client = ent->client;
    if (G_IsDeathmatch()) {
        return;
    }
    if (level.weapons_holstered) {
        g_engine.client_print(ent, PRINT_LOW, "%s", "no weapons on this level\n");
        return;
    }
    // One key for both ways. Putting away records the weapon, empties newweapon so that nothing is
    // asked for to follow it, and starts the lowering. Drawing waits until weapon_model is 0, so a
    // second press while the weapon is still going down has no effect.
    if (!client->pers.holsteredweapon && client->pers.weapon) {
        client->pers.holsteredweapon = client->pers.weapon;
        client->newweapon = nullptr;
        client->weapon_state = WEAPON_DROPPING;
        ent->s.render_flags &= ~ERF_SHELL_GREEN;
    } else if (client->pers.holsteredweapon && client->ps.weapon_model == 0) {
        StartWeaponChange(ent, client->pers.holsteredweapon);
    }
}

void Cmd_Reload(Edict* ent) {
    GameClient* client = ent->client;
    // Only leaves a request on the client. A press while the weapon is firing, rising or being
    // lowered is dropped, not kept for later.
    if (client->pers.weapon && client->weapon_state == WEAPON_READY) {
        client->reload_requested = 1;
    }
}

void Cmd_Flashlight(Edict* ent) {
    GameClient* client = ent->client;
    // Switching off works without the item; switching on needs at least one flashlight in the
    // inventory.
    client->flashlight = !client->flashlight && client->pers.inventory[ITEM_FLASHLIGHT] > 0 ? 1 : 0;
}

// --- cheats ---

void Cmd_Immortal(Edict* ent) {
    if (!CheatsAllowed(ent)) {
        return;
    }
    // Flipped with XOR, so the message below reads the flag after the change. Player_Kill and
    // LeaveTeam clear this flag, because a player who ends his own life must die in spite of it.
    ent->flags ^= FL_GODMODE;
    Print(ent, (ent->flags & FL_GODMODE) ? "Immortal ON\n" : "Immortal OFF\n");
}

void Cmd_Notarget(Edict* ent) {
    if (!CheatsAllowed(ent)) {
        return;
    }
    ent->flags ^= FL_NOTARGET;
    Print(ent, (ent->flags & FL_NOTARGET) ? "notarget ON\n" : "notarget OFF\n");
}

void Cmd_Noclip(Edict* ent) {
    if (!CheatsAllowed(ent)) {
        return;
    }
    // Any movement type other than noclip turns into noclip, and switching it off gives plain
    // walking, not the type he had before.
    if (ent->movetype == MOVETYPE_NOCLIP) {
        ent->movetype = MOVETYPE_WALK;
        Print(ent, "noclip OFF\n");
    } else {
        ent->movetype = MOVETYPE_NOCLIP;
        Print(ent, "noclip ON\n");
    }
}

// A whole number from a player's word, saturated and never negative.
int GiftNumber(const char* text) {
    // "-5" gives 0, "99999" gives 32767, and text without a leading number gives 0. The upper
    // limit is the largest signed 16 bit value, which suits the inventory message, where counts go
    // out as shorts.
    const long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, 0, 32767));
}

// Hands an item over the way the world does: a temporary entity is spawned and touched by the
// player, so the item's own pickup rules decide. The entity must not stay behind in the level.
void GiveItemByTouch(Edict* ent, ItemDef* item) {
    Edict* thing = ED_Alloc();
    thing->classname = item->classname ? item->classname : "";
    Item_Spawn(thing, item);
    // The touch happens before the item falls: take it now.
    Item_Touch(thing, ent, nullptr, nullptr);
    // The touch may already have freed the entity, or may have left it when the item was not
    // taken. The test avoids freeing it twice.
    if (thing->in_use) {
        ED_Free(thing);
    }
}

void Cmd_Give(Edict* ent) {
    if (!CheatsAllowed(ent)) {
        return;
    }
    GameClient* client = ent->client;
    // name is the whole line after "give", word1 only its first word. Groups without an amount are
    // compared with the line, those that accept an amount with the first word. "all" passes
    // through the blocks from health on, which return early for any other request.
    const char* name = ArgString();
    const char* word1 = Arg(1);
    // The command itself counts as a word, so "give health 50" has three, and only then is an
    // amount read.
    const int words = g_engine.arg_count();
    const bool all = Str_ICompare(name, "all") == 0;

    if (Str_ICompare(word1, "cash") == 0) {
        const int amount = words == 3 ? GiftNumber(Arg(2)) : GIFT_CASH;
        // Added in 64 bits and then capped, so the sum cannot overflow: 32700 and a gift of 100
        // give 32767.
        client->pers.cash = static_cast<int>(std::min<long long>(static_cast<long long>(client->pers.cash) + amount,
                                                                 32767));
        g_engine.entity_sound(ent, CHAN_ITEM, g_engine.register_sound("world/pickups/cash.wav"), 1.0f,
                              ATTN_NORM, 0.0f);
        return;
    }
    if (all || Str_ICompare(word1, "health") == 0) {
        // Without an amount health goes to the player's maximum. An amount is taken as it is, even
        // above the maximum.
        ent->health = words == 3 ? GiftNumber(Arg(2)) : ent->health_max;
        if (!all) {
            return;
        }
    }
    if (all || Str_ICompare(word1, "mods") == 0) {
        client->pers.pistol_mods |= PISTOL_MOD_BITS;
        client->pers.cooling_shots = PISTOL_MOD_COUNTER;
        if (!all) {
            return;
        }
    }
    if (all || Str_ICompare(name, "weapons") == 0) {
        for (int i = 0; i < game.num_items; ++i) {
            const ItemDef* item = Item_ByIndex(i);
            if (item->pickup_name && (item->flags & ITEM_WEAPON)) {
                client->pers.inventory[i] = 1;
                if (item->flags & ITEM_SILENCED_FLAG) {
                    // The silenced pistol needs shots as well as ownership; OwnedOrSilenced passes
                    // it over at 0 shots.
                    client->pers.silencer_shots = SILENCER_GIFT;
                }
            }
        }
        if (!all) {
            return;
        }
    }
    if (all || Str_ICompare(name, "ammo") == 0) {
        for (int i = 0; i < game.num_items; ++i) {
            ItemDef* item = Item_ByIndex(i);
            if (item->pickup_name && (item->flags & ITEM_AMMO) && !(item->flags & ITEM_NO_GIFT)) {
                Item_AddAmmo(ent, item, GIFT_AMMO);
            }
        }
        if (!all) {
            return;
        }
    }
    if (all) {
        for (int i = 0; i < game.num_items; ++i) {
            const ItemDef* item = Item_ByIndex(i);
            // Takes what the weapon and ammunition blocks left out. Armour and marked items are
            // skipped, so "give all" hands out neither.
            if (item->pickup_name && !(item->flags & (ITEM_WEAPON | ITEM_AMMO | ITEM_ARMOUR | ITEM_NO_GIFT))) {
                client->pers.inventory[i] = 1;
            }
        }
        return;
    }
    if (Str_ICompare(name, "armor") == 0) {
        client->pers.inventory[ITEM_JACKET_HEAVY] = GIFT_ARMOUR;
        client->pers.inventory[ITEM_LEGS_HEAVY] = GIFT_ARMOUR;
        client->pers.inventory[ITEM_HELMET_HEAVY] = GIFT_ARMOUR;
        return;
    }
    // The whole line comes first, because item names may contain spaces. Only if that fails is the
    // first word tried, which serves the form with an amount at the end.
    ItemDef* item = Item_FindByName(name);
    if (!item) {
        item = Item_FindByName(word1);
    }
    if (!item) {
        Print(ent, "not a valid item\n");
        return;
    }
    if (!item->on_pickup) {
        Print(ent, "non-pickup item\n");
        return;
    }
    if (item->flags & ITEM_AMMO) {
        const int index = Item_Index(item);
        // An amount replaces the count, no amount adds the item's usual quantity. Holding 30 with
        // a quantity of 10, the first form with 5 leaves 5, the second leaves 40.
        if (words == 3) {
            client->pers.inventory[index] = GiftNumber(Arg(2));
        } else {
            client->pers.inventory[index] = static_cast<int>(
                std::min<long long>(static_cast<long long>(client->pers.inventory[index]) + item->quantity, 32767));
        }
        return;
    }
    GiveItemByTouch(ent, item);
    if (item->flags & ITEM_SILENCED_FLAG) {
        client->pers.silencer_shots = SILENCER_GIFT;
    }
}

// --- screens, players, life ---

void Cmd_Players(Edict* ent) {
    char text[PLAYERS_TEXT_LIMIT + 64] = {};
    int length = 0;
    int count = 0;
    bool full = false;
    for (int i = 0; i < game.maxclients; ++i) {
        const GameClient* cl = &game.clients[i];
        if (!cl->pers.connected) {
            continue;
        }
        // Counted before the test for a full text, so the total at the end is right even if the
        // list was cut short.
        ++count;
        if (full) {
            continue;
        }
        char line[64];
        Com_sprintf(line, sizeof(line), "%3i - %s (%i frags)\n", i + 1, cl->pers.netname, cl->ps.stats[STAT_FRAGS]);
        const int n = static_cast<int>(std::strlen(line));
        // With 1150 characters written, a line of 40 would make 1190, so the dots go in instead.
        // They take 5 bytes with the terminator, and length is at most 1180 here, so they fit in
        // the buffer. Nothing is added after them.
        if (length + n > PLAYERS_TEXT_LIMIT) {
            std::memcpy(text + length, "...\n", 5);
            length += 4;
            full = true;
            continue;
        }
        std::memcpy(text + length, line, static_cast<size_t>(n) + 1);
        length += n;
    }
    g_engine.client_print(ent, PRINT_HIGH, "%s\n%i players\n", text, count);
}

void Cmd_Score(Edict* ent) {
    Hud_ScoreCommand(ent);
}

void Cmd_Help(Edict* ent) {
    Hud_HelpCommand(ent, 0);
}

// The same key serves two purposes: a viewer who follows someone moves on to the next player,
// anyone else turns the help pages.
void Cmd_InvNext(Edict* ent) {
    if (ent->client->chase_target) {
        Player_ChaseNext(ent);
    } else {
        Hud_HelpCommand(ent, 1);
    }
}

void Cmd_InvPrev(Edict* ent) {
    if (ent->client->chase_target) {
        Player_ChasePrev(ent);
    } else {
        Hud_HelpCommand(ent, -1);
    }
}

void Cmd_ChaseNext(Edict* ent) {
    if (ent->client->chase_target) {
        Player_ChaseNext(ent);
    }
}

void Cmd_ChasePrev(Edict* ent) {
    if (ent->client->chase_target) {
        Player_ChasePrev(ent);
    }
}

void Cmd_Hud(Edict* ent) {
    g_engine.write_byte(svc_hud);
    g_engine.send_unicast(ent, 1);
}

void Cmd_PutAway(Edict* ent) {
    ent->client->show_scores = 0;
    ent->client->show_help = 0;
    ent->client->show_inventory = 0;
}

void Cmd_Say(Edict* ent) {
    Player_Say(ent, false, false);
}

void Cmd_SayTeam(Edict* ent) {
    Player_Say(ent, true, false);
}

// Flips the chase camera flag on the entity; the notice appears only when the flag goes on.
void Cmd_ToggleCam(Edict* ent) {
    ent->flags ^= FL_CHASE_CAM;
    if (ent->flags & FL_CHASE_CAM) {
        g_engine.center_print(ent, "%s", "Chasecam is incomplete, and therefore\nunsupported at this stage\n");
    }
}

void ShiftGear(Edict* ent, int direction) {
    if (!Vehicle_ShiftGear(ent, direction)) {
        Print(ent, "You aren't in a vehicle, can't change gears.\n");
    }
}

void Cmd_GearUp(Edict* ent) {
    ShiftGear(ent, 1);
}

void Cmd_GearDown(Edict* ent) {
    ShiftGear(ent, -1);
}

// --- props and developer tools ---

void SetPropsHidden(Edict* ent, bool hidden) {
    if (!Player_CheatRuleOutsideSinglePlayer(ent)) {
        return;
    }
    for (int i = 1; i < g_exports.num_edicts; ++i) {
        Edict* e = &g_edicts[i];
        // Touches only props with a nonzero option; a prop whose option is 0 stays as it is in
        // both directions. Entity 0, the world, is left out by starting at 1.
        if (!e->in_use || !(e->server_flags & SERVER_FLAG_PROP) || e->option == 0) {
            continue;
        }
        if (hidden) {
            e->server_flags |= SERVER_FLAG_NOT_SENT;
            e->solid = SOLID_NOT;
        } else {
            e->server_flags &= ~SERVER_FLAG_NOT_SENT;
            // The old solidity is read back from the entity, so solid_before_hide must have been
            // filled before a prop is shown again.
            e->solid = e->solid_before_hide;
        }
        // A changed solid value reaches the engine's collision lists only when the entity is
        // linked again.
        g_engine.link_entity(e);
    }
}

void Cmd_HideProps(Edict* ent) {
    SetPropsHidden(ent, false);
}

void Cmd_ShowProps(Edict* ent) {
    SetPropsHidden(ent, true);
}

void Cmd_Spawn(Edict* ent) {
    if (!Player_CheatRuleOutsideSinglePlayer(ent)) {
        return;
    }
    // The checks that follow stand before ED_Alloc, so a refused spawn leaves no half made entity
    // behind.
    const char* classname = ArgString();
    if (!classname[0]) {
        return;
    }
    // Such a thing takes its shape from the level's brushes; spawned bare it
    // would be solid without a shape, and the first trace through it would
    // end the level for everyone.
    if (g_game_hooks.needs_brush_model(classname)) {
        g_engine.client_print(ent, PRINT_HIGH, "%s needs a brush model of the level: not spawned\n", classname);
        return;
    }
    // A full table would end the level for everybody; the command is
    // refused instead.
    if (!Registry_RoomForEntities()) {
        g_engine.client_print(ent, PRINT_HIGH, "%s not spawned: the entity table is full\n", classname);
        return;
    }
    if (!Registry_RoomForNames()) {
        g_engine.client_print(ent, PRINT_HIGH, "%s not spawned: the model, sound or picture table is full\n", classname);
        return;
    }
    Edict* thing = ED_Alloc();
    // The entity gets its own string, because classname is only a pointer and the argument text
    // belongs to the engine.
    thing->classname = ED_NewString(classname);
    Vector3 forward;
    // Only the yaw is used, so looking at the floor does not push the thing into it. From the
    // origin with yaw 0 it appears 64 units ahead and 16 up, at (64, 0, 16).
    Ang_ToVectors(Vector3{0.0f, ent->s.angles[YAW], 0.0f}, &forward, nullptr, nullptr);
    Vec_MultiplyAdd(ent->s.origin, 64.0f, forward, thing->s.origin);
    thing->s.origin[2] += 16.0f;
    thing->s.angles = ent->s.angles;
    // Comes last because the spawn function is found by classname and may use the position and
    // angles set above.
    g_game_hooks.call_spawn(thing);
}

void Cmd_ExtraCrispy(Edict* ent) {
    if (G_IsDeathmatch()) {
        return;
    }
    for (int i = 1; i < g_exports.num_edicts; ++i) {
        Edict* e = &g_edicts[i];
        // Players are left out twice over: the caller by himself, the others because they have a
        // client. What remains are the level's own characters.
        if (!e->in_use || e == ent || e->client || !(e->server_flags & SERVER_FLAG_CHARACTER)) {
            continue;
        }
        e->onfire_frames = BURN_LEVEL;
        // The character is named as the source of his own fire, not the player who gave the
        // command.
        e->onfireent = e;
        if (G_IsFemale(e)) {
            Voice_Random(e, ent, &VOICE_FEMALE_PAIN[6], 3);
        } else {
            Voice_Random(e, ent, &VOICE_MALE_PAIN[10], 3);
        }
        // Holds back further pain reactions for 5 seconds, so the cry started above is not cut
        // off: at level time 100 the next comes at 105 or later.
        e->pain_debounce_until = level.time + BURN_PAIN_DELAY;
        if (e->catch_fire) {
            e->catch_fire(e, ent);
        }
        e->s.render_flags &= ~ERF_SHELL_BLUE;
    }
}

// --- teams ---

// A team player leaves his team by dying and begins again.
void LeaveTeam(Edict* ent) {
    GameClient* client = ent->client;
    // Set before the new beginning, because Player_InitPersistent carries the team number over in
    // teamplay. With the old number still there, Player_BeginDeathmatch would put him straight
    // back on the team he is leaving.
    client->pers.team = 0;
    ent->flags &= ~FL_GODMODE;
    ent->health = 0;
    g_means_of_death = DEATH_SUICIDE;
    // The death goes through the normal routine with god mode off and health at 0, and with the
    // player as his own attacker. Only then does he begin again.
    Player_Die(ent, ent, ent, 1, Vector3{0.0f, 0.0f, 0.0f}, 0, 0);
    Player_BeginDeathmatch(ent);
}

bool TeamplayOnly(Edict* ent) {
    if (!G_IsDeathmatch() || !Player_IsTeamplay()) {
        Print(ent, "This command only available when teamplay is enabled\n");
        return false;
    }
    return true;
}

void Cmd_Spectator(Edict* ent) {
    if (!TeamplayOnly(ent)) {
        return;
    }
    // A player without a team is a spectator already, so nothing happens and he does not die for
    // it.
    if (ent->client->pers.team != 0) {
        LeaveTeam(ent);
    }
}

void Cmd_Team(Edict* ent) {
    if (!TeamplayOnly(ent)) {
        return;
    }
    char wanted[TEAM_ARGUMENT_MAX + 1];
    Str_Copy(wanted, ArgString(), sizeof(wanted));
    // An empty word must stop here: comparing 0 characters matches any name, so a bare "team"
    // would join team 1.
    if (!wanted[0]) {
        return;
    }
    for (char* c = wanted; *c; ++c) {
        *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    }
    const size_t length = std::strlen(wanted);
    for (int t = 1; t <= TEAM_COUNT; ++t) {
        char team[TEAM_ARGUMENT_MAX + 1];
        Str_Copy(team, TEAM_NAMES[t].data(), sizeof(team));
        for (char* c = team; *c; ++c) {
            *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        }
        // Compares only as many characters as were typed, so the beginning of a team's name is
        // enough, in either case. Team 1 is tried first and wins if both names begin that way.
        if (std::strncmp(team, wanted, length) != 0) {
            continue;
        }
        if (ent->client->pers.team == t) {
            g_engine.client_print(ent, PRINT_HIGH, "Already a member of %s\n", TEAM_NAMES[t].data());
            return;
        }
        // Changing sides costs a life: he leaves the old team by dying and joins the new one with
        // the body LeaveTeam gave him.
        if (ent->client->pers.team != 0) {
            LeaveTeam(ent);
        }
        if (!Team_JoinTeam(ent, t)) {
            g_engine.client_print(ent, PRINT_HIGH, "Unable to join %s\n", TEAM_NAMES[t].data());
        }
        return;
    }
    g_engine.client_print(ent, PRINT_HIGH, "Un-matched team: %s\n", wanted);
}

// One word and its handler. The handler gets only the entity, so it must read any arguments from
// the engine while the command is being run.
struct CommandEntry {
    const char* word;
    void (*run)(Edict* ent);
};

// Accepted at any time.
constexpr CommandEntry ALWAYS[] = {
    {"players", Cmd_Players}, {"say", Cmd_Say},         {"say_team", Cmd_SayTeam}, {"score", Cmd_Score},
    {"help", Cmd_Help},       {"invnext", Cmd_InvNext}, {"invprev", Cmd_InvPrev},
};

// The rest, in the order they are tried.
constexpr CommandEntry COMMANDS[] = {
    {"use", Cmd_Use},
    {"drop", Cmd_Drop},
    {"give", Cmd_Give},
    {"immortal", Cmd_Immortal},
    {"notarget", Cmd_Notarget},
    {"noclip", Cmd_Noclip},
    {"inven", Cmd_Inven},
    {"invnextw", Cmd_ChaseNext},
    {"invnextp", Cmd_ChaseNext},
    {"invprevw", Cmd_ChasePrev},
    {"invprevp", Cmd_ChasePrev},
    {"invuse", Cmd_InvUse},
    {"invdrop", Cmd_InvDrop},
    {"weapprev", Cmd_WeapPrev},
    {"weapnext", Cmd_WeapNext},
    {"+activate", Player_Activate},
    {"holster", Cmd_Holster},
    {"hud", Cmd_Hud},
    {"flashlight", Cmd_Flashlight},
    {"reload", Cmd_Reload},
    {"weaplast", Cmd_WeapLast},
    {"kill", Player_Kill},
    {"putaway", Cmd_PutAway},
    {"nav_debug_dest", Player_NavDebugDest},
    {"nav_debug_showpath", Player_NavShowPath},
    {"nav_showpath", Player_NavShowPath},
    {"nav_save", Player_NavSave},
    {"nav_clear", Player_NavClear},
    {"nav_rebuild", Player_NavRebuild},
    {"spawn", Cmd_Spawn},
    {"togglecam", Cmd_ToggleCam},
    {"burn_save", Player_BurnSave},
    {"gear_up", Cmd_GearUp},
    {"gear_down", Cmd_GearDown},
    {"hideprops", Cmd_HideProps},
    {"showprops", Cmd_ShowProps},
    {"extracrispy", Cmd_ExtraCrispy},
    {"join", Cmd_Team},
    {"team", Cmd_Team},
    {"spec", Cmd_Spectator},
    {"spectator", Cmd_Spectator},
    {"vote", Vote_Command},
    {"yes", Vote_Answer},
    {"no", Vote_Answer},
};

// Words that are swallowed without an effect. Left out of this list, an arrow key would fall
// through to the end of Player_Command and be spoken as chat.
constexpr const char* ARROWS[] = {"leftarrow", "rightarrow", "uparrow", "downarrow"};

// Letter case does not matter, and the first match wins. The result tells that the word was known,
// not that the command did anything: a refused cheat still returns true and so is not repeated as
// chat.
bool RunFrom(const CommandEntry* table, size_t count, Edict* ent, const char* word) {
    for (size_t i = 0; i < count; ++i) {
        if (Str_ICompare(word, table[i].word) == 0) {
            table[i].run(ent);
            return true;
        }
    }
    return false;
}

bool IsArrow(const char* word) {
    return std::any_of(std::begin(ARROWS), std::end(ARROWS),
                       [word](const char* a) { return Str_ICompare(word, a) == 0; });
}

// The first table entry after "spawn" is where the "key" prefix is tried.
constexpr size_t KEY_WORDS_AFTER = 30;
// Stops the build if a word is added or removed before "spawn" without changing the number.
// "spawn" is the thirtieth entry, at index 29, and the second part of the table starts at index
// 30.
static_assert(std::string_view(COMMANDS[KEY_WORDS_AFTER - 1].word) == "spawn");

}  // namespace

void Player_ListPlayers(Edict* ent) {
    Cmd_Players(ent);
}

bool Player_SinglePlayerOnly(Edict* ent) {
    if (G_IsDeathmatch()) {
        Print(ent, "This command only available when deathmatch = 0\n");
        return false;
    }
    return true;
}

bool Player_CheatRuleOutsideSinglePlayer(Edict* ent) {
    // Single player may use these tools freely; in coop and deathmatch the usual cheat rules
    // decide and tell the player why he is refused.
    if (!G_IsDeathmatch() && !Player_IsCoop()) {
        return true;
    }
    return CheatsAllowed(ent);
}

void Player_Command(Edict* ent) {
    if (!ent || !ent->client || !ent->in_use) {
        return;
    }
    const char* word = g_engine.arg_value(0);
    if (!word) {
        return;
    }
    // Tried before the state checks below, so chat, scores and help keep working during an
    // intermission or a camera scene.
    if (RunFrom(ALWAYS, std::size(ALWAYS), ent, word)) {
        return;
    }
    if (level.intermission_time != 0.0f || level.camera_active != 0.0f) {
        return;
    }
    if (level.freeze_time != 0.0f) {
        // In the pawn shop only the shop's keys and the inventory work.
        if (Str_ICompare(word, "inven") == 0) {
            Cmd_Inven(ent);
        } else if (Shop_IsOpen()) {
            Shop_Command(ent, word);
        }
        return;
    }
    if (IsArrow(word)) {
        return;
    }
    if (RunFrom(COMMANDS, KEY_WORDS_AFTER, ent, word)) {
        return;
    }
    // Any word that begins with "key" goes to the conversation code, whatever follows it. Unlike
    // the tables, this test wants lower case.
    if (std::strncmp(word, "key", 3) == 0) {
        Player_TalkKey(ent);
        return;
    }
    if (RunFrom(COMMANDS + KEY_WORDS_AFTER, std::size(COMMANDS) - KEY_WORDS_AFTER, ent, word)) {
        return;
    }
    // Any other word is said: the whole line is the text.
    Player_Say(ent, false, true);
}

void Player_Kill(Edict* ent) {
    // Ignored for a body without collision, such as a spectator's, and for 5 seconds after
    // respawn_time: with 20 there, the command works again from 25. This keeps a player from dying
    // over and over as fast as he can press a key.
    if (ent->solid == SOLID_NOT || level.time - ent->client->respawn_time < KILL_RESPAWN_GUARD) {
        return;
    }
    // God mode and health are settled before Player_Die runs, just as in LeaveTeam. The player is
    // given as his own attacker, which goes with the suicide set as the means of death.
    ent->flags &= ~FL_GODMODE;
    ent->health = 0;
    g_means_of_death = DEATH_SUICIDE;
    Player_Die(ent, ent, ent, 1, Vector3{0.0f, 0.0f, 0.0f}, 0, 0);
}

void Player_CheckSelectedItem(Edict* ent) {
    GameClient* client = ent->client;
    const int selected = client->pers.selected_item;
    if (selected >= 0 && selected < game.num_items && client->pers.inventory[selected] > 0) {
        return;
    }
    if (client->chase_target) {
        Player_ChaseNext(ent);
    }
}

// Brings the player in line with the level's holster rule, in either direction. Player_Begin calls
// it once the body is in use; in deathmatch it does nothing.
void Player_ApplyHolster(Edict* ent) {
    GameClient* client = ent->client;
    if (!client || !ent->in_use || G_IsDeathmatch()) {
        return;
    }
    if (!level.weapons_holstered) {
        // The rule is off: a weapon that was put away comes back, but only if none is on screen,
        // so a weapon still being lowered is not disturbed.
        if (client->pers.holsteredweapon && client->ps.weapon_model == 0) {
            StartWeaponChange(ent, client->pers.holsteredweapon);
        }
    } else if (!client->pers.holsteredweapon && client->pers.weapon) {
        client->pers.holsteredweapon = client->pers.weapon;
        // Unlike Cmd_Holster, which starts a lowering, this takes the view weapon off the screen
        // at once, so the player does not begin with a weapon in sight.
        client->ps.weapon_model = 0;
        // Entity 1 is the first player. The mark is set only when a weapon was really taken from
        // him, and Player_Begin leaves a value that is already set alone, so it lasts through a
        // loaded game.
        if (ent == &g_edicts[1]) {
            level.weapons_holstered = WEAPONS_HOLSTERED_TAKEN;
        }
    }
}
