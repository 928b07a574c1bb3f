/*
 * Defines think functions with empty bodies for ten weapons, so calling one leaves the entity
 * passed to it unchanged.
 */
#include "game/player/weapon.h"

void Weapon_PipeThink(Edict*) {}
void Weapon_CrowbarThink(Edict*) {}
void Weapon_PistolThink(Edict*) {}
void Weapon_SPistolThink(Edict*) {}
void Weapon_TommygunThink(Edict*) {}
void Weapon_FlameThrowerThink(Edict*) {}
void Weapon_ShotgunThink(Edict*) {}
void Weapon_HeavyMachinegunThink(Edict*) {}
void Weapon_GrenadeLauncherThink(Edict*) {}
void Weapon_BazookaThink(Edict*) {}
