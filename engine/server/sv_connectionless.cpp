// Connectionless packets: one line of text from anybody, after the 32-bit
// -1 header. Pings, status and info queries from server browsers, the
// challenge and connect handshake of a joining client, and remote operator
// commands. Every reply text is the one browsers and clients of this
// protocol read.
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/md4.h"
#include "engine/server/server.h"
#include "platform/sys.h"
#include "shared/names.h"

namespace {

constexpr int kRedirectTarget = 1;    // the sender of the packet being handled
constexpr int kInfoReplySize = 64;
constexpr int kMaxUserinfoText = MAX_USERINFO - 1;

NetAddress g_from;                    // sender of the packet being handled
char g_redirect[REDIRECT_SIZE];
char g_request[MSG_MAX_STRING];       // the line being handled

void Reply(const char* text) { Netchan_PrintConnectionless(NETSRC_SERVER, g_from, "%s", text); }

// A refusal: printed by the client.
void Refuse(const char* text) { Netchan_PrintConnectionless(NETSRC_SERVER, g_from, "print\n%s", text); }

void FlushRedirect(int, char* buffer) {
    if (buffer[0]) Netchan_PrintConnectionless(NETSRC_SERVER, g_from, "print\n%s", buffer);
}

int ConnectedCount() {
    int count = 0;
    for (int i = 0; i < svs.max_clients; ++i)
        if (svs.clients[i].state >= SLOT_CONNECTED) ++count;
    return count;
}

void PrintSuppressed(NetAddress host, int count) {
    Com_Print("%i more messages from %s not shown\n", count, NET_AddressText(host));
}

// Console lines a host's packets cause, status and info replies it gets,
// wrong remote passwords it may try.
BudgetTable g_log_budget{{}, {}, LOG_LINES_BURST, LOG_LINES_REFILL_MS, PrintSuppressed};
BudgetTable g_query_budget{{}, {}, QUERY_REPLIES_BURST, QUERY_REPLIES_REFILL_MS, nullptr};
BudgetTable g_rcon_budget{{}, {}, RCON_FAILURES_BURST, RCON_FAILURES_REFILL_MS, nullptr};

// The players of the last restart, by address and qport; an entry goes
// when its player connects.
struct ReturningPlayer {
    NetAddress address;
    int qport;
};
ReturningPlayer g_returning[MAX_CLIENT_SLOTS];
int g_returning_count = 0;

// Whether the sender (with this qport) was in the game before the restart;
// his entry is used up. The same host with the same qport or port is the
// same player, as for a reconnect.
bool TakeReturningPlayer(int qport) {
    for (int i = 0; i < g_returning_count; ++i) {
        const ReturningPlayer& r = g_returning[i];
        if (!NET_SameHost(g_from, r.address) || (r.qport != qport && r.address.port != g_from.port)) continue;
        g_returning[i] = g_returning[--g_returning_count];
        return true;
    }
    return false;
}

void FillFromSystem(void* out, size_t size) {
    auto* bytes = static_cast<uint8_t*>(out);
    size_t have = 0;
    while (have < size) {
        const ssize_t got = getrandom(bytes + have, size - have, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) Com_RaiseError(ERROR_FATAL, "getrandom failed: %s", strerror(errno));
        have += static_cast<size_t>(got);
    }
}

// The challenge of a host for one time window: a keyed hash of the host's
// address and the window, so the server keeps nothing per host and a flood
// of requests pushes nobody out. A 31-bit number, never 0.
int ChallengeFor(NetAddress from, uint32_t window) {
    if (!svs.challenge_key_set) {
        FillFromSystem(svs.challenge_key, sizeof(svs.challenge_key));
        svs.challenge_key_set = 1;
    }
    uint8_t input[sizeof(svs.challenge_key) + 1 + 4 + 10 + 4];
    size_t n = 0;
    memcpy(input, svs.challenge_key, sizeof(svs.challenge_key));
    n += sizeof(svs.challenge_key);
    input[n++] = static_cast<uint8_t>(from.kind);
    memcpy(input + n, from.ip, 4);
    n += 4;
    memcpy(input + n, from.ipx, 10);
    n += 10;
    for (int i = 0; i < 4; ++i) input[n++] = static_cast<uint8_t>(window >> (8 * i));
    Md4Context context;
    Md4_Init(&context);
    Md4_Update(&context, input, static_cast<unsigned>(n));
    uint8_t digest[16];
    Md4_Final(digest, &context);
    const uint32_t value = static_cast<uint32_t>(digest[0]) | static_cast<uint32_t>(digest[1]) << 8 |
                           static_cast<uint32_t>(digest[2]) << 16 | static_cast<uint32_t>(digest[3]) << 24;
    const int challenge = static_cast<int>(value & 0x7fffffff);
    return challenge ? challenge : 1;
}

uint32_t ChallengeWindow() { return static_cast<uint32_t>(Sys_ElapsedMs()) / CHALLENGE_WINDOW_MS; }

// The userinfo of a connect request, the fifth word of the line: read from
// the line itself, since a split word keeps only 127 characters and a
// userinfo may have 511.
void ConnectUserinfo(char* out, size_t size) {
    const char* cursor = g_request;
    for (int word = 0; word < 4 && cursor; ++word) Com_NextToken(&cursor);
    size_t length = 0;
    out[0] = 0;
    if (!cursor) return;
    while (*cursor && static_cast<signed char>(*cursor) <= ' ') ++cursor;
    const bool quoted = *cursor == '"';
    if (quoted) ++cursor;
    while (*cursor && length + 1 < size) {
        if (quoted ? *cursor == '"' : static_cast<signed char>(*cursor) <= ' ') break;
        out[length++] = *cursor++;
    }
    out[length] = 0;
}

// Status and info replies are far larger than their requests: a host gets
// a few at once and then one a second, so the server cannot be used to
// flood a third party. The local machine is not limited.
// A refill window from its setting, kept within bounds (a missing setting
// keeps the built-in window).
int RefillMs(const ConsoleVariable* var, int fallback) {
    if (!var) return fallback;
    return std::clamp(static_cast<int>(var->value), REFILL_MS_MIN, REFILL_MS_MAX);
}

bool QueryAllowed() {
    if (NET_IsLoopback(g_from)) return true;
    g_query_budget.refill_ms = RefillMs(sv_vars.query_refill, QUERY_REPLIES_REFILL_MS);
    return NET_BudgetTake(&g_query_budget, g_from);
}

void SVC_Ping() { Reply("ack"); }

void SVC_Ack() {
    if (SV_LogAllowed(g_from)) Com_Print("Ping acknowledge from %s\n", NET_AddressText(g_from));
}

void SVC_Status() {
    if (!QueryAllowed()) return;
    Com_RedirectBegin(kRedirectTarget, g_redirect, sizeof(g_redirect), FlushRedirect);
    Com_Print("%s", SV_StatusString());
    Com_RedirectEnd();
}

void SVC_Info() {
    if (sv_vars.maxclients->value == 1) return;
    if (!QueryAllowed()) return;
    // The reply is cut to 64 characters whatever the names' lengths.
    char text[kInfoReplySize];
    int written;
    if (Text_ToInt(Cmd_Arg(1)) == PROTOCOL_VERSION) {
        written = snprintf(text, sizeof(text), "%16s %8s %2i/%2i\n", sv_vars.hostname->text, sv.name, ConnectedCount(),
                 static_cast<int>(sv_vars.maxclients->value));
    } else {
        written = snprintf(text, sizeof(text), "%s: wrong version\n", sv_vars.hostname->text);
    }
    if (written < 0) text[0] = 0;
    Netchan_PrintConnectionless(NETSRC_SERVER, g_from, "info\n%s", text);
}

void SVC_GetChallenge() {
    Netchan_PrintConnectionless(NETSRC_SERVER, g_from, "challenge %i", ChallengeFor(g_from, ChallengeWindow()));
}

// A number the host was given in this window or the one before.
bool ChallengeValid(int challenge) {
    const uint32_t window = ChallengeWindow();
    if (challenge == ChallengeFor(g_from, window)) return true;
    return window > 0 && challenge == ChallengeFor(g_from, window - 1);
}

// Slots already held by the sender's host.
int SlotsOfHost() {
    int count = 0;
    for (int i = 0; i < svs.max_clients; ++i)
        if (svs.clients[i].state != SLOT_FREE && NET_SameHost(g_from, svs.clients[i].channel.remote)) ++count;
    return count;
}

// Whether the sender's host holds a slot that has not played yet.
bool HostSigningOn() {
    for (int i = 0; i < svs.max_clients; ++i) {
        const ClientSlot* c = &svs.clients[i];
        if ((c->state == SLOT_CONNECTED || c->state == SLOT_SPAWNED) && !c->played &&
            NET_SameHost(g_from, c->channel.remote))
            return true;
    }
    return false;
}

// On a full server, the slot a connect from a new host takes over: the one
// that has been signing on longest without ever having been in the game
// since it connected (a player loading the next level keeps his), held by
// another host,
// once it has had `sv_signon_grace` seconds to finish. Connects resent
// without end then hold no place a real player wants, while a player in the
// middle of his sign-on keeps his. A host still signing on somewhere takes
// nothing (squatters cannot take each other's slots in turn), nor is the
// local machine's slot or a download in progress given up. Null when there
// is none.
ClientSlot* SlotGivenUp() {
    if (HostSigningOn()) return nullptr;
    const int grace = static_cast<int>(std::clamp(sv_vars.signon_grace->value, 0.0f, 3600.0f) * 1000.0f);
    ClientSlot* oldest = nullptr;
    for (int i = 0; i < svs.max_clients; ++i) {
        ClientSlot* c = &svs.clients[i];
        if ((c->state != SLOT_CONNECTED && c->state != SLOT_SPAWNED) || c->played || c->download) continue;
        if (NET_IsLoopback(c->channel.remote) || NET_SameHost(g_from, c->channel.remote)) continue;
        const int age = svs.real_time - c->signon_time;
        if (age < grace) continue;
        if (!oldest || c->signon_time < oldest->signon_time) oldest = c;
    }
    if (!oldest) return nullptr;
    if (SV_LogAllowed(g_from)) {
        char newcomer[64];
        Str_Copy(newcomer, NET_AddressText(g_from), sizeof(newcomer));
        Com_Print("%s did not finish signing on, slot given to %s\n", NET_AddressText(oldest->channel.remote),
                  newcomer);
    }
    SV_DisconnectClient(oldest);
    Netchan_Send(&oldest->channel, 0, nullptr);
    oldest->state = SLOT_FREE;
    return oldest;
}

void SVC_DirectConnect() {
    Com_DevPrint("SVC_DirectConnect ()\n");
    const int version = Text_ToInt(Cmd_Arg(1));
    if (version != PROTOCOL_VERSION) {
        Netchan_PrintConnectionless(NETSRC_SERVER, g_from, "print\nServer is version %4.2f.\n",
                                    static_cast<double>(ENGINE_VERSION));
        Com_DevPrint("    rejected connect from version %i\n", version);
        return;
    }
    const int qport = Text_ToInt(Cmd_Arg(2)) & 0xffff;
    const int challenge = Text_ToInt(Cmd_Arg(3));
    char userinfo[MAX_USERINFO];
    ConnectUserinfo(userinfo, kMaxUserinfoText + 1);
    // The address is the channel's, whatever the text said.
    const bool stamped = SV_StampAddress(userinfo, g_from);
    const bool loopback = NET_IsLoopback(g_from) != 0;

    if (sv.attract_loop && !loopback) {
        if (SV_LogAllowed(g_from)) Com_Print("Remote connect in attract loop.  Ignored.\n");
        Refuse("Connection refused.\n");
        return;
    }
    if (!loopback) {
        // Nothing is kept per host: a request without a number never asked
        // for one, any other number must be one the host was given.
        if (challenge == 0) {
            Refuse("No challenge for address.\n");
            return;
        }
        if (!ChallengeValid(challenge)) {
            Refuse("Bad challenge.\n");
            return;
        }
    }
    if (!stamped) {
        Refuse("Connection refused.\n");
        return;
    }

    ClientSlot* slot = nullptr;
    for (int i = 0; i < svs.max_clients && !slot; ++i) {
        ClientSlot* c = &svs.clients[i];
        if (c->state == SLOT_FREE) continue;
        if (!NET_SameHost(g_from, c->channel.remote)) continue;
        if ((c->channel.qport & 0xffff) != qport && c->channel.remote.port != g_from.port) continue;
        // real_time starts again at every level; a connect "in the future"
        // was on an earlier level.
        const int since = svs.real_time - c->last_connect;
        if (!loopback && since >= 0 && since < static_cast<int>(sv_vars.reconnect_limit->value * 1000)) {
            Com_DevPrint("%s:reconnect rejected : too soon\n", NET_AddressText(g_from));
            return;
        }
        if (SV_LogAllowed(g_from)) Com_Print("%s:reconnect\n", NET_AddressText(g_from));
        slot = c;
    }
    // One host holds a few slots at most (several players behind one
    // address translator still fit); the local machine is not limited.
    if (!slot && !loopback && SlotsOfHost() >= static_cast<int>(sv_vars.clients_per_address->value)) {
        if (SV_LogAllowed(g_from)) Com_Print("%s: too many slots for one address\n", NET_AddressText(g_from));
        Refuse("Connection refused.\n");
        return;
    }
    for (int i = 0; i < svs.max_clients && !slot; ++i)
        if (svs.clients[i].state == SLOT_FREE) slot = &svs.clients[i];
    if (!slot && !loopback) slot = SlotGivenUp();
    if (!slot) {
        Refuse("Server is full.\n");
        Com_DevPrint("Rejected a connection.\n");
        return;
    }

    // A slot that has not played since it signed on keeps its clocks: a
    // connect sent again and again holds no place longer than one.
    const bool resumed = slot->state != SLOT_FREE && !slot->played;
    const int signon_time = slot->signon_time;
    const int last_message = slot->last_message;

    const int index = static_cast<int>(slot - svs.clients);
    memset(static_cast<void*>(slot), 0, sizeof(*slot));
    slot->last_frame = -1;
    slot->edict = SV_EdictNum(index + 1);
    slot->challenge = challenge;
    sv_client = slot;
    sv_player = slot->edict;

    bool accepted = false;
    if (ge) {
        SV_GameCallScope in_game;
        accepted = ge->client_connect(slot->edict, userinfo);
    }
    if (!accepted) {
        Refuse("Connection refused.\n");
        Com_DevPrint("Game rejected a connection.\n");
        slot->state = SLOT_FREE;
        return;
    }
    // The password was for the game's check only; it is not kept.
    userinfo[MAX_USERINFO - 1] = 0;
    SV_RemoveInfoKey(userinfo, "password");
    memcpy(slot->userinfo, userinfo, sizeof(userinfo));

    Netchan_Open(NETSRC_SERVER, &slot->channel, g_from, qport);
    SV_ApplyUserinfo(slot);
    Reply("client_connect");
    slot->state = SLOT_CONNECTED;
    SZ_Setup(&slot->datagram, slot->datagram_buffer, sizeof(slot->datagram_buffer));
    slot->datagram.allow_overflow = 1;
    slot->last_message = resumed ? last_message : svs.real_time;
    slot->signon_time = resumed ? signon_time : svs.real_time;
    slot->last_connect = svs.real_time;
    if (TakeReturningPlayer(qport)) slot->played = 1;
}

void SVC_RemoteCommand() {
    // After a few wrong passwords a host is not heard for a while: every
    // request from it is refused, whatever password it carries.
    g_rcon_budget.refill_ms = RefillMs(sv_vars.rcon_refill, RCON_FAILURES_REFILL_MS);
    const bool heard = NET_BudgetLeft(&g_rcon_budget, g_from);
    const bool valid = heard && SV_PasswordMatches(Cmd_Arg(1), sv_vars.rcon_password->text);
    if (!valid && heard) NET_BudgetTake(&g_rcon_budget, g_from);

    // The command words, each followed by a blank; the password never
    // appears in what is printed or run.
    char line[RCON_LINE_SIZE];
    size_t used = 0;
    bool fits = true;
    line[0] = 0;
    for (int i = 2; i < Cmd_ArgCount(); ++i) {
        const char* word = Cmd_Arg(static_cast<unsigned>(i));
        const size_t length = strlen(word);
        if (used + length + 1 >= sizeof(line)) {
            fits = false;
            break;
        }
        memcpy(line + used, word, length);
        line[used + length] = ' ';
        used += length + 1;
        line[used] = 0;
    }

    if (valid) {
        Com_Print("Rcon from %s:\n%s\n", NET_AddressText(g_from), fits ? line : "");
    } else if (SV_LogAllowed(g_from)) {
        Com_Print("Bad rcon from %s:\n%s\n", NET_AddressText(g_from), NET_RemoteText(fits ? line : ""));
    }
    Com_RedirectBegin(kRedirectTarget, g_redirect, sizeof(g_redirect), FlushRedirect);
    if (!valid) {
        Com_Print("Bad rcon_password.\n");
    } else if (!fits) {
        Com_Print("Rcon command too long: at most %i characters.\n", RCON_LINE_SIZE - 1);
    } else {
        // The operator's own line, the password proved: it runs as a line
        // typed at the console, "$" references expanded.
        Cmd_ExecuteLine(line);
    }
    Com_RedirectEnd();
}

}  // namespace

void SV_RememberReturningPlayers() {
    for (int i = 0; i < svs.max_clients && g_returning_count < MAX_CLIENT_SLOTS; ++i) {
        const ClientSlot* slot = &svs.clients[i];
        if ((slot->state != SLOT_CONNECTED && slot->state != SLOT_SPAWNED) || !slot->played) continue;
        g_returning[g_returning_count++] = {slot->channel.remote, slot->channel.qport & 0xffff};
    }
}

void SV_ForgetReturningPlayers() { g_returning_count = 0; }

bool SV_PasswordMatches(const char* given, const char* expected) {
    // The loop runs over the sender's text only and looks at every byte of
    // it whatever matched, so the time taken tells nothing about how much of
    // a guess was right, nor how long the password is.
    const size_t given_length = strlen(given);
    const size_t expected_length = strlen(expected);
    volatile unsigned difference = given_length == expected_length ? 0u : 1u;
    for (size_t i = 0; i < given_length; ++i) {
        const size_t j = i < expected_length ? i : 0;
        const unsigned char b = expected_length ? static_cast<unsigned char>(expected[j]) : 0;
        difference = difference | static_cast<unsigned>(static_cast<unsigned char>(given[i]) ^ b);
    }
    return expected_length > 0 && difference == 0;
}

const char* SV_StatusString() {
    static char status[MAX_MSGLEN];
    Str_Copy(status, Cvar_ServerInfo(), sizeof(status));
    size_t length = strlen(status);
    if (length + 1 < sizeof(status)) {
        status[length++] = '\n';
        status[length] = 0;
    }
    for (int i = 0; i < svs.max_clients; ++i) {
        const ClientSlot* slot = &svs.clients[i];
        if (slot->state != SLOT_CONNECTED && slot->state != SLOT_SPAWNED) continue;
        int frags = 0;
        if (slot->edict) {
            GameClient* client = EDICT_HEAD(slot->edict)->client;
            if (client) frags = CLIENT_HEAD(client)->ps.stats[STAT_FRAGS];
        }
        char line[MAX_MSGLEN];
        const int n = snprintf(line, sizeof(line), "%i %i \"%s\"\n", frags, slot->ping, slot->name);
        if (n < 0 || length + static_cast<size_t>(n) >= sizeof(status)) break;
        memcpy(status + length, line, static_cast<size_t>(n) + 1);
        length += static_cast<size_t>(n);
    }
    return status;
}

void SV_ConnectionlessPacket(NetAddress from, SizeBuffer* msg) {
    g_from = from;
    Msg_BeginReading(msg);
    Msg_ReadLong(msg);   // the -1 header
    // The words are split without variable expansion: nothing from the
    // packet is read as a reference to our variables.
    Str_Copy(g_request, Msg_ReadStringLine(msg), sizeof(g_request));
    Cmd_Tokenize(g_request, 0);

    const char* word = Cmd_Arg(0);
    Com_DevPrint("Packet %s : %s\n", NET_AddressText(from), NET_RemoteText(word));
    if (strcmp(word, "ping") == 0) {
        SVC_Ping();
    } else if (strcmp(word, "ack") == 0) {
        SVC_Ack();
    } else if (strcmp(word, "status") == 0) {
        SVC_Status();
    } else if (strcmp(word, "info") == 0) {
        SVC_Info();
    } else if (strcmp(word, "getchallenge") == 0) {
        SVC_GetChallenge();
    } else if (strcmp(word, "connect") == 0) {
        SVC_DirectConnect();
    } else if (strcmp(word, "rcon") == 0) {
        SVC_RemoteCommand();
    } else if (SV_LogAllowed(from)) {
        Com_Print("bad connectionless packet from %s:\n%s\n", NET_AddressText(from), NET_RemoteText(g_request));
    }
}

// The local machine's own client is not limited.
bool SV_LogAllowed(NetAddress from) { return NET_IsLoopback(from) || NET_BudgetTake(&g_log_budget, from); }

void SV_LogFlush() { NET_BudgetFlush(&g_log_budget); }
