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

// ---- Rules (no engine needed) ----
// Eye height of a packed solid: 15 crouching (top code 7), else 25.
float Flame_EyeHeight(int solid);
// Whether a stream last updated at `last` (0: never) is dropped at `now`.
bool Flame_Expired(int last, int now);
// The node-speed factor where the engine halves it: 0.05 in liquids.
float Flame_WaterFactor(int contents);

// Whether an entity's stream was updated within the expiry time.
bool Pt_FlameStreamActive(int number);

// ---- Engine hooks (also called by the tests) ----
void Pt_FlameStream(RefEntity* ent, const EntityState* state, int local);
float Pt_FlameHeight(const EntityState* state);
float Pt_FlameWaterScale(const Vector3* point);

void Patch_AddFlameEntries(std::vector<PatchEntry>* list);
