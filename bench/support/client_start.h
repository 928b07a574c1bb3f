// What the client benchmarks share: the command layers, a file system over an
// empty game folder of their own and the null renderer (no call log) at
// 1920 x 1080. Each benchmark then starts the parts it times.
#pragma once

// Starts all of the above once per process; later calls give the first
// answer. False when the null renderer did not load at that size. `name`
// names the temporary game folder ("bv_<name>_<pid>").
bool BenchClient_Start(const char* name);
