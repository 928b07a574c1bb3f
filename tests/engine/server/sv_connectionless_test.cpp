// Connectionless packets over real UDP on 127.0.0.0/8: the replies to
// queries, the challenge table, the connect handshake with its refusals and
// the address stamp, and remote operator commands.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fake_clients.h"
#include "platform/sys.h"
#include "platform/platform_testing.h"
#include "shared/shared_testing.h"

namespace {

// A plain socket on a loopback host, as a browser or a joining client.
struct Peer {
    int fd = -1;
    std::string host;
    explicit Peer(const char* ip = "127.0.0.1") : host(ip) {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, ip, &a.sin_addr);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    }
    ~Peer() { ::close(fd); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    int Port() const {
        sockaddr_in a{};
        socklen_t length = sizeof(a);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
        return ntohs(a.sin_port);
    }
    std::string Address() const { return host + ":" + std::to_string(Port()); }
    // Sends the request, lets the server read its packets, and returns the
    // first reply after the -1 header ("<nothing>" when none came).
    std::string Ask(const std::string& text) const {
        Send(text);
        SV_ReadPackets();
        return Next();
    }
    void Send(const std::string& text) const {
        const std::string packet = std::string(4, '\xff') + text;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(NET_SocketPort(NETSRC_SERVER)));
        ::sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    }
    std::string Next() const {
        timeval tv{0, 300000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        char buffer[2048];
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n < 4) return "<nothing>";
        return std::string(buffer + 4, static_cast<size_t>(n) - 4);
    }
};

std::string ConnectText(int qport, int challenge, const std::string& userinfo, int protocol = 32) {
    return "connect " + std::to_string(protocol) + " " + std::to_string(qport) + " " + std::to_string(challenge) +
           " \"" + userinfo + "\"";
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

int ChallengeOf(const std::string& reply) {
    EXPECT_EQ(reply.rfind("challenge ", 0), 0u) << reply;
    return atoi(reply.c_str() + 10);
}

class SvConnectionless : public ::testing::Test {
protected:
    void SetUp() override {
        fake::StartEngineWithClients();
        Cvar_SetForced("noudp", "0");
        Cvar_SetForced("hostport", "-1");
        Cvar_SetForced("clientport", "-1");
        Cvar_SetForced("deathmatch", "1");
        Cvar_SetForced("maxclients", "2");
        Cvar_SetForced("hostname", "testhost");
        SV_StartLevel(0, "three_rooms", 0);
        ASSERT_EQ(sv.state, SERVER_GAME);
        ASSERT_NE(NET_SocketPort(NETSRC_SERVER), 0);
    }
    void TearDown() override {
        if (svs.initialized) SV_ShutdownServer("", 0);
        Cvar_SetForced("rcon_password", "");
    }
};

TEST_F(SvConnectionless, QueriesGetTheirReplies) {
    Peer peer;
    struct Case {
        std::string request, reply;
    };
    char info[64];
    snprintf(info, sizeof(info), "%16s %8s %2i/%2i\n", "testhost", "three_rooms", 0, 2);
    const Case cases[] = {
        {"ping", "ack"},
        {"info 32", std::string("info\n") + info},
        {"info 31", "info\ntesthost: wrong version\n"},
        {ConnectText(7, 1, "\\name\\x", 31), "print\nServer is version 1.21.\n"},
        {ConnectText(7, 0, "\\name\\x"), "print\nNo challenge for address.\n"},
        {ConnectText(7, 1, "\\name\\x"), "print\nBad challenge.\n"},   // a number it was never given
        {"rcon", "print\nBad rcon_password.\n"},
        {"rcon \"\" status", "print\nBad rcon_password.\n"},   // an empty password never matches
        {"ack", "<nothing>"},
        {"bogus words", "<nothing>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(peer.Ask(c.request), c.reply);
    }
    EXPECT_NE(fake::console.find("Ping acknowledge from " + peer.Address() + "\n"), std::string::npos);
    EXPECT_NE(fake::console.find("bad connectionless packet from " + peer.Address() + ":\nbogus words\n"),
              std::string::npos)
        << fake::console;

    // A single-player server ignores info requests.
    SV_ShutdownServer("", 0);
    Cvar_SetForced("deathmatch", "0");
    Cvar_SetForced("maxclients", "1");
    SV_StartLevel(0, "three_rooms", 0);
    EXPECT_EQ(peer.Ask("info 32"), "<nothing>");
}

TEST_F(SvConnectionless, StatusListsTheServerInfoAndThePlayers) {
    fake::LoopClient player;
    ASSERT_EQ(player.Connect("\\name\\tester"), "client_connect");
    fake::clients[0].head.ps.stats[STAT_FRAGS] = 5;
    svs.clients[0].ping = 42;
    Peer browser;
    EXPECT_EQ(browser.Ask("status"), std::string("print\n") + Cvar_ServerInfo() + "\n5 42 \"tester\"\n");
}

TEST_F(SvConnectionless, ChallengesAreRandomAndKeptPerHost) {
    Peer a1("127.0.0.1"), a2("127.0.0.1"), b("127.0.0.2");
    const int first = ChallengeOf(a1.Ask("getchallenge"));
    EXPECT_EQ(ChallengeOf(a2.Ask("getchallenge")), first);   // same host, other port
    EXPECT_EQ(ChallengeOf(a1.Ask("getchallenge")), first);
    const int other = ChallengeOf(b.Ask("getchallenge"));
    EXPECT_GT(first, 0);
    EXPECT_GT(other, 0);
    EXPECT_NE(first, other);

    // Not from a generator the server seeds: after a restart the same seeds
    // give new numbers.
    auto restart = [] {
        SV_ShutdownServer("", 0);
        std::srand(1);
        Com_SeedRandom(1);
        SV_StartLevel(0, "three_rooms", 0);
    };
    restart();
    const int again = ChallengeOf(a1.Ask("getchallenge"));
    restart();
    EXPECT_NE(ChallengeOf(a1.Ask("getchallenge")), again);
}

uint32_t g_clock = 100000;
uint32_t TestClock() { return g_clock; }

TEST_F(SvConnectionless, ChallengesHoldTwoWindowsWhateverOtherHostsAsk) {
    Sys_SetClock(TestClock);
    Peer player;
    const int issued = ChallengeOf(player.Ask("getchallenge"));
    const uint32_t issued_at = g_clock;

    // Thousands of other hosts ask meanwhile.
    for (int n = 0; n < 5000; ++n) {
        NetAddress from{};
        from.kind = NETADR_IP;
        from.ip[0] = 127;
        from.ip[1] = 1;
        from.ip[2] = static_cast<uint8_t>(n >> 8);
        from.ip[3] = static_cast<uint8_t>(n);
        from.port = htons(9);
        uint8_t storage[64];
        SizeBuffer msg;
        SZ_Setup(&msg, storage, sizeof(storage));
        Msg_WriteLong(&msg, -1);
        Msg_WriteString(&msg, "getchallenge");
        SV_ConnectionlessPacket(from, &msg);
    }

    struct Case {
        uint32_t later;
        const char* reply;
    };
    const Case cases[] = {
        {2 * CHALLENGE_WINDOW_MS, "print\nBad challenge.\n"},   // two windows on: too old
        {CHALLENGE_WINDOW_MS, "client_connect"},                // the next window still takes it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.later);
        g_clock = issued_at + c.later;
        EXPECT_EQ(player.Ask(ConnectText(21, issued, "\\name\\patient")), c.reply);
    }
    Sys_SetClock(nullptr);
}

TEST_F(SvConnectionless, JunkFromOneHostPrintsAFewShortCleanLines) {
    Sys_SetClock(TestClock);
    auto junk_from = [](uint8_t last, const std::string& text) {
        NetAddress from{};
        from.kind = NETADR_IP;
        from.ip[0] = 127;
        from.ip[1] = 2;
        from.ip[3] = last;
        from.port = htons(9);
        uint8_t storage[MAX_MSGLEN];
        SizeBuffer msg;
        SZ_Setup(&msg, storage, sizeof(storage));
        Msg_WriteLong(&msg, -1);
        Msg_WriteString(&msg, text.c_str());
        SV_ConnectionlessPacket(from, &msg);
    };
    // Escape sequences that would retitle and clear a terminal, and a long tail.
    const std::string junk = "junk\x1b]0;owned\x07\x1b[2J" + std::string(500, 'x');
    fake::console.clear();
    for (int n = 0; n < 100; ++n) junk_from(1, junk);
    junk_from(2, "other host");

    const std::string host = "bad connectionless packet from 127.2.0.1:9:\n";
    EXPECT_EQ(Count(fake::console, host), static_cast<size_t>(LOG_LINES_BURST));
    EXPECT_EQ(fake::console.find('\x1b'), std::string::npos);
    EXPECT_EQ(fake::console.find('\x07'), std::string::npos);
    EXPECT_NE(fake::console.find(host + "junk?]0;owned??[2J" + std::string(REMOTE_TEXT_SHOWN - 18, 'x') + "...\n"),
              std::string::npos)
        << fake::console.substr(0, 400);
    EXPECT_NE(fake::console.find("bad connectionless packet from 127.2.0.2:9:\nother host\n"), std::string::npos);

    // A while later the count of what was held back, then the next line.
    g_clock += 2 * LOG_LINES_REFILL_MS;
    fake::console.clear();
    junk_from(1, "more");
    EXPECT_EQ(fake::console, "95 more messages from 127.2.0.1:9 not shown\n"
                             "bad connectionless packet from 127.2.0.1:9:\nmore\n");
    Sys_SetClock(nullptr);
}

TEST_F(SvConnectionless, ConnectChecksTheChallengeAndStampsTheAddress) {
    Peer a, b, c;
    const int challenge = ChallengeOf(a.Ask("getchallenge"));
    EXPECT_EQ(a.Ask(ConnectText(11, challenge + 1, "\\name\\alice")), "print\nBad challenge.\n");

    const std::string userinfo = "\\name\\alice\\ip\\10.9.9.9\\password\\letmein\\ip\\10.8.8.8";
    EXPECT_EQ(a.Ask(ConnectText(11, challenge, userinfo)), "client_connect");
    const ClientSlot& slot = svs.clients[0];
    EXPECT_EQ(slot.state, SLOT_CONNECTED);
    EXPECT_EQ(slot.challenge, challenge);
    EXPECT_EQ(slot.channel.qport, 11);
    // The game saw the password and the real address; the slot keeps the
    // address but not the password.
    ASSERT_EQ(fake::client_calls.connect_userinfo.size(), 1u);
    EXPECT_STREQ(Info_GetValue(fake::client_calls.connect_userinfo[0].c_str(), "ip"), a.Address().c_str());
    EXPECT_STREQ(Info_GetValue(fake::client_calls.connect_userinfo[0].c_str(), "password"), "letmein");
    EXPECT_STREQ(Info_GetValue(slot.userinfo, "ip"), a.Address().c_str());
    EXPECT_EQ(std::string(slot.userinfo).find("password"), std::string::npos) << slot.userinfo;
    EXPECT_EQ(std::string(slot.userinfo).find("10."), std::string::npos) << slot.userinfo;

    // At once again from the same host and qport: ignored, not a new slot.
    EXPECT_EQ(a.Ask(ConnectText(11, challenge, "\\name\\alice")), "<nothing>");
    EXPECT_EQ(fake::client_calls.connects, 1);

    // A second host takes the other slot; a third finds the server full.
    EXPECT_EQ(b.Ask(ConnectText(12, challenge, "\\name\\bob")), "client_connect");
    EXPECT_EQ(svs.clients[1].state, SLOT_CONNECTED);
    EXPECT_EQ(c.Ask(ConnectText(13, challenge, "\\name\\carol")), "print\nServer is full.\n");

    // The game may refuse; the slot stays free.
    svs.clients[1].state = SLOT_FREE;
    fake::refuse_connect = true;
    EXPECT_EQ(c.Ask(ConnectText(13, challenge, "\\name\\carol")), "print\nConnection refused.\n");
    EXPECT_EQ(svs.clients[1].state, SLOT_FREE);

    // A demo level takes nobody from outside.
    fake::refuse_connect = false;
    sv.attract_loop = 1;
    EXPECT_EQ(c.Ask(ConnectText(13, challenge, "\\name\\carol")), "print\nConnection refused.\n");
    EXPECT_NE(fake::console.find("Remote connect in attract loop.  Ignored.\n"), std::string::npos);
}

TEST_F(SvConnectionless, LoopbackNeedsNoChallengeAndReconnectsAtOnce) {
    // A userinfo longer than a split word keeps all its characters.
    const std::string pad(300, 'p');
    EXPECT_EQ(fake::Ask(ConnectText(3, 0, "\\name\\local\\pad\\" + pad)), "client_connect");
    EXPECT_EQ(Info_GetValue(svs.clients[0].userinfo, "pad"), pad);
    EXPECT_EQ(fake::Ask(ConnectText(3, 0, "\\name\\local")), "client_connect");
    EXPECT_NE(fake::console.find("loopback:reconnect\n"), std::string::npos) << fake::console;
    EXPECT_EQ(svs.clients[0].state, SLOT_CONNECTED);
    EXPECT_EQ(svs.clients[1].state, SLOT_FREE);
    EXPECT_STREQ(Info_GetValue(svs.clients[0].userinfo, "ip"), "loopback");
}

TEST_F(SvConnectionless, RemoteCommandsRunAsConsoleLinesAndNeverShowThePassword) {
    Cmd_RegisterBuiltins();
    Cvar_RegisterCommands();
    Cvar_SetForced("rcon_password", "s3cret");
    // A host of its own: the refused passwords and logged lines of the other
    // cases count against 127.0.0.1's allowance in this process.
    Peer op("127.0.0.9");
    EXPECT_EQ(op.Ask("rcon s3cret echo hello"), "print\nhello \n");
    EXPECT_NE(fake::console.find("Rcon from " + op.Address() + ":\necho hello \n"), std::string::npos)
        << fake::console;

    EXPECT_EQ(op.Ask("rcon s3cretX echo hello"), "print\nBad rcon_password.\n");
    EXPECT_NE(fake::console.find("Bad rcon from " + op.Address() + ":\necho hello \n"), std::string::npos);

    // The operator's line, its password proved, runs as a console line:
    // "$" reads a variable. The packet's own words are not expanded: a
    // reference in place of the password proves nothing, and what a refused
    // request carries is neither run nor read.
    Cvar_SetForced("greeting", "welcome");
    EXPECT_EQ(op.Ask("rcon s3cret echo $greeting"), "print\nwelcome \n");
    EXPECT_NE(fake::console.find("Rcon from " + op.Address() + ":\necho $greeting \n"), std::string::npos);
    Peer guesser("127.0.0.10");   // refusals count against a host's allowance
    EXPECT_EQ(guesser.Ask("rcon $rcon_password set probe refused"), "print\nBad rcon_password.\n");
    EXPECT_EQ(guesser.Ask("rcon $rcon_password echo $greeting"), "print\nBad rcon_password.\n");
    EXPECT_NE(fake::console.find("Bad rcon from " + guesser.Address() + ":\necho $greeting \n"), std::string::npos);
    op.Ask("rcon s3cret set probe $greeting");
    EXPECT_STREQ(Cvar_String("probe"), "welcome");

    // A line that does not fit 1024 characters is refused, not cut.
    std::string words;
    for (int i = 0; i < 12; ++i) words += " " + std::string(100, 'x');
    EXPECT_EQ(op.Ask("rcon s3cret set probe" + words).rfind("print\nRcon command too long", 0), 0u);
    EXPECT_STREQ(Cvar_String("probe"), "welcome");

    EXPECT_EQ(fake::console.find("s3cret"), std::string::npos) << fake::console;
}

TEST(SvPassword, ComparesWholeTexts) {
    struct Case {
        const char* given;
        const char* expected;
        bool match;
    };
    const Case cases[] = {
        {"abc", "abc", true}, {"", "", false},   {"a", "", false},   {"", "a", false},
        {"ab", "a", false},   {"a", "ab", false}, {"abd", "abc", false}, {"ABC", "abc", false},
    };
    for (const Case& c : cases) EXPECT_EQ(SV_PasswordMatches(c.given, c.expected), c.match) << c.given;
}

}  // namespace
