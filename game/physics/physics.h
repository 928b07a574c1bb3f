// Entity physics by movement type. SV_Physics is the one entry the game
// frame calls for every entity that is not a player: it runs the entity's
// prethink, moves it by its movement type and runs its think when due.
//
// Every step is one 0.1 s frame. Movers (push, stop) carry and push what is
// in their way and undo the whole team's move when something blocks them;
// tossed things fall, bounce, slide and come to rest; step movers (characters
// and props) walk with friction and gravity and follow ladder and jump nodes.
#pragma once

#include "game/base/records.h"
#include "shared/trace_masks.h"

void SV_Physics(Edict* ent);

// Runs `think` when due; 1 when nothing ran, 0 when think ran.
int Phys_RunThink(Edict* ent);
// The world entity when the entity's box, traced in place with its mask,
// starts in solid; null otherwise.
Edict* Phys_TestPosition(Edict* ent);
// Each velocity component limited to +-sv_maxvelocity.
void Phys_ClampVelocity(Edict* ent);
void Phys_AddGravity(Edict* ent);
// Both touch callbacks of a contact (the mover's with the plane and surface).
void Phys_Impact(Edict* ent, TraceResult& trace);
// out = in - normal * (in . normal) * overbounce, tiny components to 0.
// Bits: PHYS_BLOCKED_FLOOR for an upward normal, PHYS_BLOCKED_WALL for a
// vertical plane.
int Phys_ClipVelocity(const Vector3& in, const Vector3& normal, Vector3& out, float overbounce);
// Moves the entity by its velocity for `time` seconds, sliding along what it
// hits. Blocked bits, or PHYS_MOVE_WHOLE / PHYS_MOVE_OFF_HEAD.
int Phys_FlyMove(Edict* ent, float time, int mask);
// Moves the entity by `push` (no sliding), touching what it hits and the
// triggers it ends up in.
TraceResult Phys_PushEntity(Edict* ent, const Vector3& push);
// Moves a pusher by `move` and turns it by `angular_move`, carrying what
// stands on it and pushing what is in its way. 1 when it moved; 0 when it was
// blocked: then everything moved since Phys_Pusher began the team is back
// where it was and *obstacle (when given) names the entity in the way.
int Phys_PushMove(Edict* pusher, const Vector3& move, const Vector3& angular_move, Edict** obstacle = nullptr);

void Phys_None(Edict* ent);
void Phys_Noclip(Edict* ent);
void Phys_Pusher(Edict* ent);
void Phys_Toss(Edict* ent);
void Phys_Step(Edict* ent);
void Phys_AngularFriction(Edict* ent);

// Slack so that a think due "now" is not missed by rounding of the time.
constexpr float THINK_TIME_SLACK = 0.001f;
constexpr float FRAME_TIME = 0.1f;

// Results of Phys_ClipVelocity and Phys_FlyMove.
constexpr int PHYS_BLOCKED_FLOOR = 1;
constexpr int PHYS_BLOCKED_WALL = 2;
constexpr int PHYS_BLOCKED_ALL = 3;         // stopped dead
constexpr int PHYS_BLOCKED_CORNER = 7;      // caught in a corner of 3 or more planes
constexpr int PHYS_MOVE_WHOLE = -1;         // the whole move was made
constexpr int PHYS_MOVE_OFF_HEAD = 20;      // slid off another character's head

