// The movers that carry people: plats that rise from their trigger field,
// buttons that press and fire, trains along path corners (with the turning
// train and the elevator trigger) and multi-floor lifts whose floor buttons
// ride along with them.
#pragma once

#include <array>

#include "game/base/callback_table.h"
#include "game/base/records.h"

// --- plats ---
void Spawn_func_plat(Edict* ent);
// Lowers a plat that waits at the top for its first use (no think yet).
void Mover_PlatUse(Edict* plat, Edict* other, Edict* activator);
void Mover_PlatTriggerTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
// The trigger field above a plat (a separate entity whose enemy is the plat).
Edict* Mover_PlatSpawnTrigger(Edict* plat);

// --- buttons ---
void Spawn_func_button(Edict* ent);
void Mover_ButtonUse(Edict* button, Edict* other, Edict* activator);
void Mover_ButtonTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Mover_ButtonKilled(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point,
                        int part, int object);
void Mover_ButtonFire(Edict* button);
void Mover_ButtonDone(Edict* button);
void Mover_ButtonReturn(Edict* button);
void Mover_ButtonReturned(Edict* button);
// The press sound file under "world/switches/" for a `sounds` value; null
// for the silent button.
const char* Mover_ButtonSoundName(int sounds);

// --- trains ---
void Spawn_func_train(Edict* ent);
void Spawn_trigger_elevator(Edict* ent);
void Mover_TrainFind(Edict* train);
void Mover_TrainNext(Edict* train);
void Mover_TrainWait(Edict* train);
void Mover_TrainMoveToCorner(Edict* train);
void Mover_TrainUse(Edict* train, Edict* other, Edict* activator);
void Mover_TrainNoiseThink(Edict* emitter);
void Mover_TrainNoiseFollow(Edict* follower);
void Mover_ElevatorInit(Edict* self);
void Mover_ElevatorUse(Edict* self, Edict* other, Edict* activator);
// The travelling noise of a train spawned with `noise`: the loop sound and
// the two entities that carry it along.
void Mover_TrainSpawnNoise(Edict* train);
// Blocked damage: none with spawnflag 0x4, else `dmg` (default 100).
void Mover_TrainDamageRule(Edict* train);
// The rates of the leg that leaves `corner`, stored in the train's own
// `accel`/`decel` fields (copied into the mover record when the leg starts):
// a corner `accel` gives accel 1 and decel `accel`; else a corner `decel`
// gives accel `decel` and decel 1; else both are the mover record's speed
// (constant-speed travel).
void Mover_CornerAccel(Edict* train, const Edict* corner);

// --- the turning train ---
void Spawn_func_train_rotating(Edict* ent);
void Mover_RotTrainFind(Edict* train);
void Mover_RotTrainNext(Edict* train);
void Mover_RotTrainWait(Edict* train);
void Mover_RotTrainBegin(Edict* train);
void Mover_RotTrainMoveToCorner(Edict* train);
void Mover_RotTrainUse(Edict* train, Edict* other, Edict* activator);
void Mover_RotTrainTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);

// Bits of a turning train's train_turning.
enum TRAIN_TURNING : int32_t {
    TURN_PAUSED = 0x1,          // stopped mid-turn; the turn rate waits in turn_saved_velocity
    TURN_ONLY = 0x2,            // this leg only turns, it does not travel
    TURN_FIRST_SEGMENT = 0x4,   // no leg has been started since the first corner
};

// --- lifts ---
void Spawn_func_lift(Edict* ent);
void Mover_LiftFind(Edict* lift);
void Mover_LiftNext(Edict* lift);
void Mover_LiftWait(Edict* lift);
void Mover_LiftMoveToCorner(Edict* lift);
void Mover_LiftUse(Edict* lift, Edict* other, Edict* activator);
// The first func_lift whose target2 is exactly the button's, or null.
Edict* Mover_ButtonLift(const Edict* button);

// Shared by the trains and lifts: sounds of a leg that starts or ends
// (team slaves stay silent), and a linear leg that never ends within the
// call that starts it when there is nothing to travel.
void Mover_RideStartSounds(Edict* ent);
void Mover_RideEndSounds(Edict* ent);
void Mover_StartLeg(Edict* ent, const Vector3& dest, SelfFn endfunc);

inline constexpr std::array<CallbackEntry, 30> RIDE_CALLBACKS = {{
    {"Mover_PlatUse", Mover_PlatUse},
    {"Mover_PlatTriggerTouch", Mover_PlatTriggerTouch},
    {"Mover_ButtonUse", Mover_ButtonUse},
    {"Mover_ButtonTouch", Mover_ButtonTouch},
    {"Mover_ButtonKilled", Mover_ButtonKilled},
    {"Mover_ButtonFire", Mover_ButtonFire},
    {"Mover_ButtonDone", Mover_ButtonDone},
    {"Mover_ButtonReturn", Mover_ButtonReturn},
    {"Mover_ButtonReturned", Mover_ButtonReturned},
    {"Mover_TrainFind", Mover_TrainFind},
    {"Mover_TrainNext", Mover_TrainNext},
    {"Mover_TrainWait", Mover_TrainWait},
    {"Mover_TrainMoveToCorner", Mover_TrainMoveToCorner},
    {"Mover_TrainUse", Mover_TrainUse},
    {"Mover_TrainNoiseThink", Mover_TrainNoiseThink},
    {"Mover_TrainNoiseFollow", Mover_TrainNoiseFollow},
    {"Mover_ElevatorInit", Mover_ElevatorInit},
    {"Mover_ElevatorUse", Mover_ElevatorUse},
    {"Mover_RotTrainFind", Mover_RotTrainFind},
    {"Mover_RotTrainNext", Mover_RotTrainNext},
    {"Mover_RotTrainWait", Mover_RotTrainWait},
    {"Mover_RotTrainBegin", Mover_RotTrainBegin},
    {"Mover_RotTrainMoveToCorner", Mover_RotTrainMoveToCorner},
    {"Mover_RotTrainUse", Mover_RotTrainUse},
    {"Mover_RotTrainTouch", Mover_RotTrainTouch},
    {"Mover_LiftFind", Mover_LiftFind},
    {"Mover_LiftNext", Mover_LiftNext},
    {"Mover_LiftWait", Mover_LiftWait},
    {"Mover_LiftMoveToCorner", Mover_LiftMoveToCorner},
    {"Mover_LiftUse", Mover_LiftUse},
}};
