// The dog: growls at a player who faces it, turns hostile on the second
// warning (at once when its moral is low it only barks), bites close by and
// leaps at middle range.
#pragma once

#include "game/base/records.h"
#include "game/services/cast_routines.h"

// Its moves, in the order saved games number them.
enum DOG_MOVE : int {
    DOG_STAND,
    DOG_ALERT,
    DOG_ATTENTIVE,
    DOG_BARKING,
    DOG_GROWL,
    DOG_RUNWALK,
    DOG_RUN,
    DOG_AVOID_WALK,
    DOG_AVOID_RUN,
    DOG_AVOID_REVERSE_WALK,
    DOG_AVOID_REVERSE_RUN,
    DOG_LOW_BITE,
    DOG_HIGH_BITE,
    DOG_LEAP,
    DOG_PAIN1,
    DOG_PAIN2,
    DOG_PAIN3,
    DOG_DEATH,
    DOG_BURNING,
    DOG_MOVE_COUNT
};

static_assert(DOG_MOVE_COUNT == DOG_MOVE_TABLE_COUNT, "the saved move table counts these moves");

void Spawn_cast_dog(Edict* ent);

// Callbacks.
void Cast_Dog_Pain(Edict* self, Edict* other, float knockback, int damage, int part, int object);
void Cast_Dog_Die(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                  int object);
int Cast_Dog_Attack(Edict* self);
int Cast_Dog_LongAttack(Edict* self);
// Talk callback and end of the stand moves: the next stand.
void Cast_Dog_Talk(Edict* self);
void Cast_Dog_Avoid(Edict* self, Edict* other, int face);
void Cast_Dog_Backoff(Edict* self, Edict* other);
void Cast_Dog_CatchFire(Edict* self, Edict* other);
// Sounds, also frame thinks.
void Cast_Dog_Yelp(Edict* self);
void Cast_Dog_Bark(Edict* self);
void Cast_Dog_Growl(Edict* self);
// Frame thinks: the reaction to a talking player, one bite, the leap.
void Cast_Dog_TalkThink(Edict* self);
void Cast_Dog_BiteHit(Edict* self);
void Cast_Dog_LeapThink(Edict* self);
