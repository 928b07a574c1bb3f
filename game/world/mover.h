// The mover machinery every moving brush shares: linear moves at constant or
// accelerated speed, angular moves, the team start rule, the riding player's
// route nodes at the end of a trip, and the blocked callbacks of the mover
// kinds. A move is owned by the mover's think; starting another replaces it.
#pragma once

#include <cstdint>

#include "game/base/records.h"

// Rates used when a mover's speed, accel or decel is not a finite number
// above 0 and its kind names no default of its own.
constexpr float MOVER_DEFAULT_SPEED = 100.0f;

// A next speed below this is no pending speed at all.
constexpr float MOVER_MIN_NEXT_SPEED = 0.001f;

// Replaces a rate that is not a finite number above 0 by `fallback`.
float Mover_SafeRate(float value, float fallback);
// Puts the mover record's speed, accel and decel through Mover_SafeRate with
// the kind's defaults.
void Mover_CheckRates(Edict* ent, float default_speed, float default_accel, float default_decel);
// The whole frames of `seconds` (at least 1, capped far beyond any level).
int64_t Mover_WholeFrames(float seconds);

// Starts a linear move of the mover's origin to `dest`; endfunc receives
// the mover when it arrives. The caller sets state and sounds.
void Mover_MoveCalc(Edict* ent, const Vector3& dest, SelfFn endfunc);
// Starts an angular move toward end_angles (state MOVER_GOING_UP) or
// start_angles (any other state).
void Mover_AngleMoveCalc(Edict* ent, SelfFn endfunc);

// The steps, run as the mover's think.
void Mover_MoveBegin(Edict* ent);
void Mover_MoveFinal(Edict* ent);
void Mover_MoveDone(Edict* ent);
void Mover_AccelThink(Edict* ent);
void Mover_AngleMoveBegin(Edict* ent);
void Mover_AngleMoveFinal(Edict* ent);
void Mover_AngleMoveDone(Edict* ent);
// The accelerated move's arithmetic on the record (per-frame distances).
void Mover_AccelPlan(MoverState& m);
void Mover_AccelStep(MoverState& m);

// True when the frame is running the mover's team master right now: its
// moves then start at once, the others' one frame later.
bool Mover_TeamMasterIsRunning(const Edict* ent);

// The route nodes a riding player leaves at both ends of a trip (the first
// step of Mover_MoveDone).
void Mover_MakeRideNodes(Edict* ent);

// The trips between rest and moved positions that the blocked rules reverse.
void Mover_DoorGoUp(Edict* door, Edict* activator);
void Mover_DoorGoDown(Edict* door);
void Mover_DoorHitTop(Edict* door);
void Mover_DoorHitBottom(Edict* door);
void Mover_PlatGoUp(Edict* plat);
void Mover_PlatGoDown(Edict* plat);
void Mover_PlatHitTop(Edict* plat);
void Mover_PlatHitBottom(Edict* plat);

// Blocked callbacks of the mover kinds (Mover_DoorBlocked is declared with
// the world services: the physics compares it).
void Mover_PlatBlocked(Edict* self, Edict* other);
void Mover_TrainBlocked(Edict* self, Edict* other);
void Mover_LiftBlocked(Edict* self, Edict* other);
void Mover_SecretBlocked(Edict* self, Edict* other);
void Mover_RotatingBlocked(Edict* self, Edict* other);

// One entity held across a call that may free it (or free and hand its
// slot to another): still the same only while in use with the same spawn
// count.
struct HeldEntity {
    Edict* ent;
    uint32_t spawn_count;
};
HeldEntity Mover_Hold(Edict* ent);
bool Mover_StillHeld(const HeldEntity& held);
