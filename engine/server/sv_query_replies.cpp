// The server's side of query answers: the basic, info, rules and players
// texts. Each fills its buffer with whole records only, so a full server
// never sends a record cut in half.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/foundation/cvar.h"
#include "engine/server/server.h"
#include "engine/server/sv_query.h"

namespace {


// Variables the replies read exist from the first query on.
const char* ReplyVar(const char* name) { return Cvar_FindOrCreate(name, "0", 0)->text; }

bool InGame(const ClientSlot& slot) { return slot.state == SLOT_CONNECTED || slot.state == SLOT_SPAWNED; }

void AppendFormat(char* out, int size, const char* fmt, ...) BV_PRINTF(3, 4);
void AppendFormat(char* out, int size, const char* fmt, ...) {
    char record[QUERY_REPLY_SIZE];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(record, sizeof record, fmt, args);
    va_end(args);
    if (n > 0 && n < static_cast<int>(sizeof record)) SV_AppendRecord(out, size, {record, static_cast<size_t>(n)});
}

}  // namespace

bool SV_AppendRecord(char* out, int size, std::string_view record) {
    const size_t length = std::strlen(out);
    if (size <= 0 || length + record.size() + 1 > static_cast<size_t>(size)) return false;
    std::memcpy(out + length, record.data(), record.size());
    out[length + record.size()] = 0;
    return true;
}

void SV_QueryBasicReply(char* out, int size, void* /*user*/) {
    out[0] = 0;
    AppendFormat(out, size, "\\gamename\\%s\\gamever\\%3.2f\\location\\%s", QUERY_GAME_NAME,
                 static_cast<double>(ENGINE_VERSION), ReplyVar("location"));
}

void SV_QueryInfoReply(char* out, int size, void* /*user*/) {
    out[0] = 0;
    int players = 0;
    for (int i = 0; i < svs.max_clients; ++i)
        if (InGame(svs.clients[i])) ++players;
    // The port the game socket really has, which is what browsers connect to.
    AppendFormat(out, size, "\\hostname\\%s", ReplyVar("hostname"));
    AppendFormat(out, size, "\\hostport\\%d", NET_SocketPort(NETSRC_SERVER));
    AppendFormat(out, size, "\\mapname\\%s", ReplyVar("mapname"));
    AppendFormat(out, size, "\\gametype\\%s", ReplyVar("gamename"));
    AppendFormat(out, size, "\\numplayers\\%d", players);
    AppendFormat(out, size, "\\maxplayers\\%d", static_cast<int>(Cvar_FindOrCreate("maxclients", "1", 0)->value));
    AppendFormat(out, size, "\\gamemode\\%s", "openplaying");
}

void SV_QueryRulesReply(char* out, int size, void* /*user*/) {
    out[0] = 0;
    SV_AppendRecord(out, size, Cvar_ServerInfo());
}

void SV_QueryPlayersReply(char* out, int size, void* /*user*/) {
    out[0] = 0;
    int n = 0;
    for (int i = 0; i < svs.max_clients; ++i) {
        const ClientSlot& slot = svs.clients[i];
        if (!InGame(slot)) continue;
        int score = 0;
        int deaths = 0;
        if (slot.edict && SV_Head(slot.edict)->client) {
            const PlayerState& ps = CLIENT_HEAD(SV_Head(slot.edict)->client)->ps;
            score = ps.stats[STAT_FRAGS];
            deaths = ps.stats[STAT_DEPOSITED];
        }
        char record[QUERY_PLAYER_RECORD + 1];
        const int length = std::snprintf(record, sizeof record, "\\player_%d\\%s\\frags_%d\\%d\\ping_%d\\%d\\deaths_%d\\%d",
                                         n, slot.name, n, score, n, slot.ping, n, deaths);
        // A record that does not fit whole is left out, and so are the rest.
        if (length < 0 || length >= static_cast<int>(sizeof record)) continue;
        if (!SV_AppendRecord(out, size, {record, static_cast<size_t>(length)})) break;
        ++n;
    }
}
