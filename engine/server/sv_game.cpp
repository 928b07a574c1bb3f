// Binding the game library: finding and loading playrules.so, checking its
// interface version, and the table of 49 engine services it calls.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/pmove.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"
#include "engine/server/server.h"
#include "engine/server/server_testing.h"
#include "platform/sys.h"


namespace {

constexpr int kPathSize = 128;   // working directory and library paths
constexpr int kPrintSize = 1024;

void* g_library = nullptr;            // the loaded library
void* g_library_unloading = nullptr;  // unloaded by the engine, not yet released
GameApiSource g_api_source = nullptr;
EngineServices g_services;

// The library is released only where no game code is on the stack: an error
// raised from inside the game unwinds through the library's frames after the
// server has shut it down, and those frames need its code mapped.
void ReleaseUnloadedLibrary() {
    if (!g_library_unloading) return;
    void* library = g_library_unloading;
    g_library_unloading = nullptr;
    if (!Sys_FreeLibrary(library)) Com_RaiseError(ERROR_FATAL, "FreeLibrary failed for game library");
}

bool Fits(int written, size_t size) { return written >= 0 && static_cast<size_t>(written) < size; }

void* TryLoad(const char* path) {
    void* library = Sys_LoadLibrary(path);
    if (library) Com_DevPrint("LoadLibrary (%s)\n", path);
    return library;
}

// ---- Services ------------------------------------------------------------------

void Format(char* out, int size, const char* fmt, va_list ap) {
    if (!fmt) fmt = "";
    vsnprintf(out, static_cast<size_t>(size), fmt, ap);
}

void PF_BroadcastPrint(int level, const char* fmt, ...) {
    char text[2048];
    va_list ap;
    va_start(ap, fmt);
    Format(text, sizeof(text), fmt, ap);
    va_end(ap);
    SV_BroadcastPrint(level, "%s", text);
}

void PF_DebugPrint(const char* fmt, ...) {
    char text[kPrintSize];
    va_list ap;
    va_start(ap, fmt);
    Format(text, sizeof(text), fmt, ap);
    va_end(ap);
    // Printed like any print: the game's captions come this way and must
    // reach the lines over the game. The game keeps its own developer
    // traces behind `developer`.
    Com_Print("%s", text);
}

void PF_ClientPrint(Edict* ent, int level, const char* fmt, ...) {
    char text[kPrintSize];
    va_list ap;
    va_start(ap, fmt);
    Format(text, sizeof(text), fmt, ap);
    va_end(ap);
    if (!ent) {
        Com_Print("%s", text);
        return;
    }
    const int n = SV_NumForEdict(ent);
    if (n < 1 || n > svs.max_clients) Com_RaiseError(ERROR_ABORT_GAME, "cprintf to a non-client");
    // A player restored from a save keeps his entity while nobody holds
    // the slot: there is no one to print to.
    ClientSlot* slot = &svs.clients[n - 1];
    if (slot->state < SLOT_CONNECTED) return;
    SV_ClientPrint(slot, level, "%s", text);
}

void PF_CenterPrint(Edict* ent, const char* fmt, ...) {
    if (!ent) return;
    const int n = SV_NumForEdict(ent);
    if (n < 1 || n > svs.max_clients) return;
    char text[kPrintSize];
    va_list ap;
    va_start(ap, fmt);
    Format(text, sizeof(text), fmt, ap);
    va_end(ap);
    Msg_WriteByte(&sv.multicast, svc_centerprint);
    Msg_WriteString(&sv.multicast, text);
    PF_Unicast(ent, 1);
}

void PF_EntitySound(Edict* ent, int channel, int sound_index, float volume, float attenuation, float time_offset) {
    if (!ent) return;
    SV_StartSound(nullptr, ent, channel, sound_index, volume, attenuation, time_offset);
}

void PF_GameError(const char* fmt, ...) {
    char text[kPrintSize];
    va_list ap;
    va_start(ap, fmt);
    Format(text, sizeof(text), fmt, ap);
    va_end(ap);
    Com_RaiseError(ERROR_ABORT_GAME, "Game Error: %s", text);
}

void PF_SetModel(Edict* ent, const char* name) {
    if (!name) Com_RaiseError(ERROR_ABORT_GAME, "PF_setmodel: NULL");
    EdictHeader* head = SV_Head(ent);
    SV_NumForEdict(ent);   // refuses an address outside the entity array
    const int index = SV_RegisterModel(name);
    head->s.model_index = index;
    if (name[0] == '*') {
        const InlineModel* model = CM_InlineModel(name);
        head->mins = model->mins;
        head->maxs = model->maxs;
        SV_LinkEntity(ent);
    }
}

int PF_InPVSService(const Vector3& p1, const Vector3& p2) { return PF_InPVS(p1, p2); }
int PF_InPHSService(const Vector3& p1, const Vector3& p2) { return PF_InPHS(p1, p2); }

void PF_WriteChar(int c) { Msg_WriteChar(&sv.multicast, c); }
void PF_WriteByte(int c) { Msg_WriteByte(&sv.multicast, c); }
void PF_WriteShort(int c) { Msg_WriteShort(&sv.multicast, c); }
void PF_WriteLong(int c) { Msg_WriteLong(&sv.multicast, c); }
void PF_WriteFloat(float f) { Msg_WriteFloat(&sv.multicast, f); }
void PF_WriteString(const char* s) { Msg_WriteString(&sv.multicast, s); }
void PF_WritePosition(const Vector3& pos) { Msg_WritePos(&sv.multicast, pos); }
void PF_WriteDir(const Vector3* dir) { Msg_WriteDir(&sv.multicast, dir); }
void PF_WriteAngle(float f) { Msg_WriteAngle(&sv.multicast, f); }

void* PF_TagAlloc(int size, int tag) { return Z_Malloc(size, tag); }
void PF_TagFree(void* block) { Z_Free(block); }
void PF_FreeTag(int tag) { Z_FreeTagged(tag); }
void PF_ShowLoadingPlaque() { com_loading_plaque = 1; }

int PF_ArgCount() { return Cmd_ArgCount(); }
const char* PF_ArgValue(int n) { return n < 0 ? "" : Cmd_Arg(static_cast<unsigned>(n)); }
const char* PF_ArgString() { return Cmd_ArgsText(); }
void PF_AddCommandText(const char* text) {
    if (text) Cbuf_AddText(text);
}

// The graph belongs to the local client's screen (drawn with `debuggraph`);
// a dedicated server has no screen and its seam drops the samples.
void PF_DebugGraph(float value, int colour) { Com_Seams().scr_add_graph_sample(value, colour); }

// The game's request for an automatic save (to save0).
void PF_AutoSave() {
    if (sv.state == SERVER_GAME) SV_AutoSaveCurrent();
}

void PF_PlayerMove(PlayerMove* pm) { Pm_PlayerMove(pm); }

}  // namespace

// ---- Entities -------------------------------------------------------------------------

Edict* SV_EdictNum(int n) {
    return reinterpret_cast<Edict*>(reinterpret_cast<uint8_t*>(ge->edicts) +
                                    static_cast<ptrdiff_t>(ge->edict_size) * n);
}

int SV_NumForEdict(const Edict* e) {
    if (!ge || !e) Com_RaiseError(ERROR_ABORT_GAME, "SV_NumForEdict: no entity");
    const ptrdiff_t offset = reinterpret_cast<const uint8_t*>(e) - reinterpret_cast<const uint8_t*>(ge->edicts);
    if (offset < 0 || ge->edict_size <= 0 || offset % ge->edict_size != 0 ||
        offset / ge->edict_size >= MAX_EDICTS)
        Com_RaiseError(ERROR_ABORT_GAME, "SV_NumForEdict: bad pointer");
    return static_cast<int>(offset / ge->edict_size);
}

int SV_EdictCount() {
    if (!ge) return 0;
    int count = ge->num_edicts;
    if (count < 0) count = 0;
    return count > MAX_EDICTS ? MAX_EDICTS : count;
}

// ---- Services used by other server files --------------------------------------------

void PF_SetConfigString(int index, const char* text) {
    if (index < 0 || index >= MAX_CONFIGSTRINGS) Com_RaiseError(ERROR_ABORT_GAME, "configstring: bad index %i\n", index);
    if (!text) text = "";
    // A long text runs on into the following rows, but never past the table.
    char* row = sv.config_strings[index];
    const size_t room = static_cast<size_t>(MAX_CONFIGSTRINGS - index) * CONFIGSTRING_SIZE;
    const size_t length = strnlen(text, room - 1);
    const bool unchanged = strncmp(row, text, length) == 0 && row[length] == 0;
    memmove(row, text, length);
    row[length] = 0;
    if (sv.state == SERVER_LOADING) return;
    // Outside loading every setting goes out, the same text again too: the
    // players act on the message itself (the music row set to the same track
    // starts it anew). A client still signing on already holds an unchanged
    // row or gets it with its sign-on, so the same text goes only to the
    // players in the level: a returning level that sets its rows anew while
    // every client reconnects must not fill their reliable messages. A
    // player's userinfo changes, which set his row, come at a limited rate.
    if (unchanged)
        SV_SendConfigStringToPlayers(index, row);
    else
        SV_SendConfigString(index, row, -1);
}

void PF_Unicast(Edict* ent, int reliable) {
    if (!ent) return;
    const int n = SV_NumForEdict(ent);
    if (n < 1 || n > svs.max_clients) return;
    ClientSlot* slot = &svs.clients[n - 1];
    SizeBuffer& mc = sv.multicast;
    // The entity of a player restored from a save is in use while its slot
    // is empty (its buffers have no room); what was written is dropped.
    if (slot->state < SLOT_CONNECTED) {
        SZ_Reset(&mc);
        return;
    }
    if (reliable) {
        // Layouts never crowd out other reliable data.
        if (mc.cur_size > 0 && mc.data[0] == svc_layout &&
            slot->channel.message.cur_size + mc.cur_size > slot->channel.message.max_size - 100) {
            SZ_Reset(&mc);
            return;
        }
        SZ_Append(&slot->channel.message, mc.data, mc.cur_size);
    } else {
        SZ_Append(&slot->datagram, mc.data, mc.cur_size);
    }
    SZ_Reset(&mc);
}

int PF_InPVS(const Vector3& p1, const Vector3& p2) { return CM_PointsInSet(p1, p2, 0); }
int PF_InPHS(const Vector3& p1, const Vector3& p2) { return CM_PointsInSet(p1, p2, 1); }

// ---- Loading ----------------------------------------------------------------------------

void SV_SetGameApiSource(GameApiSource source) { g_api_source = source; }

void Sys_ReleaseUnloadedGame() { ReleaseUnloadedLibrary(); }

GameExports* Sys_GetGameAPI(EngineServices* services) {
    if (g_library) Com_RaiseError(ERROR_FATAL, "Sys_GetGameAPI without Sys_UnloadingGame");
    ReleaseUnloadedLibrary();
    if (g_api_source) return g_api_source(services);
    // A level that runs without game rules gets the patch library's empty
    // game instead of the library.
    if (const auto instead = engine_patch_record.game.game_load_instead) {
        if (GameExports* game = instead()) return game;
    }

    char cwd[kPathSize];
    if (!getcwd(cwd, sizeof(cwd))) cwd[0] = 0;
    char path[kPathSize];

    // The release folder of the working directory, the working directory,
    // then the file system's search folders; nowhere else. A path that does
    // not fit is skipped, never cut.
    void* library = nullptr;
    if (cwd[0]) {
        if (Fits(snprintf(path, sizeof(path), "%s/%s/%s", cwd, "release", GAME_LIBRARY_NAME), sizeof(path)))
            library = TryLoad(path);
        if (!library && Fits(snprintf(path, sizeof(path), "%s/%s", cwd, GAME_LIBRARY_NAME), sizeof(path)))
            library = TryLoad(path);
    }
    for (const char* dir = FS_NextSearchDir(nullptr); !library && dir; dir = FS_NextSearchDir(dir)) {
        // A relative search folder is taken from the working directory.
        const int n = dir[0] == '/' ? snprintf(path, sizeof(path), "%s/%s", dir, GAME_LIBRARY_NAME)
                                    : snprintf(path, sizeof(path), "%s/%s/%s", cwd, dir, GAME_LIBRARY_NAME);
        if (Fits(n, sizeof(path))) library = TryLoad(path);
    }
    if (!library) return nullptr;

    auto entry = reinterpret_cast<GetGameApiFn>(Sys_GetProcAddress(library, GAME_API_ENTRY));
    if (!entry) {
        Sys_FreeLibrary(library);
        return nullptr;
    }
    g_library = library;
    return entry(services);
}

int SV_GameLibraryLoaded() { return g_library ? 1 : 0; }

void Sys_UnloadGame() {
    if (g_library) {
        g_library_unloading = g_library;
        g_library = nullptr;
    }
}

void SV_FillServices(EngineServices* s) {
    *s = EngineServices{
        PF_BroadcastPrint,
        PF_DebugPrint,
        PF_ClientPrint,
        PF_CenterPrint,
        PF_EntitySound,
        SV_StartSound,
        PF_SetConfigString,
        PF_GameError,
        SV_RegisterModel,
        SV_RegisterSound,
        SV_RegisterImage,
        SV_RegisterSkin,
        PF_SetModel,
        SV_TraceBox,
        SV_ContentsAtPoint,
        PF_InPVSService,
        PF_InPHSService,
        CM_SetAreaPortalOpen,
        CM_AreasLinked,
        SV_LinkEntity,
        SV_UnlinkEntity,
        SV_AreaEdicts,
        PF_PlayerMove,
        SV_Multicast,
        PF_Unicast,
        PF_WriteChar,
        PF_WriteByte,
        PF_WriteShort,
        PF_WriteLong,
        PF_WriteFloat,
        PF_WriteString,
        PF_WritePosition,
        PF_WriteDir,
        PF_WriteAngle,
        PF_TagAlloc,
        PF_TagFree,
        PF_FreeTag,
        MDX_ClearObjectBounds,
        PF_ShowLoadingPlaque,
        Cvar_FindOrCreate,
        Cvar_SetString,
        Cvar_SetForced,
        PF_ArgCount,
        PF_ArgValue,
        PF_ArgString,
        PF_AddCommandText,
        PF_DebugGraph,
        MDX_GetObjectBounds,
        PF_AutoSave,
    };
}

namespace {

int g_game_depth = 0;
struct DeferredShutdown {
    bool pending = false;
    char final_message[kPrintSize] = {};
    int reconnect = 0;
};
DeferredShutdown g_deferred;

}  // namespace

SV_GameCallScope::SV_GameCallScope() { ++g_game_depth; }

SV_GameCallScope::~SV_GameCallScope() {
    if (--g_game_depth > 0 || !g_deferred.pending) return;
    g_deferred.pending = false;
    // Runs while an error unwinds: nothing may escape from here.
    try {
        SV_ShutdownServer(g_deferred.final_message, g_deferred.reconnect);
    } catch (const ComError&) {
    }
}

void SV_ShutdownWhenOutOfGame(const char* final_message, int reconnect) {
    if (g_game_depth == 0) {
        SV_ShutdownServer(final_message, reconnect);
        return;
    }
    // The first reason is the one the players are told.
    if (g_deferred.pending) return;
    g_deferred.pending = true;
    Str_Copy(g_deferred.final_message, final_message ? final_message : "", sizeof(g_deferred.final_message));
    g_deferred.reconnect = reconnect;
}

void SV_ShutdownGameLibrary() {
    if (!ge) return;
    GameExports* game = ge;
    ge = nullptr;
    if (game->shutdown_game) game->shutdown_game();
    Sys_UnloadGame();
}

void SV_LoadGameLibrary() {
    if (ge) SV_ShutdownGameLibrary();
    SV_FillServices(&g_services);
    GameExports* game = Sys_GetGameAPI(&g_services);
    if (!game) Com_RaiseError(ERROR_ABORT_GAME, "failed to load game DLL");
    if (game->api_version != GAME_API_VERSION) {
        // Keep the library to be released; the table is not trusted further.
        Sys_UnloadGame();
        Com_RaiseError(ERROR_ABORT_GAME, "game is version %i, not %i", game->api_version, GAME_API_VERSION);
    }
    ge = game;
    {
        SV_GameCallScope in_game;
        ge->init_game();
    }
    // The engine walks the entity array by this stride; a table that does not
    // describe an array of at least the engine's head would be read wrongly.
    if (!ge->edicts || ge->edict_size < static_cast<int>(sizeof(EdictHeader)))
        Com_RaiseError(ERROR_ABORT_GAME, "game has a bad entity table");
}
