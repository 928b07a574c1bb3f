// The engine's patch record: its defaults (the engine's own behaviour) and
// the common layer's services. The server and client fill their services and
// state at start-up (SV_InstallPatchRecord, CL_InstallPatchRecord); the program sets
// the fingerprint (shared/patch_layout.h). The library writes the record's
// slots through its checked entry list (patch/core/patch_apply.cpp).
#include "engine/foundation/engine_patch_record.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/md4.h"
#include "engine/foundation/zone.h"
#include "platform/sys.h"
#include "shared/message_kinds.h"

namespace {

void RaiseErrorText(int level, const char* text) {
    // The text travels as an argument of "%s", so a percent sign in it is printed as it stands;
    // null becomes an empty message.
    Com_RaiseError(static_cast<ERROR_LEVEL>(level), "%s", text ? text : "");
}

void AddCommand(const char* name, PatchCommandFn handler) {
    Cmd_AddCommand(name, handler);
}

void FreeBlock(void* block) {
    Z_Free(block);
}

PatchRecord MakeDefaultRecord() {
    // Value-initialising first means a slot not assigned below never holds garbage. Users of
    // optional hooks, such as FS_ChangeGameDir, test them for null before calling.
    PatchRecord r{};
    r.magic = PATCH_RECORD_MAGIC;
    r.version = PATCH_RECORD_VERSION;
    r.size = sizeof(PatchRecord);
    // This is the moment this source file was compiled, not the moment the program was linked.
    std::snprintf(r.build_stamp, sizeof r.build_stamp, "%s %s", __DATE__, __TIME__);
    r.fingerprint = Patch_RecordLayoutHash();

    PatchServices& s = r.services;
    s.Com_Print = Com_Print;
    s.Com_DevPrint = Com_DevPrint;
    s.Com_RaiseError = RaiseErrorText;
    s.Com_AbortFrame = Com_AbortFrame;
    s.Com_ArgCount = Com_ArgCount;
    s.Com_Arg = Com_Arg;
    s.Com_InsertArg = Com_InsertArg;
    s.Sys_ElapsedMs = Sys_ElapsedMs;
    s.Cmd_ExecuteLine = Cmd_ExecuteLine;
    s.Cmd_AddCommand = AddCommand;
    s.Cmd_ArgCount = Cmd_ArgCount;
    s.Cmd_Arg = Cmd_Arg;
    s.Cvar_FindOrCreate = Cvar_FindOrCreate;
    s.Cvar_Find = Cvar_Find;
    s.Cvar_SetString = Cvar_SetString;
    s.Cvar_SetWithFlags = Cvar_SetWithFlags;
    s.Cvar_SetCore = SetVariable;
    s.Cvar_SortList = Cvar_SortList;
    s.FS_GameDir = FS_GameDir;
    s.FS_FileSearchRank = FS_FileSearchRank;
    s.Z_Malloc = Z_Malloc;
    s.Z_Free = FreeBlock;
    s.Md4_BlockChecksum = Md4_BlockChecksum;

    int* count = nullptr;
    r.state.argv = Com_ArgTable(&count);
    // The record keeps the address of the count, not its value, so a reader going through the
    // record sees later changes.
    r.state.argc = count;
    r.state.cvar_list = Cvar_ListHead();

    r.operations.Cvar_FindOrCreate = Cvar_FindOrCreateCore;

    r.limits.parse_ring_size = 1024;
    r.limits.parse_too_old = 896;
    r.limits.con_text_size = 32768;
    r.limits.dl_retry_ms = 3000;
    r.limits.frame_bytes = 0;
    r.screen.graph_samples = 1024;
    r.screen.crosshair_pictures = 3;
    r.screen.ping_book_entries = 16;
    r.screen.found_servers = 8;
    r.view.max_entities = PATCH_VIEW_ENGINE_ENTITIES;
    return r;
}

}  // namespace

extern "C" {
// C linkage, default visibility and `used` keep the object in the binary under its plain name. It
// is filled by code that runs at start-up, so static initialisers in other source files must not
// rely on its contents.
__attribute__((visibility("default"), used)) PatchRecord engine_patch_record = MakeDefaultRecord();
}

const char* Patch_ServerMessageName(int kind) {
    // The range test comes before any indexing; a negative kind would become a huge index after
    // the cast below.
    if (kind < 0 || kind >= static_cast<int>(SVC_KIND_NAMES.size())) return nullptr;
    // A non-null name in the record wins over the table's entry for the same kind, and the
    // capacity test keeps the look-up inside the record's own array.
    if (kind < PATCH_SVC_NAME_CAPACITY && engine_patch_record.limits.svc_names[kind])
        return engine_patch_record.limits.svc_names[kind];
    return SVC_KIND_NAMES[static_cast<size_t>(kind)];
}
