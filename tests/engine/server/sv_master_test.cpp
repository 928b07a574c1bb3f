// A public dedicated server and its masters over real UDP on 127.0.0.1: the
// module heartbeat and the status heartbeat reach a test master, the query
// port beside the game port answers browsers' queries, "shutdown" goes out
// at quit, a new level brings a heartbeat saying "\statechanged\", and with
// `public` 0 the server stays silent.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/server_process.h"

namespace fs = std::filesystem;

namespace {

// What the server is awaited for: a busy machine may take long to get there.
constexpr int kTimeoutMs = 60000;
constexpr int kTimeoutSeconds = kTimeoutMs / 1000;

// A UDP socket on 127.0.0.1 with a port of its own.
struct Udp {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int port = 0;
    Udp() {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        socklen_t length = sizeof local;
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
        port = ntohs(local.sin_port);
    }
    ~Udp() { close(fd); }
    void SendTo(int to_port, const std::string& text) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(to_port));
        sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // The next datagram, or "" when none comes in time.
    std::string Receive(int timeout_ms = kTimeoutMs) const {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) != 1) return "";
        char buffer[2048];
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : "";
    }
    // Datagrams until one holds `until` (or none comes in time).
    std::vector<std::string> ReceiveUntil(const std::string& until) const {
        std::vector<std::string> all;
        for (std::string d = Receive(); !d.empty(); d = Receive()) {
            all.push_back(d);
            if (d.find(until) != std::string::npos) break;
        }
        return all;
    }
};

class MasterTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path library = fs::path(BV_OUT_DIR) / "playrules.so";
        ASSERT_TRUE(fs::exists(library)) << "the game library is not built";
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        fs::create_symlink(library, base.root / "playrules.so");
    }
    // first_port: the game port tried first (0: a free one).
    void Start(std::vector<std::string> args, int first_port = 0) {
        args.insert(args.end(), {"+set", "maxclients", "4", "+map", "sample"});
        server = std::make_unique<ServerProcess>(base.root, args, 60, first_port);
        ASSERT_TRUE(server->Ready()) << server->Output();
    }
    ScratchBase base;
    std::unique_ptr<ServerProcess> server;
};

TEST_F(MasterTest, HeartbeatsQueriesAndShutdown) {
    Udp master;
    Start({"+set", "sv_master", "127.0.0.1:" + std::to_string(master.port), "+set", "sv_masterkey", "abc"});
    const int query_port = server->Port() - 10;

    // The module's own heartbeat comes at the first tick.
    EXPECT_EQ(master.Receive(), "\\heartbeat\\" + std::to_string(query_port) + "\\gamename\\bramvel");
    EXPECT_NE(server->Output().find("sv_masterkey is not six printable characters"), std::string::npos);

    // `heartbeat` sends the status text at the next tick.
    const size_t from = server->Output().size();
    server->Send("heartbeat\n");
    const std::string beat = master.Receive();
    EXPECT_EQ(beat.rfind("\xff\xff\xff\xffheartbeat\n\\", 0), 0u) << beat;
    EXPECT_NE(beat.find("\\mapname\\sample"), std::string::npos) << beat;
    EXPECT_TRUE(server->WaitFor("Sending heartbeat to 127.0.0.1:" + std::to_string(master.port), kTimeoutSeconds, from));

    Udp browser;
    struct Case {
        const char* query;
        std::vector<std::string> wanted;   // texts the answer holds, in this order
    };
    const Case cases[] = {
        {"\\status\\",
         {"\\gamename\\bramvel\\gamever\\1.21\\location\\0", "\\hostport\\" + std::to_string(server->Port()),
          "\\mapname\\sample", "\\numplayers\\0\\maxplayers\\4\\gamemode\\openplaying", "\\final\\\\queryid\\1.1"}},
        {"\\echo\\say this\\", {"\\echo\\say this\\final\\\\queryid\\2.1"}},
        {"\\secure\\abcd\\", {"\\final\\\\queryid\\3.1"}},   // no usable key: no validation
        {"\xff\xff\x00garbage", {"\\final\\\\queryid\\4.1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        browser.SendTo(query_port, c.query);
        const std::string answer = browser.Receive();
        size_t at = 0;
        for (const std::string& want : c.wanted) {
            at = answer.find(want, at);
            EXPECT_NE(at, std::string::npos) << want << " in " << answer;
        }
    }
    // Every sender on this host has used its burst of four answers: the next
    // one comes after a second.
    usleep(1100 * 1000);
    // packets: basic, info and rules each alone, then the players with the end.
    browser.SendTo(query_port, "\\packets\\");
    const std::vector<std::string> packets = browser.ReceiveUntil("\\final\\");
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_EQ(packets[0], "\\gamename\\bramvel\\gamever\\1.21\\location\\0\\queryid\\5.1");
    EXPECT_EQ(packets[1].rfind("\\hostname\\", 0), 0u);
    EXPECT_EQ(packets[3], "\\final\\\\queryid\\5.4");

    // A sender that keeps asking is cut off silently after its burst.
    usleep(1100 * 1000);
    int answered = 0;
    for (int i = 0; i < 8; ++i) browser.SendTo(query_port, "\\basic\\");
    while (!browser.Receive(1000).empty()) ++answered;
    EXPECT_LT(answered, 8);
    EXPECT_GE(answered, 1);

    // A new level is a change of state: the module tells the master at once.
    server->Send("gamemap sample\n");
    EXPECT_EQ(master.Receive(), "\\heartbeat\\" + std::to_string(query_port) + "\\gamename\\bramvel\\statechanged\\");

    server->Send("quit\n");
    const std::vector<std::string> last = master.ReceiveUntil("shutdown");
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back(), "\xff\xff\xff\xffshutdown");
}

// Only a key that was set and is bad is warned about: a server without one
// starts quietly (its queries are answered all the same).
TEST_F(MasterTest, OnlyAMasterKeySetAndBadIsWarnedAbout) {
    struct Case {
        std::vector<std::string> key;
        bool warned;
    } const cases[] = {{{}, false}, {{"+set", "sv_masterkey", "abc"}, true}, {{"+set", "sv_masterkey", "abcdef"}, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key.empty() ? "no key" : k.key[2]);
        server.reset();
        Udp master;
        std::vector<std::string> args{"+set", "sv_master", "127.0.0.1:" + std::to_string(master.port)};
        args.insert(args.end(), k.key.begin(), k.key.end());
        Start(args);
        // The module's heartbeat: the key has been looked at by then.
        EXPECT_EQ(master.Receive().rfind("\\heartbeat\\", 0), 0u);
        server->Pump(200);
        EXPECT_EQ(server->Output().find("sv_masterkey") != std::string::npos, k.warned) << server->Output();
    }
}

// A command-line value the shell kept whole (it holds a blank) reaches its
// command whole: the server is known by its whole name.
TEST_F(MasterTest, AHostNameWithABlankFromTheCommandLineIsKeptWhole) {
    Udp master;
    Start({"+set", "hostname", "Newcomer test", "+set", "sv_master", "127.0.0.1:" + std::to_string(master.port)});
    Udp browser;
    browser.SendTo(server->Port() - 10, "\\status\\");
    const std::string answer = browser.Receive();
    EXPECT_NE(answer.find("\\hostname\\Newcomer test\\"), std::string::npos) << answer;
    EXPECT_EQ(server->Output().find("flags can only be"), std::string::npos) << server->Output();
    server->Send("hostname\n");
    EXPECT_TRUE(server->WaitFor("\"hostname\" is \"Newcomer test\"", kTimeoutSeconds)) << server->Output();
}

// A game port whose query port this test holds (game port 0: no such pair
// was free).
struct HeldQueryPort {
    std::unique_ptr<Udp> holder;
    int game_port = 0;
};

HeldQueryPort HoldQueryPort() {
    HeldQueryPort held;
    for (int attempt = 0; attempt < 20 && !held.holder; ++attempt) {
        const int port = FreeUdpPort();
        if (port <= 10) continue;
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        local.sin_port = htons(static_cast<uint16_t>(port - 10));
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0) {
            held.holder = std::make_unique<Udp>();
            close(held.holder->fd);
            held.holder->fd = fd;
            held.holder->port = port - 10;
            held.game_port = port;
        } else {
            close(fd);
        }
    }
    return held;
}

// A query port another program holds is tried once in a run and reported
// once, however many levels the server starts after it.
TEST_F(MasterTest, AQueryPortTakenIsTriedAndReportedOnce) {
    const HeldQueryPort held = HoldQueryPort();
    ASSERT_TRUE(held.holder) << "no port pair free";
    std::vector<std::string> args = {"+set", "dedicated", "1", "+set", "hostport", std::to_string(held.game_port),
                                     "+set", "maxclients", "4"};
    for (int i = 0; i < 4; ++i) args.insert(args.end(), {"+map", "sample"});
    args.push_back("+quit");
    const ProgramResult r = RunProgram(base.root, args, 120);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(CountOf(r.output, "Server queries are not answered"), 1) << r.output;
    EXPECT_EQ(CountOf(r.output, "UDP_OpenSocket: bind"), 1) << r.output;
    EXPECT_EQ(CountOf(r.output, "------- Server Initialization -------"), 4) << r.output;
}

// The test servers' own ports: when another program takes the query port of
// the game port chosen before the server binds it, the server starts again
// on another pair, and its master module runs.
TEST_F(MasterTest, ATestServerWhoseQueryPortIsTakenStartsOnAnotherPair) {
    const HeldQueryPort held = HoldQueryPort();
    ASSERT_TRUE(held.holder) << "no port pair free";
    Udp master;
    Start({"+set", "sv_master", "127.0.0.1:" + std::to_string(master.port)}, held.game_port);
    EXPECT_NE(server->Port(), held.game_port);
    const std::string beat = master.Receive();
    EXPECT_EQ(beat, "\\heartbeat\\" + std::to_string(server->Port() - 10) + "\\gamename\\bramvel");
    EXPECT_EQ(server->Output().find("Server queries are not answered"), std::string::npos) << server->Output();
}

TEST_F(MasterTest, NotPublicStaysSilent) {
    Udp master;
    Start({"+set", "public", "0", "+set", "sv_master", "127.0.0.1:" + std::to_string(master.port)});
    server->Send("heartbeat\n");
    Udp browser;
    browser.SendTo(server->Port() - 10, "\\status\\");
    EXPECT_EQ(browser.Receive(1500), "");
    server->Send("quit\n");
    EXPECT_EQ(master.Receive(1500), "");
}

}  // namespace
