// The seated bum: he never gets up and never fights. He idles, mutters,
// flinches and dies where he sits.
#pragma once

#include "game/base/records.h"
#include "game/services/cast_routines.h"

// His moves, in the order saved games number them.
enum BUM_MOVE : int {
    BUM_STAND,
    BUM_GESTURE,
    BUM_SHUFFLE,
    BUM_BURNING,
    BUM_IDLE4,
    BUM_PAIN1,
    BUM_PAIN2,
    BUM_DEATH1,
    BUM_DEATH2,
    BUM_MOVE_COUNT
};

static_assert(BUM_MOVE_COUNT == BUM_SIT_MOVE_COUNT, "the saved move table counts these moves");

void Spawn_cast_bum_sit(Edict* ent);

// Callbacks.
void Cast_BumSit_Pain(Edict* self, Edict* other, float knockback, int damage, int part, int object);
void Cast_BumSit_Die(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                     int object);
// Talk callback and end of his idles: the next idle.
void Cast_BumSit_Talk(Edict* self);
void Cast_BumSit_Avoid(Edict* self, Edict* other, int face);
void Cast_BumSit_Backoff(Edict* self, Edict* other);
void Cast_BumSit_CatchFire(Edict* self, Edict* other);
// Frame routines and thinks.
void Cast_BumSit_TalkThink(Edict* self);
void Cast_BumSit_FrameBurning(Edict* self, float distance);
