// Query answers and the heartbeat text, without sockets: how replies are
// split into packets, the secure reply's cipher and Base64, whole records in
// the players text, the ration of answers per sender and overall, and the
// heartbeat text cut at a line end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/server/sv_query.h"
#include "fake_clients.h"
#include "platform/sys.h"
#include "platform/platform_testing.h"

namespace {

std::vector<std::string> g_packets;

// The packet is copied by its length, so it does not matter what the reply does with its buffer
// afterwards. The list is shared by the tests, and each one clears it before asking.
void Collect(const char* data, int length, void*) { g_packets.emplace_back(data, static_cast<size_t>(length)); }

QueryReply NewReply() {
    // All counters start at zero, so a reply filled without Query_Answer carries query number 0.
    QueryReply reply{};
    reply.send = Collect;
    return reply;
}

// A text of `length` characters made of "\k\vvvv" pairs, keys at even backslashes.
std::string Pairs(size_t length, size_t pair_length) {
    std::string text;
    while (text.size() < length) {
        // The key part "\\k\\" takes three characters and the value fills the rest, so keys start
        // at multiples of pair_length. Pairs(1351, 100) makes 14 pairs and cuts the last, whose
        // key starts at 1300, leaving 51 characters.
        std::string pair = "\\k\\" + std::string(pair_length - 3, 'v');
        text += pair;
    }
    text.resize(length);
    return text;
}

TEST(QueryReplyTest, AppendSplitsAtTheLimitAndBeforeAKey) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<size_t> packet_bodies;   // characters before "\queryid\" in each packet
    };
    const Case cases[] = {
        {"1349 fits", std::string(1349, 'a'), {1349}},
        // 1350 is not below the limit, but a text of at most 1350 still goes whole.
        {"1350 whole", std::string(1350, 'a'), {1350}},
        // 1351 must be cut: before the last key within the first 1350 characters.
        {"1351 cut before a key", Pairs(1351, 100), {1300, 51}},
        {"1399 cut before a key", Pairs(1399, 100), {1300, 99}},
        // The only key starts at offset 0: no place to cut, the text is dropped.
        {"offset 0 dropped", "\\k\\" + std::string(1400, 'v'), {}},
        {"no key at all dropped", std::string(1351, 'x'), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_packets.clear();
        QueryReply reply = NewReply();
        // Set by hand because Query_Answer, which counts the queries, is not used here. The
        // packets should then end in 7.1, 7.2 and so on.
        reply.query_count = 7;
        Query_Append(&reply, c.text);
        Query_Flush(&reply);
        // The dropped texts expect no packets at all, so flushing an empty reply must send
        // nothing.
        ASSERT_EQ(g_packets.size(), c.packet_bodies.size());
        for (size_t i = 0; i < g_packets.size(); ++i) {
            const std::string suffix = "\\queryid\\7." + std::to_string(i + 1);
            EXPECT_EQ(g_packets[i].size(), c.packet_bodies[i] + suffix.size());
            EXPECT_EQ(g_packets[i].substr(c.packet_bodies[i]), suffix);
            // The limit on the text leaves room for the ending: 1350 characters plus the 12 of
            // "\\queryid\\7.1" make 1362, and the whole packet must still fit the reply size.
            EXPECT_LE(g_packets[i].size(), static_cast<size_t>(QUERY_REPLY_SIZE));
        }
    }
}

TEST(QueryReplyTest, ATextThatDoesNotFitStartsTheNextPacket) {
    g_packets.clear();
    QueryReply reply = NewReply();
    Query_Append(&reply, std::string(1000, 'a'));
    Query_Append(&reply, std::string(400, 'b'));
    Query_Flush(&reply);
    // Together the texts have 1400 characters, over the limit. The first is sent off and the
    // second goes whole into a new packet, although part of it would still have fitted.
    ASSERT_EQ(g_packets.size(), 2u);
    EXPECT_EQ(g_packets[0], std::string(1000, 'a') + "\\queryid\\0.1");
    EXPECT_EQ(g_packets[1], std::string(400, 'b') + "\\queryid\\0.2");
}

void Basic(char* out, int size, void*) { snprintf(out, static_cast<size_t>(size), "\\gamename\\bramvel"); }
void Info(char* out, int size, void*) { snprintf(out, static_cast<size_t>(size), "\\hostname\\h"); }
void Rules(char* out, int size, void*) { snprintf(out, static_cast<size_t>(size), "\\dmflags\\0"); }
void Players(char* out, int size, void*) { snprintf(out, static_cast<size_t>(size), "\\player_0\\ann"); }
constexpr QueryCallbacks kCallbacks{Basic, Info, Rules, Players};

TEST(QueryReplyTest, AnswersByKind) {
    struct Case {
        const char* query;
        const char* key;
        std::vector<std::string> packets;
    };
    // Parts come in a fixed order, not the order asked: players before info still gives info
    // first. "\\packets\\" sends each part in its own packet, with the final mark only in the
    // last. An unknown query, or a name without its closing backslash, gets just the final mark.
    const Case cases[] = {
        {"\\basic\\", nullptr, {"\\gamename\\bramvel\\final\\\\queryid\\1.1"}},
        {"\\status\\", nullptr,
         {"\\gamename\\bramvel\\hostname\\h\\dmflags\\0\\player_0\\ann\\final\\\\queryid\\1.1"}},
        {"\\packets\\", nullptr,
         {"\\gamename\\bramvel\\queryid\\1.1", "\\hostname\\h\\queryid\\1.2", "\\dmflags\\0\\queryid\\1.3",
          "\\player_0\\ann\\final\\\\queryid\\1.4"}},
        {"\\echo\\hello there\\", nullptr, {"\\echo\\hello there\\final\\\\queryid\\1.1"}},
        {"\\players\\\\info\\", nullptr, {"\\hostname\\h\\player_0\\ann\\final\\\\queryid\\1.1"}},
        {"garbage", nullptr, {"\\final\\\\queryid\\1.1"}},
        {"\\basic", nullptr, {"\\final\\\\queryid\\1.1"}},
        // Without a usable key a secure query gets no validation.
        {"\\secure\\abc\\", nullptr, {"\\final\\\\queryid\\1.1"}},
        {"\\secure\\abc\\", "short", {"\\final\\\\queryid\\1.1"}},
        // A challenge over 128 characters ends the answer: nothing is sent.
        {"\\basic\\\\secure\\", nullptr, {"\\gamename\\bramvel\\final\\\\queryid\\1.1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        g_packets.clear();
        QueryReply reply = NewReply();
        Query_Answer(&reply, c.query, kCallbacks, nullptr, c.key);
        // Comparing the whole list checks the number and order of packets as well as their text.
        EXPECT_EQ(g_packets, c.packets);
    }
    g_packets.clear();
    QueryReply reply = NewReply();
    // 129 characters is one over the limit. The key is usable and the basic part was asked for
    // first, yet nothing goes out. The query still uses up number 1, so the next two are 2 and 3.
    Query_Answer(&reply, ("\\basic\\\\secure\\" + std::string(129, 'c')).c_str(), kCallbacks, nullptr, "abcdef");
    EXPECT_TRUE(g_packets.empty());
    // Query numbers go up with each query; packet numbers start again.
    Query_Answer(&reply, "\\basic\\", kCallbacks, nullptr, nullptr);
    Query_Answer(&reply, "\\basic\\", kCallbacks, nullptr, nullptr);
    ASSERT_EQ(g_packets.size(), 2u);
    EXPECT_NE(g_packets[0].find("\\queryid\\2.1"), std::string::npos);
    EXPECT_NE(g_packets[1].find("\\queryid\\3.1"), std::string::npos);
}

TEST(QueryReplyTest, SecureChallengeIsValidatedWithTheKey) {
    g_packets.clear();
    QueryReply reply = NewReply();
    Query_Answer(&reply, "\\secure\\abc\\", kCallbacks, nullptr, "key123");
    uint8_t data[3] = {'a', 'b', 'c'};
    // The expected answer is built with the same two steps: the challenge is encrypted in place
    // with the key, then encoded. Three bytes give exactly four characters.
    Query_Encrypt(data, 3, reinterpret_cast<const uint8_t*>("key123"), 6);
    char encoded[8];
    ASSERT_EQ(Query_Base64(data, 3, encoded, sizeof encoded), 4);
    ASSERT_EQ(g_packets.size(), 1u);
    EXPECT_EQ(g_packets[0], std::string("\\validate\\") + encoded + "\\final\\\\queryid\\1.1");
}

TEST(QueryCipherTest, ZeroDataGivesTheKnownKeyStream) {
    // Over zero bytes the cipher's index steps by one, so the output is the
    // plain key stream of the published test vectors.
    struct Case {
        std::vector<uint8_t> key;
        std::vector<uint8_t> stream;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5},
         {0xb2, 0x39, 0x63, 0x05, 0xf0, 0x3d, 0xc0, 0x27, 0xcc, 0xc3, 0x52, 0x4a, 0x0a, 0x11, 0x18, 0xa8}},
        {{1, 2, 3, 4, 5, 6, 7},
         {0x29, 0x3f, 0x02, 0xd4, 0x7f, 0x37, 0xc9, 0xb6, 0x33, 0xf2, 0xaf, 0x52, 0x85, 0xfe, 0xb4, 0x6b}},
    };
    for (const Case& c : cases) {
        // The cipher works in place, so the buffer starts as zeros of the stream's length and ends
        // up holding the stream itself.
        std::vector<uint8_t> data(c.stream.size(), 0);
        Query_Encrypt(data.data(), static_cast<int>(data.size()), c.key.data(), static_cast<int>(c.key.size()));
        EXPECT_EQ(data, c.stream);
    }
}

TEST(QueryCipherTest, Base64KeepsShortGroupsAtFourCharacters) {
    struct Case {
        std::string in;
        const char* out;
    };
    // A short last group is filled with zero bits, and these show as 'A' where the usual encoding
    // puts '='. "f" therefore gives "ZgAA" and not "Zg==", and the length is always a multiple of
    // four.
    const Case cases[] = {{"", ""}, {"f", "ZgAA"}, {"fo", "Zm8A"}, {"foo", "Zm9v"}, {"foob", "Zm9vYgAA"},
                          {"\xff\xfe", "//4A"}};
    for (const Case& c : cases) {
        char out[16];
        EXPECT_EQ(Query_Base64(reinterpret_cast<const uint8_t*>(c.in.data()), static_cast<int>(c.in.size()), out,
                               sizeof out),
                  static_cast<int>(strlen(c.out)));
        EXPECT_STREQ(out, c.out) << c.in;
    }
    // One byte needs four characters and the terminator, five in all, so a buffer of four must be
    // refused.
    char small[4];
    EXPECT_EQ(Query_Base64(reinterpret_cast<const uint8_t*>("f"), 1, small, sizeof small), -1);
}

TEST(QueryCipherTest, KeyMustBeSixPrintableCharacters) {
    // '!' and '~' are the ends of the accepted range. A space is refused along with control
    // characters, and so are a null key and one of any other length.
    const std::pair<const char*, bool> cases[] = {
        {"abcdef", true}, {"a1!~Z0", true}, {"", false}, {"abcde", false}, {"abcdefg", false},
        {"abc def", false}, {"abc\tde", false}, {nullptr, false},
    };
    for (const auto& [key, usable] : cases) EXPECT_EQ(Query_KeyUsable(key), usable) << (key ? key : "null");
}

// The tests move this clock by hand, so time stands still between calls unless a test adds to it.
uint32_t g_now = 1000;
uint32_t TestClock() { return g_now; }

NetAddress Sender(uint8_t last, uint16_t port) {
    NetAddress a{};
    a.kind = NETADR_IP;
    // Addresses are 10.0.0.last, so `last` picks the host and `port` only the socket on it.
    a.ip[0] = 10;
    a.ip[3] = last;
    a.port = port;
    return a;
}

TEST(QueryLimitsTest, EachSenderGetsABurstThenOneASecondAndAllShareABudget) {
    Sys_SetClock(TestClock);
    g_now = 1000;
    Sys_ElapsedMs();
    Query_ResetLimits();
    const NetAddress a = Sender(1, 5000);
    for (int i = 0; i < QUERY_SENDER_BURST; ++i) EXPECT_TRUE(Query_SenderAllowed(a)) << i;
    EXPECT_FALSE(Query_SenderAllowed(a));
    // The ration belongs to the host address, so changing the port does not bring a new burst.
    EXPECT_FALSE(Query_SenderAllowed(Sender(1, 5001)));  // another port of the same host
    // One refill period earns one answer and not a whole burst: the first call after it passes and
    // the second is refused again.
    g_now += QUERY_SENDER_REFILL_MS;
    EXPECT_TRUE(Query_SenderAllowed(a));
    EXPECT_FALSE(Query_SenderAllowed(a));

    // Many senders together stop at the global budget.
    Query_ResetLimits();
    int allowed = 0;
    // The clock stands still and each of the 200 hosts asks just once, so none reaches its own
    // limit and only the shared budget can refuse.
    for (int i = 0; i < 200; ++i) allowed += Query_SenderAllowed(Sender(static_cast<uint8_t>(i), 1)) ? 1 : 0;
    EXPECT_LE(allowed, QUERY_GLOBAL_BURST);
    EXPECT_GT(allowed, 0);
    // The clock is global, so it is handed back before other tests in the same program use it.
    Sys_SetClock(nullptr);
}

TEST(HeartbeatTextTest, CutAtALineEnd) {
    struct Case {
        const char* what;
        std::string status;
        int size;
        std::string expected;
    };
    // The sizes count the terminator. "heartbeat\n" is 10 characters and "\\a\\b\n" 5, so 16 bytes
    // fit exactly. The player line adds 10 and would need 26, so at 25 it is left out whole.
    const Case cases[] = {
        {"fits", "\\a\\b\n1 2 \"ann\"\n", 64, "heartbeat\n\\a\\b\n1 2 \"ann\"\n"},
        {"last line dropped", "\\a\\b\n1 2 \"ann\"\n", 25, "heartbeat\n\\a\\b\n"},
        {"exactly fits", "\\a\\b\n", 16, "heartbeat\n\\a\\b\n"},
        {"no whole line", "\\a\\bcdefghijkl\n", 16, "heartbeat\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> out(static_cast<size_t>(c.size));
        // The returned length leaves out the terminator.
        EXPECT_EQ(SV_HeartbeatText(out.data(), c.size, c.status.c_str()), static_cast<int>(c.expected.size()));
        EXPECT_EQ(std::string(out.data()), c.expected);
    }
}

TEST(QueryPlayersTest, AFullServerGivesWholeRecordsOnly) {
    fake::StartEngineWithClients();
    // make_unique clears the slots, so scores and deaths are all 0, which the check of the last
    // character relies on.
    auto slots = std::make_unique<ClientSlot[]>(256);
    ClientSlot* saved_clients = svs.clients;
    const int saved_max = svs.max_clients;
    for (int i = 0; i < 256; ++i) {
        slots[i].state = i == 1 ? SLOT_ZOMBIE : SLOT_SPAWNED;
        // Every name has 31 digits, so slot 1 is called thirty zeros and a 1. The names of the 255
        // listed players alone come to 7905 characters.
        snprintf(slots[i].name, sizeof slots[i].name, "%031d", i);
        slots[i].ping = 999;
    }
    svs.clients = slots.get();
    svs.max_clients = 256;
    char out[QUERY_REPLY_SIZE];
    SV_QueryPlayersReply(out, sizeof out, nullptr);
    // The borrowed slots are taken out again before any check that could leave the test early, as
    // they are freed when it ends.
    svs.clients = saved_clients;
    svs.max_clients = saved_max;

    const std::string text = out;
    ASSERT_LT(text.size(), sizeof out);
    // Records run in order from player 0; the zombie in slot 1 is left out.
    EXPECT_EQ(text.rfind("\\player_0\\", 0), 0u);
    // The 26 zeros and "00001" spell slot 1's full 31-character name, which no other slot has.
    EXPECT_EQ(text.find(std::string(26, '0') + "00001"), std::string::npos);
    const size_t last = text.rfind("\\player_");
    ASSERT_NE(last, std::string::npos);
    // The last record is complete: it ends with its deaths value.
    const std::string tail = text.substr(last);
    EXPECT_NE(tail.find("\\deaths_"), std::string::npos) << tail;
    // Deaths are 0 everywhere, so a complete final record must end in that digit.
    EXPECT_EQ(text.back(), '0');
}

}  // namespace
