// Client entity smoothing and effects on the engine. When the server sends
// more than 10 frames a second the game still changes animation frames and
// view values in 100 ms steps; these are blended over 100 ms here instead of
// over one frame interval. Also: the view weapon's alpha, bright team skins,
// coloured beams with a fading light, flash lights at the weapon and smoke
// puffs in liquids.
#pragma once

#include <vector>

#include "shared/patch_record.h"
#include "shared/render_flags.h"

constexpr int SMOOTH_BLEND_MS = 100;
constexpr int SMOOTH_UPDATE_GAP_MS = 96;   // a record takes a new value at most this often
constexpr int SMOOTH_BEAMS = 32;
constexpr int SMOOTH_BEAM_LIGHT_MS = 280;
constexpr int SMOOTH_DEFAULT_CODE = 922;
constexpr int SMOOTH_FLASH_DELAY_MS = 11;  // a muzzle flash's light outlives its frame by this
constexpr float SMOOTH_PUFF_RAISE = 0.5f;  // such an entity found in solid is raised by this
constexpr int SMOOTH_ICON_CLEARED = ERF_FULL_BRIGHT | ERF_BRIGHT_SKIN;   // render flags a money icon never has

// A timed value: (time, old, new); time 0 = unused.
struct TimedValue {
    int time;
    float old_value;
    float new_value;
};

struct SmoothBeam {
    int start_time;            // client ms; 0 = free
    float colour[3];
    Vector3 start, end, normal;
};

// ---- Rules (no engine needed) ----
// The value at a client time: old + (new - old) x the part of 100 ms passed
// since (time - interval); new once 100 ms have passed.
float Smooth_Value(const TimedValue& v, int client_time, int interval);
// Takes the latest server frame's value x (reset: status value 31 set).
void Smooth_Update(TimedValue* v, float x, int server_time, bool reset);
// The same for a view kick angle: a growth of at least 1 degree within
// 96 ms is taken at once, starting from where the blend had got to.
void Smooth_UpdateKick(TimedValue* v, float x, int server_time, int client_time, int interval, bool reset);
// An entity's animation frame blended over 100 ms: the record restarts on a
// new frame or after 100 ms; gives the frames to draw and the back lerp.
void Smooth_AnimFrame(EntityLerpRecord* r, int entity_frame, int entity_old_frame, int client_time,
                      int server_time, int interval, int* frame, int* old_frame, float* back_lerp);
// The height drawn for an entity with a recorded stair step: true and the
// lowered height within 100 ms of the step; false (and the step cleared)
// after.
bool Smooth_StepHeight(EntityLerpRecord* r, float height, int client_time, float* out);
// A colour code's colour: each of the three digits / 9.
void Smooth_CodeColour(int code, float* rgb);
// Radius of a beam's light at an age in ms.
float Smooth_BeamRadius(int age);

const SmoothBeam* Patch_Beams();
void Patch_SmoothReset();
// The start of a frame's preparation (bright-team test, the entity noted).
void Patch_SmoothFrameStart();

// ---- Engine hooks (also called by the tests) ----
void Patch_EntitySmooth(RefEntity* ent, const EntityState* state);
void Patch_ViewValues(Vector3* view_offset, Vector3* kick, float* fov);
int Patch_SceneEntity(RefEntity* ent);
void Patch_MuzzleFlash3(int entity, int kind);
void Patch_Beam(const Vector3* start, const Vector3* end, const Vector3* direction);
void Patch_FlashLight(int entity, Vector3* origin, Vector3* colour);
void Patch_Puff(const Vector3* origin, float* numbers);
void Patch_LightsDone();
void Patch_ResetTempEntities();
void Patch_ViewWeapon(RefEntity* gun, const PlayerState* ps);
void Patch_ChaseView(const PlayerState* ps);
// Whether this frame's view values start over: status value 31 set, or the
// view took the chase camera's path.
bool Patch_ViewReset(const PlayerState& ps);
void Patch_EntityDelta(const EntityState* from, EntityState* to, int number);
int Patch_FlashLocal(int server_running);
// A carried money icon: stage 0 keeps the leading fields of the entity being
// added and makes the next scene entity (the icon) lose the bright flags;
// stage 1 puts the kept fields back.
void Patch_MoneyIcon(RefEntity* ent, int stage);

void Patch_AddSmoothEntries(std::vector<PatchEntry>* list);
