// The client's view and prediction on the engine: the field of view on
// screens that are not 4:3, the pitch clamp, the rounding of the predicted
// position, a client trace that passes through marked entities, and the
// step before the frame's entities are added (the entity carrying the view
// and the stair steps of other entities). The per-entity smoothing records
// live here; pt_smooth and pt_flame read and write their own words.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/patch_record.h"

struct ClientFrame;

constexpr float VIEW_FOV_CAP = 160.0f;
constexpr int VIEW_PASS_LIMIT = 8;          // marked entities one trace passes at most

// Appends the view hooks and the scene-entity limit to the engine list.
void Patch_AddViewEntries(std::vector<PatchEntry>* list);

// ---- Rules (no engine needed) ----
// Vertical fov for fov_x over width x height; with adjust, fov_x is taken
// as the angle of a 4:3 screen of the same height and widened (capped at
// 160), and *fov_x receives the widened value. Returns NaN for a fov_x
// outside 1..179 or a view of no size (the caller refuses it).
float View_AdjustedFov(float* fov_x, float width, float height, bool adjust);
// View pitch clamped so that delta + pitch stays within -89..89 (one wrap
// each way first).
float View_ClampedPitch(float view_pitch, float delta_pitch);
// One axis of the position snap: the stored 1/8-unit value (clamped to 16
// bits; NaN gives 0) and the direction in which nearby spots are tried.
void View_SnapAxis(float origin, bool round_nearest, int* stored, int* direction);
// Stair-step record update: a step of `rise` units at server time t (ms)
// adds the part of the previous step not yet smoothed.
void View_RecordStep(EntityLerpRecord* record, int t, float rise);

// ---- State ----
struct PtViewState {
    int carrier;           // entity carrying the view this frame; -1 none
    int riding;            // entity the view rides (stair steps)
    int last_frame;        // server frame whose steps were recorded
};
PtViewState& Patch_ViewState();
// Clears every record (a level's precache, a demo rewind).
void Patch_ResetLerpRecords();
// The record of an entity number, or null outside 0..2047.
EntityLerpRecord* Patch_LerpRecord(int number);
// The client count of configstring 30, within 1..256 (1 when absent or bad).
int Patch_MaxClients();
// Milliseconds between the server's frames (at least 1).
int Patch_ViewFrameInterval();

// ---- Engine hooks (also called by the tests) ----
float Patch_AdjustFov(float* fov_x, float width, float height);
void Patch_ClampPitch(float* view_pitch, float delta_pitch);
void Patch_SnapPosition(const float* origin, int* stored, int* direction);
void Patch_PrepareEntities(const ClientFrame* frame);
void Patch_EntityEntered(int number);

// The client trace through the world and the frame's solid entities that
// passes through entities with render flag 0x200 (up to 8) unless the mask
// carries 0x80. Null mins or maxs trace a point. Every entity's solid and
// the clip mask are back as they were when it returns or throws.
TraceResult Patch_TracePassEntities(const Vector3& start, const Vector3& end, const Vector3* mins,
                                 const Vector3* maxs, int mask);
// The player number swapped for the time of a scope (the engine's clip then
// skips that entity); restored on every exit.
struct PtPlayerSwap {
    explicit PtPlayerSwap(int player_number);
    ~PtPlayerSwap();
    PtPlayerSwap(const PtPlayerSwap&) = delete;
    PtPlayerSwap& operator=(const PtPlayerSwap&) = delete;
    int saved;
    bool active;
};
