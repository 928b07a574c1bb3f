// What the client benchmarks share: the command layers, a file system over an
// empty game folder of their own and the null renderer (no call log) at
// 1920 x 1080. Each benchmark then starts the parts it times.
#pragma once

#include <filesystem>

// The build's output folder (<build>/out: the program, the renderers and the
// sample game); benchmarks live in <build>/bench.
std::filesystem::path BenchClient_OutDir();

// Starts all of the above once per process; later calls give the first
// answer. False when the null renderer did not load at that size or `fill`
// failed. `name` names the temporary game folder ("bv_<name>_<pid>", removed
// when the program ends); `fill`, when given, puts the benchmark's files into
// that folder's "main" before the file system starts.
bool BenchClient_Start(const char* name, bool (*fill)(const std::filesystem::path& main) = nullptr);

// The command layers and the file system over the game folder alone, once
// per process (BenchClient_Start begins with it): for benchmarks that start a
// renderer of their own.
bool BenchClient_StartFiles(const char* name, bool (*fill)(const std::filesystem::path& main) = nullptr);
