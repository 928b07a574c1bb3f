/*
 * Adds ammunition to a player's inventory, puts dropped items into the world and hides an item
 * until it respawns. Item_ScheduleRespawn and Item_Respawn form a pair: the first hides the entity
 * and sets the second as its think, which shows it again. Both relink the entity after changing
 * its solidity.
 */
#include "game/framework/item_pickups.h"

#include <algorithm>

#include "game/framework/game.h"
#include "game/framework/items.h"
#include "game/framework/utils.h"

// Returns 0 when the count already equals the maximum, otherwise 1, even if a zero or negative
// count added nothing. With 90 held, a maximum of 100 and 25 added, the sum of 115 is cut to 100.
// The 64-bit sum cannot overflow.
int Item_AddAmmo(Edict* player, ItemDef* item, int count) {
    if (!player->client || !item) {
        return 0;
    }
    if (item->kind < 0 || item->kind >= AMMO_KIND_COUNT) {
        return 0;
    }
    ClientPersistent& pers = player->client->pers;
    const int max = pers.ammo_max[item->kind];
    int& have = pers.inventory[Item_Index(item)];
    if (have == max) {
        return 0;
    }
    // Counts stay within 0..max whatever was added.
    const int64_t sum = static_cast<int64_t>(have) + std::max(count, 0);
    have = static_cast<int>(std::min<int64_t>(sum, max));
    return 1;
}

void Item_Respawn(Edict* ent) {
    ent->server_flags &= ~SERVER_FLAG_NOT_SENT;
    ent->solid = SOLID_TRIGGER;
    g_engine.link_entity(ent);
    ent->s.event = 1;
}

// The delay is in level time: at time 20 with a delay of 30, the think falls due at 50.
void Item_ScheduleRespawn(Edict* ent, float delay) {
    ent->flags |= FL_ITEM_KEPT;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    ent->solid = SOLID_NOT;
    ent->next_think = level.time + delay;
    ent->think = Item_Respawn;
    g_engine.link_entity(ent);
}

// Needs a valid ent and item, as both are read unchecked. The caller gets the linked entity back.
Edict* Item_Drop(Edict* ent, ItemDef* item) {
    Edict* dropped = ED_Alloc();
    dropped->classname = item->classname;
    dropped->item = item;
    dropped->spawnflags = ITEM_DROPPED;
    dropped->s.effects = item->world_effects;
    dropped->s.render_flags = 0x200;
    dropped->s.light_flags = LIGHTFLAG_SHADOW;
    dropped->mins = {-15, -15, -15};
    dropped->maxs = {15, 15, 15};
    if (item->world_model) {
        g_engine.set_model(dropped, item->world_model);
    }
    dropped->solid = SOLID_TRIGGER;
    dropped->movetype = MOVETYPE_TOSS;
    dropped->owner = ent;
    dropped->s.origin = ent->s.origin;
    dropped->velocity = {0, 0, 300};
    g_engine.link_entity(dropped);
    return dropped;
}

// The pickup rules refuse until the pickup code comes: map items are markers.
int Item_PickupArmour(Edict*, Edict*) { return 0; }
int Item_PickupAmmo(Edict*, Edict*) { return 0; }
int Item_PickupCylinder(Edict*, Edict*) { return 0; }
int Item_PickupKey(Edict*, Edict*) { return 0; }
int Item_PickupCash(Edict*, Edict*) { return 0; }
int Item_PickupJetpack(Edict*, Edict*) { return 0; }
int Item_PickupSmallHealth(Edict*, Edict*) { return 0; }
int Item_PickupLargeHealth(Edict*, Edict*) { return 0; }
int Item_PickupPack(Edict*, Edict*) { return 0; }
int Item_PickupAdrenaline(Edict*, Edict*) { return 0; }
int Item_PickupPistolMod(Edict*, Edict*) { return 0; }
void Item_UseJetpack(Edict*, ItemDef*) {}
void Item_UseNothing(Edict*, ItemDef*) {}
void Item_DropAmmo(Edict*, ItemDef*) {}
