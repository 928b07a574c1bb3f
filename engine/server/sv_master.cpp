// The engine's heartbeat: a public dedicated server sends its status text to
// every master on the list every five minutes (and at once after `heartbeat`
// or `setmaster`), and "shutdown" when it stops. Master 0 is the built-in
// master named by the write-protected setting sv_master ("host[:port]");
// empty means none.
#include <cstring>

#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/netchan.h"
#include "engine/server/server.h"
#include "engine/server/sv_query.h"

namespace {

constexpr int FIRST_HEARTBEAT = -99999;   // last_heartbeat at start: the first beat after 200 s

bool PublicDedicated() {
    return Com_IsDedicated() && sv_vars.public_server && sv_vars.public_server->value != 0;
}

// Master 0 from the setting; cleared when it is empty or does not resolve.
void SetBuiltInMaster() {
    sv_masters[0] = NetAddress{};
    const char* text = Cvar_FindOrCreate("sv_master", "", CVAR_WRITE_PROTECTED)->text;
    if (!text[0]) return;
    NetAddress address{};
    if (!NET_ParseAddress(text, &address) || address.kind != NETADR_IP) {
        Com_Print("Bad address: %s\n", text);
        return;
    }
    if (address.port == 0) address.port = WS_htons(MASTER_DEFAULT_PORT);
    sv_masters[0] = address;
}

}  // namespace

int SV_HeartbeatText(char* out, int size, const char* status) {
    static constexpr char kHead[] = "heartbeat\n";
    const int head = static_cast<int>(sizeof kHead) - 1;
    if (size <= head) {
        if (size > 0) out[0] = 0;
        return 0;
    }
    std::memcpy(out, kHead, static_cast<size_t>(head));
    int length = static_cast<int>(std::strlen(status));
    if (head + length + 1 > size) {
        // Too long for one packet: keep the lines that fit whole.
        length = size - 1 - head;
        while (length > 0 && status[length - 1] != '\n') --length;
    }
    std::memcpy(out + head, status, static_cast<size_t>(length));
    out[head + length] = 0;
    return head + length;
}

void SV_ShiftHeartbeatClock(int elapsed) { svs.last_heartbeat -= elapsed; }

void SV_SendMasterHeartbeat() {
    if (!PublicDedicated()) return;
    if (svs.last_heartbeat > svs.real_time) svs.last_heartbeat = svs.real_time;
    if (svs.real_time - svs.last_heartbeat < MASTER_HEARTBEAT_MS) return;
    svs.last_heartbeat = svs.real_time;

    char text[NETCHAN_CONNECTIONLESS_TEXT];
    const int length = SV_HeartbeatText(text, sizeof text, SV_StatusString());
    for (const NetAddress& master : sv_masters) {
        if (master.port == 0) continue;
        Com_Print("Sending heartbeat to %s\n", NET_AddressText(master));
        Netchan_SendConnectionless(NETSRC_SERVER, master, length, text);
    }
}

void SV_SendMasterShutdown() {
    if (!svs.initialized || !PublicDedicated()) return;
    for (int i = 0; i < MAX_MASTERS; ++i) {
        if (sv_masters[i].port == 0) continue;
        if (i > 0) Com_Print("Sending heartbeat to %s\n", NET_AddressText(sv_masters[i]));
        Netchan_PrintConnectionless(NETSRC_SERVER, sv_masters[i], "shutdown");
    }
}

void SV_StartMasters() {
    if (!PublicDedicated()) return;
    SetBuiltInMaster();
    svs.last_heartbeat = FIRST_HEARTBEAT;
    // Queries are answered beside the port the game socket really has.
    const int game_port = NET_SocketPort(NETSRC_SERVER);
    if (game_port <= QUERY_PORT_OFFSET) return;
    const char* ip = Cvar_FindOrCreate("ip", "localhost", CVAR_WRITE_PROTECTED)->text;
    // A query port that could not be opened is tried once in a run: another
    // program keeps holding it, and trying again at every new level would
    // only repeat the warnings.
    static int refused_port = 0;
    const int query_port = game_port - QUERY_PORT_OFFSET;
    if (query_port == refused_port) return;
    const int result = Query_Init(query_port, QUERY_GAME_NAME, ip, nullptr);
    if (result == 0) return;
    refused_port = query_port;
    Com_Print("Server queries are not answered (error %i)\n", result);
}
