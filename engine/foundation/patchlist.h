// File snapshot and patch-list tool: "patch_snapshot" records every file
// under ./main with its time, size and checksum; "patch_create" compares the
// tree with that record and lists the new and changed files, plus a script
// that deletes the files that disappeared.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/limits.h"

// Files beside the installation folder (registered by FS_Init).
constexpr const char* PATCH_SNAPSHOT_DEFAULT = "../snapshot.txt";   // `patch_snapshotfile`
constexpr const char* PATCH_LIST_FILE = "../patch.txt";
constexpr const char* PATCH_DELETE_FILE = "../deleted.bat";
constexpr const char* PATCH_TREE_ROOT = "./main";

void FS_SnapshotCommand();

// One snapshot line: "path" time size checksum, with its newline. Sizes are
// 64-bit both ways, so a file past 2 GiB keeps its size. Reading checks the
// numbers' ranges and that the path names a file of the tree.
std::string FS_SnapshotLine(const std::string& path, long time, int64_t size, int32_t checksum);
bool FS_ReadSnapshotLine(const char* line, std::string* path, long* time, int64_t* size, int32_t* checksum);
void FS_PatchCommand();

// The walk keeps the screen updated while it runs; the client installs its
// screen update here (nothing happens without one).
using PatchScreenUpdateFn = void (*)();
void FS_SetPatchScreenUpdate(PatchScreenUpdateFn fn);
