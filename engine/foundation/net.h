// The engine's datagram layer: network addresses and their text forms, the
// client's and the server's UDP and IPX sockets, and the two in-memory
// loopback queues that carry packets between a client and a server running
// in the same process. Until multiplayer use is switched on no socket is
// open and only the loopback queues work.
//
// Every socket call goes through the Winsock-style functions imported from
// libwsock32.so (sys/winsock_api.h).
#pragma once

#include <cstdint>

#include "shared/net_address.h"
#include "sys/winsock_api.h"
#include "engine/foundation/limits.h"

struct SizeBuffer;

constexpr int PORT_SERVER = 31510;     // default game port
constexpr int PORT_CLIENT = 31501;     // default client port
constexpr int NET_LOOPBACK_SLOTS = 4;  // packets a loopback queue holds
constexpr int NET_ADDRESS_TEXT = 64;   // size of NET_AddressText's buffer

// Starts the socket library (fatal "Winsock initialization failed." when it
// refuses) and registers noudp, noipx and net_shownet.
void NET_Startup();
// Opens (1) or closes (0) the sockets; nothing when already in that state.
void NET_Enable(int multiplayer);

// 1 when a packet was read into message (cur_size set) with its sender in
// from; 0 when nothing waits.
int NET_GetPacket(NETSRC side, NetAddress* from, SizeBuffer* message);
void NET_SendPacket(NETSRC side, int length, const void* data, NetAddress to);
// Dedicated server only: waits until the server's IP socket is readable or
// msec milliseconds pass.
void NET_WaitForPacket(int msec);

int NET_SameAddress(NetAddress a, NetAddress b);
int NET_SameHost(NetAddress a, NetAddress b);
int NET_IsLoopback(NetAddress address);
// Text in a static buffer that the next call overwrites.
const char* NET_AddressText(NetAddress address);
// 1 on success, 0 when the text cannot be resolved. "localhost" is the
// loopback address; "nnnnnnnn:nnnnnnnnnnnn:port" an IPX address; anything
// else a dotted address or host name with an optional ":port".
int NET_ParseAddress(const char* text, NetAddress* address);
// A host name or dotted address with an optional ":port" as a system socket
// address; 0 when the host cannot be resolved.
int NET_ParseSockAddress(const char* text, WS_sockaddr_in* out);
// Symbolic name of the last socket error ("WSAEWOULDBLOCK", ...), or
// "NO ERROR" for a code without a name.
const char* NET_ErrorText();

// Opens a non-blocking, broadcast-capable UDP socket bound to the interface
// ("" or "localhost": any address) and port (-1: any port). Warns and gives
// INVALID_SOCKET on failure.
SOCKET UDP_OpenSocket(const char* interface_text, int port);
SOCKET IPX_Socket(int port);

// The port (host order) the side's IP socket is bound to; 0 when it has none.
int NET_SocketPort(NETSRC side);

// ---- Budgets per remote host (net_budget.cpp) ----------------------------------------
// A token bucket for one remote host (see net_budget.cpp).
struct AddressBudget {
    int used;
    NetAddress host;
    int64_t units;                      // 1000 per token
    uint32_t last;                      // clock of the last refill
    int suppressed;                     // requests refused since the last one let through
};
constexpr int BUDGET_HOSTS = 64;        // hosts each budget table remembers
struct BudgetTable {
    AddressBudget entries[BUDGET_HOSTS];
    AddressBudget overflow;             // shared by hosts that found no entry
    int burst;                          // tokens a host starts with and saves up to
    int refill_ms;                      // one token comes back this often
    void (*on_suppressed)(NetAddress host, int count);   // the count line, or null
};

// Takes one token from the host's budget; false (and counted) when none is left.
bool NET_BudgetTake(BudgetTable* table, NetAddress from);
// True when the host has a token left; takes none.
bool NET_BudgetLeft(BudgetTable* table, NetAddress from);
// Prints the count line of hosts that went quiet after being held back.
void NET_BudgetFlush(BudgetTable* table);
void NET_BudgetClear(BudgetTable* table);
constexpr int REMOTE_TEXT_SHOWN = 40;   // characters of remote text a console line shows
// Remote text as a console line shows it: control characters replaced, cut
// to a few dozen characters (a static buffer).
const char* NET_RemoteText(const char* text);
