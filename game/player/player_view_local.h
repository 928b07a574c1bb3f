// The per-frame view's pieces that tests and other player files use.
#pragma once

#include "game/base/records.h"
#include "shared/entity_events.h"

// Power-up timers of the client record, in the order the view tries them.
enum POWERUP : int {
    POWERUP_QUAD = 0,           // damage_timers[0]
    POWERUP_DOUBLE_FIRE = 1,
    POWERUP_INVULNERABLE = 2,
    POWERUP_SUIT = 3,           // environment suit
    POWERUP_REBREATHER = 4,     // powerup_timer
    POWERUP_COUNT = 5,
};

struct AnimRange {
    int first;
    int last;    // below first: the range runs backwards
};

float Player_CalcRoll(const Vector3& angles, const Vector3& velocity);
void Player_AddBlend(float r, float g, float b, float a, float* blend);
// The landing of a fall of this size (velocity change squared x 0.0001).
void Player_FallFeedback(Edict* ent, float delta);
// The level of the pain sound for this health (25, 50, 75 or 100).
int Player_PainLevel(int health);
// 0 no weapon shown, 1 melee, 2 guns, 3 pistols.
int Player_WeaponKind(const Edict* ent);
AnimRange Player_AnimationRange(bool in_air, bool crouched, bool attack, int fwd, int side, int kind, bool turning);
