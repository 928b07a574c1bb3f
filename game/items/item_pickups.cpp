/*
 * Runs an item's life from placing or throwing to pickup, respawn or removal. Item_Spawn applies
 * the deathmatch rules and leaves a think that drops the item to the floor, where Item_Touch
 * becomes its touch function. Item_Touch calls the item's on_pickup rule, which returns 1 when the
 * player took something. A rule that wants the item back calls Item_ScheduleRespawn, whose
 * FL_ITEM_KEPT flag tells Item_Touch not to free the entity. Thrown items enter through Item_Drop
 * and ignore their thrower for the first second.
 */
#include "game/items/item_pickups.h"

#include <algorithm>
#include <cstring>

#include "game/base/game_hooks.h"
#include "game/base/game.h"
#include "game/items/items.h"
#include "game/base/utils.h"
#include "game/base/player_stats.h"
#include "game/base/match_rules.h"
#include "game/base/team_cash.h"
#include "shared/entity_effects.h"
#include "shared/entity_events.h"
#include "shared/sound_channels.h"
#include "shared/trace_masks.h"
#include "shared/dm_flags.h"
#include "shared/stat_slots.h"
#include "shared/render_flags.h"

namespace {
constexpr float DROP_TO_FLOOR_DELAY = 0.2f;
constexpr float TEAM_RESPAWN_DELAY = 0.1f;
constexpr float FLOOR_TRACE = 128.0f;
constexpr float PICKUP_FLASH = 0.25f;
constexpr int CASH_FLASH = 2;
constexpr int CASH_MATCH_MODE = 3;
constexpr int CASH_MATCH_CASH_MAX = 150;
constexpr int CASH_MATCH_BAG_MAX = 200;
constexpr int LARGE_BAG_ABOVE = 100;
constexpr float DROP_TOUCH_DELAY = 1.0f;
constexpr float DROP_LIFETIME = 29.0f;   // after the touch delay: 30 s in all
constexpr float RESPAWN_ARMOUR = 45.0f;
constexpr float RESPAWN_COMMON = 30.0f;
constexpr int PISTOL_MOD_COUNT_COOLING = 4;
constexpr int COOLING_SHOTS = 30;
constexpr float JETPACK_POWER = 2.5f;
constexpr Vector3 ITEM_MINS = {-15.0f, -15.0f, -15.0f};
constexpr Vector3 ITEM_MAXS = {15.0f, 15.0f, 15.0f};

bool IsDropped(const Edict* ent) {
    return (ent->spawnflags & (ITEM_DROPPED | ITEM_DROPPED_PLAYER)) != 0;
}

bool IsCoop() {
    return Player_IsCoop();
}

// A placed item that stays in co-op play for the other players. Keys and
// weapons are refused by their own rules once owned; anything else (cash,
// health, the jet pack) would pay out at every touch, so each player takes
// it once.
bool TakenOncePerPlayer(const Edict* ent) {
    const ItemDef* item = ent->item;
    const bool weapon_pickup = (item->flags & ITEM_WEAPON) && item->on_pickup;
    return IsCoop() && (item->flags & ITEM_STAY_COOP) && !IsDropped(ent) && item->on_pickup != Item_PickupKey &&
           !weapon_pickup;
}

// The player's bit among a staying item's takers. Co-op games hold at most
// a handful of players; a slot past the mask counts as having taken it.
uint32_t TakerBit(const Edict* player) {
    // Player entities are numbered from 1, so entity 3 is slot 2 and gets mask 4.
    const int slot = G_EntityNumber(player) - 1;
    return slot >= 0 && slot < 32 ? 1u << slot : 0xffffffffu;
}

bool CashMatch() {
    return Player_IsTeamplay() && team_cash.mode == CASH_MATCH_MODE;
}

// Returns a reference into the inventory, so a caller that assigns to the result changes the
// player's count directly.
int& Count(Edict* player, const ItemDef* item) {
    return player->client->pers.inventory[Item_Index(item)];
}

// Callers add in 64 bits and narrow here, so a sum cannot wrap before it is limited; a negative
// value becomes 0.
int Saturated(long long value) {
    return static_cast<int>(std::clamp<long long>(value, 0, ITEM_COUNT_MAX));
}

// Deathmatch items not thrown out come back after the delay.
void RespawnInDeathmatch(Edict* ent, float delay) {
    // When the test fails, FL_ITEM_KEPT stays unset and Item_Touch frees the entity, unless the
    // co-op stay rule keeps it.
    if (G_IsDeathmatch() && !IsDropped(ent)) {
        Item_ScheduleRespawn(ent, delay);
    }
}

bool IsHealthRule(ItemPickupFn rule) {
    return rule == Item_PickupSmallHealth || rule == Item_PickupLargeHealth || rule == Item_PickupAdrenaline;
}

// Realistic deathmatch keeps to bullets and shells; false when the item was
// removed.
bool ApplyRealMode(Edict* ent, ItemDef*& item) {
    const char* classname = ent->classname ? ent->classname : "";
    const size_t length = std::strlen(classname);
    // `item` is a reference to the caller's pointer: a replacement made here is what Item_Spawn
    // goes on to place.
    if (item->flags & ITEM_WEAPON) {
        const char* ammo = item->ammo_name ? item->ammo_name : "";
        if (std::strcmp(ammo, "Bullets") != 0 && std::strcmp(ammo, "Shells") != 0) {
            // The choice comes from the letter after "weapon_" and not from chance, so the same
            // class gives the same replacement every time. For a name starting "weapon_h", 'h' is
            // 104 and 104 % 3 is 2, which gives the pistol modification.
            const int pick = length > 7 ? static_cast<unsigned char>(classname[7]) % 3 : 0;
            if (pick == 0) {
                item = Item_ByIndex(ITEM_SHOTGUN);
            } else if (pick == 1) {
                item = Item_ByIndex(ITEM_TOMMYGUN);
            } else {
                item = Item_ByIndex(ITEM_PISTOL_MODS);
                ent->model = "models/pu_icon/magmod/tris.md2";
                // Item_PickupPistolMod reads this count as the kind of modification; 3 selects
                // PISTOL_MOD_MAGNUM.
                ent->count = 3;
            }
        }
    } else if ((item->flags & ITEM_AMMO) && item->kind != AMMO_BULLETS && item->kind != AMMO_SHELLS) {
        // Index 5 is the letter after "ammo_". For a name starting "ammo_r", 'r' is 114, which is
        // even, so the item becomes shells.
        const bool even = length > 5 && static_cast<unsigned char>(classname[5]) % 2 == 0;
        item = Item_FindByName(even ? "Shells" : "Bullets");
    }
    // The lookups above can leave a null item; false then makes Item_Spawn free the entity.
    return item != nullptr;
}

// The pickup display and flash of a taken item.
void ShowPickup(Edict* ent, Edict* other) {
    ItemDef* item = ent->item;
    GameClient* client = other->client;
    client->pickup_flash = PICKUP_FLASH;
    // The pistol modifications share one item record, so its icon has to be switched to the kind
    // just taken before register_image reads it below.
    if (Item_Index(item) == ITEM_PISTOL_MODS) {
        static constexpr const char* ICONS[] = {nullptr, "/pics/h_pistol_rof.tga", "/pics/h_pistol_rl.tga",
                                                "/pics/h_pistol_mag.tga"};
        if (ent->count >= 1 && ent->count <= 3) {
            item->icon = ICONS[ent->count];
        }
    }
    const int index = Item_Index(item);
    client->ps.stats[STAT_PICKUP_IMAGE] = Hud_StatValue(item->icon ? g_engine.register_image(item->icon) : 0);
    client->ps.stats[STAT_PICKUP_NAME] = Hud_StatValue(CONFIG_ITEM_NAMES + index);
    client->pickup_msg_time = level.time + PICKUP_DISPLAY_TIME;
    // Only an item with a use function becomes the selected one; picking up anything else leaves
    // the player's selection as it was.
    if (item->on_use) {
        client->pers.selected_item = index;
        client->ps.stats[STAT_SELECTED_ITEM] = Hud_StatValue(index);
    }
    if (item->pickup_sound) {
        g_engine.entity_sound(other, CHAN_ITEM, g_engine.register_sound(item->pickup_sound), 1.0f, ATTN_NORM, 0.0f);
    }
}

// Throws out a cash bag holding `amount` (a bag's cash is negative).
void ThrowCashBag(Edict* from, int excess) {
    // An excess of 100 still goes into the small bag; 101 takes the large one.
    ItemDef* bag = Item_FindByClassname(excess > LARGE_BAG_ABOVE ? "item_cashbaglarge" : "item_cashbagsmall");
    if (!bag) {
        return;
    }
    Edict* dropped = Item_Drop(from, bag);
    // The negative sign is what sends Item_PickupCash down its bag branch instead of the loose
    // cash branch.
    dropped->currentcash = -excess;
    dropped->spawnflags &= ~ITEM_DROPPED;   // taken as a placed item
}

void SetHealthItem(Edict* ent, int count, const char* model, const char* sound) {
    // The entity may be gone when this returns, so callers must not touch it afterwards.
    if (G_IsDeathmatch() && (Player_DmFlags() & DF_NO_HEALTH)) {
        ED_Free(ent);
        return;
    }
    ent->count = count;
    ent->model = model;
    ent->noise_sound = g_engine.register_sound(sound);
    // The table has no "Health" record: the entity stays without an item.
}

void SpawnPistolMod(Edict* ent, const char* model, int count) {
    // Model and count go in before Item_Spawn, which registers the entity's model and, in
    // realistic deathmatch, may overwrite both or free the entity.
    ent->model = model;
    ent->count = count;
    Item_Spawn(ent, Item_ByIndex(ITEM_PISTOL_MODS));
}

}  // namespace

// ---------------------------------------------------------------------------
// Placing items.

void Item_Spawn(Edict* ent, ItemDef* item) {
    if (!item) {
        return;
    }
    PrecacheItem(item);
    // A fuse keeps its spawnflags because Item_PickupKey reads the fuse's identity from them;
    // other items lose theirs here.
    if (ent->spawnflags && !G_IsClass(ent, "key_fuse")) {
        ent->spawnflags = 0;
        g_engine.debug_print("%s at %s has invalid spawnflags set\n", ent->classname ? ent->classname : "",
                             G_VectorToString(ent->s.origin));
    }
    if (G_IsDeathmatch()) {
        const int dmflags = Player_DmFlags();
        // The ammunition test wants flags equal to ITEM_AMMO, so an item carrying further bits
        // passes it; ammo_cylinder is matched by class instead.
        if (((dmflags & DF_NO_ARMOUR) && item->on_pickup == Item_PickupArmour) ||
            ((dmflags & DF_NO_HEALTH) && IsHealthRule(item->on_pickup)) ||
            ((dmflags & DF_INFINITE_AMMO) && (item->flags == ITEM_AMMO || G_IsClass(ent, "ammo_cylinder")))) {
            ED_Free(ent);
            return;
        }
        if (Player_IsSet(gv.dm_realmode) && !ApplyRealMode(ent, item)) {
            ED_Free(ent);
            return;
        }
        // Comparing ten characters catches every class that begins with "item_armor", whatever
        // follows.
        if (Player_IsSet(gv.dm_realmode) && ent->classname && std::strncmp(ent->classname, "item_armor", 10) == 0) {
            ED_Free(ent);
            return;
        }
        // ApplyRealMode may have swapped the item since the first call, and the replacement needs
        // its own resources loaded.
        PrecacheItem(item);
    }
    ent->item = item;
    // The floor trace is left to a think 0.2 seconds later instead of running during the spawn
    // call.
    ent->next_think = level.time + DROP_TO_FLOOR_DELAY;
    ent->think = Item_DropToFloor;
    ent->s.effects = item->world_effects;
    ent->s.render_flags = ERF_ITEM;
    ent->s.light_flags = ELF_SHADOW;
    if (G_IsClass(ent, "item_lizzyhead")) {
        ModelPart& part = ent->s.parts[0];
        part.model_index = g_engine.register_model("models/pu_icon/head/head.mdx");
        g_engine.get_object_bounds("models/pu_icon/head/head.mdx", &part);
        std::memset(part.skins, 0, sizeof(part.skins));
        part.base_skin = 0;
        // Drawn from this part alone: model index 255 would make it a
        // player's figure on every client.
        ent->s.part_count = 1;
    } else if (ent->model && ent->model[0]) {
        g_engine.register_model(ent->model);
    }
    ent->nav_flags |= NAV_FLAG_GOAL;
}

void Item_DropToFloor(Edict* ent) {
    ItemDef* item = ent->item;
    // The box must be set before the trace below, which sweeps it down to find the resting place.
    ent->mins = ITEM_MINS;
    ent->maxs = ITEM_MAXS;
    // A model set on the entity wins over the item's own. That is how the pistol modifications,
    // which share one record, look different in the world.
    const char* model = ent->model && ent->model[0] ? ent->model : (item ? item->world_model : nullptr);
    if (model && !G_IsClass(ent, "item_lizzyhead")) {
        g_engine.set_model(ent, model);
    }
    ent->solid = SOLID_TRIGGER;
    ent->movetype = MOVETYPE_TOSS;
    ent->touch = Item_Touch;

    Vector3 below = ent->s.origin;
    // The sweep covers 128 units. If it meets nothing, the item is put at the lower end of the
    // sweep.
    below[2] -= FLOOR_TRACE;
    const TraceResult tr = g_engine.trace_box(ent->s.origin, &ent->mins, &ent->maxs, below, ent, MASK_WORLD);
    if (tr.start_solid) {
        // An item whose box starts inside solid is reported and removed. A fuse is kept instead:
        // it gets a narrower box, does not move, and is raised by one unit.
        if (!G_IsClass(ent, "key_fuse")) {
            g_engine.debug_print("droptofloor: %s startsolid at %s\n", ent->classname ? ent->classname : "",
                                 G_VectorToString(ent->s.origin));
            ED_Free(ent);
            return;
        }
        ent->mins = {-7.0f, -7.0f, -16.0f};
        ent->maxs = {7.0f, 7.0f, 16.0f};
        ent->movetype = MOVETYPE_NONE;
        ent->s.origin[2] += 1.0f;
    } else {
        ent->s.origin = tr.end;
    }

    if (ent->team) {
        // Every team member is hidden and moves its link from teamchain to chain, the list
        // Item_Respawn walks. Only the master sets a think, so one respawn reveals one member for
        // the whole team.
        ent->flags &= ~FL_TEAMSLAVE;
        ent->chain = ent->teamchain;
        ent->teamchain = nullptr;
        ent->server_flags |= SERVER_FLAG_NOT_SENT;
        ent->solid = SOLID_NOT;
        if (ent == ent->teammaster) {
            // The extra 0.1 seconds lets the other members, whose floor drops are due at about the
            // same time, set their chain links before the master walks them.
            ent->next_think = level.time + TEAM_RESPAWN_DELAY;
            ent->think = Item_Respawn;
        }
    }
    if (ent->spawnflags & ITEM_NO_TOUCH) {
        // Turns the item into a solid object that cannot be picked up, and takes away the spin and
        // the item rendering flag.
        ent->solid = SOLID_BBOX;
        ent->touch = nullptr;
        ent->s.effects &= ~EF_ROTATE;
        ent->s.render_flags &= ~ERF_ITEM;
    }
    // Has to follow the ITEM_NO_TOUCH block: with both flags set, SOLID_NOT must be the final
    // value so that the hidden item does not block. Item_Reveal tests ITEM_NO_TOUCH again to
    // restore the right solidity.
    if (ent->spawnflags & ITEM_TRIGGER_SPAWNED) {
        ent->server_flags |= SERVER_FLAG_NOT_SENT;
        ent->solid = SOLID_NOT;
        ent->use = Item_Reveal;
    }
    // Linked last, so that the engine sees the final origin, box and solidity.
    g_engine.link_entity(ent);
}

void Item_Reveal(Edict* ent, Edict* /*other*/, Edict* /*activator*/) {
    ent->server_flags &= ~SERVER_FLAG_NOT_SENT;
    // With the use function cleared, triggering the item again does nothing.
    ent->use = nullptr;
    if (ent->spawnflags & ITEM_NO_TOUCH) {
        ent->solid = SOLID_BBOX;
        ent->touch = nullptr;
    } else {
        ent->solid = SOLID_TRIGGER;
        ent->touch = Item_Touch;
    }
    g_engine.link_entity(ent);
}

// ---------------------------------------------------------------------------
// Touch, respawn, drops.

void Item_Touch(Edict* ent, Edict* other, MapPlane* /*plane*/, SurfaceInfo* /*surface*/) {
    // Dead players and non-players are turned away here, so the pickup rules can use other->client
    // without a check.
    if (!other || !other->client || other->health < 1 || !ent->item || !ent->item->on_pickup) {
        return;
    }
    ItemDef* item = ent->item;
    const bool once_each = TakenOncePerPlayer(ent);
    const uint32_t taker = TakerBit(other);
    // A player already marked as a taker gets 0 without on_pickup being called, so a staying item
    // does not pay out twice.
    const int taken = once_each && (ent->coop_takers & taker) ? 0 : item->on_pickup(ent, other);
    if (taken && once_each) {
        ent->coop_takers |= taker;
    }
    // The hook runs on refused touches as well, and before the entity can be freed below.
    g_game_hooks.item_picked_up(ent, other);
    if (taken) {
        ShowPickup(ent, other);
    }
    // Targets fire on the first touch even if the player could not take the item, and the flag
    // keeps later touches from firing them again.
    if (!(ent->spawnflags & ITEM_TARGETS_FIRED)) {
        G_FireTargets(ent, other);
        ent->spawnflags |= ITEM_TARGETS_FIRED;
    }
    // The hook or the fired targets may have freed the entity, so in_use is checked before it is
    // handled further.
    if (!taken || !ent->in_use) {
        return;
    }
    if (IsCoop() && (item->flags & ITEM_STAY_COOP) && !IsDropped(ent)) {
        return;
    }
    // Item_ScheduleRespawn set this flag during on_pickup. Clearing it makes the next pickup
    // decide afresh; if it stayed set, a later taker could leave behind an item that should be
    // freed.
    if (ent->flags & FL_ITEM_KEPT) {
        ent->flags &= ~FL_ITEM_KEPT;
    } else {
        ED_Free(ent);
    }
}

// Hides the item without freeing it: it is not sent to clients and cannot be touched until
// Item_Respawn runs. Called from a pickup rule, it also overrides the removal at the end of
// Item_Touch.
void Item_ScheduleRespawn(Edict* ent, float delay) {
    ent->flags |= FL_ITEM_KEPT;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    ent->solid = SOLID_NOT;
    ent->next_think = level.time + delay;
    ent->think = Item_Respawn;
    g_engine.link_entity(ent);
}

void Item_Respawn(Edict* ent) {
    if (ent->team && ent->teammaster) {
        // One member of the team, at random. The walks are bounded by the
        // entity count so a broken chain cannot loop.
        Edict* master = ent->teammaster;
        int count = 0;
        for (Edict* e = master; e && count < MAX_EDICTS; e = e->chain) {
            ++count;
        }
        // With three members and a random value of 7, 7 % 3 is 1, so the walk takes one step and
        // picks the member after the master.
        const int choice = count > 0 ? Com_Random15() % count : 0;
        Edict* e = master;
        for (int i = 0; i < choice && e->chain; ++i) {
            e = e->chain;
        }
        // From here on `ent` is the chosen member, which need not be the one whose think is
        // running.
        ent = e;
    }
    ent->server_flags &= ~SERVER_FLAG_NOT_SENT;
    ent->solid = SOLID_TRIGGER;
    g_engine.link_entity(ent);
    ent->s.event = EVENT_ITEM_RESPAWN;
}

// The item must not be null. The new entity is returned so that callers can set its count or cash.
Edict* Item_Drop(Edict* ent, ItemDef* item) {
    Edict* dropped = ED_Alloc();
    dropped->classname = item->classname;
    dropped->item = item;
    dropped->spawnflags = ITEM_DROPPED;
    dropped->s.effects = item->world_effects;
    dropped->s.render_flags = ERF_ITEM;
    dropped->s.light_flags = ELF_SHADOW;
    dropped->mins = ITEM_MINS;
    dropped->maxs = ITEM_MAXS;
    if (item->world_model) {
        g_engine.set_model(dropped, item->world_model);
    }
    dropped->solid = SOLID_TRIGGER;
    dropped->movetype = MOVETYPE_TOSS;
    dropped->touch = Item_DropTouch;
    // Item_DropTouch compares against this owner, so the thrower does not take the item straight
    // back.
    dropped->owner = ent;

    Vector3 forward;
    Vector3 right;
    if (ent->client) {
        Ang_ToVectors(ent->client->aim_angles, &forward, &right, nullptr);
        const Vector3 wanted = G_ProjectOffset(ent->s.origin, Vector3{24.0f, 0.0f, -16.0f}, forward, right);
        // The item is swept from the player's origin to the point in front, so beside a wall it
        // stops at the wall instead of appearing behind it.
        const TraceResult tr = g_engine.trace_box(ent->s.origin, &dropped->mins, &dropped->maxs, wanted, ent,
                                                  CONTENTS_SOLID);
        dropped->s.origin = tr.end;
        Vec_Scale(forward, 100.0f, dropped->velocity);
        dropped->velocity[2] = 300.0f;
    } else if (ent->server_flags & SERVER_FLAG_PROP) {
        dropped->s.origin = ent->s.origin;
        dropped->s.origin[2] += 8.0f;
        dropped->velocity = {0.0f, 0.0f, 200.0f};
    } else {
        Ang_ToVectors(ent->s.angles, &forward, &right, nullptr);
        dropped->s.origin = ent->s.origin;
        Vec_Scale(forward, 100.0f, dropped->velocity);
        dropped->velocity[2] = 300.0f;
    }
    // After one second Item_DropMakeTouchable puts the ordinary touch function in place, and the
    // thrower may take the item too.
    dropped->think = Item_DropMakeTouchable;
    dropped->next_think = level.time + DROP_TOUCH_DELAY;
    g_engine.link_entity(dropped);
    return dropped;
}

void Item_DropTouch(Edict* ent, Edict* other, MapPlane* plane, SurfaceInfo* surface) {
    if (other == ent->owner) {
        return;
    }
    Item_Touch(ent, other, plane, surface);
}

void Item_DropMakeTouchable(Edict* ent) {
    ent->touch = Item_Touch;
    ent->nav_flags |= NAV_FLAG_GOAL;
    // Outside deathmatch no further think is set, so the item lies there until someone takes it.
    if (G_IsDeathmatch()) {
        ent->next_think = level.time + DROP_LIFETIME;
        ent->think = Item_FreeThink;
    }
}

void Item_FreeThink(Edict* ent) {
    ED_Free(ent);
}

// ---------------------------------------------------------------------------
// Ammunition.

int Item_AddAmmo(Edict* player, ItemDef* item, int count) {
    // Returns 1 when the player had room and 0 when nothing could be added; pickup rules pass the
    // 0 on so that the item stays in the world.
    if (!player->client || !item) {
        return 0;
    }
    // The kind indexes ammo_max, so it has to be in range before the lookup below.
    if (item->kind < 0 || item->kind >= AMMO_KIND_COUNT) {
        return 0;
    }
    ClientPersistent& pers = player->client->pers;
    const int max = pers.ammo_max[item->kind];
    int& have = pers.inventory[Item_Index(item)];
    if (have >= max) {
        return 0;
    }
    // Counts stay within 0..max whatever was added.
    const int64_t sum = static_cast<int64_t>(have) + std::max(count, 0);
    // Holding 190 with a maximum of 200, a pickup of 50 sums to 240 and is stored as 200.
    have = static_cast<int>(std::min<int64_t>(sum, max));
    return 1;
}

// ---------------------------------------------------------------------------
// Pickup rules.

int Item_PickupArmour(Edict* ent, Edict* player) {
    // Each row pairs the normal and heavy version of one body part. An item in neither column is
    // refused.
    static constexpr int PARTS[][2] = {
        {ITEM_HELMET, ITEM_HELMET_HEAVY}, {ITEM_JACKET, ITEM_JACKET_HEAVY}, {ITEM_LEGS, ITEM_LEGS_HEAVY}};
    const int index = Item_Index(ent->item);
    int* normal = nullptr;
    int* heavy = nullptr;
    bool is_heavy = false;
    for (const auto& part : PARTS) {
        if (index == part[0] || index == part[1]) {
            normal = &player->client->pers.inventory[part[0]];
            heavy = &player->client->pers.inventory[part[1]];
            is_heavy = index == part[1];
        }
    }
    if (!normal) {
        return 0;
    }
    constexpr int FULL = 100;
    if (is_heavy) {
        // Heavy armour replaces the normal piece and goes straight to 100. Zeroing the normal
        // count keeps a part from being held in both versions.
        if (*heavy >= FULL) {
            return 0;
        }
        *normal = 0;
        *heavy = FULL;
    } else {
        if (*normal >= FULL || *heavy >= FULL) {
            return 0;
        }
        // Normal armour adds 50 to a normal piece but only 25 to a heavy one, up to 100. Normal 60
        // becomes 100, while heavy 60 becomes 85.
        if (*heavy == 0) {
            *normal = std::min(*normal + 50, FULL);
        } else {
            *heavy = std::min(*heavy + 25, FULL);
        }
    }
    RespawnInDeathmatch(ent, RESPAWN_ARMOUR);
    return 1;
}

int Item_PickupAmmo(Edict* ent, Edict* player) {
    // A negative amount from the map would take ammunition away.
    if (ent->count < 0) {
        return 0;
    }
    // A count on the entity, such as the one Item_DropAmmo sets, wins over the item's standard
    // quantity; 0 means no count was given.
    const int amount = ent->count ? ent->count : ent->item->quantity;
    if (!Item_AddAmmo(player, ent->item, amount)) {
        return 0;
    }
    RespawnInDeathmatch(ent, RESPAWN_COMMON);
    return 1;
}

int Item_PickupCylinder(Edict* ent, Edict* player) {
    // The cylinder has no count of its own in the inventory: its quantity is added as bullets.
    ItemDef* bullets = Item_ByIndex(ITEM_BULLETS);
    if (!Item_AddAmmo(player, bullets, ent->item->quantity)) {
        return 0;
    }
    RespawnInDeathmatch(ent, RESPAWN_COMMON);
    return 1;
}

int Item_PickupPack(Edict* ent, Edict* player) {
    static constexpr int MAXIMA[AMMO_KIND_COUNT] = {300, 200, 100, 15, 300, 120, 100, 0};
    ClientPersistent& pers = player->client->pers;
    // Limits are raised before ammunition is added, because Item_AddAmmo cuts at the current
    // maximum. A limit that is already higher stays, and the last ammunition kind is left out.
    for (int kind = 0; kind < AMMO_KIND_COUNT - 1; ++kind) {
        pers.ammo_max[kind] = std::max(pers.ammo_max[kind], MAXIMA[kind]);
    }
    for (const char* name : {"Bullets", "Shells", "Gas", "Grenades", "Rockets", "308cal"}) {
        ItemDef* ammo = Item_FindByName(name);
        if (ammo) {
            Item_AddAmmo(player, ammo, ammo->quantity);
        }
    }
    // For the pack the item's quantity serves as the respawn delay in seconds. The pack is taken
    // even if the player had no room for any of it.
    RespawnInDeathmatch(ent, static_cast<float>(ent->item->quantity));
    return 1;
}

int Item_PickupKey(Edict* ent, Edict* player) {
    int& count = Count(player, ent->item);
    // Outside co-op play keys simply add up. In co-op a player holds one of each ordinary key, and
    // a second is refused.
    if (!IsCoop()) {
        count = Saturated(static_cast<long long>(count) + 1);
        return 1;
    }
    GameClient* client = player->client;
    if (G_IsClass(ent, "key_fuse")) {
        // The fuse's identity sits in its spawnflags, shifted down by 8 to match key_flags.
        // Different fuses add to the count, but the same fuse is refused the second time.
        const int identity = (ent->spawnflags & ITEM_FUSE_BITS) >> 8;
        if (client->pers.key_flags & identity) {
            return 0;
        }
        count = Saturated(static_cast<long long>(count) + 1);
        client->pers.key_flags |= identity;
        return 1;
    }
    if (count > 0) {
        return 0;
    }
    count = 1;
    return 1;
}

int Item_PickupCash(Edict* ent, Edict* player) {
    GameClient* client = player->client;
    const bool cash_match = CashMatch();
    const int amount = ent->currentcash;
    // The sign selects the kind: a positive amount is loose cash, while zero or a negative amount
    // is a bag counted in bagcash.
    if (amount > 0) {
        if (cash_match && client->pers.cash > CASH_MATCH_CASH_MAX) {
            return 0;
        }
        client->ps.stats[STAT_CASH_PICKUP] = Hud_StatValue(amount);
        long long cash = static_cast<long long>(client->pers.cash) + amount;
        if (cash_match) {
            // In a cash match 140 plus 30 is stored as 150, and the other 20 is lost.
            cash = std::min<long long>(cash, CASH_MATCH_CASH_MAX);
        }
        client->pers.cash = Saturated(cash);
    } else {
        if (amount == 0) {
            g_engine.client_print(player, PRINT_HIGH, "%s", "Counterfeit money! 0 dollars found\n");
        }
        if (cash_match) {
            // Limiting the old total first means that only cash from this bag can be counted as
            // excess below.
            client->pers.bagcash = std::min(client->pers.bagcash, CASH_MATCH_BAG_MAX);
        }
        // Negated in 64 bits, because the lowest int has no positive counterpart.
        const long long size = -static_cast<long long>(amount);
        client->pers.bagcash = Saturated(static_cast<long long>(client->pers.bagcash) + size);
        ent->currentcash = static_cast<int>(size);
        // With 180 in the bag, picking up 50 makes 230: 200 stays and a new bag with the other 30
        // is thrown out.
        if (cash_match && client->pers.bagcash > CASH_MATCH_BAG_MAX) {
            ThrowCashBag(player, client->pers.bagcash - CASH_MATCH_BAG_MAX);
            client->pers.bagcash = CASH_MATCH_BAG_MAX;
        }
    }
    client->cash_flash = CASH_FLASH;
    return 1;
}

int Item_PickupJetpack(Edict* ent, Edict* player) {
    int& count = Count(player, ent->item);
    count = Saturated(static_cast<long long>(count) + 1);
    if (G_IsDeathmatch() && !IsDropped(ent)) {
        Item_ScheduleRespawn(ent, static_cast<float>(ent->item->quantity));
    }
    // Item_UseJetpack toggles, so it is called only for the first pack; a second pickup would
    // otherwise switch a running jet pack off.
    if (G_IsDeathmatch() && count == 1) {
        Item_UseJetpack(player, ent->item);
    }
    // Power is set to the full value at each pickup, not added to what is left.
    player->client->jetpack_power = JETPACK_POWER;
    return 1;
}

namespace {

int AddHealth(Edict* ent, Edict* player, int amount) {
    // A player at or above the maximum is refused, so health above the maximum is not cut by the
    // min below. At 90 of 100, a pickup of 25 gives 100.
    if (player->health >= player->health_max) {
        return 0;
    }
    player->health = std::min(player->health + amount, player->health_max);
    RespawnInDeathmatch(ent, RESPAWN_COMMON);
    return 1;
}

}  // namespace

int Item_PickupSmallHealth(Edict* ent, Edict* player) {
    return AddHealth(ent, player, 15);
}

int Item_PickupLargeHealth(Edict* ent, Edict* player) {
    return AddHealth(ent, player, 25);
}

int Item_PickupAdrenaline(Edict* ent, Edict* player) {
    // Raises health to the maximum but leaves a higher value alone. Unlike AddHealth it does not
    // refuse a healthy player.
    player->health = std::max(player->health, player->health_max);
    RespawnInDeathmatch(ent, static_cast<float>(ent->item->quantity));
    return 1;
}

int Item_PickupPistolMod(Edict* ent, Edict* player) {
    GameClient* client = player->client;
    static constexpr int BITS[] = {0, PISTOL_MOD_RATE, PISTOL_MOD_RELOAD, PISTOL_MOD_MAGNUM, PISTOL_MOD_COOLING};
    // The count is used as an index into BITS, so anything outside 1 to 4 must be refused first.
    if (ent->count < 1 || ent->count > PISTOL_MOD_COUNT_COOLING) {
        g_engine.debug_print("%s", "error in pickup pistol mods\n");
        return 0;
    }
    client->pers.pistol_mods |= BITS[ent->count];
    ItemDef* in_hand = client->pers.weapon;
    if (ent->count == PISTOL_MOD_COUNT_COOLING) {
        // Resets the cooled shots to 30; shots left from an earlier pickup are not added.
        client->pers.cooling_shots = COOLING_SHOTS;
        // The weapon in hand is queued as the new weapon, so change_weapon runs on it with the
        // modification bit already set.
        if (in_hand == Item_ByIndex(ITEM_HMG)) {
            client->newweapon = in_hand;
            g_game_hooks.change_weapon(player);
        }
    } else if (in_hand == Item_ByIndex(ITEM_PISTOL) || in_hand == Item_ByIndex(ITEM_SPISTOL)) {
        client->newweapon = in_hand;
        g_game_hooks.change_weapon(player);
    }
    RespawnInDeathmatch(ent, RESPAWN_COMMON);
    return 1;
}

// ---------------------------------------------------------------------------
// Uses and drops.

void Item_UseJetpack(Edict* player, ItemDef* /*item*/) {
    player->flags ^= FL_JETPACK;
    // Read after the toggle, so message and sound match the new state.
    const bool on = (player->flags & FL_JETPACK) != 0;
    g_engine.debug_print("%s", on ? "SOUND TODO: JetPack enabled\n" : "SOUND TODO: JetPack disabled\n");
    g_engine.entity_sound(player, CHAN_AUTO,
                          g_engine.register_sound(on ? "misc/jetpack_on.wav" : "misc/jetpack_off.wav"), 1.0f,
                          ATTN_NORM, 0.0f);
}

// Does nothing, yet an item with this use function still becomes the selected item in ShowPickup,
// which only tests that the pointer is set.
void Item_UseNothing(Edict*, ItemDef*) {}

void Item_DropAmmo(Edict* player, ItemDef* item) {
    int& count = Count(player, item);
    if (count < 1) {
        return;
    }
    Edict* dropped = Item_Drop(player, item);
    // Throws one standard quantity or whatever is left: with 7 held and a quantity of 10, the drop
    // holds 7 and the player keeps 0.
    dropped->count = std::min(count, item->quantity);
    count -= dropped->count;
    // Called after the subtraction, so the hook sees the new count, which may be 0.
    g_game_hooks.check_selected_item(player);
}

int Item_PowerArmourType(Edict*) {
    return 0;
}

// ---------------------------------------------------------------------------
// Spawn functions.

void Spawn_pistol_mod_rof(Edict* ent) {
    // The last argument is the count that Item_PickupPistolMod looks up in BITS; 1 is
    // PISTOL_MOD_RATE.
    SpawnPistolMod(ent, "models/pu_icon/ro_fire_mod/tris.md2", 1);
}

void Spawn_pistol_mod_reload(Edict* ent) {
    SpawnPistolMod(ent, "models/pu_icon/reload_mod/tris.md2", 2);
}

void Spawn_pistol_mod_damage(Edict* ent) {
    SpawnPistolMod(ent, "models/pu_icon/magmod/tris.md2", 3);
}

void Spawn_hmg_mod_cooling(Edict* ent) {
    SpawnPistolMod(ent, "models/pu_icon/coolmod/tris.md2", PISTOL_MOD_COUNT_COOLING);
    // Item_Spawn may have freed the entity under the deathmatch rules; the shared record's icon is
    // changed only if it survived.
    if (ent->in_use) {
        Item_ByIndex(ITEM_PISTOL_MODS)->icon = "/pics/h_heavymachinegun_cooling.tga";
    }
}

void Spawn_item_health(Edict* ent) {
    SetHealthItem(ent, 10, "models/items/healing/medium/tris.md2", "items/n_health.wav");
}

void Spawn_item_health_small(Edict* ent) {
    SetHealthItem(ent, 2, "models/items/healing/stimpack/tris.md2", "items/s_health.wav");
}

void Spawn_item_health_large(Edict* ent) {
    SetHealthItem(ent, 25, "models/items/healing/large/tris.md2", "items/l_health.wav");
}

void Spawn_item_health_mega(Edict* ent) {
    SetHealthItem(ent, 100, "models/items/mega_h/tris.md2", "items/m_health.wav");
}
