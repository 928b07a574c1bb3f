// Path corners: the markers that lead trains, lifts and characters along a
// route. A corner names the next one with `target`, fires `pathtarget` when
// something arrives, holds it there for `wait` seconds (negative: the route
// ends) and gives the leg that leaves it its `accel`/`decel`. A corner with
// the teleport flag is jumped to at once instead of travelled to.
//
// Walkers that follow `movetarget` (and characters through `goal_ent` and
// `combat_goalent`) arrive by touching the corner; movers read the corner
// through the helpers below.
#pragma once

#include "game/base/records.h"

// Spawnflag of a corner: whatever arrives at the corner before it is moved
// onto this one at once.
constexpr int32_t PATH_CORNER_TELEPORT = 0x1;

void Spawn_path_corner(Edict* ent);
// A character's corner: a path_corner (its classname becomes that) with a
// character's box, dropped to the floor; its touch is Misc_PathCornerCastTouch.
void Spawn_path_corner_cast(Edict* ent);

// A walker that follows `movetarget` arrives at the corner.
void Path_CornerTouch(Edict* self, Edict* other, MapPlane* plane, SurfaceInfo* surface);

// True for a corner with the teleport flag.
bool Path_IsTeleport(const Edict* corner);

// A random one of the corners named `name` (null name or none: null).
Edict* Path_PickCorner(const char* name);

// Fires the corner's `pathtarget` as if it were its `target`, with
// `activator`; the corner's `target` is put back afterwards. The firing may
// free anything, the corner and the arriving mover included: callers that
// go on hold what they need (Mover_Hold) and check it afterwards.
void Path_FirePathTarget(Edict* corner, Edict* activator);
