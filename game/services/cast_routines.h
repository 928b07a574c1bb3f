// The characters' common routines that the move tables and the character
// types call: start-up, use and death, the frame AI routines with their end
// functions, and the run routine with its stepping helpers.
#pragma once

#include "game/base/records.h"

// --- start-up, use and death ------------------------------------------------
// The start-up every type's spawn function ends with; 0 when the character
// was freed (deathmatch, full character table).
int Cast_Start(Edict* ent);
// The common part of the start-up (for a type that installs its own first think).
int Cast_StartCommon(Edict* ent);
// First think: drop to the floor, resolve the named entities.
void Cast_StartThink(Edict* ent);
// Resolves combattarget, guard_target, target and leader_target, lays the
// start marker and installs Cast_Think.
void Cast_FindTargets(Edict* ent);
// Characters that come into play when triggered.
void Cast_HideUntilTriggered(Edict* ent);
void Cast_TriggeredSpawnUse(Edict* ent, Edict* other, Edict* activator);
void Cast_TriggeredSpawnThink(Edict* ent);
// The use callback of every character.
void Cast_Use(Edict* ent, Edict* other, Edict* activator);
// 1 when the death should burst the body into gibs.
int Cast_ShouldGib(Edict* ent, Edict* inflictor, Edict* attacker, int damage);
// End function of the death moves: lays the corpse once on the ground.
void AI_EndDeath(Edict* ent);
// Think of a corpse: after a minute unseen it leaves a blood trail and goes.
void AI_CorpseThink(Edict* ent);

// --- frame AI routines (entity, distance) ----------------------------------
void AI_FrameStand(Edict* ent, float distance);
void AI_FrameWalk(Edict* ent, float distance);
void AI_FrameCharge(Edict* ent, float distance);
void AI_FrameStrafe(Edict* ent, float distance);
void AI_FrameRun(Edict* ent, float distance);
void AI_FrameGoal(Edict* ent, float distance);
void AI_FrameFaceAndStep(Edict* ent, float distance);
void AI_FrameNudge(Edict* ent, float distance);
void AI_FrameBurning(Edict* ent, float distance);
// Frame think of jump and climb moves: holds the frame in the air, ends the
// move on landing and hurts a long fall.
void AI_JumpThink(Edict* ent);

// --- end functions -----------------------------------------------------------
void AI_EndToStand(Edict* ent);
void AI_EndClimb(Edict* ent);
// move_run when standing (box top above 24), else move_crwalk.
void AI_StartMoveByHeight(Edict* ent);
void AI_EndFollow(Edict* ent);
// The generic end of walk, step and attack moves: cover, attack or stand.
void AI_EndMove(Edict* ent);

// --- stepping and route jumps -------------------------------------------------
// 1 when the point can be stood on (its height is set to the floor found).
int AI_StepToward(Edict* ent, Vector3& point);
// 1 when the character moved toward the goal.
int AI_MoveToEntity(Edict* ent, Edict* goal, float distance);
// Starts a route jump toward the node the character aims at.
void AI_NavJump(Edict* ent);
// Think of the marker a route jump holds the character's goal with.
void AI_NavJumpMarkerThink(Edict* marker);
// Think of the marker a character heads for along its route: frees itself
// once unused for 5 s.
void Cast_RouteStepThink(Edict* marker);

// --- the character types' moves ------------------------------------------------
// Saved games number the moves of these arrays in this order.
constexpr int THUG_MOVE_COUNT = 63;
extern const CastMove CAST_THUG_MOVES[THUG_MOVE_COUNT];
constexpr int RUNT_MOVE_COUNT = 71;
extern const CastMove CAST_RUNT_MOVES[RUNT_MOVE_COUNT];
constexpr int BITCH_MOVE_COUNT = 67;
extern const CastMove CAST_BITCH_MOVES[BITCH_MOVE_COUNT];

// --- the seated thug, the seated bum and the dog ----------------------------------
// Their move tables (saved games number the moves in this order).
constexpr int THUG_SIT_MOVE_COUNT = 69;
constexpr int BUM_SIT_MOVE_COUNT = 9;
constexpr int DOG_MOVE_TABLE_COUNT = 19;
extern const CastMove CAST_THUG_SIT_MOVES[THUG_SIT_MOVE_COUNT];
extern const CastMove CAST_BUM_SIT_MOVES[BUM_SIT_MOVE_COUNT];
extern const CastMove CAST_DOG_MOVES[DOG_MOVE_TABLE_COUNT];

// --- the numbers saved games give the moves ------------------------------------
// Numbers are entry + 1 over all tables above, 0 for none, -1 for a table
// not among them.
int Move_Number(const CastMove* move);
const CastMove* Move_ByNumber(int number);   // null for 0 or out of range
int Move_Count();
