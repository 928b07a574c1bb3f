// The patch library's benchmarks' stand-in engine and binding.
#include "bench/support/patch_engine.h"

#include "engine/client/cl_main.h"
#include "engine/client/net/cl_patch_net.h"
#include "engine/server/server.h"
#include "patch/wiring/patch_setup.h"
#include "shared/patch_layout.h"

// Runs the installers only on the first call and keeps their result as a private copy.
// BenchPatch_Bind calls this first, so each binding starts from that copy and not from what an
// earlier one left in the global record; only then does it set up the library and start the
// renderer through the record's own slot.
const PatchRecord& BenchPatch_Engine() {
    static const PatchRecord completed = [] {
        SV_InstallPatchRecord();
        CL_InstallPatchRecord();
        CL_InstallNetServices();
        engine_patch_record.fingerprint = Patch_EngineFingerprint();
        return engine_patch_record;
    }();
    engine_patch_record = completed;
    return completed;
}

bool BenchPatch_Bind(benchmark::State& state, void (*before_start)()) {
    BenchPatch_Engine();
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
