// Item pickups, drops and uses: placing map items, the touch that takes
// them, every pickup rule, respawning, throwing items out, and the use and
// drop callbacks the item table names.
#pragma once

#include "game/base/records.h"

struct ItemDef;

// Item spawnflags.
constexpr int32_t ITEM_TRIGGER_SPAWNED = 0x1;      // hidden until used
constexpr int32_t ITEM_NO_TOUCH = 0x2;             // solid, not touchable
constexpr int32_t ITEM_FUSE_BITS = 0xff00;         // fuse identity (key_fuse only)
constexpr int32_t ITEM_DROPPED = 0x10000;          // thrown by an entity
constexpr int32_t ITEM_DROPPED_PLAYER = 0x20000;   // thrown by a player
constexpr int32_t ITEM_TARGETS_FIRED = 0x40000;
// Entity flag of an item that was taken but stays (respawning, weapons-stay).
constexpr uint32_t FL_ITEM_KEPT = 0x80000000u;
// Route flag of entities the route finder treats as goals.
constexpr int32_t NAV_FLAG_GOAL = 1;

// The pistol modifications a player carries (the client's pistol_mods bits).
enum PISTOL_MOD : int32_t {
    PISTOL_MOD_RATE = 1,
    PISTOL_MOD_RELOAD = 2,
    PISTOL_MOD_MAGNUM = 4,
    PISTOL_MOD_COOLING = 8,     // the heavy machine gun's
};

// The largest cash and ammunition counts kept.
constexpr int ITEM_COUNT_MAX = 32767;

void Item_Spawn(Edict* ent, ItemDef* item);
void Item_Touch(Edict* ent, Edict* other, MapPlane* plane, SurfaceInfo* surface);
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
int Item_PowerArmourType(Edict* ent);

// Callbacks the item entities carry.
void Item_DropToFloor(Edict* ent);
void Item_Reveal(Edict* ent, Edict* other, Edict* activator);
void Item_DropTouch(Edict* ent, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Item_DropMakeTouchable(Edict* ent);
void Item_FreeThink(Edict* ent);

// Spawn functions of the classname table.
void Spawn_pistol_mod_rof(Edict* ent);
void Spawn_pistol_mod_reload(Edict* ent);
void Spawn_pistol_mod_damage(Edict* ent);
void Spawn_hmg_mod_cooling(Edict* ent);
void Spawn_item_health(Edict* ent);
void Spawn_item_health_small(Edict* ent);
void Spawn_item_health_large(Edict* ent);
void Spawn_item_health_mega(Edict* ent);
