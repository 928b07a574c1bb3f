// The network channel: header layout, reliable resend rules, refusal of
// stale and malformed packets, connectionless packets, and a long run over a
// link that drops, duplicates and reorders packets.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/msg.h"
#include "engine/foundation/net.h"
#include "engine/foundation/foundation_testing.h"
#include "engine/foundation/netchan.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"
#include "platform/sys.h"
#include "platform/platform_testing.h"

namespace {

std::string g_console;
void RecordConsole(const char* text) {
    g_console += text;
}

uint32_t g_clock_ms = 0;
uint32_t TestClock() {
    return g_clock_ms;
}

using Bytes = std::vector<uint8_t>;

NetAddress Loopback() {
    NetAddress a{};
    a.kind = NETADR_LOOPBACK;
    return a;
}

uint32_t Long(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Takes the packet the last send put into a side's loopback queue.
bool Take(NETSRC side, Bytes* out) {
    uint8_t data[MAX_MSGLEN];
    SizeBuffer m;
    SZ_Setup(&m, data, sizeof data);
    NetAddress from;
    if (!NET_GetPacket(side, &from, &m)) return false;
    out->assign(data, data + m.cur_size);
    return true;
}

// Hands a packet to a channel as its owner would after reading it.
int Deliver(NetChannel* chan, const Bytes& packet) {
    uint8_t data[MAX_MSGLEN];
    SizeBuffer m;
    SZ_Setup(&m, data, sizeof data);
    SZ_Append(&m, packet.data(), static_cast<int>(packet.size()));
    return Netchan_Accept(chan, &m);
}

// A packet as the other side would build it.
Bytes Header(uint32_t sequence, uint32_t ack, bool reliable, bool reliable_ack, bool qport = false) {
    Bytes b;
    const uint32_t words[2] = {sequence | (reliable ? 0x80000000u : 0), ack | (reliable_ack ? 0x80000000u : 0)};
    for (uint32_t w : words)
        for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
    if (qport) {
        b.push_back(0x34);
        b.push_back(0x12);
    }
    return b;
}

class NetchanTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_console.clear();
        // The clock's low 16 bits at start-up become the default qport.
        g_clock_ms = 0x12341234u;
        Sys_SetClock(TestClock);
        Z_Init();
        Com_Seams().con_add_text = RecordConsole;
        Cvar_FindOrCreate("dedicated", "0", CVAR_WRITE_PROTECTED);
        NET_Startup();
        Netchan_RegisterVariables();
        // Client and server in one process, talking through the loopback queues.
        Netchan_Open(NETSRC_CLIENT, &client, Loopback(), 4660);
        Netchan_Open(NETSRC_SERVER, &server, Loopback(), 4660);
    }
    void TearDown() override {
        NET_Shutdown();
        Sys_SetClock(nullptr);
    }

    // Client sends; returns the packet as the server side receives it.
    Bytes ClientSend(const std::string& unreliable = "") {
        Netchan_Send(&client, static_cast<int>(unreliable.size()), unreliable.data());
        Bytes b;
        EXPECT_TRUE(Take(NETSRC_SERVER, &b));
        return b;
    }
    static bool HasReliable(const Bytes& packet) { return Long(packet, 0) & 0x80000000u; }

    NetChannel client;
    NetChannel server;
};

// ---- Layout --------------------------------------------------------------------------

TEST_F(NetchanTest, RegistersItsVariablesWithAClockBasedQport) {
    EXPECT_STREQ(Cvar_String("qport"), "4660");
    EXPECT_NE(Cvar_Find("showpackets"), nullptr);
    EXPECT_NE(Cvar_Find("showdrop"), nullptr);
    EXPECT_TRUE(Cvar_Find("qport")->flags & CVAR_WRITE_PROTECTED);
}

TEST_F(NetchanTest, OnlyClientPacketsCarryTheQportAfterTheHeader) {
    Msg_WriteString(&client.message, "rel");
    const Bytes up = ClientSend("un");
    const Bytes expected_up = {0x01, 0x00, 0x00, 0x80,  // sequence 1, reliable block follows
                               0x00, 0x00, 0x00, 0x00,  // nothing received yet
                               0x34, 0x12,              // the qport variable
                               'r',  'e',  'l',  0,    'u', 'n'};
    EXPECT_EQ(up, expected_up);

    Netchan_Send(&server, 3, "abc");
    Bytes down;
    ASSERT_TRUE(Take(NETSRC_CLIENT, &down));
    const Bytes expected_down = {0x01, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c'};
    EXPECT_EQ(down, expected_down);

    // The server reads past the qport: the read position is at the block.
    uint8_t data[MAX_MSGLEN];
    SizeBuffer m;
    SZ_Setup(&m, data, sizeof data);
    SZ_Append(&m, up.data(), static_cast<int>(up.size()));
    ASSERT_EQ(Netchan_Accept(&server, &m), 1);
    EXPECT_STREQ(Msg_ReadString(&m), "rel");
    EXPECT_EQ(server.incoming_sequence, 1);
    EXPECT_EQ(server.incoming_reliable_sequence, 1);
}

TEST_F(NetchanTest, OpenStartsAtSequenceOneAndStampsTheClock) {
    g_clock_ms += 4000;
    Sys_ElapsedMs();
    Netchan_Open(NETSRC_CLIENT, &client, Loopback(), 77);
    EXPECT_EQ(client.outgoing_sequence, 1);
    EXPECT_EQ(client.qport, 77);
    EXPECT_EQ(client.last_received, Sys_CurrentTime());
    EXPECT_TRUE(client.message.allow_overflow);
    EXPECT_TRUE(client.download_message.allow_overflow);
    EXPECT_EQ(client.message.max_size, MAX_RELIABLE);
}

// ---- Reliable resend --------------------------------------------------------------------

TEST_F(NetchanTest, ReliableBlockIsResentOnlyAfterALaterPacketIsAcknowledgedWithTheOldBit) {
    Msg_WriteString(&client.message, "block");
    EXPECT_TRUE(HasReliable(ClientSend()));   // sequence 1 carries it
    EXPECT_FALSE(HasReliable(ClientSend()));  // 2: still waiting for an answer
    EXPECT_FALSE(HasReliable(ClientSend()));  // 3

    // The server answers having seen sequence 2 only (the block was lost);
    // the channel counts the block as sent with the following sequence, so
    // that answer is not yet proof of loss.
    ASSERT_EQ(Deliver(&client, Header(1, 2, false, false)), 1);
    EXPECT_FALSE(Netchan_ReliablePending(&client));
    EXPECT_FALSE(HasReliable(ClientSend()));  // 4

    // An answer to sequence 3 with the old bit: the block goes again, once.
    ASSERT_EQ(Deliver(&client, Header(2, 3, false, false)), 1);
    EXPECT_TRUE(HasReliable(ClientSend()));                      // 5, counted as sent at 6
    EXPECT_FALSE(HasReliable(ClientSend()));                     // 6: never twice in a row on the same answer
    ASSERT_EQ(Deliver(&client, Header(3, 6, false, false)), 1);  // not past 6 yet
    EXPECT_FALSE(HasReliable(ClientSend()));                     // 7

    // Every later answer with the old bit sends it again.
    ASSERT_EQ(Deliver(&client, Header(4, 7, false, false)), 1);
    EXPECT_TRUE(HasReliable(ClientSend()));   // 8, counted as sent at 9
    EXPECT_FALSE(HasReliable(ClientSend()));  // 9
    EXPECT_FALSE(HasReliable(ClientSend()));  // 10
    ASSERT_EQ(Deliver(&client, Header(5, 10, false, false)), 1);
    EXPECT_TRUE(HasReliable(ClientSend()));  // 11

    // The block's bit comes back: it arrived, nothing is pending any more.
    ASSERT_EQ(Deliver(&client, Header(6, 11, false, true)), 1);
    EXPECT_EQ(client.reliable_length, 0);
    EXPECT_FALSE(Netchan_ReliablePending(&client));
    EXPECT_FALSE(HasReliable(ClientSend()));
}

TEST_F(NetchanTest, NewReliableDataWaitsWhileABlockIsPending) {
    Msg_WriteString(&client.message, "first");
    Bytes p = ClientSend();
    ASSERT_TRUE(HasReliable(p));
    Msg_WriteString(&client.message, "second");
    p = ClientSend();
    EXPECT_FALSE(HasReliable(p));
    EXPECT_EQ(client.message.cur_size, 7);  // still gathered, not sent
    EXPECT_EQ(std::string(reinterpret_cast<char*>(client.reliable_data)), "first");

    ASSERT_EQ(Deliver(&client, Header(1, 2, false, true)), 1);  // "first" arrived
    p = ClientSend();
    ASSERT_TRUE(HasReliable(p));
    EXPECT_EQ(std::string(p.begin() + 10, p.end() - 1), "second");
    EXPECT_EQ(client.message.cur_size, 0);
}

TEST_F(NetchanTest, UnreliableDataThatDoesNotFitBesideTheBlockIsLeftOut) {
    const std::string block(1000, 'r'), big(500, 'u'), small(300, 's');
    SZ_Append(&client.message, block.data(), static_cast<int>(block.size()));
    Bytes p = ClientSend(big);
    EXPECT_EQ(p.size(), 10u + block.size());
    p = ClientSend(big);  // no block this time: it fits
    EXPECT_EQ(p.size(), 10u + big.size());
    Netchan_Send(&client, MAX_MSGLEN, std::string(MAX_MSGLEN, 'x').data());
    ASSERT_TRUE(Take(NETSRC_SERVER, &p));
    EXPECT_EQ(p.size(), 10u);  // larger than any packet: header only
}

TEST_F(NetchanTest, OverflowedReliableDataFailsTheChannelAndSendsNothing) {
    const std::string chunk(1000, 'r');
    SZ_Append(&client.message, chunk.data(), static_cast<int>(chunk.size()));
    SZ_Append(&client.message, chunk.data(), static_cast<int>(chunk.size()));  // past 1384
    EXPECT_TRUE(client.message.overflowed);
    g_console.clear();
    Netchan_Send(&client, 2, "un");
    EXPECT_EQ(client.failed, 1);
    EXPECT_EQ(g_console, "loopback:Outgoing message overflow\n");
    Bytes p;
    EXPECT_FALSE(Take(NETSRC_SERVER, &p));
    EXPECT_EQ(client.outgoing_sequence, 1);
}

// ---- Accepting ------------------------------------------------------------------------------

TEST_F(NetchanTest, StaleDuplicateAndGappedSequences) {
    Cvar_SetForced("showdrop", "1");
    ASSERT_EQ(Deliver(&client, Header(6, 0, false, false)), 1);
    g_console.clear();
    ASSERT_EQ(Deliver(&client, Header(10, 0, false, false)), 1);
    EXPECT_EQ(client.dropped, 3);
    EXPECT_EQ(g_console, "loopback:Dropped 3 packets at 10\n");

    NetChannel before;
    std::memcpy(&before, &client, sizeof client);
    g_console.clear();
    EXPECT_EQ(Deliver(&client, Header(10, 4, true, true)), 0);  // same sequence again
    EXPECT_EQ(Deliver(&client, Header(7, 4, true, true)), 0);   // older
    EXPECT_EQ(g_console, "loopback:Out of order packet 10 at 10\nloopback:Out of order packet 7 at 10\n");
    EXPECT_EQ(std::memcmp(&before, &client, sizeof client), 0);  // refused without any other effect
}

TEST_F(NetchanTest, PacketsShorterThanTheHeaderAreRefused) {
    const Bytes full_client = Header(5, 0, true, true);
    const Bytes full_server = Header(5, 0, true, true, true);
    for (size_t n = 0; n < full_client.size(); n++) {
        EXPECT_EQ(Deliver(&client, Bytes(full_client.begin(), full_client.begin() + n)), 0) << n;
    }
    for (size_t n = 0; n < full_server.size(); n++) {
        EXPECT_EQ(Deliver(&server, Bytes(full_server.begin(), full_server.begin() + n)), 0) << n;
    }
    EXPECT_EQ(client.incoming_sequence, 0);
    EXPECT_EQ(server.incoming_sequence, 0);
    // The channel still takes the next good packet.
    EXPECT_EQ(Deliver(&client, full_client), 1);
    EXPECT_EQ(Deliver(&server, full_server), 1);
}

TEST_F(NetchanTest, ShowPacketsTracesSendsAndReceives) {
    Cvar_SetForced("showpackets", "1");
    Msg_WriteByte(&client.message, 9);
    g_console.clear();
    const Bytes p = ClientSend("ab");
    ASSERT_EQ(Deliver(&server, p), 1);
    EXPECT_EQ(g_console,
              "send   13 : s=1 reliable=1 ack=0 rack=0\n"
              "recv   13 : s=1 reliable=1 ack=0 rack=0\n");
    g_console.clear();
    ASSERT_EQ(Deliver(&server, ClientSend()), 1);
    EXPECT_EQ(g_console, "send   10 : s=2 ack=0 rack=0\nrecv   10 : s=2 ack=0 rack=0\n");
}

// ---- Connectionless ---------------------------------------------------------------------------

TEST_F(NetchanTest, ConnectionlessPacketsStartWithMinusOne) {
    Netchan_PrintConnectionless(NETSRC_CLIENT, Loopback(), "getchallenge %d\n", 3);
    Bytes p;
    ASSERT_TRUE(Take(NETSRC_SERVER, &p));
    EXPECT_EQ(Long(p, 0), 0xffffffffu);
    EXPECT_EQ(std::string(p.begin() + 4, p.end()), "getchallenge 3\n");

    // Text is cut to what one packet holds.
    Netchan_PrintConnectionless(NETSRC_SERVER, Loopback(), "%s", std::string(3000, 'p').c_str());
    ASSERT_TRUE(Take(NETSRC_CLIENT, &p));
    EXPECT_EQ(p.size(), 4u + NETCHAN_CONNECTIONLESS_TEXT - 1);

    // Raw data that does not fit is not sent at all.
    const std::string too_big(MAX_MSGLEN - 3, 'z');
    Netchan_SendConnectionless(NETSRC_CLIENT, Loopback(), static_cast<int>(too_big.size()), too_big.data());
    EXPECT_FALSE(Take(NETSRC_SERVER, &p));
}

// ---- A lossy link ---------------------------------------------------------------------------

// Messages in the stream: 1 = reliable counter (4 bytes), 2 = unreliable
// filler (length byte and bytes). The stream is self-delimiting, as the
// engine's own message parser expects.
struct Endpoint {
    NetChannel* chan;
    NETSRC side;
    int next_to_queue = 0;  // reliable counter values written so far
    int next_expected = 0;  // counter value the peer must deliver next
    int duplicates_or_gaps = 0;
};

void ReadStream(SizeBuffer* m, Endpoint* receiver) {
    while (m->read_pos < m->cur_size) {
        const int kind = Msg_ReadByte(m);
        if (kind == 1) {
            const int value = Msg_ReadLong(m);
            if (value == receiver->next_expected)
                receiver->next_expected++;
            else
                receiver->duplicates_or_gaps++;
        } else if (kind == 2) {
            const int n = Msg_ReadByte(m);
            for (int i = 0; i < n; i++) Msg_ReadByte(m);
        } else {
            receiver->duplicates_or_gaps++;
            return;
        }
    }
}

struct InFlight {
    int due;
    uint64_t order;  // random tie-break so packets due together arrive shuffled
    Bytes data;
};

void RunLossyLink(uint32_t seed, int ticks, double drop, double duplicate, int max_delay) {
    NetChannel a, b;
    Netchan_Open(NETSRC_CLIENT, &a, Loopback(), 4660);
    Netchan_Open(NETSRC_SERVER, &b, Loopback(), 4660);
    Endpoint ends[2] = {{&a, NETSRC_CLIENT}, {&b, NETSRC_SERVER}};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<InFlight> wires[2];  // [i]: packets on their way to ends[i]
    int accepted = 0, refused = 0;

    const int total = ticks + 400;  // the last ticks run without loss to drain
    for (int tick = 0; tick < total; tick++) {
        const bool lossy = tick < ticks;
        for (int i = 0; i < 2; i++) {
            Endpoint& e = ends[i];
            // Gather reliable counters while there is room for them.
            const int burst = static_cast<int>(rng() % 4);
            for (int k = 0; k < burst && lossy && e.chan->message.cur_size + 5 <= e.chan->message.max_size - 5; k++) {
                Msg_WriteByte(&e.chan->message, 1);
                Msg_WriteLong(&e.chan->message, e.next_to_queue++);
            }
            uint8_t filler[64];
            const int n = static_cast<int>(rng() % 40);
            filler[0] = 2;
            filler[1] = static_cast<uint8_t>(n);
            for (int k = 0; k < n; k++) filler[2 + k] = static_cast<uint8_t>(rng());
            Netchan_Send(e.chan, n + 2, filler);
            EXPECT_EQ(e.chan->failed, 0);

            Bytes packet;
            ASSERT_TRUE(Take(static_cast<NETSRC>(e.side ^ 1), &packet));
            std::vector<InFlight>& wire = wires[i ^ 1];
            if (lossy && unit(rng) < drop) continue;
            const int copies = (lossy && unit(rng) < duplicate) ? 2 : 1;
            for (int c = 0; c < copies; c++) {
                const int delay = lossy ? static_cast<int>(rng() % (max_delay + 1)) : 0;
                wire.push_back({tick + delay, rng(), packet});
            }
        }
        for (int i = 0; i < 2; i++) {
            std::vector<InFlight>& wire = wires[i];
            std::vector<InFlight> due;
            auto split = std::partition(wire.begin(), wire.end(), [&](const InFlight& f) { return f.due > tick; });
            due.assign(split, wire.end());
            wire.erase(split, wire.end());
            std::sort(due.begin(), due.end(), [](const InFlight& x, const InFlight& y) { return x.order < y.order; });
            for (const InFlight& f : due) {
                uint8_t data[MAX_MSGLEN];
                SizeBuffer m;
                SZ_Setup(&m, data, sizeof data);
                SZ_Append(&m, f.data.data(), static_cast<int>(f.data.size()));
                if (Netchan_Accept(ends[i].chan, &m)) {
                    accepted++;
                    ReadStream(&m, &ends[i]);
                } else {
                    refused++;
                }
            }
        }
    }
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ends[i].duplicates_or_gaps, 0);
        // Everything the peer queued arrived, each once and in order.
        EXPECT_EQ(ends[i].next_expected, ends[i ^ 1].next_to_queue);
        EXPECT_GT(ends[i ^ 1].next_to_queue, ticks / 2);
    }
    EXPECT_GT(refused, ticks / 20);  // the link really did reorder and duplicate
    EXPECT_GT(accepted, ticks / 2);
}

TEST_F(NetchanTest, LossyLinkDeliversEveryReliableBlockOnceInOrder) {
    struct Case {
        uint32_t seed;
        int ticks;
        double drop, duplicate;
        int max_delay;
    };
    const Case cases[] = {
        {1, 5000, 0.20, 0.10, 3},
        {2, 5000, 0.05, 0.30, 8},
        {3, 3000, 0.50, 0.20, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        RunLossyLink(c.seed, c.ticks, c.drop, c.duplicate, c.max_delay);
    }
}

// ---- Over UDP ----------------------------------------------------------------------------------

int GetPacketWithin(NETSRC side, NetAddress* from, SizeBuffer* message) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    do {
        if (NET_GetPacket(side, from, message)) return 1;
        usleep(1000);
    } while (std::chrono::steady_clock::now() < deadline);
    return 0;
}

TEST_F(NetchanTest, PacketsFromAnUnknownSenderReachNoChannel) {
    {
        int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(probe);
        Cvar_SetForced("ip_hostport", std::to_string(ntohs(a.sin_port)).c_str());
        Cvar_SetForced("clientport", "0");
    }
    NET_Enable(1);
    NetAddress server_address{};
    ASSERT_TRUE(
        NET_ParseAddress(("127.0.0.1:" + std::to_string(NET_SocketPort(NETSRC_SERVER))).c_str(), &server_address));
    NetAddress client_address{};
    ASSERT_TRUE(
        NET_ParseAddress(("127.0.0.1:" + std::to_string(NET_SocketPort(NETSRC_CLIENT))).c_str(), &client_address));
    Netchan_Open(NETSRC_CLIENT, &client, server_address, 4660);
    Netchan_Open(NETSRC_SERVER, &server, client_address, 4660);

    // A stranger sends a well-formed channel packet with a high sequence.
    const int stranger = ::socket(AF_INET, SOCK_DGRAM, 0);
    const Bytes forged = Header(1000, 0, true, false, true);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(NET_SocketPort(NETSRC_SERVER)));
    ASSERT_EQ(::sendto(stranger, forged.data(), forged.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(forged.size()));
    ::close(stranger);
    Msg_WriteString(&client.message, "hello");
    Netchan_Send(&client, 0, nullptr);

    // The server's read loop hands a packet only to the channel whose remote
    // address it came from.
    int routed = 0, unknown = 0;
    for (int i = 0; i < 2; i++) {
        uint8_t data[MAX_MSGLEN];
        SizeBuffer m;
        SZ_Setup(&m, data, sizeof data);
        NetAddress from;
        ASSERT_EQ(GetPacketWithin(NETSRC_SERVER, &from, &m), 1);
        if (!NET_SameAddress(from, server.remote)) {
            unknown++;
            continue;
        }
        routed++;
        ASSERT_EQ(Netchan_Accept(&server, &m), 1);
        EXPECT_STREQ(Msg_ReadString(&m), "hello");
    }
    EXPECT_EQ(unknown, 1);
    EXPECT_EQ(routed, 1);
    EXPECT_EQ(server.incoming_sequence, 1);  // the forged sequence never touched it

    // And the answer comes back over the wire to the client's channel.
    Netchan_Send(&server, 4, "back");
    uint8_t data[MAX_MSGLEN];
    SizeBuffer m;
    SZ_Setup(&m, data, sizeof data);
    NetAddress from;
    ASSERT_EQ(GetPacketWithin(NETSRC_CLIENT, &from, &m), 1);
    ASSERT_TRUE(NET_SameAddress(from, client.remote));
    ASSERT_EQ(Netchan_Accept(&client, &m), 1);
    EXPECT_EQ(client.reliable_length, 0);  // the server's answer carried the block's bit
}

}  // namespace
