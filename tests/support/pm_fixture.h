// Player movement on real maps: loads a compiled fixture map (or compiles a
// small map text with the project's map compiler) into the collision model
// and hands movement a trace and a contents callback over it, the way the
// client's prediction does (world only, player-solid mask, the world as the
// hit entity).
#pragma once

#include <string>
#include <vector>

#include "engine/foundation/pmove.h"

// Mask of what stops a living player.
constexpr int PM_FIXTURE_MASK = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_PLAYERCLIP | CONTENTS_MONSTER;

// Loads ${build}/fixtures/maps/<name>.bsp; false (with the reason in *error)
// when the file is missing or refused.
bool PmFixture_LoadMap(const std::string& name, std::string* error = nullptr);
// Compiles the map text with bvmapc into a scratch file and loads it.
bool PmFixture_LoadMapText(const std::string& text, std::string* error = nullptr);

// The callbacks. Every trace that hits something reports the world marker
// as its entity.
TraceResult PmFixture_Trace(const Vector3& start, const Vector3& mins, const Vector3& maxs, const Vector3& end);
int PmFixture_Contents(const Vector3& point);
Edict* PmFixture_World();

// Calls made through the callbacks since the last reset.
struct PmFixtureCounts {
    long traces;
    long contents;
};
extern PmFixtureCounts pm_fixture_counts;

// A fresh record around a state, with the callbacks filled in.
PlayerMove PmFixture_Record(const PlayerMoveState& state, const UserCommand& command);

// A state standing at a world position (units), on the 1/8 grid.
PlayerMoveState PmFixture_StateAt(float x, float y, float z, int move_type = PMT_WALK, int gravity = 800);

// A command of `msec` with the given moves and view angles in degrees.
UserCommand PmFixture_Command(int msec, int forward, int side, int up, float pitch = 0.0f, float yaw = 0.0f);

// Runs `count` moves of the same command, carrying the state; returns the last record.
PlayerMove PmFixture_Run(PlayerMoveState& state, const UserCommand& command, int count);

// The state's origin in units.
Vector3 PmFixture_Origin(const PlayerMoveState& state);
