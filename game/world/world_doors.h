// Doors: sliding doors, swinging doors and movable water brushes. They move
// as teams, open by the touch of a trigger field built around them, by use
// (triggers, buttons, the player's use key, characters) or by being shot,
// close again after their wait, open and close the area portals they
// target, and can demand the player's use key or a key item. The trips
// themselves (Mover_DoorGoUp and the rest) are in game/world/mover.h.
#pragma once

#include "game/base/records.h"

// Spawnflags of func_door (func_door_rotating shares 0x1, 0x4, 0x8, 0x10
// and 0x20; its 0x2, 0x40 and 0x80 choose the swing).
enum DOOR_SPAWNFLAG : int32_t {
    DOOR_START_OPEN = 0x1,
    DOOR_NO_USE_KEY = 0x2,          // func_door; the swinging door: reverse
    DOOR_CRUSHER = 0x4,
    DOOR_NO_CHARACTERS = 0x8,       // only cast group 1 opens it by touch
    DOOR_ANIMATED = 0x10,
    DOOR_TOGGLE = 0x20,
    DOOR_ANIMATED_FAST = 0x40,      // func_door; the swinging door: roll axis
    DOOR_LIT = 0x80,                // func_door; the swinging door: pitch axis
};

// Bit of activate_flags: a player must press the use key to work this.
constexpr int32_t ACTIVATE_NEEDS_USE_KEY = 1;

// Spawn functions.
void Spawn_func_door(Edict* ent);
void Spawn_func_door_rotating(Edict* ent);
void Spawn_func_water(Edict* ent);

// Fills the mover record's sounds from the door's `sounds` set.
void Mover_DoorSounds(Edict* door);

// The door's use: from triggers and buttons, its trigger field, its death,
// the player's use key and the characters. Opens the whole mover team (or,
// for an open toggle door, closes it).
void Mover_DoorUse(Edict* door, Edict* other, Edict* activator);
// Opens or closes every func_areaportal the door targets.
void Mover_DoorAreaPortals(Edict* door, bool open);
// A swinging door about to open toward its user swings the other way from
// then on (the trip calls it before the move).
void Mover_DoorSwingAway(Edict* door);

// First think of a team master: builds the trigger field around the team,
// then evens out the speeds.
void Mover_DoorSpawnTrigger(Edict* door);
// Speeds of the mover team such that every member arrives together.
void Mover_DoorSyncSpeeds(Edict* door);
void Mover_DoorTriggerTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Mover_DoorMessageTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);
void Mover_DoorKilled(Edict* self, Edict* inflictor, Edict* attacker, int damage, const Vector3& point, int part,
                      int object);
