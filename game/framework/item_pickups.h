// Item pickups, drops and uses: the callbacks the item table names, and the
// ammunition, drop and respawn steps the weapon code shares. Items lying in
// a level are untouchable markers until the pickup rules come.
#pragma once

#include "game/framework/records.h"

struct ItemDef;

// Dropped-item spawnflags.
constexpr int32_t ITEM_DROPPED = 0x10000;          // thrown by an entity
constexpr int32_t ITEM_DROPPED_PLAYER = 0x20000;   // thrown by a player
// Entity flag of an item that was taken but stays (respawning, weapons-stay).
constexpr uint32_t FL_ITEM_KEPT = 0x80000000u;

int Item_AddAmmo(Edict* player, ItemDef* item, int count);
Edict* Item_Drop(Edict* ent, ItemDef* item);
void Item_ScheduleRespawn(Edict* ent, float delay);
void Item_Respawn(Edict* ent);

int Item_PickupArmour(Edict* ent, Edict* player);
int Item_PickupAmmo(Edict* ent, Edict* player);
int Item_PickupCylinder(Edict* ent, Edict* player);
int Item_PickupKey(Edict* ent, Edict* player);
int Item_PickupCash(Edict* ent, Edict* player);
int Item_PickupJetpack(Edict* ent, Edict* player);
int Item_PickupSmallHealth(Edict* ent, Edict* player);
int Item_PickupLargeHealth(Edict* ent, Edict* player);
int Item_PickupPack(Edict* ent, Edict* player);
int Item_PickupAdrenaline(Edict* ent, Edict* player);
int Item_PickupPistolMod(Edict* ent, Edict* player);
void Item_UseJetpack(Edict* player, ItemDef* item);
void Item_UseNothing(Edict* player, ItemDef* item);
void Item_DropAmmo(Edict* player, ItemDef* item);
