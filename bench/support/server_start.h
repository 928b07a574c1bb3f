// What the server benchmarks share: a scratch game folder with maps the
// build's map compiler makes, and the engine started as a server without
// sockets on a level of that folder. Each benchmark then times its part.
#pragma once

#include <filesystem>
#include <string>

#include "engine/server/server.h"

// The build folder (benchmarks live in <build>/bench; the tools in
// <build>/bin, the program and the game library in <build>/out).
std::filesystem::path BenchServer_BuildDir();

// A scratch game folder "bramvel_<name>_<pid>" under the temporary folder,
// made once per process and removed when the program ends.
std::filesystem::path BenchServer_Scratch(const char* name);

// Compiles the map text into <folder>/maps/<map>.bsp with the build's
// bvmapc; false when the compiler is missing or fails.
bool BenchServer_CompileMap(const std::filesystem::path& folder, const std::string& map, const std::string& source);

// Starts the command layers, the host variables, the network with no
// sockets and the server's variables and seams once per process, with the
// game files of `game_folder`, and the game from `api` (nullptr: the game
// library the server finds itself).
void BenchServer_Start(const std::filesystem::path& game_folder, GameApiSource api);

// Starts the level; false, with the error on standard error, when it failed.
bool BenchServer_StartLevel(const char* map);
