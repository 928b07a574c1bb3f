// Moving a test player (a TestClient on a running server) about a level:
// where it stands, the moves that stand it still, turn it and walk it, and
// walks to a spot step by step. A step is one move followed by 50 ms of the
// server's frames read, so the position the next step starts from is the one
// the server last reported.
#pragma once

#include <cstdint>
#include <functional>

#include "shared/shared.h"
#include "shared/user_command.h"
#include "support/test_client.h"

// The player's origin in the last frame, in world units.
Vector3 PlayerOrigin(const TestClient& c);

// A move of 50 ms that stands still. `light` is the light level the client
// reports under the player (characters see a player who stands in light).
UserCommand StillMove(uint8_t light = 0);

// The angle a move carries for the view to point `degrees` about `axis`
// (0 pitch, 1 yaw): the server adds the offset it keeps for the player (set
// at the spawn, from the start spot's facing) to the angles a move carries.
int16_t MoveAngle(const TestClient& c, int axis, float degrees);

// Turns `cmd` to look level toward (x, y).
void FaceToward(const TestClient& c, float x, float y, UserCommand& cmd);

// Turns `cmd` to look from the player's eye at `target`.
void AimAt(const TestClient& c, const Vector3& target, UserCommand& cmd);

// The forward speed of a walk: the distance left times `per_unit`, within
// `slowest` and `fastest`. Slower near the spot: the frames that report the
// position lag the moves, and a fast walker overshoots.
struct WalkPace {
    float per_unit;
    float slowest;
    float fastest;
};
inline constexpr WalkPace kWalkPace{2.0f, 40.0f, 200.0f};
inline constexpr WalkPace kRunPace{3.0f, 60.0f, 300.0f};

// Turns `cmd` toward (x, y) and gives it the pace's forward speed; returns
// the level distance left.
float HeadToward(const TestClient& c, float x, float y, const WalkPace& pace, UserCommand& cmd);

// How a walk to a spot goes.
struct Walk {
    float near = 16.0f;               // there once the level distance is under this
    WalkPace pace = kWalkPace;
    int timeout_ms = 60000;
    UserCommand start = StillMove();  // each move starts from it (light, jump or crouch, buttons)
    // Runs before each step: other players' moves, a server's output read.
    std::function<void()> each_step = nullptr;
};

// Keeps a walker's moves in step with the server's frames: once two moves
// (a frame's time) went out since the newest frame came, reads until the
// next frame comes (or its hang limit passes). The server moves a player by
// each move's own time as it reads it, but reports where he stands only in
// its frames; a walker who steps on while a busy machine runs the frames late
// steers by a place many moves old, overshoots, and swings back and forth
// about his spot.
void KeepPace(TestClient& c);

// One step toward (x, y): `each_step`, then the move and 50 ms of frames
// (more while the server's frames lag: KeepPace).
// Once there the move stands instead, and the answer is false.
bool StepToward(TestClient& c, float x, float y, const Walk& walk);

// One step of a walk that may have to step aside: from `still`, toward
// (x, y), or with `side` (a side move's speed, right when positive)
// sideways instead, for someone stands in the way; then 50 ms of frames
// (more while the server's frames lag: KeepPace). Within `radius` of the
// spot the move stands instead, and the answer is false.
bool StepOrSidestep(TestClient& c, float x, float y, float radius, int16_t side, const UserCommand& still);

// Steps toward (x, y) until there (true) or the walk's time is up (false).
bool WalkTo(TestClient& c, float x, float y, const Walk& walk = {});
