// Shared between the library's network files: the engine services and the
// windowed transfer's tables as the chunk requester walks them.
#pragma once

#include <cstdint>

#include "shared/patch_slots_net.h"

const PatchNetServices& Pt_Engine();
// Engine milliseconds, never 0 (0 marks "never requested").
int Pt_Now();
float Pt_Cvar(const char* name);
void Pt_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Pt_DevPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct PtChunkView {
    int count;
    const uint8_t* received;
    int32_t* request_times;
};
PtChunkView Pt_TransferView();
void Pt_PacketsReset();
void Pt_RequesterReset();
void Pt_ExtLinesReset();
void Pt_FilesReset();
void Pt_RedownloadReset();
