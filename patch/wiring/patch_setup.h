// The patch library's one-time set-up, run inside the first WSAStartup:
// recognise the engine by its record, honour the opt-out, apply the entry
// list, register the library's commands and variables.
#pragma once

#include <cstdint>

#include "shared/patch_record.h"
#include "patch/core/patch_engine.h"

// What recognition found.
enum PATCH_BINDING : int {
    PATCH_BINDING_NONE = 0,          // no record: pass-through
    PATCH_BINDING_MISMATCH = 1,      // a record of another build: pass-through
    PATCH_BINDING_OPTED_OUT = 2,     // "set nopatch 1": pass-through
    PATCH_BINDING_BOUND = 3,         // the list is applied
};

// A record this library may bind to: magic, version, size and fingerprint equal.
bool Patch_Recognise(const PatchRecord* record, uint64_t fingerprint);

// Runs the "set nopatch " lines of <basedir>/main/autoexec.cfg and reports
// whether `nopatch` then holds a non-zero value.
bool Patch_OptedOut(const PatchRecord& record);

// Fills the console history ring from a history file, newest line first,
// at most 31 lines; sets `con_history` when the file was there. Returns the
// number of lines read.
int Patch_LoadConsoleHistory(PatchRecord* record, const char* path);

// The whole set-up against the engine's exported record (looked up by name),
// for a library built for the given layout fingerprint.
void Patch_Setup(uint64_t fingerprint);
// The same against a given record (tests use a record of their own).
PATCH_BINDING Patch_SetupRecord(PatchRecord* record, uint64_t fingerprint);
