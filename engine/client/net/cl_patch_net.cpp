// The services the patch library's network code calls in the client, and the
// parser modes for the messages it builds (compressed blocks, download
// pieces) and for late download packets.
#include "engine/client/net/cl_patch_net.h"

#include "engine/client/client.h"
#include "engine/client/net/cl_download.h"
#include "engine/client/screen/scr.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/net_patch.h"
#include "engine/client/net/cl_parse.h"
#include "engine/client/net/cl_connect.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

// The library reads message buffers through its own copy of the layout.
static_assert(sizeof(PatchMessage) == sizeof(SizeBuffer));
// Equal size alone would not notice two fields trading places, so the offsets of the shared fields
// are checked too. Changing either struct means changing the other.
static_assert(offsetof(PatchMessage, data) == offsetof(SizeBuffer, data));
static_assert(offsetof(PatchMessage, cur_size) == offsetof(SizeBuffer, cur_size));
static_assert(offsetof(PatchMessage, read_pos) == offsetof(SizeBuffer, read_pos));

namespace {

// A count, not a flag, because a built message may itself contain another; nesting ends only when
// the outermost one is done.
int g_nested = 0;
bool g_late = false;

struct Depth {
    Depth() { ++g_nested; }
    ~Depth() { --g_nested; }
};

// Leaving sets the flag to false instead of restoring it, so one late message must not be parsed
// inside another.
struct LateMode {
    LateMode() { g_late = true; }
    ~LateMode() { g_late = false; }
};

void Print(const char* text) { Com_Print("%s", text); }
void DevPrint(const char* text) { Com_DevPrint("%s", text); }
int Now() { return cls.real_time; }
// Gives -1 when no chunked download is active, so the caller needs no separate query.
int DownloadTag() { return CL_ChunkedDownloadActive() ? cl_download.request_tag : -1; }
int DownloadOpen() { return CL_DownloadFileOpen() ? 1 : 0; }
int LocalServer() { return CL_LocalServerRunning() ? 1 : 0; }
[[noreturn]] void AbortGame(const char* text) { Com_RaiseError(ERROR_ABORT_GAME, "%s", text); }
const char* GameDir() { return FS_GameDir(); }
int Disconnected() { return cls.state <= CONN_DISCONNECTED ? 1 : 0; }
void GraphRecolour(int from, int to) {
    if (scr_graph.counter == 0) return;
    // The counter is one past the newest sample and wraps over the graph's size: counter 5 with
    // size 4 gives slot 0. At zero there is no sample yet, hence the early return.
    GraphSample& newest = scr_graph.samples[(scr_graph.counter - 1) % uint32_t(Scr_GraphSize())];
    if (newest.colour == from) newest.colour = to;
}
[[noreturn]] void DropConnection() {
    // Cleared first, since raising the error does not return.
    cls.server_address = NetAddress{};
    Com_RaiseError(ERROR_DISCONNECT, "%s", "");
}

// Copies at most size bytes but returns the file's full length, so the caller can tell that it got
// only the start: a 5000-byte file with size 512 returns 5000. A null buffer just asks for the
// length; -1 means the file was not read.
int ReadFileStart(const char* name, uint8_t* out, int size) {
    void* data = nullptr;
    const int length = FS_ReadWhole(name, &data);
    if (length < 0 || !data) return -1;
    if (out && size > 0) memcpy(out, data, static_cast<size_t>(std::min(length, size)));
    FS_Release(data);
    return length;
}

// A bad index gives an empty string, never null.
const char* ConfigString(int index) { return index >= 0 && index < MAX_CONFIGSTRINGS ? cl.config_strings[index] : ""; }

void ReloadGameDir() {
    const ConsoleVariable* game = Cvar_Find("game");
    FS_ChangeGameDir(game && game->text ? game->text : "");
}

void LeaveGameDir() { FS_ChangeGameDir(""); }

}  // namespace

// Uses the ordinary message loop; the raised depth makes it skip the net graph and the demo
// recording, which belong to the enclosing packet.
void CL_ParseNestedMessage(SizeBuffer* msg) {
    Depth depth;
    CL_ParseServerMessage(msg);
}

void CL_ParseLateMessage(SizeBuffer* msg) {
    LateMode late;
    CL_ParseServerMessage(msg);
}

bool CL_ParsingNested() { return g_nested > 0; }

bool CL_ParsingLate() { return g_late; }

// Entries whose signature already fits are the client's own functions; the small wrappers above
// turn bools into ints and formatted printing into plain text.
void CL_InstallNetServices() {
    PatchNetServices& s = net_patch.services;
    s.parse_nested = CL_ParseNestedMessage;
    s.print = Print;
    s.dev_print = DevPrint;
    s.now_ms = Now;
    s.download_tag = DownloadTag;
    s.download_open = DownloadOpen;
    s.chunk_tables = CL_ChunkTables;
    s.add_command_text = Cbuf_AddText;
    s.cvar_value = Cvar_Value;
    s.local_server = LocalServer;
    s.abort_game = AbortGame;
    s.game_dir = GameDir;
    s.disconnected = Disconnected;
    s.reconnect = ReconnectCommand;
    s.require_file = CL_RequireFileOnce;
    s.config_string = ConfigString;
    s.reload_game_dir = ReloadGameDir;
    s.leave_game_dir = LeaveGameDir;
    s.read_file = ReadFileStart;
    s.drop_connection = DropConnection;
    s.graph_recolour = GraphRecolour;
}
