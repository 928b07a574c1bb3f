// Packets per second through the network channel: client and server in one
// process over the loopback queues, and over UDP sockets on 127.0.0.1.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "engine/foundation/cvar.h"
#include "engine/foundation/msg.h"
#include "engine/foundation/net.h"
#include "engine/foundation/netchan.h"
#include "engine/foundation/zone.h"

namespace {

constexpr int kUnreliable = 200;  // a typical frame's worth of unreliable data

struct Endpoints {
    NetChannel client;
    NetChannel server;
    uint8_t payload[kUnreliable];
    uint8_t data[MAX_MSGLEN];
    SizeBuffer message;
};

void StartNetwork() {
    static bool started = false;
    if (started) return;
    started = true;
    Z_Init();
    Cvar_FindOrCreate("dedicated", "0", 0);
    NET_Startup();
    Netchan_RegisterVariables();
}

// One packet from `from` read and accepted by `to`. Polls: a UDP datagram
// may need a moment to be queued on the receiving socket.
bool Receive(Endpoints& e, NETSRC side, NetChannel* to) {
    NetAddress sender;
    for (int tries = 0; tries < 1000000; tries++) {
        if (NET_GetPacket(side, &sender, &e.message)) return Netchan_Accept(to, &e.message) == 1;
    }
    return false;
}

void Exchange(benchmark::State& state, Endpoints& e) {
    SZ_Setup(&e.message, e.data, sizeof e.data);
    std::memset(e.payload, 0x5a, sizeof e.payload);
    int64_t packets = 0;
    int n = 0;
    for (auto _ : state) {
        // Reliable data now and then, as commands and configstrings are.
        if (++n % 8 == 0 && !e.server.reliable_length)
            Msg_WriteString(&e.server.message, "configstring 12 \"models/thing.mdl\"");
        Netchan_Send(&e.client, 40, e.payload);
        if (!Receive(e, NETSRC_SERVER, &e.server)) {
            state.SkipWithError("client packet lost");
            break;
        }
        Netchan_Send(&e.server, kUnreliable, e.payload);
        if (!Receive(e, NETSRC_CLIENT, &e.client)) {
            state.SkipWithError("server packet lost");
            break;
        }
        packets += 2;
    }
    state.SetItemsProcessed(packets);
    state.counters["packets_per_s"] = benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kIsRate);
}

void BM_NetchanLoopback(benchmark::State& state) {
    StartNetwork();
    NET_Enable(0);
    static Endpoints e;
    NetAddress loop{};
    loop.kind = NETADR_LOOPBACK;
    Netchan_Open(NETSRC_CLIENT, &e.client, loop, 1);
    Netchan_Open(NETSRC_SERVER, &e.server, loop, 1);
    Exchange(state, e);
}
BENCHMARK(BM_NetchanLoopback);

void BM_NetchanUdp(benchmark::State& state) {
    StartNetwork();
    // Any free ports: the server's is picked by the system through a
    // throw-away socket, the client's by "any port".
    const SOCKET probe = UDP_OpenSocket("", -1);
    WS_sockaddr_in bound{};
    int length = sizeof bound;
    WS_getsockname(probe, reinterpret_cast<WS_sockaddr*>(&bound), &length);
    WS_closesocket(probe);
    Cvar_SetForced("ip_hostport", std::to_string(WS_ntohs(bound.sin_port)).c_str());
    Cvar_SetForced("clientport", "0");
    NET_Enable(1);

    static Endpoints e;
    NetAddress to_server{}, to_client{};
    NET_ParseAddress(("127.0.0.1:" + std::to_string(NET_SocketPort(NETSRC_SERVER))).c_str(), &to_server);
    NET_ParseAddress(("127.0.0.1:" + std::to_string(NET_SocketPort(NETSRC_CLIENT))).c_str(), &to_client);
    Netchan_Open(NETSRC_CLIENT, &e.client, to_server, 1);
    Netchan_Open(NETSRC_SERVER, &e.server, to_client, 1);
    Exchange(state, e);
    NET_Enable(0);
}
BENCHMARK(BM_NetchanUdp);

}  // namespace
