// Shared between the library's network files: the engine services and the
// windowed transfer's tables as the chunk requester walks them.
#pragma once

#include <cstdint>

#include "shared/patch_slots_net.h"

const PatchNetServices& Patch_NetEngine();
// Engine milliseconds, never 0 (0 marks "never requested").
int Patch_Now();
float Patch_Cvar(const char* name);
void Patch_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Patch_DevPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct PtChunkView {
    int count;
    const uint8_t* received;
    int32_t* request_times;
};
PtChunkView Patch_TransferView();
void Patch_PacketsReset();
void Patch_RequesterReset();
void Patch_ExtLinesReset();
void Patch_FilesReset();
void Patch_RedownloadReset();
