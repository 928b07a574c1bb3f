// Flame streams on the engine: another player's stream starts at its eye
// height (crouching included), the stream's traces skip the shooter, the
// nodes of a stream idle for more than half a second are dropped, node
// speeds shrink in liquids, and nothing ages while the demo's effects are
// frozen.
#pragma once

#include <vector>

#include "shared/patch_record.h"

constexpr int FLAME_EXPIRY_MS = 500;
constexpr float FLAME_EYE_STANDING = 25.0f;
constexpr float FLAME_EYE_CROUCHING = 15.0f;
// The engine starts a stream this far above the eye line.
constexpr float FLAME_MUZZLE_RISE = 5.5f;
constexpr int FLAME_CROUCH_MASK = int(0xFFFFFC00u);
constexpr int FLAME_CROUCH_TOP = 0x1C00;
constexpr float FLAME_TRACE_STEP = 7.0f;      // the traces start this far along the aim
constexpr float FLAME_FRACTION_BACK = 0.025f; // the reach is shortened by this part
constexpr float FLAME_TARGET_REACH = 70.0f;   // the own view's probe goes this far toward the aim at most
constexpr float FLAME_TARGET_DROP = 8.0f;     // and looks this far down from there
constexpr int FLAME_MARK_INTERVAL_MS = 100;
constexpr int FLAME_OWN_FLARE_FLAG = 0x10;

// ---- Rules (no engine needed) ----
// Eye height of a packed solid: 15 crouching (top code 7), else 25.
float Flame_EyeHeight(int solid);
// Whether a stream last updated at `last` (0: never) is dropped at `now`.
bool Flame_Expired(int last, int now);
// The node-speed factor where the engine halves it: 0.05 in liquids.
float Flame_WaterFactor(int contents);
// Whether the stream's mark and hiss start again: while firing at most every
// 100 ms (at once when the clock went back); after the trigger is released
// only when the clock went back. last -1: never started.
bool Flame_MarkDue(int last, int now, bool firing);
// The reach fraction the stream uses: none when its muzzle is in liquid
// (no flame comes out); the own predicted view reaches in full (it is ahead
// of the server's); everything else stops a little short of what it hit.
float Flame_ReachFraction(float traced, bool own_predicted, bool muzzle_in_liquid);

// Whether an entity's stream was updated within the expiry time.
bool Patch_FlameStreamActive(int number);

// ---- Engine hooks (also called by the tests) ----
void Patch_FlameStream(RefEntity* ent, const EntityState* state, int local);
// A burning entity's flames: stamps its last flame update (no expiry, no
// freeze test) and runs the engine's burning flames.
void Patch_BurningFlames(RefEntity* ent, const EntityState* state, const Vector3* position);
float Patch_FlameHeight(const EntityState* state);
// In liquid at the stream's start a bouncing node nearly stops and its end
// size is halved.
float Patch_FlameWaterScale(const Vector3* start, float* size);
void Patch_FlameReach(TraceResult* tr, const Vector3* start, const Vector3* end, const Vector3* mins,
                   const Vector3* maxs, const EntityState* state, int local);
int Patch_FlameFlareFlags(int local);
int Patch_FlameMarkDue(int last, int now, const EntityState* state);

void Patch_AddFlameEntries(std::vector<PatchEntry>* list);
