// The provisional character type every character classname spawns as until
// the character types exist: the thug's body and moves, a pipe (spawnflag
// 0x40) or two pistols, pain and a death that lays a corpse.
#pragma once

#include "game/base/records.h"
#include "game/services/cast_routines.h"


constexpr int32_t THUG_SPAWNFLAG_PIPE = 0x40;

void Cast_SpawnThug(Edict* ent);

// Callbacks.
void Cast_Thug_Pain(Edict* self, Edict* other, float knockback, int damage, int part, int object);
void Cast_Thug_Die(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                   int object);
int Cast_Thug_Attack(Edict* self);
int Cast_Thug_LongAttack(Edict* self);
void Cast_Thug_Talk(Edict* self);
void Cast_Thug_Avoid(Edict* self, Edict* other, int face);
void Cast_Thug_CatchFire(Edict* self, Edict* other);
// End functions and frame thinks.
void Cast_Thug_StandEnd(Edict* self);
void Cast_Thug_TalkThink(Edict* self);
void Cast_Thug_FireForward(Edict* self);
void Cast_Thug_FireBack(Edict* self);
void Cast_Thug_MeleeHit(Edict* self);
void Cast_Thug_MeleeRangeCheck(Edict* self);
void Cast_Thug_DrawWeapons(Edict* self);
