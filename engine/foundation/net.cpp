// Sockets and loopback queues: start-up, opening and closing the client's
// and server's sockets, and moving packets in and out.
#include "engine/foundation/net.h"
#include "engine/foundation/foundation_testing.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/msg.h"
#include "engine/foundation/net_patch.h"
#include "shared/cvar_rows.h"
#include "shared/shared.h"

namespace {

// Packets between a client and a server in the same process. The counters
// only grow; a slot is its counter modulo the slot count. Unsigned counters
// keep the difference right when they wrap.
struct LoopbackQueue {
    // One packet with its real length; bytes of data past length are left over from earlier
    // packets and mean nothing.
    struct Slot {
        std::array<uint8_t, MAX_MSGLEN> data;
        int length;
    };
    std::array<Slot, NET_LOOPBACK_SLOTS> slots;
    // Counter of the next packet to take. The queue is empty when it equals send.
    uint32_t get;
    // Counter of the next packet to store. It may run more than NET_LOOPBACK_SLOTS ahead of get,
    // because the sender never looks at get; the reader makes up for that.
    uint32_t send;
};

// Indexed by the receiving side: a side reads its own entry, and SendLoopbackPacket stores into
// the other side's.
LoopbackQueue net_loopbacks[2];
// Indexed by NETSRC, like the IPX pair below. INVALID_SOCKET marks a closed entry, which the open
// functions fill and the send and receive paths skip.
SOCKET net_ip_sockets[2] = {INVALID_SOCKET, INVALID_SOCKET};
SOCKET net_ipx_sockets[2] = {INVALID_SOCKET, INVALID_SOCKET};
// The state NET_Enable last switched to, 0 or 1. It records the request, not whether a socket
// really opened.
int net_multiplayer = 0;

// Room for either address family the sockets use.
union SockStorage {
    // Used to read the family first, which tells which of the other two members holds the address.
    WS_sockaddr generic;
    WS_sockaddr_in in;
    WS_sockaddr_ipx ipx;
};

// Set when NET_Startup registers the variables. NET_Enable accepts null here and then treats the
// protocol as allowed.
ConsoleVariable* net_noudp;
ConsoleVariable* net_noipx;

bool Dedicated() {
    return Cvar_Value("dedicated") != 0;
}

int LastError() {
    return WSAGetLastError();
}

// Marks the handle closed after closing it, so that a second call does nothing and a later
// NET_Enable(1) sees that it must open the socket again.
void CloseSocket(SOCKET* s) {
    if (*s != INVALID_SOCKET) {
        WS_closesocket(*s);
        *s = INVALID_SOCKET;
    }
}

// ---- Address conversion ------------------------------------------------------------

void ToSockAddress(const NetAddress& a, SockStorage* out, int* length) {
    // Clears the whole union, so that the padding and any field not set below reach the socket
    // call as zero.
    std::memset(out, 0, sizeof *out);
    if (a.kind == NETADR_BROADCAST || a.kind == NETADR_IP) {
        WS_sockaddr_in in{};
        in.sin_family = WS_AF_INET;
        // NetAddress keeps its port in network byte order, so it is copied without a swap here and
        // in FromSockAddress.
        in.sin_port = a.port;
        if (a.kind == NETADR_BROADCAST)
            in.sin_addr.s_addr = WS_INADDR_BROADCAST;
        else
            std::memcpy(&in.sin_addr.s_addr, a.ip, sizeof a.ip);
        std::memcpy(out, &in, sizeof in);
        *length = sizeof in;
        return;
    }
    // Every kind that is not IP or IP broadcast ends up here, and all of them except NETADR_IPX
    // become an IPX broadcast. Callers have to filter out other kinds first, as the switch in
    // NET_SendPacket does.
    WS_sockaddr_ipx ipx{};
    ipx.sa_family = WS_AF_IPX;
    if (a.kind == NETADR_IPX) {
        // The ten IPX bytes are four of network number followed by six of node number.
        // FromSockAddress and the text functions rely on the same split.
        std::memcpy(ipx.sa_netnum, a.ipx, 4);
        std::memcpy(ipx.sa_nodenum, a.ipx + 4, 6);
    } else {
        std::memset(ipx.sa_nodenum, 0xff, sizeof ipx.sa_nodenum);  // every node of network 0
    }
    ipx.sa_socket = a.port;
    std::memcpy(out, &ipx, sizeof ipx);
    *length = sizeof ipx;
}

// Reverse of ToSockAddress for received packets. A family that is neither IP nor IPX gives an
// address that is all zero.
NetAddress FromSockAddress(const SockStorage& s) {
    NetAddress a{};
    if (s.generic.sa_family == WS_AF_INET) {
        const WS_sockaddr_in& in = s.in;
        a.kind = NETADR_IP;
        std::memcpy(a.ip, &in.sin_addr.s_addr, sizeof a.ip);
        a.port = in.sin_port;
    } else if (s.generic.sa_family == WS_AF_IPX) {
        const WS_sockaddr_ipx& ipx = s.ipx;
        a.kind = NETADR_IPX;
        std::memcpy(a.ipx, ipx.sa_netnum, 4);
        std::memcpy(a.ipx + 4, ipx.sa_nodenum, 6);
        a.port = ipx.sa_socket;
    }
    return a;
}

// ---- Reports about what arrived ---------------------------------------------------------

void PrintOversizeCount(NetAddress host, int count) {
    Com_Print("%i more oversize packets from %s\n", count, NET_AddressText(host));
}

// A host that sends nothing but oversize packets must not fill the console.
BudgetTable net_oversize_budget{{}, {}, 5, 1000, PrintOversizeCount};

// With the budget above, a host that sends eight oversize packets at once gets five lines; the
// other three are only counted, and PrintOversizeCount reports the number later. After that one
// line per second is possible.
void ReportOversize(NetAddress from) {
    if (NET_BudgetTake(&net_oversize_budget, from)) Com_Print("Oversize packet from %s\n", NET_AddressText(from));
}

// ---- Loopback ------------------------------------------------------------------------

bool GetLoopbackPacket(NETSRC side, NetAddress* from, SizeBuffer* message) {
    LoopbackQueue& q = net_loopbacks[side];
    // With send at 6 and get at 0 the difference is 6, more than the 4 slots, so get moves to 2
    // and packets 2 to 5 are still delivered in order.
    if (q.send - q.get > NET_LOOPBACK_SLOTS) q.get = q.send - NET_LOOPBACK_SLOTS;  // older packets were overwritten
    if (q.get == q.send) return false;
    const LoopbackQueue::Slot& slot = q.slots[q.get % NET_LOOPBACK_SLOTS];
    // The packet counts as taken before its size is checked. Otherwise one that does not fit would
    // stay at the head and block the queue for good.
    q.get++;
    // Clears the port and address bytes too, so that loopback senders look the same on each
    // packet.
    std::memset(from, 0, sizeof *from);
    from->kind = NETADR_LOOPBACK;
    // The true length is known here, so a packet that fills the buffer exactly is accepted, unlike
    // in ReadSocket.
    if (slot.length > message->max_size) {
        ReportOversize(*from);
        return false;
    }
    std::memcpy(message->data, slot.data.data(), static_cast<size_t>(slot.length));
    message->cur_size = slot.length;
    return true;
}

void SendLoopbackPacket(NETSRC side, int length, const void* data) {
    // The slot has a fixed size, so the length must be checked before the copy. A refused packet
    // leaves the counters alone and overwrites nothing.
    if (length < 0 || length > MAX_MSGLEN) {
        Com_DevPrint("NET_SendPacket: dropped a loopback packet of %i bytes\n", length);
        return;
    }
    // The two sides are 0 and 1, so flipping the low bit picks the receiver's queue: what side 0
    // sends is read by side 1.
    LoopbackQueue& q = net_loopbacks[side ^ 1];
    // When four packets are already waiting, this is the slot of the oldest one, which is lost.
    // The newest packet always gets in.
    LoopbackQueue::Slot& slot = q.slots[q.send % NET_LOOPBACK_SLOTS];
    q.send++;
    // A packet of length zero is allowed, and data may then be null, which memcpy must not be
    // given.
    if (length > 0) std::memcpy(slot.data.data(), data, static_cast<size_t>(length));
    slot.length = length;
}

// ---- Opening sockets -------------------------------------------------------------------

// Opens and configures one datagram socket; prints the step's warning and
// gives INVALID_SOCKET when a step fails. An unsupported address family
// fails quietly.
SOCKET OpenDatagramSocket(const char* who, int family, int protocol) {
    const SOCKET s = WS_socket(family, WS_SOCK_DGRAM, protocol);
    if (s == INVALID_SOCKET) {
        if (LastError() != WSAEAFNOSUPPORT) {
            if (family == WS_AF_INET)
                Com_Print("WARNING: UDP_OpenSocket: socket: %s", NET_ErrorText());
            else
                Com_Print("WARNING: IPX_Socket: socket: %s\n", NET_ErrorText());
        }
        return INVALID_SOCKET;
    }
    // Enlarging the buffer is optional: a failure is printed, but the socket is still used.
    if (net_patch.flags.receive_buffer_64k) {
        // Room for a burst of packets between two frames: at least 64 KB
        // (a system that gives more keeps its own).
        const int size = 65536;
        int current = 0;
        int length = sizeof current;
        // A size that could not be read is treated as too small, so the larger one is requested
        // anyway.
        const bool known =
            WS_getsockopt(s, WS_SOL_SOCKET, WS_SO_RCVBUF, reinterpret_cast<char*>(&current), &length) != SOCKET_ERROR;
        if ((!known || current < size) &&
            WS_setsockopt(s, WS_SOL_SOCKET, WS_SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size) ==
                SOCKET_ERROR)
            Com_Print("WARNING: %s: setsockopt SO_RCVBUF: %s\n", who, NET_ErrorText());
    }
    // ReadSocket polls and takes WSAEWOULDBLOCK as "nothing waits". On a blocking socket an empty
    // queue would halt the caller instead.
    uint32_t nonblocking = 1;
    if (WS_ioctlsocket(s, WS_FIONBIO, &nonblocking) == SOCKET_ERROR) {
        // The message comes before the close, because NET_ErrorText reads the last socket error
        // and the close could replace it.
        Com_Print("WARNING: %s: ioctl FIONBIO: %s\n", who, NET_ErrorText());
        WS_closesocket(s);
        return INVALID_SOCKET;
    }
    // Without this option the system refuses datagrams sent to a broadcast address, which
    // NET_SendPacket has to support.
    const int broadcast = 1;
    if (WS_setsockopt(s, WS_SOL_SOCKET, WS_SO_BROADCAST, reinterpret_cast<const char*>(&broadcast), sizeof broadcast) ==
        SOCKET_ERROR) {
        Com_Print("WARNING: %s: setsockopt SO_BROADCAST: %s\n", who, NET_ErrorText());
        WS_closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// Converts to network order. The -1 for "any port" falls outside the range and becomes 0, which
// makes bind choose a free port.
uint16_t PortToNet(int port) {
    if (port < 0 || port > 0xffff) return 0;  // any port
    return WS_htons(static_cast<uint16_t>(port));
}

// A port variable's text: 0 when unset (empty or "0"), -1 for any port, or
// 1..65535; kBadPort for anything else.
constexpr int kBadPort = INT_MIN;

// "31510" gives 31510, "-1" gives -1 and an empty text gives 0, while "70000", "-2" and "315x" all
// give kBadPort.
int PortFromText(const char* text) {
    if (!text[0]) return 0;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old value would make a good number
    // look bad.
    errno = 0;
    const long value = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end) return kBadPort;
    if (value == -1 || (value >= 0 && value <= 0xffff)) return static_cast<int>(value);
    return kBadPort;
}

// The first non-zero port of the named variables (registered on the way,
// write-protected), or 0. A value that is not a port is reported and gives
// the default port, so a typing slip never moves the server to a new random
// port on every run.
int FirstPort(std::initializer_list<std::pair<const char*, const char*>> vars, int default_port) {
    // The order of the list is the priority. With ip_hostport "0" and hostport "31600" the result
    // is 31600, and the variables after it are neither read nor registered in this call.
    for (const auto& [name, default_text] : vars) {
        const ConsoleVariable* v = Cvar_FindOrCreate(name, default_text, CVAR_WRITE_PROTECTED);
        if (!v) continue;
        const int port = PortFromText(v->text);
        if (port == kBadPort) {
            Com_Print("WARNING: %s \"%s\" is not a port number from 1 to 65535; using port %i\n", name, v->text,
                      default_port);
            return default_port;
        }
        // -1 is not zero either, so a variable set to -1 ends the search and asks for any port.
        if (port != 0) return port;
    }
    return 0;
}

// Why the last bind failed, in words, with the code's name.
const char* BindFailureText() {
    const int code = WSAGetLastError();
    const char* words = code == WSAEADDRINUSE      ? "in use by another program"
                        : code == WSAEACCES        ? "permission denied"
                        : code == WSAEADDRNOTAVAIL ? "address not available on this machine"
                                                   : "not available";
    return Com_Format("%s, %s", words, NET_ErrorText());
}

// Opens the IP sockets that are not open yet, the server's first. Both bind to the interface named
// by the ip variable.
void OpenIp() {
    const ConsoleVariable* ip = Cvar_FindOrCreate("ip", "localhost", CVAR_WRITE_PROTECTED);
    const bool dedicated = Dedicated();

    if (net_ip_sockets[NETSRC_SERVER] == INVALID_SOCKET) {
        int port = FirstPort({{"ip_hostport", "0"}, {"hostport", "0"}, {"port", "31510"}}, PORT_SERVER);
        // Reached with 0 only when all three variables are unset. The server needs a port that
        // clients can know, so it takes the default and not a random one.
        if (!port) port = PORT_SERVER;
        net_ip_sockets[NETSRC_SERVER] = UDP_OpenSocket(ip->text, port);
        // A dedicated server is useless without this socket, so the failure is fatal. Any other
        // process goes on, since its own client can still use the loopback queues.
        if (net_ip_sockets[NETSRC_SERVER] == INVALID_SOCKET && dedicated)
            Com_RaiseError(ERROR_FATAL, "Couldn't allocate dedicated server IP port %i (%s)", port,
                           BindFailureText());
    }
    if (dedicated) return;  // a dedicated server has no client
    if (net_ip_sockets[NETSRC_CLIENT] == INVALID_SOCKET) {
        int port = FirstPort({{"ip_clientport", "0"}, {"clientport", "31501"}}, PORT_CLIENT);
        // Nobody has to know the client's port in advance, so with nothing set the system may
        // choose it.
        if (!port) port = -1;
        net_ip_sockets[NETSRC_CLIENT] = UDP_OpenSocket(ip->text, port);
        // The wanted port may be taken, for example by a second client on the same machine, so any
        // free port is tried next. When that was already the request, repeating it would gain
        // nothing.
        if (net_ip_sockets[NETSRC_CLIENT] == INVALID_SOCKET && port != -1)
            net_ip_sockets[NETSRC_CLIENT] = UDP_OpenSocket(ip->text, -1);
    }
}

// Same steps as OpenIp, but a failure is never fatal, even on a dedicated server.
void OpenIpx() {
    if (net_ipx_sockets[NETSRC_SERVER] == INVALID_SOCKET) {
        int port = FirstPort({{"ipx_hostport", "0"}, {"hostport", "0"}, {"port", "31510"}}, PORT_SERVER);
        if (!port) port = PORT_SERVER;
        net_ipx_sockets[NETSRC_SERVER] = IPX_Socket(port);
    }
    if (Dedicated()) return;
    if (net_ipx_sockets[NETSRC_CLIENT] == INVALID_SOCKET) {
        int port = FirstPort({{"ipx_clientport", "0"}, {"clientport", "31501"}}, PORT_CLIENT);
        if (!port) port = -1;
        net_ipx_sockets[NETSRC_CLIENT] = IPX_Socket(port);
        if (net_ipx_sockets[NETSRC_CLIENT] == INVALID_SOCKET && port != -1)
            net_ipx_sockets[NETSRC_CLIENT] = IPX_Socket(-1);
    }
}

// Reads one datagram from a socket. 1: a packet is in message; 0: nothing
// (or it was dropped).
int ReadSocket(SOCKET s, NetAddress* from, SizeBuffer* message) {
    // Lets NET_GetPacket ask for both protocols without checking which of them are open.
    if (s == INVALID_SOCKET) return 0;
    SockStorage storage{};
    auto* address = &storage.generic;
    int address_length = sizeof storage;
    const int got =
        WS_recvfrom(s, reinterpret_cast<char*>(message->data), message->max_size, 0, address, &address_length);
    if (got == SOCKET_ERROR) {
        // Kept in a local because the branches below compare it several times and a further socket
        // call could change the library's value.
        const int err = LastError();
        if (err == WSAEWOULDBLOCK) return 0;
        // A datagram larger than the buffer: the sender is known, the
        // packet is not ours to read. A peer must not be able to break the
        // frame with it, so it is dropped like any oversize packet.
        if (err == WSAEMSGSIZE) {
            *from = FromSockAddress(storage);
            ReportOversize(*from);
            return 0;
        }
        // A port-unreachable report for an earlier send says nothing about
        // this socket; the next read goes on normally.
        if (err == WSAECONNRESET) return 0;
        if (Dedicated()) {
            Com_Print("NET_GetPacket: %s", NET_ErrorText());
            return 0;
        }
        // Control must not return from this call: got holds SOCKET_ERROR here, and the lines below
        // would store it as a packet length.
        Com_RaiseError(ERROR_ABORT_GAME, "NET_GetPacket: %s", NET_ErrorText());
    }
    *from = FromSockAddress(storage);
    // A full buffer may hold a datagram that was cut to fit, and the two cases look alike. With
    // max_size 1400, 1399 bytes are accepted and 1400 are dropped.
    if (got >= message->max_size) {
        ReportOversize(*from);
        return 0;
    }
    message->cur_size = got;
    return 1;
}

}  // namespace

// ---- Start-up and switching ----------------------------------------------------------------

void NET_Startup() {
    // Must run before any socket is opened. It opens none itself; that is left to NET_Enable.
    WSADATA data;
    if (WSAStartup(WS_VERSION_1_1, &data) != 0) Com_RaiseError(ERROR_FATAL, "Winsock initialization failed.");
    Com_Print("Winsock Initialized\n");
    // The first two rows also store the variable's pointer, which NET_Enable reads. net_shownet is
    // only registered.
    const CvarRow variables[] = {
        {"noudp", "0", CVAR_WRITE_PROTECTED, &net_noudp},
        {"noipx", "0", CVAR_WRITE_PROTECTED, &net_noipx},
        {"net_shownet", "0", 0},
    };
    Cvar_RegisterRows(variables, Cvar_FindOrCreate);
}

// Closes the sockets while the library is still running, and only then releases it. NET_Enable(0)
// also resets the state, so a later start can switch multiplayer on again.
void NET_Shutdown() {
    NET_Enable(0);
    WSACleanup();
    // A later start hears every host afresh.
    for (AddressBudget& entry : net_oversize_budget.entries) entry = AddressBudget{};
    // Only the per-host records are cleared. The table's burst, refill time and callback come from
    // its initialiser and must survive for the next start.
    net_oversize_budget.overflow = AddressBudget{};
}

void NET_Enable(int multiplayer) {
    // Reduces the argument to 0 or 1, so that 1 followed by 5 counts as no change.
    multiplayer = multiplayer ? 1 : 0;
    if (multiplayer == net_multiplayer) return;
    // Stored before anything opens, so a socket that failed is not tried again by another
    // NET_Enable(1); it takes a switch to 0 and back.
    net_multiplayer = multiplayer;
    if (!multiplayer) {
        for (int side = 0; side < 2; side++) {
            CloseSocket(&net_ip_sockets[side]);
            CloseSocket(&net_ipx_sockets[side]);
        }
        return;
    }
    // noudp and noipx are looked at only here, so a change to them has no effect until multiplayer
    // is switched off and on.
    if (!net_noudp || net_noudp->value == 0) OpenIp();
    if (!net_noipx || net_noipx->value == 0) OpenIpx();
}

SOCKET UDP_OpenSocket(const char* interface_text, int port) {
    const SOCKET s = OpenDatagramSocket("UDP_OpenSocket", WS_AF_INET, WS_IPPROTO_UDP);
    if (s == INVALID_SOCKET) return INVALID_SOCKET;
    WS_sockaddr_in address{};
    // Str_ICompare gives 0 for equal texts, so "localhost" in any letter case means all interfaces
    // here, not the loopback address.
    if (!interface_text || !interface_text[0] || !Str_ICompare(interface_text, "localhost")) {
        address.sin_family = WS_AF_INET;
        address.sin_addr.s_addr = WS_INADDR_ANY;
    } else if (!NET_ParseSockAddress(interface_text, &address)) {
        Com_Print("WARNING: UDP_OpenSocket: bind: %s\n", NET_ErrorText());
        WS_closesocket(s);
        return INVALID_SOCKET;
    }
    address.sin_port = PortToNet(port);
    if (WS_bind(s, reinterpret_cast<const WS_sockaddr*>(&address), sizeof address) == SOCKET_ERROR) {
        Com_Print("WARNING: UDP_OpenSocket: bind: %s\n", NET_ErrorText());
        WS_closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// Network and node number stay zero in the bind address; only the socket number is chosen, where
// -1 means any.
SOCKET IPX_Socket(int port) {
    const SOCKET s = OpenDatagramSocket("IPX_Socket", WS_AF_IPX, WS_NSPROTO_IPX);
    if (s == INVALID_SOCKET) return INVALID_SOCKET;
    WS_sockaddr_ipx address{};
    address.sa_family = WS_AF_IPX;
    address.sa_socket = PortToNet(port);
    if (WS_bind(s, reinterpret_cast<const WS_sockaddr*>(&address), sizeof address) == SOCKET_ERROR) {
        Com_Print("WARNING: IPX_Socket: bind: %s\n", NET_ErrorText());
        WS_closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// Asks the system instead of the variables, because the real port is not known otherwise when the
// socket was bound to any port.
int NET_SocketPort(NETSRC side) {
    const SOCKET s = net_ip_sockets[side];
    if (s == INVALID_SOCKET) return 0;
    WS_sockaddr_in address{};
    int length = sizeof address;
    if (WS_getsockname(s, reinterpret_cast<WS_sockaddr*>(&address), &length) == SOCKET_ERROR) return 0;
    return WS_ntohs(address.sin_port);
}

// ---- Packets ----------------------------------------------------------------------------------

int NET_GetPacket(NETSRC side, NetAddress* from, SizeBuffer* message) {
    // Loopback comes first, then IP, then IPX, and the first source with a packet ends the call.
    // Each call delivers at most one packet, so a caller that wants them all has to repeat it.
    if (GetLoopbackPacket(side, from, message)) return 1;
    if (ReadSocket(net_ip_sockets[side], from, message)) return 1;
    if (ReadSocket(net_ipx_sockets[side], from, message)) return 1;
    return 0;
}

void NET_SendPacket(NETSRC side, int length, const void* data, NetAddress to) {
    SOCKET s;
    switch (to.kind) {
        case NETADR_LOOPBACK:
            SendLoopbackPacket(side, length, data);
            return;
        // Broadcasts leave through the same socket as ordinary packets of their protocol; only the
        // target address differs.
        case NETADR_IP:
        case NETADR_BROADCAST:
            s = net_ip_sockets[side];
            break;
        case NETADR_IPX:
        case NETADR_BROADCAST_IPX:
            s = net_ipx_sockets[side];
            break;
        default:
            // No socket has been chosen on this path, so the error must not return to the code
            // below.
            Com_RaiseError(ERROR_FATAL, "NET_SendPacket: bad address type");
    }
    // With multiplayer off, or the protocol disabled or failed to open, the packet is silently
    // dropped.
    if (s == INVALID_SOCKET) return;

    SockStorage storage;
    int address_length = 0;
    ToSockAddress(to, &storage, &address_length);
    const WS_sockaddr* address = &storage.generic;
    if (WS_sendto(s, static_cast<const char*>(data), length, 0, address, address_length) != SOCKET_ERROR) return;

    const int err = LastError();
    // The system has no room for the datagram right now. It is lost, as it could be on the
    // network, and is not sent again.
    if (err == WSAEWOULDBLOCK) return;
    const bool broadcast = to.kind == NETADR_BROADCAST || to.kind == NETADR_BROADCAST_IPX;
    // A broadcast with no usable network is expected on a machine that is offline, so it is not
    // reported.
    if (err == WSAEADDRNOTAVAIL && broadcast) return;
    // From here on the error is real. A dedicated server, or the patch flag, prints it and goes
    // on; otherwise an unavailable address is only a developer message, and anything else aborts
    // the game.
    if (Dedicated() || net_patch.flags.send_error_goes_on) {
        Com_Print("NET_SendPacket ERROR: %s\n", NET_ErrorText());
    } else if (err == WSAEADDRNOTAVAIL) {
        Com_DevPrint("NET_SendPacket Warning: %s : %s\n", NET_ErrorText(), NET_AddressText(to));
    } else {
        Com_RaiseError(ERROR_ABORT_GAME, "NET_SendPacket ERROR: %s\n", NET_ErrorText());
    }
}

// Lets a dedicated server sleep between frames. Only the IP socket is watched, so an IPX packet
// does not end the wait early.
void NET_WaitForPacket(int msec) {
    const SOCKET s = net_ip_sockets[NETSRC_SERVER];
    if (s == INVALID_SOCKET || !Dedicated()) return;
    WS_fd_set readable;
    WS_FD_ZERO(&readable);
    WS_FD_SET(s, &readable);
    WS_timeval timeout;
    // A negative time becomes a poll that returns at once.
    if (msec < 0) msec = 0;
    // The time is split into seconds and microseconds: 1500 ms gives 1 and 500000.
    timeout.tv_sec = msec / 1000;
    timeout.tv_usec = (msec % 1000) * 1000;
    // The result is ignored because a packet, a timeout and an error all just end the wait.
    // Reading is left to NET_GetPacket.
    WS_select(static_cast<int>(s + 1), &readable, nullptr, nullptr, &timeout);
}
