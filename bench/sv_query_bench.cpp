// Query port costs.
//   BM_StatusAnswer        one "\status\" query on a server with 32 players and
//                          20 server-info keys: time per answer, bytes sent
//                          per answer (packets and their query ids included).
//   BM_RefusedDatagrams    100,000 queries from 10,000 senders against the
//                          per-sender and global budgets, clock held still
//                          (so nearly all are refused): time per datagram.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/foundation/cmd.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/zone.h"
#include "engine/server/server.h"
#include "engine/server/sv_query.h"
#include "platform/sys.h"
#include "platform/platform_testing.h"

namespace {

// Measures the two sides of the query port without a socket: composing an answer and turning
// senders away. For the answer, made-up variables and client slots stand in for a running server,
// and Query_Answer hands each packet to Count, which only adds up sizes in a Sent. For the
// refusals, made-up sender addresses go straight to Query_SenderAllowed while StillClock replaces
// the system clock.
constexpr int kPlayers = 32;
constexpr int kInfoKeys = 20;

struct Sent {
    int64_t bytes = 0;
    int64_t packets = 0;
};

void Count(const char*, int length, void* user) {
    Sent* sent = static_cast<Sent*>(user);
    sent->bytes += length;
    sent->packets += 1;
}

// The caller owns the slots; svs.clients only points at them, so they must outlive every query.
void StartServerState(std::unique_ptr<ClientSlot[]>* slots) {
    Z_Init();
    Cbuf_Create();
    Cvar_FindOrCreate("hostname", "Benchmark server with a name of some length", CVAR_SERVERINFO);
    Cvar_FindOrCreate("mapname", "sample", CVAR_SERVERINFO);
    Cvar_FindOrCreate("maxclients", "32", CVAR_SERVERINFO);
    for (int i = 3; i < kInfoKeys; ++i)   // with the three above: 20 keys
        Cvar_FindOrCreate(("key" + std::to_string(i)).c_str(), ("value" + std::to_string(i)).c_str(), CVAR_SERVERINFO);
    *slots = std::make_unique<ClientSlot[]>(kPlayers);
    for (int i = 0; i < kPlayers; ++i) {
        (*slots)[i].state = SLOT_SPAWNED;
        std::snprintf((*slots)[i].name, sizeof (*slots)[i].name, "Player number %d", i);
        (*slots)[i].ping = 40 + i;
    }
    svs.clients = slots->get();
    svs.max_clients = kPlayers;
}

void BM_StatusAnswer(benchmark::State& state) {
    std::unique_ptr<ClientSlot[]> slots;
    StartServerState(&slots);
    const QueryCallbacks callbacks{SV_QueryBasicReply, SV_QueryInfoReply, SV_QueryRulesReply, SV_QueryPlayersReply};
    Sent sent;
    QueryReply reply{};
    reply.send = Count;
    reply.user = &sent;
    for (auto _ : state) Query_Answer(&reply, "\\status\\", callbacks, nullptr, nullptr);
    state.counters["bytes_per_answer"] = double(sent.bytes) / double(state.iterations());
    state.counters["packets_per_answer"] = double(sent.packets) / double(state.iterations());
    // The slots are freed when this function returns, so the global pointer must be cleared first.
    svs.clients = nullptr;
    svs.max_clients = 0;
}
BENCHMARK(BM_StatusAnswer)->Unit(benchmark::kMicrosecond);

uint32_t g_still = 5000000;
uint32_t StillClock() { return g_still; }

void BM_RefusedDatagrams(benchmark::State& state) {
    constexpr int kDatagrams = 100000;
    constexpr int kSenders = 10000;
    Sys_SetClock(StillClock);
    // Reset once, outside the timed loop, so later passes meet the budgets the first pass has
    // already drawn on.
    Query_ResetLimits();
    int64_t refused = 0, total = 0;
    for (auto _ : state) {
        for (int i = 0; i < kDatagrams; ++i) {
            // 7919 shares no factor with 10000, so each run of 10,000 datagrams visits every
            // sender once in scattered order: 0, 7919, 5838 and so on. The largest product, about
            // 792 million, still fits an int.
            const int sender = (i * 7919) % kSenders;
            NetAddress from{};
            from.kind = NETADR_IP;
            from.ip[0] = 198;
            from.ip[1] = 18;
            // The sender number fills the last two bytes: 7919 becomes 30 and 239.
            from.ip[2] = uint8_t(sender >> 8);
            from.ip[3] = uint8_t(sender);
            // Ports run from 1024 to 51023. A sender comes back 10,000 datagrams later with
            // another port, so its queries differ in port but not in address.
            from.port = uint16_t(1024 + i % 50000);
            if (!Query_SenderAllowed(from)) ++refused;
        }
        total += kDatagrams;
    }
    state.SetItemsProcessed(total);
    state.counters["refused_share"] = double(refused) / double(total);
    Sys_SetClock(nullptr);
}
BENCHMARK(BM_RefusedDatagrams)->Unit(benchmark::kMillisecond);

}  // namespace
