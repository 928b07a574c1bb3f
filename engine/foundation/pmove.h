// Shared player movement: advances a player's box by one user command.
//
// The same routine runs in the server's per-command player think and in the
// client's prediction over the commands the server has not acknowledged yet.
// It reaches the world only through the two callbacks of the record and works
// on the quantised state, so both sides arrive at bit-identical results from
// the same state, commands and world. Everything runs on the main thread: the
// working record, the steering target and the ground tilt are process-wide.
#pragma once

#include <cstdint>

#include "engine/foundation/cm.h"
#include "engine/foundation/msg.h"
#include "shared/player_move.h"

// Runs one command.
void Pm_PlayerMove(PlayerMove* pm);

// Pitch, yaw (always 0) and roll of the ground under a test bike or thruster,
// overwritten by each of their ground moves; the client's prediction copies it.
extern Vector3 pm_ground_tilt;

// Clips a velocity against a plane, pushing out by `factor` (1 = exactly along
// the plane); components under 0.1 in size become 0.
void Pm_ClipToPlane(const Vector3& in, const Vector3& normal, Vector3& out, float factor);
