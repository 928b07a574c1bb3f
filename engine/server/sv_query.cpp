// The query-and-report module: a socket of its own on the game port minus
// 10 that answers server browsers' backslash queries (basic, info, rules,
// players, status, packets, echo, secure) in packets of under 1350
// characters, and a heartbeat of its own to the built-in master. Answers are
// rationed per sender and overall so that the port cannot be used to flood a
// forged address.
#include <cstdio>
#include <cstring>

#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/server/server.h"
#include "engine/server/sv_query.h"
#include "platform/sys.h"

namespace {

// Query kinds, searched for in this order.
enum class QueryKind { Basic, Info, Rules, Players, Status, Packets, Echo, Secure };
struct KindName {
    QueryKind kind;
    const char* name;
};
constexpr KindName kKinds[] = {
    {QueryKind::Basic, "basic"},     {QueryKind::Info, "info"},       {QueryKind::Rules, "rules"},
    {QueryKind::Players, "players"}, {QueryKind::Status, "status"},   {QueryKind::Packets, "packets"},
    {QueryKind::Echo, "echo"},       {QueryKind::Secure, "secure"},
};

struct QueryModule {
    int port;
    char game_name[24];
    void* user;
    SOCKET query_socket = INVALID_SOCKET;
    SOCKET heartbeat_socket = INVALID_SOCKET;
    int last_heartbeat;                 // Sys_ElapsedMs of the module's last heartbeat
    bool heartbeat_sent;                // false until the first one (sent at the first tick)
    bool state_changed;                 // a heartbeat with "\statechanged\" is due
    bool started;                       // the socket library was started for the module
    NetAddress from;                    // the sender of the query being answered
    QueryReply reply;
    QueryCallbacks callbacks;
    char key[QUERY_KEY_LENGTH + 1];
    bool key_usable;
};
QueryModule g_query;

BudgetTable g_sender_budget{{}, {}, QUERY_SENDER_BURST, QUERY_SENDER_REFILL_MS, nullptr};
BudgetTable g_global_budget{{}, {}, QUERY_GLOBAL_BURST, QUERY_GLOBAL_REFILL_MS, nullptr};

// The value after "\name\" up to the next backslash, when the query has the key.
bool FindKey(const char* query, const char* name, char* value, size_t size) {
    char pattern[16];
    std::snprintf(pattern, sizeof pattern, "\\%s\\", name);
    const char* at = std::strstr(query, pattern);
    if (!at) return false;
    const char* start = at + std::strlen(pattern);
    size_t n = 0;
    while (start[n] && start[n] != '\\' && n + 1 < size) ++n;
    std::memcpy(value, start, n);
    value[n] = 0;
    return true;
}

void AppendCallback(QueryReply* reply, QueryCallback callback, void* user) {
    if (!callback) return;
    char text[QUERY_REPLY_SIZE];
    text[0] = 0;
    callback(text, sizeof text, user);
    text[sizeof text - 1] = 0;
    Query_Append(reply, text);
}

NetAddress FromSock(const WS_sockaddr_in& in) {
    NetAddress a{};
    a.kind = NETADR_IP;
    std::memcpy(a.ip, &in.sin_addr.s_addr, sizeof a.ip);
    a.port = in.sin_port;
    return a;
}

void SendToSender(const char* data, int length, void* /*user*/) {
    WS_sockaddr_in to{};
    to.sin_family = WS_AF_INET;
    std::memcpy(&to.sin_addr.s_addr, g_query.from.ip, sizeof to.sin_addr.s_addr);
    to.sin_port = g_query.from.port;
    WS_sendto(g_query.query_socket, data, length, 0, reinterpret_cast<const WS_sockaddr*>(&to), sizeof to);
}

void SendModuleHeartbeat() {
    char text[80];
    const int n = std::snprintf(text, sizeof text, "\\heartbeat\\%d\\gamename\\%s%s", g_query.port, g_query.game_name,
                                g_query.state_changed ? "\\statechanged\\" : "");
    WS_send(g_query.heartbeat_socket, text, n, 0);
    g_query.last_heartbeat = Sys_ElapsedMs();
    g_query.heartbeat_sent = true;
    g_query.state_changed = false;
}

void CloseSocket(SOCKET* s) {
    if (*s != INVALID_SOCKET) WS_closesocket(*s);
    *s = INVALID_SOCKET;
}

}  // namespace

// ---- Building answers -----------------------------------------------------------------

void Query_Flush(QueryReply* reply) {
    if (reply->length == 0) return;
    reply->packet_count += 1;
    const int room = static_cast<int>(sizeof reply->text) - reply->length;
    const int n = std::snprintf(reply->text + reply->length, static_cast<size_t>(room), "\\queryid\\%d.%d",
                                reply->query_count, reply->packet_count);
    if (n > 0 && n < room) reply->length += n;
    if (reply->send) reply->send(reply->text, reply->length, reply->user);
    reply->length = 0;
    reply->text[0] = 0;
}

void Query_Append(QueryReply* reply, std::string_view text) {
    while (!text.empty()) {
        if (reply->length + text.size() < static_cast<size_t>(QUERY_SPLIT)) {
            std::memcpy(reply->text + reply->length, text.data(), text.size());
            reply->length += static_cast<int>(text.size());
            reply->text[reply->length] = 0;
            return;
        }
        if (text.size() <= static_cast<size_t>(QUERY_SPLIT)) {
            Query_Flush(reply);
            std::memcpy(reply->text, text.data(), text.size());
            reply->length = static_cast<int>(text.size());
            reply->text[reply->length] = 0;
            return;
        }
        // Too long for one packet: cut before the last key that starts
        // within the first QUERY_SPLIT characters (every other backslash,
        // counting from 0, opens a key). With no such key past the start the
        // text cannot be cut and is dropped.
        size_t cut = 0;
        int count = 0;
        for (size_t i = 0; i < static_cast<size_t>(QUERY_SPLIT); ++i) {
            if (text[i] != '\\') continue;
            if (count % 2 == 0) cut = i;
            ++count;
        }
        if (cut == 0) return;
        Query_Append(reply, text.substr(0, cut));  // fits one packet: no deeper recursion
        text = text.substr(cut);
    }
}

void Query_Encrypt(uint8_t* data, int length, const uint8_t* key, int key_length) {
    if (key_length <= 0) return;
    uint8_t state[256];
    for (int k = 0; k < 256; ++k) state[k] = static_cast<uint8_t>(k);
    int i = 0;
    int j = 0;
    for (int k = 0; k < 256; ++k) {
        j = (j + key[i] + state[k]) & 255;
        i = (i + 1) % key_length;
        const uint8_t t = state[k];
        state[k] = state[j];
        state[j] = t;
    }
    i = 0;
    j = 0;
    for (int n = 0; n < length; ++n) {
        i = (i + data[n] + 1) & 255;  // the plain byte feeds the index
        j = (j + state[i]) & 255;
        const uint8_t t = state[i];
        state[i] = state[j];
        state[j] = t;
        data[n] ^= state[(state[i] + state[j]) & 255];
    }
}

int Query_Base64(const uint8_t* data, int length, char* out, int size) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const int needed = (length + 2) / 3 * 4;
    if (length < 0 || needed + 1 > size) return -1;
    int n = 0;
    for (int i = 0; i < length; i += 3) {
        // A short last group is filled with zero bits and still gives four characters.
        const uint32_t group = static_cast<uint32_t>(data[i]) << 16 |
                               static_cast<uint32_t>(i + 1 < length ? data[i + 1] : 0) << 8 |
                               static_cast<uint32_t>(i + 2 < length ? data[i + 2] : 0);
        for (int shift = 18; shift >= 0; shift -= 6) out[n++] = kAlphabet[(group >> shift) & 63];
    }
    out[n] = 0;
    return n;
}

bool Query_KeyUsable(const char* key) {
    if (!key || std::strlen(key) != QUERY_KEY_LENGTH) return false;
    for (const char* p = key; *p; ++p)
        if (*p < 33 || *p > 126) return false;
    return true;
}

void Query_Answer(QueryReply* reply, const char* query, const QueryCallbacks& callbacks, void* user,
                  const char* key) {
    reply->query_count += 1;
    reply->packet_count = 0;
    reply->length = 0;
    reply->text[0] = 0;

    // Two buffers, so a value stays readable while the next one is read.
    char values[2][QUERY_VALUE_SIZE];
    int which = 0;
    char challenge[QUERY_VALUE_SIZE] = {};
    bool secure = false;
    for (const KindName& k : kKinds) {
        char* value = values[which];
        if (!FindKey(query, k.name, value, QUERY_VALUE_SIZE)) continue;
        which ^= 1;
        switch (k.kind) {
            case QueryKind::Basic: AppendCallback(reply, callbacks.basic, user); break;
            case QueryKind::Info: AppendCallback(reply, callbacks.info, user); break;
            case QueryKind::Rules: AppendCallback(reply, callbacks.rules, user); break;
            case QueryKind::Players: AppendCallback(reply, callbacks.players, user); break;
            case QueryKind::Status:
                AppendCallback(reply, callbacks.basic, user);
                AppendCallback(reply, callbacks.info, user);
                AppendCallback(reply, callbacks.rules, user);
                AppendCallback(reply, callbacks.players, user);
                break;
            case QueryKind::Packets:
                AppendCallback(reply, callbacks.basic, user);
                Query_Flush(reply);
                AppendCallback(reply, callbacks.info, user);
                Query_Flush(reply);
                AppendCallback(reply, callbacks.rules, user);
                Query_Flush(reply);
                AppendCallback(reply, callbacks.players, user);
                break;
            case QueryKind::Echo:
                if (std::strlen(value) <= static_cast<size_t>(QUERY_SPLIT)) {
                    char text[QUERY_VALUE_SIZE + 8];
                    std::snprintf(text, sizeof text, "\\echo\\%s", value);
                    Query_Append(reply, text);
                }
                break;
            case QueryKind::Secure:
                std::memcpy(challenge, value, QUERY_VALUE_SIZE);
                secure = true;
                break;
        }
    }

    if (secure) {
        const int length = static_cast<int>(std::strlen(challenge));
        if (length > QUERY_CHALLENGE_MAX) return;
        // Without a usable key there is nothing to validate with.
        if (Query_KeyUsable(key)) {
            uint8_t data[QUERY_CHALLENGE_MAX];
            std::memcpy(data, challenge, static_cast<size_t>(length));
            Query_Encrypt(data, length, reinterpret_cast<const uint8_t*>(key), QUERY_KEY_LENGTH);
            char encoded[QUERY_CHALLENGE_MAX / 3 * 4 + 8];
            char text[sizeof encoded + 16];
            if (Query_Base64(data, length, encoded, sizeof encoded) >= 0) {
                std::snprintf(text, sizeof text, "\\validate\\%s", encoded);
                Query_Append(reply, text);
            }
        }
    }
    Query_Append(reply, "\\final\\");
    Query_Flush(reply);
}

// ---- Rationing -------------------------------------------------------------------------

bool Query_SenderAllowed(NetAddress from) {
    if (NET_IsLoopback(from)) return true;
    if (!NET_BudgetTake(&g_sender_budget, from)) return false;
    // Every sender draws from one shared budget too, so many senders cannot
    // add up to a flood.
    return NET_BudgetTake(&g_global_budget, NetAddress{});
}

void Query_ResetLimits() {
    NET_BudgetClear(&g_sender_budget);
    NET_BudgetClear(&g_global_budget);
}

// ---- The module ------------------------------------------------------------------------

int Query_Init(int port, const char* game_name, const char* interface_text, void* user) {
    if (!Com_IsDedicated()) return 0;
    Query_Shutdown();
    WSADATA data;
    if (WSAStartup(WS_VERSION_1_1, &data) != 0) return 1;
    g_query.started = true;
    g_query.port = port;
    std::snprintf(g_query.game_name, sizeof g_query.game_name, "%s", game_name);
    g_query.user = user;
    g_query.heartbeat_sent = false;
    g_query.state_changed = false;
    g_query.reply = QueryReply{};
    g_query.reply.send = SendToSender;

    // The query socket listens where the game socket does.
    g_query.query_socket = UDP_OpenSocket(interface_text, port);
    if (g_query.query_socket == INVALID_SOCKET) {
        Query_Shutdown();
        return 2;
    }
    // The module heartbeat goes to master 0; without one there is none.
    if (sv_masters[0].port != 0) {
        g_query.heartbeat_socket = WS_socket(WS_AF_INET, WS_SOCK_DGRAM, WS_IPPROTO_UDP);
        if (g_query.heartbeat_socket == INVALID_SOCKET) {
            Query_Shutdown();
            return 1;
        }
        WS_sockaddr_in master{};
        master.sin_family = WS_AF_INET;
        std::memcpy(&master.sin_addr.s_addr, sv_masters[0].ip, sizeof master.sin_addr.s_addr);
        master.sin_port = sv_masters[0].port;
        if (WS_connect(g_query.heartbeat_socket, reinterpret_cast<const WS_sockaddr*>(&master), sizeof master) ==
            SOCKET_ERROR) {
            Query_Shutdown();
            return 4;
        }
    }

    const char* key = Cvar_FindOrCreate("sv_masterkey", "", CVAR_WRITE_PROTECTED)->text;
    g_query.key_usable = Query_KeyUsable(key);
    std::snprintf(g_query.key, sizeof g_query.key, "%s", g_query.key_usable ? key : "");
    // A server without a key has nothing to warn about; a key that was set
    // and cannot be used is named.
    if (!g_query.key_usable && key[0])
        Com_Print("sv_masterkey is not six printable characters: secure queries get no \\validate\\\n");

    g_query.callbacks = {SV_QueryBasicReply, SV_QueryInfoReply, SV_QueryRulesReply, SV_QueryPlayersReply};
    Query_ResetLimits();
    return 0;
}

void Query_Process() {
    if (!Com_IsDedicated() || !sv_vars.public_server || sv_vars.public_server->value == 0) return;
    if (g_query.query_socket == INVALID_SOCKET || !g_query.callbacks.basic) return;

    if (g_query.heartbeat_socket != INVALID_SOCKET &&
        (!g_query.heartbeat_sent || g_query.state_changed ||
         Sys_ElapsedMs() - g_query.last_heartbeat > QUERY_HEARTBEAT_MS))
        SendModuleHeartbeat();

    for (int n = 0; n < QUERY_DATAGRAMS_PER_TICK; ++n) {
        WS_fd_set readable;
        WS_FD_ZERO(&readable);
        WS_FD_SET(g_query.query_socket, &readable);
        const WS_timeval now{0, 0};
        if (WS_select(0, &readable, nullptr, nullptr, &now) <= 0) break;

        char query[QUERY_READ_SIZE + 1];
        WS_sockaddr_in from{};
        int from_length = sizeof from;
        const int got = WS_recvfrom(g_query.query_socket, query, QUERY_READ_SIZE, 0,
                                    reinterpret_cast<WS_sockaddr*>(&from), &from_length);
        if (got < 0 || from_length < static_cast<int>(sizeof from)) continue;
        query[got] = 0;
        g_query.from = FromSock(from);
        if (!Query_SenderAllowed(g_query.from)) continue;  // dropped without a word
        Query_Answer(&g_query.reply, query, g_query.callbacks, g_query.user,
                     g_query.key_usable ? g_query.key : nullptr);
    }
}

void Query_StateChanged() {
    // Before the first heartbeat there is nothing to report: that one tells
    // the master the state as it is then.
    if (g_query.heartbeat_sent) g_query.state_changed = true;
}

void Query_Shutdown() {
    CloseSocket(&g_query.query_socket);
    CloseSocket(&g_query.heartbeat_socket);
    g_query.callbacks = {};
    g_query.port = 0;
    if (g_query.started) WSACleanup();
    g_query.started = false;
}

