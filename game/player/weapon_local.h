// Shared within the weapon code: the sound channels and flags it uses, the
// muzzle flash, the no-ammunition step, clips and the reload window.
#pragma once

#include "game/items/items.h"
#include "game/services/weapon_services.h"
#include "shared/muzzle_flashes.h"
#include "shared/sound_channels.h"
#include "shared/dm_flags.h"

constexpr float ATTN_NORMAL = 1.0f;

// The flamethrower's light flag while it burns.
// View render flags the weapons set.

// Causes of death of the player weapons.
enum WEAPON_CAUSE : int {
    CAUSE_SHOTGUN = 2,
    CAUSE_TOMMYGUN = 4,
    CAUSE_FLAMETHROWER = 40,
    CAUSE_PIPE = 41,
    CAUSE_SPISTOL = 42,
    CAUSE_CROWBAR = 43,
    CAUSE_PISTOL = 46,
    CAUSE_HMG = 47,
};

// Frame of the player-state weapon.
inline int& WeaponFrame(Edict* player) { return player->client->ps.weapon_frame; }
inline bool AttackHeld(const GameClient* client) { return (client->buttons & 1) != 0; }
bool Weapon_IsDeathmatch();
bool Weapon_InfiniteAmmo();
// The ammunition count of the weapon in hand (0 without ammunition).
int& Weapon_AmmoCount(GameClient* client);
int& Weapon_Clip(GameClient* client);
void Weapon_MuzzleFlash(Edict* player, int kind);
// Plays the no-ammunition sound (at most once a second) and asks for the best
// weapon left.
void Weapon_NoAmmo(Edict* player);
void Weapon_PlaySound(Edict* player, int channel, const char* name);
// Aim vectors of the view.
void Weapon_AimVectors(const Vector3& angles, Vector3& forward, Vector3& right);
// Throws one spent casing (single player only).
void Weapon_ThrowCasing(Edict* player, const char* model);
// Sets the flag byte (byte 4: hidden objects) of a view-weapon part.
inline void Weapon_PartFlags(Edict* player, int part, int value) {
    player->client->ps.weapon_parts[part].flags = static_cast<uint8_t>(value);
}

// Under water (level 2 and deeper) a gun fires nothing: a firing weapon
// goes back to its first idle frame. True when the shot is off.
bool Weapon_UnderWater(Edict* player, int first_idle);
// Takes one round from the clip in hand (none with unlimited ammunition).
void Weapon_UseRound(GameClient* client);
// Counts a shot of a gun (any weapon but the melee ones) for Player_GunShots.
inline void Weapon_CountGunShot(GameClient* client) { ++client->gun_shots; }
// The count of the item with this pickup name (any case) is not 0.
bool Weapon_OwnedByName(GameClient* client, const char* pickup_name);

// The automatic reload of the gun thinks: the frame window (exclusive), the
// frame a reload starts on, its state and sound.
struct ReloadRule {
    int window_low;
    int window_high;
    int start_frame;
    int state;
    const char* sound;   // channel 2, or null
};
void Weapon_RunReloadRule(Edict* player, const ReloadRule& rule);
// Out of both ammunition and clip (and not putting the weapon away): the
// no-ammunition step; true when it ran.
bool Weapon_CheckEmpty(Edict* player);
