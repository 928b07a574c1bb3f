// Beams, flames and fire that hurt what they reach: the steady laser, the
// pulsing laser, the flame thrower's flame balls and the ground fire. All of
// them are switched by use like the other targets.
#pragma once

#include "game/base/records.h"

// The longest run of characters one beam passes through in one trace.
constexpr int LASER_MAX_PASSES = 64;
// Fire flames sent per frame at most, whatever `deadticks` asks.
constexpr int FIRE_MAX_FLAMES_PER_FRAME = 16;

void Spawn_target_laser(Edict* ent);
void Spawn_target_zarn_laser(Edict* ent);
void Spawn_target_flamethrower(Edict* ent);
void Spawn_target_fire(Edict* ent);

// One beam trace from the laser's origin: hurts everything it passes, stops
// at the first thing that is not a character. Returns the characters passed.
int Laser_Trace(Edict* self);
void Laser_Think(Edict* self);
void Laser_SetUp(Edict* self);
void Laser_Use(Edict* self, Edict* other, Edict* activator);
void Laser_PulseThink(Edict* self);
void Laser_PulseUse(Edict* self, Edict* other, Edict* activator);

// A flame ball thrown from `start` along `direction` by `emitter`.
Edict* Flame_ThrowBall(Edict* emitter, const Vector3& start, const Vector3& direction);
void Flame_BallThink(Edict* ball);
void Flame_EmitterThink(Edict* self);
void Flame_EmitterUse(Edict* self, Edict* other, Edict* activator);

void Fire_TargetThink(Edict* self);
void Fire_TargetUse(Edict* self, Edict* other, Edict* activator);
