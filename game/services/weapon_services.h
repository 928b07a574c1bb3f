// Player weapons: the clip of each gun family, choosing and changing the
// weapon in hand, the item-table entries of weapons, the muzzle point, the
// noise characters hear, and the per-weapon thinks that run the shared
// weapon state machine over the first-person model's frames.
#pragma once

#include "game/base/records.h"
#include "game/items/item_pickups.h"
#include "game/services/player_services.h"

struct ItemDef;

enum WEAPON_STATE : int32_t {
    WEAPON_READY = 0,
    WEAPON_ACTIVATING = 1,
    WEAPON_DROPPING = 2,
    WEAPON_FIRING = 3,
    WEAPON_RELOADING = 4,
    WEAPON_SHOTGUN_RELOAD = 5,
    WEAPON_SILENCER_RELOAD = 6,
};

enum CLIP_SLOT : int32_t {
    CLIP_NONE = 0,
    CLIP_PISTOL = 1,            // Pistol and SPistol share it
    CLIP_SHOTGUN = 2,
    CLIP_TOMMYGUN = 3,
    CLIP_HMG = 4,
    CLIP_GRENADE_LAUNCHER = 5,
    CLIP_BAZOOKA = 6,
    CLIP_FLAMETHROWER = 7,
};
constexpr int CLIP_SLOT_COUNT = 8;
inline constexpr int CLIP_SIZES[CLIP_SLOT_COUNT] = {0, 10, 8, 50, 30, 3, 5, 0};

// Gives the weapons' records of the item table their pickup, use, drop and
// weapon think (at game start).
void Weapon_BindItems();
int Weapon_ClipSlot(const ItemDef* weapon);
void Weapon_SetClipSlot(Edict* player);
void Weapon_SelectBest(Edict* player);
void Weapon_Use(Edict* player, ItemDef* item);
void Weapon_UseWithAmmo(Edict* player, ItemDef* item);
void Weapon_Drop(Edict* player, ItemDef* item);
int Weapon_Pickup(Edict* item_ent, Edict* player);
void Weapon_RefillClip(GameClient* client, const ItemDef* weapon, const ItemDef* ammo);
void Weapon_Change(Edict* player);
void Weapon_ThinkCurrent(Edict* player);

// When a first-person weapon is built: drawn from the holster, or rebuilt
// when a camera gives the view back (the older parts set).
enum VIEW_PARTS_USE : uint8_t {
    VIEW_PARTS_DRAWN = 1,
    VIEW_PARTS_CAMERA_END = 2,
};
// Puts the first-person model `gun` (null: none) and the extra parts (1..5)
// the weapon in hand has for `use` into the client's view weapon,
// registering each.
void Weapon_SetViewParts(GameClient* client, const char* gun, VIEW_PARTS_USE use);
Vector3 Weapon_ProjectSource(const GameClient* client, const Vector3& origin, const Vector3& offset,
                             const Vector3& forward, const Vector3& right);
void Player_FlashlightThink(Edict* player);
// Thinks of the entities the weapon code spawns.
void Weapon_CasingThink(Edict* casing);
void Player_FlashlightSpotThink(Edict* spot);

// The weapon thinks of the item table.
void Weapon_PipeThink(Edict* player);
void Weapon_CrowbarThink(Edict* player);
void Weapon_PistolThink(Edict* player);
void Weapon_SPistolThink(Edict* player);
void Weapon_TommygunThink(Edict* player);
void Weapon_FlameThrowerThink(Edict* player);
void Weapon_ShotgunThink(Edict* player);
void Weapon_HeavyMachinegunThink(Edict* player);
void Weapon_GrenadeLauncherThink(Edict* player);
void Weapon_BazookaThink(Edict* player);

// Shots the fire routines share: melee swings (non-zero when they hit) and
// the pistols' bullets, from `offset` relative to the player.
int Weapon_MeleeSwing(Edict* player, const Vector3& offset, int damage);
int Weapon_MeleeSwingLong(Edict* player, const Vector3& offset, int damage);
void Weapon_PistolShot(Edict* player, const Vector3& offset, int damage);
void Weapon_SPistolShot(Edict* player, const Vector3& offset, int damage);

// The shared state machine: last activation, fire, idle and put-away frames,
// zero-ended pause and fire frame lists, and the fire routine.
using WeaponFireFn = void (*)(Edict* player);
void Weapon_RunStateMachine(Edict* player, int last_activate, int last_fire, int last_idle, int last_drop,
                            const int* pause_frames, const int* fire_frames, WeaponFireFn fire);
