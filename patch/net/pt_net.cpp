// The network side's link to the engine: the services it was handed and the
// hook slots it fills.
#include <cstdarg>
#include <cstdio>

#include "patch/net/pt_net.h"
#include "patch/core/patch_entry.h"
#include "patch/net/pt_net_local.h"

namespace {

// Holds the engine's service table and wraps its clock, variable and print calls, so callers need
// no null test for those. Patch_NetBind fills the table; until then the wrappers give a fixed
// time, a value of 0 and no output. Control comes the other way through the entries of
// Patch_AddNetEntries, which tie the network routines to the engine's hook slots. Patch_NetReset
// clears the routines' state but leaves the binding in place.
PatchNetServices g_engine{};

void Emit(void (*sink)(const char*), const char* format, va_list args) {
    if (!sink) return;
    char text[1024];
    // Longer text is cut to 1023 characters plus the terminator.
    vsnprintf(text, sizeof(text), format, args);
    sink(text);
}

}  // namespace

// Members may be null, so a caller tests the one it needs first, as Patch_ChunkRequests does with
// chunk_tables.
const PatchNetServices& Patch_NetEngine() { return g_engine; }

int Patch_Now() {
    // With no clock the time stays at 1, so the requester's credit stops growing after its first
    // call.
    const int now = g_engine.now_ms ? g_engine.now_ms() : 1;
    return now ? now : 1;
}

// The fallback of 0 reads as an option switched off; for download_rate it means no limit from the
// variable.
float Patch_Cvar(const char* name) { return g_engine.cvar_value ? g_engine.cvar_value(name) : 0.0f; }

void Patch_Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Emit(g_engine.print, format, args);
    va_end(args);
}

void Patch_DevPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Emit(g_engine.dev_print, format, args);
    va_end(args);
}

void Patch_NetReset() {
    Patch_PacketsReset();
    Patch_RequesterReset();
    // This leaves snap at 0, whereas Patch_ConnectReset goes on to set it from the engine's
    // local_server.
    Patch_ExtLinesReset();
    Patch_FilesReset();
    Patch_RedownloadReset();
    Patch_PrecacheReset();
    Patch_SendRateReset();
}

void Patch_NetBind(const PatchNetServices& services) { g_engine = services; }

void Patch_AddNetEntries(std::vector<PatchEntry>* list) {
    list->push_back(Patch_Hook<PATCH_SLOT_NET_PARSE_EXTENSION>(Patch_ParseExtension));
    list->push_back(Patch_Hook<PATCH_SLOT_NET_CHUNK_REQUESTS>(Patch_ChunkRequests));
    list->push_back(Patch_Hook<PATCH_SLOT_NET_SERVER_LINE>(Patch_ServerLine));
    // Building the suffix also puts the connection's values back to their defaults, through
    // Patch_ConnectReset.
    list->push_back(Patch_Hook<PATCH_SLOT_NET_CONNECT_SUFFIX>(Patch_ConnectSuffix));
    list->push_back(Patch_Hook<PATCH_SLOT_NET_LATE_PACKET>(Patch_LatePacket));
    list->push_back(Patch_Hook<PATCH_SLOT_NET_FRAME_INTERVAL>(Patch_FrameInterval));
    list->push_back(Patch_Hook<PATCH_SLOT_NET_DOWNLOAD_NAME_ALLOWED>(Patch_DownloadNameAllowed));
    list->push_back(Patch_Hook<PATCH_SLOT_NET_REQUIRE_FILE>(Patch_RequireFile));
    list->push_back(Patch_Hook<PATCH_SLOT_NET_RESUME_ALLOWED>(Patch_ResumeAllowed));
    list->push_back(Patch_Hook<PATCH_SLOT_NET_PACK_NAMES_SAFE>(Patch_PackNamesSafe));
    list->push_back(Patch_Hook<PATCH_SLOT_NET_SERVER_DATA>(Patch_ServerData));
    list->push_back(Patch_Hook<PATCH_SLOT_NET_MAP_VERSION_ERROR>(Patch_MapVersionError));
    list->push_back(Patch_Hook<PATCH_SLOT_NET_DOWNLOAD_FINISHED>(Patch_DownloadFinished));
    list->push_back(Patch_Hook<PATCH_SLOT_NET_PRECACHE_STEP>(Patch_PrecacheStep));
    list->push_back(Patch_Hook<PATCH_SLOT_NET_SEND_RATE>(Patch_SendRate));
    list->push_back(Patch_Hook<PATCH_SLOT_NET_PRECACHE_MODEL>(Patch_PrecacheModel));
    list->push_back(Patch_Hook<PATCH_SLOT_NET_PRECACHE_PLAYER>(Patch_PrecachePlayer));
    list->push_back(Patch_Value<PATCH_SLOT_NET_FLAG_CHANGING_SENDS_NOW>(1));
    list->push_back(Patch_Value<PATCH_SLOT_NET_FLAG_RECEIVE_BUFFER_64K>(1));
    list->push_back(Patch_Value<PATCH_SLOT_NET_FLAG_SEND_ERROR_GOES_ON>(1));
    list->push_back(Patch_Value<PATCH_SLOT_NET_FLAG_RELIABLE_SENT_NUMBER>(1));
    list->push_back(Patch_Value<PATCH_SLOT_NET_FLAG_SEND_SIGNON_NOW>(1));
    list->push_back(Patch_Value<PATCH_SLOT_NET_FLAG_DEMO_NO_CONNECTIONLESS>(1));
    list->push_back(Patch_Value<PATCH_SLOT_NET_FLAG_DEMO_IGNORES_RECONNECT>(1));
    list->push_back(Patch_Value<PATCH_SLOT_NET_FLAG_DEMO_RECORD_FILTER>(1));
    list->push_back(Patch_Value<PATCH_SLOT_NET_FLAG_DEMO_NOT_PREDICTED>(1));
}
