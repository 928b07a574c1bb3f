// The stand-in engine of the benchmarks that drive the patch library: the
// engine's own patch record, completed as the program completes it before
// the library's set-up (the server's and the client's services and state,
// the network services, the layout fingerprint). Every service the library
// calls answers as in the program, so a call the library starts making
// cannot find an empty slot in a benchmark. A benchmark replaces only the
// slots it times against (a stand-in renderer, a clock).
#pragma once

#include <benchmark/benchmark.h>

#include "shared/patch_record.h"

// The record as above. The first call completes it; every call also puts it
// back into engine_patch_record, undoing what a binding wrote there. Its
// services read the command layers and variables, which the benchmark starts
// first (BenchClient_StartFiles).
const PatchRecord& BenchPatch_Engine();

// The library bound to that record, as the program binds it at its first
// socket start, and the renderer started again through the library (its
// record bound, the 2-D scale computed). `before_start` runs between the
// binding and the renderer's start (the variables that start reads). False,
// with the benchmark's error set, when either fails.
bool BenchPatch_Bind(benchmark::State& state, void (*before_start)() = nullptr);
