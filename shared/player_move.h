// The player movement record: what the caller fills in, what the move gives
// back, and the two callbacks through which it reaches the world.
#pragma once

#include <cstdint>

#include "shared/collision_records.h"
#include "shared/player_state.h"
#include "shared/shared.h"
#include "shared/user_command.h"

constexpr int PM_MAX_TOUCH = 32;

// Box trace from start to end; the surface pointer of the result is never
// empty (a trace that hits nothing points at an empty surface).
using PlayerMoveTraceFn = TraceResult (*)(const Vector3& start, const Vector3& mins, const Vector3& maxs,
                                          const Vector3& end);
// Contents bits at a point.
using PlayerMoveContentsFn = int (*)(const Vector3& point);

// Kind of ground under the feet, from the ground surface's material flags.
enum FOOTSTEP_KIND : int32_t {
    FOOTSTEP_PAVEMENT = 0,
    FOOTSTEP_RUG = 1,
    FOOTSTEP_GRAVEL = 2,
    FOOTSTEP_HEAVY_METAL = 3,
    FOOTSTEP_LIGHT_METAL = 4,
    FOOTSTEP_TIN = 5,
    FOOTSTEP_MARBLE = 6,
    FOOTSTEP_WOOD = 7,
    FOOTSTEP_WATER = 8,
};

// The caller clears the record (value-initialise it), fills state, command,
// snap_on_entry and both callbacks; the move fills the rest.
struct PlayerMove {
    PlayerMoveState state;          // in/out
    UserCommand command;            // in; the moves are cleared for corpses and above
    int32_t snap_on_entry;          // state changed outside movement: find a free start
    int32_t touch_count;            // out
    Edict* touched[PM_MAX_TOUCH];   // out: entities touched, in order, duplicates allowed
    Vector3 view_angles;            // out: pitch, yaw, roll in degrees
    float view_height;              // out: eye height above the origin
    Vector3 box_min;                // out: box relative to the origin
    Vector3 box_max;
    Edict* ground;                  // out: entity stood on, or none
    int32_t water_kind;             // out: contents of the liquid at the feet
    int32_t water_depth;            // out: 0 dry, 1 feet, 2 waist, 3 head under
    PlayerMoveTraceFn trace_fn;     // in
    PlayerMoveContentsFn contents_fn;  // in
    int32_t footstep_kind;          // out: FOOTSTEP_KIND
    int32_t steep_hit;              // out: the slide hit a plane with |normal z| < 0.6
};
