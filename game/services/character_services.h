// What the framework calls of the characters, their sighting memory and the
// route nodes: movement, probes and body upkeep are built; sighting is not
// yet (no character sights anything), and the character classnames spawn a
// provisional walker while the AI map entities stay markers.
#pragma once

#include <cstdint>

#include "game/base/records.h"
#include "game/base/voice_line.h"
#include "game/services/nav_services.h"

void AI_SightingSweep(int budget);
void AI_UpdateEnemySightings();
// Non-zero when `other` lies in front of `self` (facing with pitch, dot above 0.2).
int AI_InFront(const Edict* self, const Edict* other);
// Think of a temporary goal marker: clears its owner's goal and frees it.
void AI_GoalMarkerFree(Edict* marker);
// Ground check of a character or prop: floor, slope slide, footsteps, the
// bounce off a head, slope body and the way out of solid.
void Cast_CheckGround(Edict* ent);
// 1 when the box has floor under it (no drop deeper than the step limit).
int M_CheckFooting(Edict* ent);
// Tilts a prop that tips over to the floor under it and slides it off an
// edge; 0 when it rests steadily.
int M_AlignToSlope(Edict* ent);

void Cast_SpawnStandIn(Edict* ent);
// Enters the entity into the level's character table (slot 0 is always the
// first player; other players get no slot); 0 when the table is full.
int AI_RegisterCharacter(Edict* ent);

// --- sighting memory ---
// self's record of other, or null.
SightingRecord* AI_GetSighting(const Edict* self, const Edict* other);
// Creates or refreshes self's record of other.
void AI_RecordSighting(Edict* self, Edict* other, float distance);
// Makes self hostile to other; returns flags | 4.
int AI_MakeEnemy(Edict* self, Edict* other, int flags);
void AI_SetEnemy(Edict* self, Edict* enemy);
// Forgets everything the entity knew and everything known about it.
void AI_ForgetCharacter(Edict* ent);
// Gives friend every enemy of source.
void AI_ShareEnemies(Edict* source, Edict* friend_ent);
// Characters that hear a shot fired by source turn toward it.
void AI_AlertToShot(Edict* source);
// Walks to the character's combat target path; 1 when it took a corner.
int AI_FollowCombatTarget(Edict* ent);
void AI_UnlinkMemory(Edict* self, SightingRecord* record);
// The character looks for someone to talk to, its remembered talk partner
// (talk_ent) first, and answers it.
void AI_FindTalkPartner(Edict* ent);
void AI_LinkMemory(Edict* self, SightingRecord* record, int relation);

constexpr uint32_t SIGHT_FLAG_NOT_SHARED = 0x1;
constexpr uint32_t SIGHT_FLAG_HOSTILE = 0x4;
constexpr uint32_t SIGHT_FLAG_TALKED = 0x8;
constexpr uint32_t SIGHT_FLAG_STORY = 0x20;   // the episodes' mark on a story character's record
constexpr uint32_t SIGHT_FLAG_HIRE_ASKED = 0x200;
constexpr uint32_t SIGHT_FLAG_HIRE_OFFERED = 0x400;
constexpr uint32_t SIGHT_FLAG_HIRED = 0x800;
constexpr uint32_t SIGHT_FLAG_ATTACKED = 0x2000;

// --- voices ---
// The lines hurt characters say: complaints when their own player hurts
// them, and the pain lines (entries 6 to 8 and 10 to 12 when set alight).
extern const VoiceLine VOICE_MALE_COMPLAINT[2];
extern const VoiceLine VOICE_FEMALE_COMPLAINT[4];
extern const VoiceLine VOICE_MALE_PAIN[13];
extern const VoiceLine VOICE_FEMALE_PAIN[9];
// The speaker says a line of the table (count lines) to the listener; a
// listening player's HUD shows the line's kind for 2 s.
void Voice_Random(Edict* speaker, Edict* listener, const VoiceLine* table, int count);
void Voice_Specific(Edict* speaker, Edict* listener, const VoiceLine* table, int index);

// A dying character drops what it carries and fires its death target.
void Cast_DeathDrop(Edict* ent);

// --- character movement ---------------------------------------------------
// Plays one frame of the current move (next think in 0.1 s).
void M_MoveFrame(Edict* ent);
// The think of every started character.
void Cast_Think(Edict* ent);
// Clears the per-frame effect and render bits.
void Cast_ClearFrameEffects(Edict* ent);

int M_StepMove(Edict* ent, const Vector3& move, bool relink);
int M_WalkInDirection(Edict* ent, float yaw, float distance);
int M_StepDirection(Edict* ent, float yaw, float distance);
void M_TurnToIdealYaw(Edict* ent);
void M_TurnToIdealYawFast(Edict* ent);
void M_MoveToGoal(Edict* ent, float distance);
void M_NewChaseDirection(Edict* ent, Edict* goal, float distance);
int M_CloseToGoal(const Edict* ent, const Edict* goal, float distance);
void M_SetPartialGround(Edict* ent);

// Perception and movement probes.
int AI_CanSee(const Edict* self, const Edict* other);
int AI_FacesSquarely(const Edict* self, const Edict* other);
int AI_AnglesPointAt(const Vector3& angles, const Vector3& from, const Vector3& to);
int AI_SideOf(const Edict* self, const Edict* other);
int AI_ClearShot(Edict* self, Edict* target, int aim);
int AI_TraceClear(const Vector3& point, const Vector3& mins, const Vector3& maxs, Edict* ignore, int mask);
int AI_ProbeSidestep(Edict* self, float distance, float angle, int side);
int AI_StepBackFromLedge(Edict* self, const Vector3& previous_origin);
void AI_Leap(Edict* self, float speed);
void AI_TurnAwayFrom(Edict* self, Edict* other);
void AI_FaceGroundNode(Edict* self, Edict* mover);
int AI_NearMovingEntity(const Edict* self, const Edict* other);
int AI_LeaderOutOfRange(const Edict* self, const Edict* leader);

// Body upkeep: water level (returns the contents last tested), breath,
// liquid damage and splashes, and the drop to the floor at start.
int Cast_CheckWaterLevel(Edict* ent);
void Cast_WaterEffects(Edict* ent);
void Cast_DropToFloor(Edict* ent);

// The characters' weapons: the shot and a muzzle flash for those who see it.
void Cast_FireBullet(Edict* ent, const Vector3& start, const Vector3& direction, int damage, int kick,
                     int horizontal_spread, int vertical_spread, int flash);
void Cast_FireShotgun(Edict* ent, const Vector3& start, const Vector3& direction, int damage, int kick,
                      int horizontal_spread, int vertical_spread, int count, int flash);
void Cast_FireRocket(Edict* ent, const Vector3& start, const Vector3& direction, int damage, int speed, int flash);

// The walker every character classname spawns as until the character types
// exist, and its two moves (stand, walk).
void Cast_SpawnWalker(Edict* ent);
extern const CastMove CAST_WALKER_STAND;
extern const CastMove CAST_WALKER_WALK;

// The seated thug's rise move (408-416) and standing idle (417-429).
extern const CastMove CAST_THUG_SIT_RISE;
extern const CastMove CAST_THUG_SIT_STAND;
