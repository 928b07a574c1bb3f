// What the framework calls of the characters, their sighting memory and the
// route nodes: movement, probes, body upkeep, sighting, enemies, cover,
// conversation and the AI map entities.
#pragma once

#include <cstdint>

#include "game/base/records.h"
#include "game/base/sighting_record.h"
#include "game/base/utils.h"
#include "game/base/voice_tables.h"
#include "game/services/cast_routines.h"
#include "game/services/nav_services.h"
#include "game/services/memory_services.h"

void AI_SightingSweep(int budget);
void AI_UpdateEnemySightings();
// Think of a temporary goal marker: clears its owner's goal and frees it.
void AI_GoalMarkerFree(Edict* marker);
// A character shoved by a mover heads for a nearby route node for a while
// (nothing when it has a goal already).
void AI_ShovedByMover(Edict* character);
// Ground check of a character or prop: floor, slope slide, footsteps, the
// bounce off a head, slope body and the way out of solid.
void Cast_CheckGround(Edict* ent);
// 1 when the box has floor under it (no drop deeper than the step limit).
int M_CheckFooting(Edict* ent);
// Tilts a prop that tips over to the floor under it and slides it off an
// edge; 0 when it rests steadily.
int M_AlignToSlope(Edict* ent);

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
// Characters near a shot fired by source take cover from it.
void AI_AlertToShot(Edict* source);
// Walks to the character's combat target path; 1 when it took a corner.
int AI_FollowCombatTarget(Edict* ent);
void AI_UnlinkMemory(Edict* self, SightingRecord* record);
void AI_LinkMemory(Edict* self, SightingRecord* record, int relation);

// --- voices ---
// The speaker says a line of the first `count` lines of the table to the
// listener (or null), or answers the listener's last line when that line
// expects an answer from this table; a count below 1 takes any line.
// Saying a line plays its sound on the voice channel (within 1024 units of
// the first player, or anywhere in deathmatch), shows its caption, and
// stamps the talk times; a listening player's HUD shows the line's kind
// for 2 s. Silent or dead speakers say nothing.
void Voice_Random(Edict* speaker, Edict* listener, VoiceLine* table, int count);
// The speaker says line `index` of the table.
void Voice_Specific(Edict* speaker, Edict* listener, VoiceLine* table, int index);
// The radio-city forms: the table is swapped for the episode's copy by the
// speaker's gender first.
void Voice_RandomGendered(Edict* speaker, Edict* listener, VoiceLine* table, int count);
void Voice_SpecificGendered(Edict* speaker, Edict* listener, VoiceLine* table, int index);
// The speaker talked without a recorded line (the story scripts): a living
// player speaker's HUD shows `kind` for 2 s; the talk times are stamped.
void Voice_MarkTalk(Edict* speaker, int kind);
// Prints the caption of line `index` of the table as the speaker's.
void Voice_ShowCaption(Edict* speaker, int index, Edict* listener, VoiceLine* table);
// 1 when a conversation between two characters is near enough to the first
// player to be captioned.
int Voice_CaptionInRange(const Edict* listener, const Edict* speaker);
// When a line was last said by or to a player (0 on a fresh level); the
// conversation code may set it ahead to keep others quiet.
float Voice_LastConversationTime();
void Voice_SetLastConversationTime(float time);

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
void M_TurnToIdealYaw(Edict* ent);
void M_TurnToIdealYawFast(Edict* ent);

// Perception and movement probes.
// The character plays a move whose first frame stands still (a stand or
// talk move): it is going nowhere.
bool AI_IsStanding(const Edict* ent);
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

// --- conversation ---
// Picks whom the character talks to (its remembered partner, a player close
// by, else someone from its memory lists) and turns to it or addresses it
// through its talk callback; 1 when it chose a partner.
int AI_FindTalkPartner(Edict* ent);
// The frame think of the stand and talk-gesture moves: says a line to
// talk_ent when it is the character's turn (gender 0 female, 1 male).
void AI_TalkThink(Edict* ent, int gender);

// --- AI map entities ---
// Moves a point entity down onto the floor below it (warns when it starts
// in solid or finds no floor within 4000 units).
void AI_DropSpotToFloor(Edict* ent);
