// The program never calls these: seams for the tests of the library's screen (resets, clocks, observers).
#pragma once

#include "patch/screen/pt_flame.h"
#include "patch/screen/pt_hud.h"
#include "patch/screen/pt_names.h"
#include "patch/screen/pt_smooth.h"
#include "patch/screen/pt_view.h"

const PtLayoutState& Patch_Hud_Layout();

const PtNameState& Patch_Names_State();

// The first trace of the last reach (its end is where the stream aims) and
// whether the own view was predicted at the last own-view stream.
const TraceResult& Patch_FlameAim();

// The smoothing records, one per entity number.
EntityLerpRecord* Patch_LerpRecords();

// ---- State ----
int& Patch_PendingBeamCode();
