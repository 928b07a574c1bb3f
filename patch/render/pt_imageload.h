// Image loading on a worker thread: the renderer queues the decoding of wall
// textures and skins while the level registers, and uploads each result on
// the main thread (GL stays there). The worker is started by the library's
// set-up and stopped when the library unloads.
#pragma once

#include "shared/ref_api.h"

constexpr int PT_IMAGE_RING = 16;   // 15 loads in flight at most

// Starts the worker (once; later calls keep it). False when it cannot run:
// nothing is queued then.
bool Patch_ImageLoad_Start();
bool Patch_ImageLoad_Running();

// The renderer record's slots. Queue: 0 without a worker or with 15 loads
// in flight after finishing the ready ones.
int Patch_ImageLoad_Queue(void (*load)(void* arg), void (*finish)(void* arg), void* arg);
// Runs finish of every load done so far, oldest first (main thread).
void Patch_ImageLoad_Finish();
// Until every queued load is finished (main thread).
void Patch_ImageLoad_WaitAll();

void Patch_ImageLoad_Install(RefPatchRecord* renderer);
