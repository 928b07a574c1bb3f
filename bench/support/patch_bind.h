#pragma once
// The patch library bound to the engine's record in a client benchmark, as
// the program binds it at its first socket start, and the renderer started
// again through the library (its record bound, the 2-D scale computed).
#include <benchmark/benchmark.h>

#include "shared/patch_layout.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"

// `before_start` runs between the binding and the renderer's start (the
// variables that start reads). False, with the benchmark's error set, when
// either fails.
inline bool BenchPatch_Bind(benchmark::State& state, void (*before_start)() = nullptr) {
    engine_patch_record.fingerprint = Patch_EngineFingerprint();
    if (Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()) != PATCH_BINDING_BOUND) {
        state.SkipWithError("the library did not bind");
        return false;
    }
    if (before_start) before_start();
    if (engine_patch_record.operations.Vid_InitRenderer(nullptr, nullptr) == -1) {
        state.SkipWithError("the renderer did not start through the library");
        return false;
    }
    return true;
}
