// The datagram layer: addresses and their text, loopback queues, and real
// UDP traffic over 127.0.0.1 through the socket stand-ins.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/common.h"
#include "support/command_layers.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/msg.h"
#include "engine/foundation/net.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/system.h"
#include "engine/foundation/foundation_testing.h"
#include "engine/foundation/zone.h"
#include "platform/sys.h"
#include "platform/platform_testing.h"

namespace {

// Both strings are filled through plain function pointers, which cannot carry state, so they are
// global. SetUp clears them, and tests that compare the whole console text clear it again just
// before the step they check.
std::string g_console;
std::string g_error_box;

void RecordConsole(const char* text) {
    g_console += text;
}
// Keeps the text of the latest box and drops the first argument, whereas RecordConsole adds up
// everything printed.
void RecordErrorBox(const char*, const char* text) {
    g_error_box = text;
}

// A plain BSD socket on the other end of the wire, so the engine's side is
// checked against something that does not share its code.
struct RawSocket {
    int fd = -1;
    // Port 0 lets the kernel choose. A failed bind is recorded in `bound` and is no test failure,
    // because some callers use the constructor to find out whether a port is taken.
    explicit RawSocket(int port = 0, bool any_address = false) {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(any_address ? INADDR_ANY : INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    // Closing gives the port back, so a port stays taken exactly as long as the object lives.
    ~RawSocket() { ::close(fd); }
    // A copy would close the same descriptor a second time, by when the number may belong to
    // another socket.
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    // Asks the kernel for the port in use, which is the only way to learn it after a bind to port
    // 0.
    int Port() const {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }
    void SendTo(int port, const void* data, size_t length) const {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        // A failed ASSERT leaves just this function, not the calling test, which goes on and then
        // fails for want of the packet.
        ASSERT_EQ(::sendto(fd, data, length, 0, reinterpret_cast<sockaddr*>(&a), sizeof a),
                  static_cast<ssize_t>(length));
    }
    // Waits up to two seconds for one datagram.
    std::string Receive(int* from_port = nullptr) const {
        // Without the timeout a lost datagram would hang the test instead of failing it.
        timeval tv{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[2048];
        sockaddr_in a{};
        socklen_t len = sizeof a;
        const ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&a), &len);
        // After a timeout this gives 0, since the address was zeroed beforehand.
        if (from_port) *from_port = ntohs(a.sin_port);
        // The marker keeps a timeout apart from an empty datagram, which would give an empty
        // string.
        return n < 0 ? std::string("<nothing>") : std::string(buf, static_cast<size_t>(n));
    }
    bool bound = false;
};

// A port nobody holds right now (the kernel's pick for an unbound socket).
int FreePort() {
    // Bound to all addresses, so the port is free on each of them. The socket closes on return,
    // after the port number has been read, and leaves the port open for the engine.
    RawSocket s(0, true);
    return s.Port();
}

// buf points at this object's own array, so a copy would still refer to the original's bytes.
// Text() goes by cur_size and needs no terminating zero.
struct Message {
    uint8_t data[MAX_MSGLEN];
    SizeBuffer buf;
    Message() { SZ_Setup(&buf, data, sizeof data); }
    std::string Text() const { return std::string(reinterpret_cast<const char*>(data), buf.cur_size); }
};

// Polls a side until a packet arrives (datagrams over loopback may take a
// moment to be queued).
int GetPacketWithin(NETSRC side, NetAddress* from, SizeBuffer* message) {
    // The steady clock is not moved by changes of the system time. The loop asks once before it
    // looks at the deadline, so a packet that is already queued costs no wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    do {
        if (NET_GetPacket(side, from, message)) return 1;
        usleep(1000);
    } while (std::chrono::steady_clock::now() < deadline);
    return 0;
}

// Zeroed apart from the kind, which is all that counts when loopback addresses are compared.
NetAddress Loopback() {
    NetAddress a{};
    a.kind = NETADR_LOOPBACK;
    return a;
}

// The two middle bytes stay 0 from the initialiser, giving 127.0.0.1. The port is kept in network
// order, as the engine stores it.
NetAddress LocalIp(int port) {
    NetAddress a{};
    a.kind = NETADR_IP;
    a.ip[0] = 127;
    a.ip[3] = 1;
    a.port = htons(static_cast<uint16_t>(port));
    return a;
}

// Brings the network layer up with multiplayer still off: no UDP socket exists until a test calls
// NET_Enable(1). Settings that decide ports or mode must therefore be forced before that call.
class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_console.clear();
        g_error_box.clear();
        RestartCommandLayers();
        // Hooked up before NET_Startup, so that its start message is recorded too.
        Com_Seams().con_add_text = RecordConsole;
        // Write-protected, which is why tests that need a dedicated server change it with
        // Cvar_SetForced.
        Cvar_FindOrCreate("dedicated", "0", CVAR_WRITE_PROTECTED);
        NET_Startup();
    }
    void TearDown() override { NET_Shutdown(); }

    // Server on a free port, client on any port: safe beside other tests.
    static void UsePrivatePorts() {
        // The server gets a known free port, which the tests compare with the one really opened.
        // Both client variables are forced to 0, so that the default client port is not used and
        // the system picks one.
        Cvar_SetForced("ip_hostport", std::to_string(FreePort()).c_str());
        Cvar_SetForced("ip_clientport", "0");
        Cvar_SetForced("clientport", "0");
    }
};

// A network of the calling thread's own (a network namespace with only its
// loopback, brought up) for as long as it lives, where the system allows one
// (root); `own` false elsewhere. Sockets opened meanwhile stay in it.
struct OwnNetwork {
    // Descriptor of the network namespace the thread came from, needed to get back to it; -1 if it
    // could not be opened.
    int home = -1;
    bool own = false;
    OwnNetwork() {
        // The namespace belongs to the thread and not to the whole process, hence thread-self. The
        // descriptor must be taken before unshare, as afterwards the path leads to the new
        // namespace.
        home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        // Without the needed rights unshare fails and the thread stays where it was. `own` then
        // remains false, and the destructor just closes the descriptor.
        if (home < 0 || ::unshare(CLONE_NEWNET) != 0) return;
        own = true;
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq lo{};
        // The struct was zeroed and the last byte is left out, so the name stays terminated.
        std::strncpy(lo.ifr_name, "lo", IFNAMSIZ - 1);
        // The loopback of a new namespace starts out down, and nothing could be sent to 127.0.0.1.
        // The flags are read first, so that adding IFF_UP keeps the others.
        if (fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &lo) == 0) {
            lo.ifr_flags = static_cast<short>(lo.ifr_flags | IFF_UP);
            ::ioctl(fd, SIOCSIFFLAGS, &lo);
        }
        if (fd >= 0) ::close(fd);
    }
    ~OwnNetwork() {
        // Goes back before the descriptor is closed, since that descriptor is the way back. A
        // thread that never left has nothing to undo.
        if (own) ::setns(home, CLONE_NEWNET);
        if (home >= 0) ::close(home);
    }
    // A copy would switch back and close the descriptor twice.
    OwnNetwork(const OwnNetwork&) = delete;
    OwnNetwork& operator=(const OwnNetwork&) = delete;
};

// ---- Addresses ----------------------------------------------------------------------

TEST_F(NetTest, StartupAnnouncesItselfAndRegistersItsVariables) {
    // Searched for as a part of the text, so other start messages would not break the test.
    EXPECT_NE(g_console.find("Winsock Initialized\n"), std::string::npos);
    for (const char* name : {"noudp", "noipx", "net_shownet"}) EXPECT_NE(Cvar_Find(name), nullptr) << name;
    EXPECT_TRUE(Cvar_Find("noudp")->flags & CVAR_WRITE_PROTECTED);
}

TEST_F(NetTest, AddressTextsParseAndPrintBack) {
    struct Case {
        const char* text;
        NETADR_KIND kind;
        const char* printed;
    };
    // A missing port reads as 0. IPX texts are hexadecimal for network and node but decimal for
    // the port, and upper-case digits are printed back in lower case.
    const Case cases[] = {
        {"localhost", NETADR_LOOPBACK, "loopback"},
        {"127.0.0.1:31510", NETADR_IP, "127.0.0.1:31510"},
        {"10.1.2.3", NETADR_IP, "10.1.2.3:0"},
        {"192.168.200.17:65535", NETADR_IP, "192.168.200.17:65535"},
        {"localhost:27", NETADR_IP, "127.0.0.1:27"},  // only the bare word is the loopback address
        {"0a0b0c0d:010203a4b5c6:213", NETADR_IPX, "0a0b0c0d:010203a4b5c6:213"},
        {"0A0B0C0D:010203A4B5C6:9", NETADR_IPX, "0a0b0c0d:010203a4b5c6:9"},
    };
    for (const Case& c : cases) {
        NetAddress a;
        ASSERT_EQ(NET_ParseAddress(c.text, &a), 1) << c.text;
        EXPECT_EQ(a.kind, c.kind) << c.text;
        EXPECT_STREQ(NET_AddressText(a), c.printed) << c.text;
    }
    NetAddress a;
    ASSERT_EQ(NET_ParseAddress("127.0.0.1:31510", &a), 1);
    // 31510 is 0x7B16, so the bytes in memory are 7B 16 on any machine. A little-endian host that
    // read the field without ntohs would see 0x167B, which is 5755.
    EXPECT_EQ(a.port, htons(31510));  // stored in network order
    EXPECT_EQ(a.ip[0], 127);
    EXPECT_EQ(a.ip[3], 1);
}

TEST_F(NetTest, UnresolvableAddressTextsFail) {
    const std::string too_long(300, '1');
    const char* cases[] = {
        "nosuchhost.invalid",
        "nosuchhost.invalid:31510",
        "",
        "1.2.3.x",        // not a dotted address
        "1.2.3.4:70000",  // port out of range
        "1.2.3.4:-5",
        "0a0b0c0d:01020304050g:1",  // not hexadecimal
        too_long.c_str(),
    };
    for (const char* text : cases) {
        NetAddress a;
        a.kind = NETADR_IP;
        EXPECT_EQ(NET_ParseAddress(text, &a), 0) << text;
    }
    NetAddress a;
    // The classic inet_addr returns the same all-ones value for this address and for an error, so
    // a parser that goes by that value alone would refuse it.
    EXPECT_EQ(NET_ParseAddress("255.255.255.255:1", &a), 1);  // the all-ones address is still an address
}

TEST_F(NetTest, SameAddressComparesThePortAndSameHostDoesNot) {
    NetAddress a, b, c, ipx1, ipx2;
    ASSERT_TRUE(NET_ParseAddress("10.0.0.1:100", &a));
    ASSERT_TRUE(NET_ParseAddress("10.0.0.1:200", &b));
    ASSERT_TRUE(NET_ParseAddress("10.0.0.2:100", &c));
    ASSERT_TRUE(NET_ParseAddress("00000001:000000000001:5", &ipx1));
    ASSERT_TRUE(NET_ParseAddress("00000001:000000000001:6", &ipx2));
    NetAddress loop1 = Loopback(), loop2 = Loopback();
    loop2.port = 77;  // loopback addresses are equal whatever else they hold
    NetAddress bcast{};
    bcast.kind = NETADR_BROADCAST;

    struct Case {
        NetAddress x, y;
        int same_address, same_host;
    };
    // The last two columns are the address and host results. a and b share the IP but not the
    // port, so they give 0 and 1, and the IPX pair does the same. A broadcast address does not
    // even equal itself, and addresses of different kinds do not match.
    const Case cases[] = {
        {a, a, 1, 1},       {a, b, 0, 1},       {a, c, 0, 0},         {loop1, loop2, 1, 1},
        {ipx1, ipx2, 0, 1}, {ipx1, ipx1, 1, 1}, {bcast, bcast, 0, 0}, {a, loop1, 0, 0},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        EXPECT_EQ(NET_SameAddress(cases[i].x, cases[i].y), cases[i].same_address) << "case " << i;
        EXPECT_EQ(NET_SameHost(cases[i].x, cases[i].y), cases[i].same_host) << "case " << i;
    }
    EXPECT_EQ(NET_IsLoopback(loop1), 1);
    EXPECT_EQ(NET_IsLoopback(a), 0);
}

// ---- Error names --------------------------------------------------------------------

TEST_F(NetTest, ErrorTextNamesTheLastSocketError) {
    struct Case {
        int code;
        const char* name;
    };
    // A code without a name gives the same text as code 0, so "NO ERROR" does not prove that the
    // last call succeeded.
    const Case cases[] = {
        {WSAEWOULDBLOCK, "WSAEWOULDBLOCK"},
        {WSAEADDRINUSE, "WSAEADDRINUSE"},
        {WSANOTINITIALISED, "WSANOTINITIALISED"},
        {WSANO_DATA, "WSANO_DATA"},
        {WSAEHOSTUNREACH, "NO ERROR"},  // a code without a name
        {0, "NO ERROR"},
    };
    for (const Case& c : cases) {
        WSASetLastError(c.code);
        EXPECT_STREQ(NET_ErrorText(), c.name);
    }
}

TEST_F(NetTest, SystemErrorsArriveUnderTheirSocketLibraryNames) {
    // Holds its port on all addresses, so the engine's bind to the same port has to fail.
    RawSocket holder(0, true);
    const SOCKET s = UDP_OpenSocket("", holder.Port());
    EXPECT_EQ(s, INVALID_SOCKET);
    EXPECT_STREQ(NET_ErrorText(), "WSAEADDRINUSE");
    // The console was not cleared, so the startup line comes first. The whole text is compared,
    // which also rules out a second warning.
    EXPECT_EQ(g_console, "Winsock Initialized\nWARNING: UDP_OpenSocket: bind: WSAEADDRINUSE\n");

    const SOCKET open = UDP_OpenSocket("localhost", -1);
    ASSERT_NE(open, INVALID_SOCKET);
    char buf[16];
    // On a blocking socket this call would wait for good, so its return already shows that
    // UDP_OpenSocket set the non-blocking mode.
    EXPECT_EQ(WS_recvfrom(open, buf, sizeof buf, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_STREQ(NET_ErrorText(), "WSAEWOULDBLOCK");  // non-blocking, nothing waiting
    // Opened directly and not through NET_Enable, so the test closes it itself.
    WS_closesocket(open);

    EXPECT_EQ(WS_socket(WS_AF_IPX, WS_SOCK_DGRAM, WS_NSPROTO_IPX), INVALID_SOCKET);
    EXPECT_STREQ(NET_ErrorText(), "WSAEAFNOSUPPORT");
}

// ---- Loopback queues ----------------------------------------------------------------

TEST_F(NetTest, FiveLoopbackSendsLoseTheFirstAndDeliverTheRestInOrder) {
    // Four packets can wait per direction. The fifth send pushes out the oldest, "1", and the
    // reader goes on with "2".
    for (char c : std::string("12345")) NET_SendPacket(NETSRC_CLIENT, 1, &c, Loopback());
    Message m;
    NetAddress from;
    std::string got;
    while (NET_GetPacket(NETSRC_SERVER, &from, &m.buf)) {
        EXPECT_EQ(from.kind, NETADR_LOOPBACK);
        got += m.Text();
    }
    EXPECT_EQ(got, "2345");
    // The queues are separate: what the client sends is read by the server side and does not come
    // back to the sender.
    EXPECT_EQ(NET_GetPacket(NETSRC_CLIENT, &from, &m.buf), 0);  // nothing went the other way
}

TEST_F(NetTest, LoopbackCarriesBothDirectionsWithoutSockets) {
    // MAX_MSGLEN - 1 bytes is the longest payload the tests expect to arrive, here and over UDP.
    const std::string up = "client to server", down(MAX_MSGLEN - 1, 'd');
    NET_SendPacket(NETSRC_CLIENT, static_cast<int>(up.size()), up.data(), Loopback());
    NET_SendPacket(NETSRC_SERVER, static_cast<int>(down.size()), down.data(), Loopback());
    // Multiplayer is off: an IP destination has no socket and goes nowhere.
    NET_SendPacket(NETSRC_CLIENT, 3, "abc", LocalIp(FreePort()));
    Message m;
    NetAddress from;
    ASSERT_EQ(NET_GetPacket(NETSRC_SERVER, &from, &m.buf), 1);
    EXPECT_EQ(m.Text(), up);
    ASSERT_EQ(NET_GetPacket(NETSRC_CLIENT, &from, &m.buf), 1);
    EXPECT_EQ(m.Text(), down);
    EXPECT_EQ(NET_GetPacket(NETSRC_SERVER, &from, &m.buf), 0);
    // Port 0 stands for "no socket".
    EXPECT_EQ(NET_SocketPort(NETSRC_SERVER), 0);
    EXPECT_EQ(NET_SocketPort(NETSRC_CLIENT), 0);
}

TEST_F(NetTest, LoopbackRefusesPacketsLargerThanASlot) {
    std::vector<uint8_t> big(MAX_MSGLEN + 1, 7);
    // One byte more than MAX_MSGLEN. The packet is dropped whole and not cut to size, so the
    // server finds nothing.
    NET_SendPacket(NETSRC_CLIENT, static_cast<int>(big.size()), big.data(), Loopback());
    Message m;
    NetAddress from;
    EXPECT_EQ(NET_GetPacket(NETSRC_SERVER, &from, &m.buf), 0);
}

// ---- UDP ------------------------------------------------------------------------------

TEST_F(NetTest, ClientAndServerSocketsExchangeDatagramsOverLocalhost) {
    // Has to come before NET_Enable, which opens the sockets from these variables.
    UsePrivatePorts();
    NET_Enable(1);
    const int server_port = NET_SocketPort(NETSRC_SERVER);
    const int client_port = NET_SocketPort(NETSRC_CLIENT);
    ASSERT_EQ(server_port, static_cast<int>(Cvar_Value("ip_hostport")));
    ASSERT_NE(client_port, 0);

    NET_SendPacket(NETSRC_CLIENT, 5, "hello", LocalIp(server_port));
    Message m;
    NetAddress from;
    // Polled, because a datagram may not be queued yet when the send returns. The loopback tests
    // can ask just once.
    ASSERT_EQ(GetPacketWithin(NETSRC_SERVER, &from, &m.buf), 1);
    EXPECT_EQ(m.Text(), "hello");
    EXPECT_EQ(std::string(NET_AddressText(from)), "127.0.0.1:" + std::to_string(client_port));

    // Replies to the address taken from the packet, so this also checks that `from` can be used as
    // a destination as it stands.
    NET_SendPacket(NETSRC_SERVER, 5, "world", from);
    ASSERT_EQ(GetPacketWithin(NETSRC_CLIENT, &from, &m.buf), 1);
    EXPECT_EQ(m.Text(), "world");
    EXPECT_TRUE(NET_SameAddress(from, LocalIp(server_port)));

    // A plain socket on the same machine talks to the engine's server too.
    RawSocket peer;
    peer.SendTo(server_port, "ping", 4);
    ASSERT_EQ(GetPacketWithin(NETSRC_SERVER, &from, &m.buf), 1);
    EXPECT_EQ(m.Text(), "ping");
    // from.port is in network order, while Port() has already been converted.
    EXPECT_EQ(ntohs(from.port), peer.Port());
    NET_SendPacket(NETSRC_SERVER, 4, "pong", from);
    EXPECT_EQ(peer.Receive(), "pong");

    NET_Enable(0);
    EXPECT_EQ(NET_SocketPort(NETSRC_SERVER), 0);
    EXPECT_EQ(NET_SocketPort(NETSRC_CLIENT), 0);
}

TEST_F(NetTest, DefaultPortsAndTheClientFallbackToAnyPort) {
    // Another program on this machine (a server, another run of this test)
    // may hold the default ports for a while. Where the system allows it the
    // case runs in a network of its own, where nothing else holds them;
    // elsewhere it waits until both are free, however long that takes (the
    // test's own time limit stops a wait that never ends).
    const OwnNetwork network;
    for (;;) {
        // Both probes close at the end of each round, also on the break, so the ports are free
        // again when NET_Enable binds them.
        RawSocket probe_server(PORT_SERVER, true), probe_client(PORT_CLIENT, true);
        if (probe_server.bound && probe_client.bound) break;
        // Nobody else can hold a port in a namespace of the test's own, so waiting would not help
        // and the case fails at once.
        ASSERT_FALSE(network.own) << "the default game ports are held in a network of the test's own";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    NET_Enable(1);
    EXPECT_EQ(Cvar_Value("port"), PORT_SERVER);
    EXPECT_EQ(Cvar_Value("clientport"), PORT_CLIENT);
    EXPECT_EQ(NET_SocketPort(NETSRC_SERVER), PORT_SERVER);
    EXPECT_EQ(NET_SocketPort(NETSRC_CLIENT), PORT_CLIENT);
    for (const char* name :
         {"ip", "ip_hostport", "hostport", "port", "ip_clientport", "clientport", "ipx_hostport", "ipx_clientport"}) {
        ASSERT_NE(Cvar_Find(name), nullptr) << name;
        EXPECT_TRUE(Cvar_Find(name)->flags & CVAR_WRITE_PROTECTED) << name;
    }
    // A second socket on the same port could not be bound, so an unchanged port shows that the
    // open ones were kept.
    NET_Enable(1);  // already on: nothing changes
    EXPECT_EQ(NET_SocketPort(NETSRC_CLIENT), PORT_CLIENT);
    NET_Enable(0);

    // With the client port taken the client still gets a socket.
    RawSocket taken(PORT_CLIENT, true);
    ASSERT_TRUE(taken.bound);
    g_console.clear();
    NET_Enable(1);
    EXPECT_EQ(NET_SocketPort(NETSRC_SERVER), PORT_SERVER);
    const int fallback = NET_SocketPort(NETSRC_CLIENT);
    EXPECT_NE(fallback, 0);
    // The client tries its usual port first and then lets the system choose, so it ends up on
    // another one.
    EXPECT_NE(fallback, PORT_CLIENT);
    // Exactly one warning, for the failed first try; the server's bind and the client's second try
    // print nothing.
    EXPECT_EQ(g_console, "WARNING: UDP_OpenSocket: bind: WSAEADDRINUSE\n");
}

TEST_F(NetTest, ListenServerGoesOnWithoutATakenGamePort) {
    RawSocket taken(0, true);
    Cvar_SetForced("ip_hostport", std::to_string(taken.Port()).c_str());
    Cvar_SetForced("clientport", "0");
    g_console.clear();
    NET_Enable(1);
    // A listen server treats the taken port as a warning and still opens its client socket. The
    // dedicated server in the next test cannot do without the port and exits.
    EXPECT_EQ(NET_SocketPort(NETSRC_SERVER), 0);
    EXPECT_NE(NET_SocketPort(NETSRC_CLIENT), 0);
    // IPX is not available here and says nothing about it.
    EXPECT_EQ(g_console, "WARNING: UDP_OpenSocket: bind: WSAEADDRINUSE\n");
}

TEST_F(NetTest, DedicatedServerStopsWhenItsGamePortIsTaken) {
    RawSocket taken(0, true);
    Cvar_SetForced("ip_hostport", std::to_string(taken.Port()).c_str());
    Cvar_SetForced("dedicated", "1");
    // Turns the exit into a SysExitRequest exception, so that the test can catch it. Both hooks
    // must be in place before NET_Enable.
    Sys_SetExitThrows(true);
    Sys_SetErrorBox(RecordErrorBox);
    EXPECT_THROW(NET_Enable(1), SysExitRequest);
    // The operator learns which port and why.
    EXPECT_EQ(g_error_box, "Couldn't allocate dedicated server IP port " + std::to_string(taken.Port()) +
                               " (in use by another program, WSAEADDRINUSE)");
}

TEST_F(NetTest, NoUdpKeepsTheSocketsClosed) {
    UsePrivatePorts();
    // Forced before NET_Enable, so valid ports are set and the switch alone keeps both sockets
    // from being opened.
    Cvar_SetForced("noudp", "1");
    NET_Enable(1);
    EXPECT_EQ(NET_SocketPort(NETSRC_SERVER), 0);
    EXPECT_EQ(NET_SocketPort(NETSRC_CLIENT), 0);
}

TEST_F(NetTest, OversizePacketsAreDroppedWithAMessage) {
    UsePrivatePorts();
    NET_Enable(1);
    const int server_port = NET_SocketPort(NETSRC_SERVER);
    RawSocket peer;
    // Three sizes around the limit. Exactly MAX_MSGLEN is refused as well: a datagram that fills
    // the whole buffer cannot be told from one that was cut to fit it. One byte less is accepted.
    const std::string huge(3000, 'h'), full(MAX_MSGLEN, 'f'), fits(MAX_MSGLEN - 1, 'k');
    peer.SendTo(server_port, huge.data(), huge.size());
    peer.SendTo(server_port, full.data(), full.size());
    peer.SendTo(server_port, fits.data(), fits.size());
    // The next two calls ask once each, so the datagrams must already be queued by then.
    usleep(20000);

    Message m;
    NetAddress from;
    g_console.clear();
    // Each call takes one oversize packet off the socket, prints its line and returns 0 without
    // going on to the next, so 0 does not mean that the socket is empty.
    EXPECT_EQ(NET_GetPacket(NETSRC_SERVER, &from, &m.buf), 0);
    EXPECT_EQ(NET_GetPacket(NETSRC_SERVER, &from, &m.buf), 0);
    const std::string line = "Oversize packet from 127.0.0.1:" + std::to_string(peer.Port()) + "\n";
    EXPECT_EQ(g_console, line + line);
    ASSERT_EQ(GetPacketWithin(NETSRC_SERVER, &from, &m.buf), 1);
    EXPECT_EQ(m.Text(), fits);
}

TEST_F(NetTest, WaitForPacketReturnsWhenTheServerSocketIsReadable) {
    UsePrivatePorts();
    Cvar_SetForced("dedicated", "1");
    NET_Enable(1);
    EXPECT_EQ(NET_SocketPort(NETSRC_CLIENT), 0);  // a dedicated server has no client socket
    RawSocket peer;
    // Sent before the wait starts, so the wait should find the socket readable straight away.
    peer.SendTo(NET_SocketPort(NETSRC_SERVER), "x", 1);
    const auto start = std::chrono::steady_clock::now();
    NET_WaitForPacket(20000);
    // The wait may last 20 seconds, so coming back within 10 shows that the packet ended it and
    // not the timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    Message m;
    NetAddress from;
    EXPECT_EQ(NET_GetPacket(NETSRC_SERVER, &from, &m.buf), 1);
}

TEST_F(NetTest, SendingToAnUnknownAddressKindIsFatal) {
    Sys_SetExitThrows(true);
    Sys_SetErrorBox(RecordErrorBox);
    NetAddress bad{};
    // A value the send code has no case for. It must stop with an error and not drop the packet
    // silently.
    bad.kind = static_cast<NETADR_KIND>(9);
    EXPECT_THROW(NET_SendPacket(NETSRC_CLIENT, 1, "x", bad), SysExitRequest);
    EXPECT_EQ(g_error_box, "NET_SendPacket: bad address type");
}

}  // namespace
