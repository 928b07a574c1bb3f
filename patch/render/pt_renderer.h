// The library's binding to the renderer: at every renderer load it checks the
// renderer's patch record, fills it (switches, hooks, the code the library
// brings), guards the particle-effect call against a demo rewind, starts the
// renderer and finishes the GL set-up from what the renderer found.
#pragma once

#include <vector>

#include "shared/patch_record.h"
#include "shared/ref_api.h"

constexpr const char* PT_UNRECOGNISED_RENDERER = "Unrecognised REF_GL.DLL version\n";

// Appends the renderer start to the engine list.
void Patch_AddRendererEntries(std::vector<PatchEntry>* list);
// Forgets the renderer bound so far (the set-up, and a test, start here).
void Patch_Vid_Bind();

// A renderer record this library may fill: the size (read first, alone)
// equal, then magic, version and layout fingerprint. Never reads past the
// size the record states.
bool Patch_Vid_RecogniseRenderer(const void* record);

// Stands in the engine record's renderer start. An unrecognised renderer ends
// the program (fatal error) with nothing changed; otherwise the record is
// filled, the renderer's Init runs and its result is returned (-1: failure).
int Patch_Vid_PatchRenderer(void* instance, WindowProc window_proc);

// The renderer record filled at the current load (null before, after a failed
// Init, or without a bound renderer).
RefPatchRecord* Patch_Vid_Renderer();
// A size changed in place without a new renderer: mode `index` is shown.
void Patch_Vid_NoteValidMode(int index);
// Whether crosshaircolor held a colour at the last renderer start.
bool Patch_Vid_CrosshairColoured();

// Where the demo's effects freeze is kept (-1, 0 or 1); null: never frozen.
void Patch_Draw_SetFreezeSource(const int* freeze);
// The engine's particle-effect slot while patched: the renderer's own call,
// skipped while the effects freeze is 1.
void Patch_Draw_GuardedRefCall(int kind, int flags, const Vector3& origin, const Vector3& direction, int reserved,
                               float life, float alpha_start, float alpha_end, float growth, float width_start,
                               float width_end, float height_start, float height_end);
// The renderer's effect-age hook: 0 while the effects freeze is 1.
float Patch_Draw_SkipWhileRewinding(float age);
// The renderer's hook after it refreshed a full model table (every model
// freed): the client's level registration is marked as not done, so the
// next frame registers the level again; a registration under way
// (registering 1) is abandoned with the current frame.
void Patch_Model_LimitReached(int registering);
// The renderer's question before it adds the frame's dynamic lights to a
// model: 1 while the local server plays a demo at speed 0.
int Patch_Draw_DemoPaused();
// Drops the renderer's live effects (a rewind replays them); nothing without
// a patched renderer.
void Patch_Draw_ResetEffects();
