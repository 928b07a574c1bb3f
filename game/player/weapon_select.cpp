// Weapon bookkeeping: clips, choosing the best weapon, the item-table use,
// drop and pickup entries of weapons, changing the weapon in hand with its
// first-person model and parts, and running the weapon in hand.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/base/game.h"
#include "game/items/item_pickups.h"
#include "game/base/utils.h"
#include "game/player/player_local.h"
#include "game/player/weapon_local.h"
#include "shared/render_flags.h"

namespace {

// Keeps the rules by which a player gains, chooses, loads, drops and shows weapons. Choosing only
// records a wish in client->newweapon; Weapon_Change later makes it the weapon in hand and resets
// the state, clip slot and view model to suit. Weapon_ThinkCurrent then runs that weapon's own
// think callback, and itself calls Weapon_Change when the player is dead or brings a holstered
// weapon back out. Clip slots and view parts are both looked up by the weapon's pickup name,
// compared exactly, so a renamed item needs its table rows renamed too.
struct ClipName {
    const char* name;
    int slot;
};
// Pistol and SPistol share one slot, so swapping between them keeps the same loaded rounds. The
// Pipe and the Crowbar are listed so that they count as known weapons, apart from names that give
// -1.
constexpr ClipName CLIP_NAMES[] = {
    {"Pipe", CLIP_NONE},          {"Crowbar", CLIP_NONE},       {"Pistol", CLIP_PISTOL},
    {"SPistol", CLIP_PISTOL},     {"Shotgun", CLIP_SHOTGUN},    {"Tommygun", CLIP_TOMMYGUN},
    {"FlameThrower", CLIP_FLAMETHROWER}, {"Bazooka", CLIP_BAZOOKA}, {"Grenade Launcher", CLIP_GRENADE_LAUNCHER},
    {"Heavy machinegun", CLIP_HMG},
};

// -1 for a name outside the map.
int ClipSlotOf(const ItemDef* weapon) {
    // A missing weapon or name is treated as unknown, which also keeps a null pointer out of
    // strcmp.
    if (!weapon || !weapon->pickup_name) {
        return -1;
    }
    for (const ClipName& c : CLIP_NAMES) {
        if (std::strcmp(c.name, weapon->pickup_name) == 0) {
            return c.slot;
        }
    }
    return -1;
}

// Returns a reference into the inventory, so callers that add, take or clear items change the
// player's real count.
int& Count(GameClient* client, const ItemDef* item) {
    return client->pers.inventory[Item_Index(item)];
}

// An unknown item name counts as none owned instead of being turned into an inventory index.
int CountByName(GameClient* client, const char* name) {
    const ItemDef* item = Item_FindByName(name);
    return item ? Count(client, item) : 0;
}

bool SelectEmptyAllowed() {
    // A cvar that does not exist yet counts as switched off.
    return gv.g_select_empty && gv.g_select_empty->value != 0.0f;
}

// The "No %s for %s." refusal: true when the weapon may not be chosen.
bool RefuseEmpty(Edict* player, const ItemDef* weapon) {
    GameClient* client = player->client;
    const ItemDef* ammo = weapon->ammo_name ? Item_FindByName(weapon->ammo_name) : nullptr;
    // A weapon that names no ammo, or whose ammo item is not found, is never refused.
    if (!ammo || SelectEmptyAllowed()) {
        return false;
    }
    const int slot = Weapon_ClipSlot(weapon);
    // Loaded rounds are enough: with 0 bullets in reserve and 3 in the clip the pistol can still
    // be chosen. Only both at 0 refuses it.
    if (Count(client, ammo) != 0 || client->pers.clip[slot] != 0) {
        return false;
    }
    g_engine.client_print(player, PRINT_HIGH, "No %s for %s.\n", ammo->pickup_name, weapon->pickup_name);
    return true;
}

// The extra parts of each first-person weapon model (parts 1..5), by the
// weapon's pickup name and when they are used.
struct ViewWeaponParts {
    const char* weapon;
    uint8_t uses;   // VIEW_PARTS_USE bits
    // Entry i becomes weapon_parts[i + 1], since part 0 is the gun. A null entry leaves its place
    // free without moving the later ones, so the Pipe's hand is part 2, the number MeleeThink
    // uses. Reordering entries would break such numbers in the weapon think functions.
    const char* parts[5];
};
constexpr uint8_t ANY_VIEW = VIEW_PARTS_DRAWN | VIEW_PARTS_CAMERA_END;
// The Shotgun has one row for each use because its hand moves from part 1 to part 2 at the camera
// end. The Tommygun has no row for that use, so there it gets the gun alone.
constexpr ViewWeaponParts VIEW_PARTS[] = {
    {"Shotgun", VIEW_PARTS_DRAWN, {"models/weapons/shotgun/hand.mdx"}},
    {"Shotgun", VIEW_PARTS_CAMERA_END, {"models/weapons/shotgun/shell.mdx", "models/weapons/shotgun/hand.mdx"}},
    {"Pipe", ANY_VIEW, {nullptr, "models/weapons/blakjak/hand.mdx"}},
    {"Crowbar", ANY_VIEW, {nullptr, "models/weapons/crowbar/hand.mdx"}},
    {"FlameThrower", ANY_VIEW, {nullptr, "models/weapons/v_flamegun/hand.mdx"}},
    {"Bazooka", ANY_VIEW,
     {"models/weapons/v_rocket_launcher/shell_a.mdx", "models/weapons/v_rocket_launcher/hand.mdx", nullptr,
      "models/weapons/v_rocket_launcher/clip.mdx"}},
    {"SPistol", ANY_VIEW,
     {"models/weapons/silencer_mdx/handr.mdx", "models/weapons/silencer_mdx/handl.mdx",
      "models/weapons/silencer_mdx/clip.mdx"}},
    {"Pistol", ANY_VIEW,
     {"models/weapons/v_colt/handr.mdx", "models/weapons/v_colt/handl.mdx", "models/weapons/v_colt/clip.mdx"}},
    {"Tommygun", VIEW_PARTS_DRAWN,
     {"models/weapons/v_tomgun/rhand.mdx", nullptr, nullptr, nullptr, "models/weapons/v_tomgun/lhand.mdx"}},
    {"Heavy machinegun", ANY_VIEW, {"models/weapons/v_hmg/lhand.mdx", "models/weapons/v_hmg/clip.mdx"}},
    {"Grenade Launcher", ANY_VIEW,
     {"models/weapons/v_grenade_launcher/lhand.mdx", "models/weapons/v_grenade_launcher/clip.mdx"}},
};

// Picks the gun model by name and mods, and falls back to the item's own view_model, which may be
// null; Weapon_SetViewParts accepts that.
const char* GunModel(const GameClient* client, const ItemDef* weapon) {
    const int mods = client->pers.pistol_mods;
    const char* name = weapon->pickup_name ? weapon->pickup_name : "";
    if (std::strcmp(name, "SPistol") == 0 && (mods & PISTOL_MOD_MAGNUM)) {
        return "models/weapons/silencer_mdx/magnum.mdx";
    }
    if (std::strcmp(name, "Pistol") == 0 && (mods & PISTOL_MOD_MAGNUM)) {
        return "models/weapons/v_colt/magnum.mdx";
    }
    if (std::strcmp(name, "Shotgun") == 0) {
        return "models/weapons/shotgun/shotgun.mdx";
    }
    if (std::strcmp(name, "Heavy machinegun") == 0 && (mods & PISTOL_MOD_COOLING)) {
        return "models/weapons/v_hmgcool/hmgcool.mdx";
    }
    return weapon->view_model;
}

void SetViewModel(GameClient* client, const ItemDef* weapon) {
    PlayerState& ps = client->ps;
    Weapon_SetViewParts(client, GunModel(client, weapon), VIEW_PARTS_DRAWN);
    if (weapon->pickup_name && std::strcmp(weapon->pickup_name, "SPistol") == 0) {
        // Has to follow Weapon_SetViewParts, which resets the parts. Part 3 of this weapon is its
        // clip model.
        ps.weapon_parts[3].skins[0] = 3;
    }
}

}  // namespace

void Weapon_SetViewParts(GameClient* client, const char* gun, VIEW_PARTS_USE use) {
    // The parts come from the weapon in hand while the gun model comes from the caller, so
    // pers.weapon must already be the weapon that the gun path belongs to.
    const ItemDef* weapon = client->pers.weapon;
    PlayerState& ps = client->ps;
    // A weapon without a view model registers nothing.
    ps.weapon_model = gun ? g_engine.register_model(gun) : 0;
    // Wipes the parts first, so that a weapon with fewer parts does not keep models from the one
    // before.
    for (ModelPart& part : ps.weapon_parts) {
        part = ModelPart{};
    }
    ps.unsent = 1;   // the part count
    ps.weapon_parts[0].model_index = ps.weapon_model;
    for (const ViewWeaponParts& v : VIEW_PARTS) {
        if (!(v.uses & use) || !weapon || !weapon->pickup_name || std::strcmp(v.weapon, weapon->pickup_name) != 0) {
            continue;
        }
        for (int i = 0; i < 5; ++i) {
            if (v.parts[i]) {
                ps.weapon_parts[i + 1].model_index = g_engine.register_model(v.parts[i]);
                // Counts filled parts, not the highest one used: the Pistol ends at 4, and the
                // Pipe at 2 although its hand sits in part 2.
                ++ps.unsent;
            }
        }
    }
}

int Weapon_ClipSlot(const ItemDef* weapon) {
    // Turns the -1 of an unknown weapon into 0 so that the result can index the clip array.
    return std::max(ClipSlotOf(weapon), 0);
}

void Weapon_SetClipSlot(Edict* player) {
    const int slot = ClipSlotOf(player->client->pers.weapon);
    // Uses the raw lookup, because an unknown weapon should leave the previous clip_slot as it is
    // rather than become slot 0.
    if (slot >= 0) {
        player->client->clip_slot = slot;
    }
}

void Weapon_SelectBest(Edict* player) {
    // Order is priority: the first pair with both ammo and weapon wins, so bullets go to the
    // tommygun before the pistol. Only the reserve is counted, so a loaded shotgun with 0 shells
    // in reserve is passed over. The silenced pistol is not a candidate.
    static constexpr const char* PAIRS[][2] = {
        {"grenades", "grenade launcher"}, {"308cal", "heavy machinegun"}, {"gas", "flamethrower"},
        {"rockets", "bazooka"},           {"bullets", "tommygun"},         {"shells", "shotgun"},
        {"bullets", "pistol"},
    };
    GameClient* client = player->client;
    for (const auto& pair : PAIRS) {
        if (CountByName(client, pair[0]) != 0 && CountByName(client, pair[1]) != 0) {
            client->newweapon = Item_FindByName(pair[1]);
            return;
        }
    }
    // The Pipe is the last resort and is chosen without checking that it is owned.
    client->newweapon = CountByName(client, "crowbar") != 0 ? Item_FindByName("crowbar") : Item_FindByName("Pipe");
}

void Weapon_Use(Edict* player, ItemDef* item) {
    GameClient* client = player->client;
    ItemDef* chosen = item;
    ItemDef* crowbar = &g_items[ITEM_CROWBAR];
    if (item == &g_items[ITEM_PIPE]) {
        // Asking for the Pipe toggles: an owned crowbar is chosen unless it is already in hand, in
        // which case the Pipe is.
        chosen = client->pers.weapon != crowbar && Count(client, crowbar) ? crowbar : item;
    }
    if (item == &g_items[ITEM_PISTOL] && client->pers.weapon == item) {
        // Asking for the Pistol while holding it moves to the silenced one if owned. Asking again
        // from there finds a different weapon in hand and returns to the plain pistol.
        chosen = Count(client, &g_items[ITEM_SPISTOL]) ? &g_items[ITEM_SPISTOL] : item;
    }
    // The ammo test is made on the weapon finally chosen, not on the one asked for.
    if (chosen == client->pers.weapon || RefuseEmpty(player, chosen)) {
        return;
    }
    client->newweapon = chosen;
}

void Weapon_UseWithAmmo(Edict* player, ItemDef* item) {
    GameClient* client = player->client;
    if (item == client->pers.weapon) {
        return;
    }
    // An item flagged ITEM_AMMO skips the ammo test; unlike Weapon_Use, nothing is swapped for
    // another weapon here.
    if (!(item->flags & ITEM_AMMO) && RefuseEmpty(player, item)) {
        return;
    }
    client->newweapon = item;
}

void Weapon_Drop(Edict* player, ItemDef* item) {
    if (Player_DmFlags() & DF_WEAPONS_STAY) {
        return;
    }
    GameClient* client = player->client;
    int& count = Count(client, item);
    // The pending choice is guarded like the weapon in hand, because Weapon_Change takes newweapon
    // up without checking that it is still owned.
    if ((item == client->pers.weapon || item == client->newweapon) && count == 1) {
        g_engine.client_print(player, PRINT_HIGH, "Can't drop current weapon\n");
        return;
    }
    if (count < 1) {
        return;
    }
    Item_Drop(player, item);
    --count;
}

// Returns 1 when the player takes the weapon and 0 when it is left where it is.
int Weapon_Pickup(Edict* item_ent, Edict* player) {
    GameClient* client = player->client;
    ItemDef* weapon = item_ent->item;
    if (!client || !weapon) {
        return 0;
    }
    const bool dropped = (item_ent->spawnflags & (ITEM_DROPPED | ITEM_DROPPED_PLAYER)) != 0;
    const bool deathmatch = Weapon_IsDeathmatch();
    const int dmflags = Player_DmFlags();
    int& count = Count(client, weapon);
    // With staying weapons or in coop, a player who already has the weapon gets nothing from a
    // placed one, but may still take a dropped one.
    if (((dmflags & DF_WEAPONS_STAY) || Player_IsCoop()) && count != 0 && !dropped) {
        return 0;
    }
    // Has to be read before the count is overwritten. The count is set to 1, not raised, so
    // repeated pickups do not stack.
    const bool is_new = count == 0;
    count = 1;

    // Tests ITEM_DROPPED alone, so a weapon marked only ITEM_DROPPED_PLAYER still gives its ammo,
    // though it is kept out of the respawn step below.
    const bool placed = !(item_ent->spawnflags & ITEM_DROPPED);
    const bool is_crowbar = item_ent->classname && std::strcmp(item_ent->classname, "weapon_crowbar") == 0;
    if (weapon->ammo_name && placed) {
        ItemDef* ammo = Item_FindByName(weapon->ammo_name);
        if (ammo) {
            Item_AddAmmo(player, ammo, deathmatch && (dmflags & DF_INFINITE_AMMO) ? 1000 : ammo->quantity);
            if (is_new) {
                // Comes after the ammo is added, since the clip is filled out of that reserve.
                Weapon_RefillClip(client, weapon, ammo);
            }
        }
    }
    if (((weapon->ammo_name && placed) || (is_crowbar && !dropped)) && !(item_ent->spawnflags & ITEM_DROPPED_PLAYER)) {
        if (deathmatch) {
            if (dmflags & DF_WEAPONS_STAY) {
                item_ent->flags |= FL_ITEM_KEPT;
            } else {
                Item_ScheduleRespawn(item_ent, 30.0f);
            }
        }
        if (Player_IsCoop()) {
            item_ent->flags |= FL_ITEM_KEPT;
        }
    }
    if (client->pers.weapon == &g_items[ITEM_SPISTOL]) {
        client->pers.silencer_shots = 20;
    }
    if (is_new) {
        // Outside deathmatch a new weapon is brought up at once. In deathmatch this happens only
        // from the Pistol or the Pipe, so a better gun in hand is not swapped away.
        if (!deathmatch) {
            if (client->pers.weapon != weapon) {
                client->newweapon = weapon;
            }
        } else if (client->pers.weapon == &g_items[ITEM_PISTOL] || client->pers.weapon == &g_items[ITEM_PIPE]) {
            client->newweapon = weapon;
        }
    }
    return 1;
}

void Weapon_RefillClip(GameClient* client, const ItemDef* weapon, const ItemDef* ammo) {
    const int slot = Weapon_ClipSlot(weapon);
    // Only an empty clip is filled. With a size of 10, an empty clip and 25 rounds end as 10
    // loaded and 15 in reserve, while a clip holding 3 is left alone.
    if (slot == CLIP_NONE || !ammo || client->pers.clip[slot] != 0) {
        return;
    }
    int& have = Count(client, ammo);
    const int take = std::clamp(have, 0, CLIP_SIZES[slot]);
    client->pers.clip[slot] = take;
    have -= take;
}

// Makes newweapon the weapon in hand, where null means empty hands. The weapon is stored first
// because Weapon_SetClipSlot and Weapon_SetViewParts read it from pers.weapon.
void Weapon_Change(Edict* player) {
    GameClient* client = player->client;
    client->pers.lastweapon = client->pers.weapon;
    client->pers.weapon = client->newweapon;
    client->newweapon = nullptr;
    const ItemDef* weapon = client->pers.weapon;

    if (player->s.model_index == 255) {
        // The slot is raised by one so that 0 can mean no weapon. Entity 3 with slot 2 gives 2 |
        // (3 << 8), which is 770.
        const int slot_byte = weapon ? Weapon_ClipSlot(weapon) + 1 : 0;
        player->s.skin = ((G_EntityNumber(player) - 1) & 0xff) | (slot_byte << 8);
    }
    const ItemDef* ammo = weapon && weapon->ammo_name ? Item_FindByName(weapon->ammo_name) : nullptr;
    client->ammo_index = ammo ? Item_Index(ammo) : 0;
    // Empty hands stop here, so the weapon state, frame and clip slot keep their old values.
    if (!weapon) {
        client->ps.weapon_model = 0;
        return;
    }
    client->weapon_state = WEAPON_ACTIVATING;
    client->ps.weapon_frame = 0;
    client->weapon_fired = 0;
    Weapon_SetClipSlot(player);
    SetViewModel(client, weapon);
}

void Weapon_ThinkCurrent(Edict* player) {
    GameClient* client = player->client;
    player->s.light_flags &= ~ELF_FLAME_STREAM;
    if (player->health < 1) {
        // Death drops any pending choice and empties the hands. It is done before the freeze test,
        // so a frozen level does not delay it.
        client->newweapon = nullptr;
        Weapon_Change(player);
    }
    if (level.freeze_time != 0.0f) {
        return;
    }
    // While the level's no-weapons rule is on, a weapon put away stays put
    // away: attack neither brings it out nor fires it (the rule leaves the
    // weapon it put away as the one in hand, with no gun model shown).
    const bool kept_away = level.weapons_holstered && client->pers.holsteredweapon;
    if (!client->pers.weapon) {
        // An attack press only brings the weapon out: the return below keeps this call from
        // running its think as well.
        if (client->pers.holsteredweapon && !kept_away &&
            ((client->buttons | client->latched_buttons) & BUTTON_ATTACK)) {
            client->newweapon = client->pers.holsteredweapon;
            Weapon_Change(player);
            client->pers.holsteredweapon = nullptr;
        }
        return;
    }
    if (kept_away) {
        return;
    }
    const ItemDef* weapon = client->pers.weapon;
    // Weapon and state are noted before the callback, which may change both. A return from firing
    // to ready is left out below, or each shot would print the signal.
    const int before = client->weapon_state;
    if (weapon->on_weapon_think) {
        weapon->on_weapon_think(player);
    }
    // The developer's signal that the gun in hand is up and ready to fire:
    // brought up, or its reload done.
    if (client->pers.weapon == weapon && client->weapon_state == WEAPON_READY && before != WEAPON_READY &&
        before != WEAPON_FIRING) {
        G_DeveloperPrint("%s ready\n", weapon->pickup_name);
    }
}

Vector3 Weapon_ProjectSource(const GameClient* client, const Vector3& origin, const Vector3& offset,
                             const Vector3& forward, const Vector3& right) {
    Vector3 distance = offset;
    // Only the sideways part depends on the hand: an offset of 8 becomes -8 for hand 1 and 0 for
    // hand 2. The pistols and melee swings pass 0 there, so the setting does not move them.
    if (client->pers.hand == 1) {
        distance[1] = -distance[1];
    } else if (client->pers.hand == 2) {
        distance[1] = 0.0f;
    }
    return G_ProjectOffset(origin, distance, forward, right);
}
