// What the client benchmarks share: the command layers, a file system over an
// empty game folder of their own and the null renderer (no call log) at
// 1920 x 1080. Each benchmark then starts the parts it times.
#pragma once

#include <filesystem>

#include "shared/ref_api.h"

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

// The files over a game folder holding the sample game's pack, then the GL
// renderer off-screen in video mode `gl_mode` at gamma 1, once per process.
// `init`, when given, starts the renderer in the engine's stead (as the
// patch library does, its switches set). Null when started; else what is
// missing, for the benchmark's skip message.
const char* BenchClient_StartGl(const char* name, const char* gl_mode, int (*init)(void*, WindowProc) = nullptr);
