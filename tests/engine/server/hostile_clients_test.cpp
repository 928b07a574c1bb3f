// A dedicated server process with the real game library, and one client or
// host that misbehaves with well-formed traffic: userinfo floods, repeated
// "begin", download requests, challenge floods, silent slots, password
// guessing and query floods. The other players keep their game.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The entry line as players of the sample game (in English) read it.
const std::string kEnteredTheGame = " entered the game";

const fs::path kLibrary = fs::path(BV_OUT_DIR) / "playrules.so";
constexpr int kTimeoutMs = 10000;
constexpr int kPlayerConfigStrings = 1696;   // one row per player: "name\skin"
constexpr int kMessageUserinfo = 3;
constexpr int kMessageString = 4;

// Several client messages of one kind in one packet.
std::vector<uint8_t> Messages(int kind, const std::vector<std::string>& texts) {
    std::vector<uint8_t> bytes;
    for (const std::string& t : texts) {
        bytes.push_back(static_cast<uint8_t>(kind));
        bytes.insert(bytes.end(), t.begin(), t.end());
        bytes.push_back(0);
    }
    return bytes;
}

std::vector<std::string> Repeated(const std::string& text, int count) { return std::vector<std::string>(count, text); }

// Keeps the clients talking for a while (moves acknowledge their frames).
void Play(const std::vector<TestClient*>& clients, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        for (TestClient* c : clients) {
            if (c->Disconnected()) continue;
            if (c->Spawned()) c->SendMove(UserCommand{50, 0, {0, 0, 0}, 0, 0, 0, 0, 0});
            c->Pump(0);
        }
        clients.front()->Pump(50);
    }
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A plain UDP socket on one of this machine's 127.x.y.z addresses.
class Host {
public:
    explicit Host(const std::string& ip) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    }
    ~Host() { ::close(fd_); }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    bool Ok() const { return ok_; }

    void Send(int port, const std::string& text) const {
        const std::string packet = std::string(4, '\xff') + text;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(port));
        ::sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    }
    // The replies that arrive within the time, after their -1 header.
    std::vector<std::string> Replies(int ms) const {
        std::vector<std::string> out;
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
            if (left <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, left) <= 0) break;
            char buffer[2048];
            const ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
            if (n >= 4 && std::string(buffer, 4) == std::string(4, '\xff'))
                out.emplace_back(buffer + 4, static_cast<size_t>(n) - 4);
        }
        return out;
    }
    // The first connectionless reply to the request, or "<nothing>"; packets
    // of a channel the host opened are passed over.
    std::string Ask(int port, const std::string& text, int ms = 2000) const {
        Send(port, text);
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buffer[2048];
            const ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
            if (n >= 4 && std::string(buffer, 4) == std::string(4, '\xff'))
                return std::string(buffer + 4, static_cast<size_t>(n) - 4);
        }
        return "<nothing>";
    }

private:
    int fd_ = -1;
    bool ok_ = false;
};

class HostileClients : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the program, the game library or the sample game nothing
        // here can run: that is a failure, not a reason to skip.
        ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
        ASSERT_TRUE(fs::exists(kLibrary)) << "the game library is not built";
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        fs::create_symlink(kLibrary, base.root / "playrules.so");
    }
    std::unique_ptr<ServerProcess> Start(std::vector<std::string> args) {
        args.insert(args.end(), {"+set", "deathmatch", "1"});
        auto server = std::make_unique<ServerProcess>(base.root, args);
        EXPECT_TRUE(server->Ready()) << server->Output();
        return server;
    }
    ScratchBase base;
};

TEST_F(HostileClients, UserinfoFloodsCostTheOtherPlayersNothing) {
    auto server = Start({"+set", "maxclients", "3"});
    ASSERT_TRUE(server->Ready());
    TestClient flooder("flooder"), ann("ann"), bob("bob");
    for (TestClient* c : {&flooder, &ann, &bob})
        ASSERT_TRUE(c->Connect(server->Port(), TestUserinfo(c->Name()), kTimeoutMs)) << c->Error() << server->Output();

    // Two packets of thirty name changes each.
    for (int packet = 0; packet < 2; ++packet) {
        std::vector<std::string> changes;
        for (int n = 0; n < 30; ++n)
            changes.push_back("\\name\\f" + std::to_string(packet * 30 + n) + "\\skin\\male_thug/018 016 010");
        flooder.SendRaw(Messages(kMessageUserinfo, changes));
    }
    Play({&ann, &bob, &flooder}, 2500);

    for (TestClient* c : {&ann, &bob, &flooder}) {
        EXPECT_FALSE(c->Disconnected()) << c->Name();
        const int frames = c->FramesReceived();
        Play({&ann, &bob, &flooder}, 500);
        EXPECT_GT(c->FramesReceived(), frames) << c->Name();
    }
    EXPECT_EQ(server->Output().find("overflowed"), std::string::npos) << server->Output();
    // No change is lost: the newest name reaches the others.
    const std::string row = ann.ConfigString(kPlayerConfigStrings + flooder.PlayerNumber());
    EXPECT_EQ(row.rfind("f59\\", 0), 0u) << row;
}

TEST_F(HostileClients, BeginIsTakenOnlyAfterTheSignOnOfThisLevel) {
    auto server = Start({"+set", "maxclients", "8"});
    ASSERT_TRUE(server->Ready());
    const int port = server->Port();
    TestClient watcher("watcher");
    ASSERT_TRUE(watcher.Connect(port, TestUserinfo("watcher"), kTimeoutMs)) << watcher.Error();
    const int spawn_count = watcher.SpawnCount();

    struct Case {
        const char* name;
        bool spawn_first;       // full sign-on before the "begin"s
        bool send_new;          // "new" (and the sign-on up to "precache")
        int count_offset;       // added to the right spawn count
        bool spawned_after;     // frames arrive afterwards
    };
    const Case cases[] = {
        {"spawned", true, true, 0, true},
        {"connected, before new", false, false, 0, false},
        {"connected, after the sign-on", false, true, 0, true},
        {"wrong spawn count", false, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("p") + std::to_string(&c - cases);
        TestClient player(name);
        if (c.spawn_first) {
            ASSERT_TRUE(player.Connect(port, TestUserinfo(name), kTimeoutMs)) << player.Error();
        } else {
            player.HoldBegin(true);
            ASSERT_TRUE(player.Open(port, TestUserinfo(name))) << player.Error();
            if (c.send_new) {
                player.SendString("new");
                ASSERT_TRUE(player.PumpUntil([&] { return player.PrecacheCount() >= 0; }, kTimeoutMs));
            }
        }
        Play({&watcher, &player}, 300);
        const size_t entered_before = Count(watcher.AllPrints(), name + kEnteredTheGame);
        // Three packets of seven "begin"s.
        const std::string begin = "begin " + std::to_string(spawn_count + c.count_offset);
        for (int packet = 0; packet < 3; ++packet) player.SendRaw(Messages(kMessageString, Repeated(begin, 7)));
        Play({&watcher, &player}, 1500);

        EXPECT_FALSE(watcher.Disconnected());
        EXPECT_FALSE(player.Disconnected());
        EXPECT_EQ(player.Spawned(), c.spawned_after) << player.FramesReceived();
        // At most one more entry line, and only for a sign-on that
        // ends in this "begin".
        const size_t entered = Count(watcher.AllPrints(), name + kEnteredTheGame) - entered_before;
        EXPECT_EQ(entered, c.spawned_after && !c.spawn_first ? 1u : 0u) << watcher.AllPrints();
        player.SendString("disconnect");
        player.Pump(100);
    }
    // The watcher was never dropped and still gets its frames.
    const int frames = watcher.FramesReceived();
    Play({&watcher}, 500);
    EXPECT_GT(watcher.FramesReceived(), frames);
}

TEST_F(HostileClients, RepeatedDownloadRequestsReadTheFileOnce) {
    // A loose file of a kind clients may fetch, 200 KB.
    std::string data(200 * 1024, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
    base.Write("main/models/props/big.md2", data);
    auto server = Start({"+set", "maxclients", "4", "+set", "developer", "1", "+set", "verbose", "1", "+set",
                         "allow_download", "1", "+set",
                         "allow_download_models", "1"});
    ASSERT_TRUE(server->Ready());
    const int port = server->Port();
    TestClient watcher("watcher"), greedy("greedy");
    ASSERT_TRUE(watcher.Connect(port, TestUserinfo("watcher"), kTimeoutMs)) << watcher.Error();
    ASSERT_TRUE(greedy.Connect(port, TestUserinfo("greedy"), kTimeoutMs)) << greedy.Error();
    Play({&watcher, &greedy}, 300);

    const size_t output_before = server->Output().size();
    const int frames_before = watcher.FramesReceived();
    const auto start = Clock::now();
    for (int packet = 0; packet < 10; ++packet) {
        for (const char* request : {"download models/props/big.md2", "download5 models/props/big.md2 7"})
            greedy.SendRaw(Messages(kMessageString, Repeated(request, 7)));
        Play({&watcher, &greedy}, 100);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    Play({&watcher, &greedy}, 300);
    server->Pump(100);

    // One look-up of the file for all 140 requests.
    const std::string output = server->Output().substr(output_before);
    EXPECT_EQ(Count(output, "FindFile: ./main/models/props/big.md2"), 1u) << output.substr(0, 2000);
    // The watcher keeps its ten frames a second (some slack for a busy machine).
    const double rate = (watcher.FramesReceived() - frames_before) / (seconds + 0.3);
    EXPECT_GE(rate, 7.0);
    EXPECT_FALSE(watcher.Disconnected());
    // The data is the file's.
    bool seen = false;
    for (const TestDownload& d : greedy.Downloads()) {
        if (d.length <= 0) continue;
        seen = true;
        const size_t at = d.kind == 24 ? static_cast<size_t>(d.chunk) * 1024 : 0;
        if (d.kind == 24) {
            ASSERT_EQ(std::string(d.data.begin(), d.data.end()), data.substr(at, d.data.size()));
        }
    }
    EXPECT_TRUE(seen);
}

TEST_F(HostileClients, ChallengeFloodsPushNobodyOut) {
    auto server = Start({"+set", "maxclients", "4"});
    ASSERT_TRUE(server->Ready());
    const int port = server->Port();
    Host player("127.0.0.1");
    const std::string reply = player.Ask(port, "getchallenge");
    ASSERT_EQ(reply.rfind("challenge ", 0), 0u) << reply;
    const int challenge = atoi(reply.c_str() + 10);
    EXPECT_EQ(player.Ask(port, "getchallenge"), reply);   // the same number again

    // 4,096 other hosts ask for challenges.
    for (int n = 0; n < 4096; ++n) {
        Host other("127.3." + std::to_string(n >> 8) + "." + std::to_string(n & 255));
        ASSERT_TRUE(other.Ok());
        other.Send(port, "getchallenge");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string connect =
        "connect 32 77 " + std::to_string(challenge) + " \"" + TestUserinfo("patient") + "\"";
    EXPECT_EQ(player.Ask(port, connect), "client_connect");
    EXPECT_EQ(player.Ask(port, "connect 32 78 " + std::to_string(challenge + 1) + " \"\\name\\x\""),
              "print\nBad challenge.\n");
}

TEST_F(HostileClients, OneHostHoldsAFewSlotsAndSilentSlotsAreFreed) {
    // Silent slots are freed after eight seconds here (fifteen by default):
    // time enough for the sign-ons below on a busy machine.
    // Nobody here takes over a slot still signing on, however slow the
    // machine: the test is about the limit per host and silent slots.
    auto server = Start({"+set", "maxclients", "6", "+set", "sv_clients_per_address", "4", "+set",
                         "sv_connect_silence", "8", "+set", "sv_signon_grace", "600"});
    ASSERT_TRUE(server->Ready());
    const int port = server->Port();

    // One host with many source ports: four slots, then refused.
    std::vector<std::unique_ptr<TestClient>> squatters;
    for (int n = 0; n < 4; ++n) {
        squatters.push_back(std::make_unique<TestClient>("s" + std::to_string(n), "127.0.0.9"));
        ASSERT_TRUE(squatters.back()->Open(port, TestUserinfo("squat"))) << squatters.back()->Error();
    }
    TestClient fifth("s4", "127.0.0.9");
    EXPECT_FALSE(fifth.Open(port, TestUserinfo("squat")));
    EXPECT_EQ(fifth.Error(), "connect answered \"print\nConnection refused.\n\"");

    // Others still get in.
    TestClient player("player", "127.0.0.10"), late("late", "127.0.0.11"), later("later", "127.0.0.12");
    ASSERT_TRUE(player.Connect(port, TestUserinfo("player"), kTimeoutMs)) << player.Error();
    ASSERT_TRUE(late.Connect(port, TestUserinfo("late"), kTimeoutMs)) << late.Error();
    EXPECT_FALSE(later.Open(port, TestUserinfo("later")));
    EXPECT_EQ(later.Error(), "connect answered \"print\nServer is full.\n\"");

    // The squatters never send on their channels: their slots are freed,
    // while the players who play keep theirs.
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (Count(server->Output(), "sent nothing after connecting, slot freed") < 4 && Clock::now() < end) {
        Play({&player, &late}, 200);
        server->Pump();
    }
    EXPECT_EQ(Count(server->Output(), "sent nothing after connecting, slot freed"), 4u) << server->Output();
    EXPECT_FALSE(player.Disconnected());
    EXPECT_FALSE(late.Disconnected());
    EXPECT_TRUE(later.Connect(port, TestUserinfo("later"), kTimeoutMs)) << later.Error();
}

TEST_F(HostileClients, PasswordGuessesAndQueryFloodsAreHeldBack) {
    auto server = Start({"+set", "maxclients", "4", "+set", "rcon_password", "opensesame", "+set", "sv_query_refill_ms",
                         "700"});
    ASSERT_TRUE(server->Ready());
    const int port = server->Port();

    Host guesser("127.0.0.20"), operator_host("127.0.0.21");
    for (int n = 0; n < 3; ++n) EXPECT_EQ(guesser.Ask(port, "rcon guess" + std::to_string(n) + " echo x"),
                                          "print\nBad rcon_password.\n");
    // Now even the right password is refused from that host, with the same reply.
    EXPECT_EQ(guesser.Ask(port, "rcon opensesame echo hi"), "print\nBad rcon_password.\n");
    EXPECT_EQ(operator_host.Ask(port, "rcon opensesame echo hi"), "print\nhi \n");

    // Twenty status requests at once get a few replies; a refill window
    // later there is one more.
    Host browser("127.0.0.22");
    for (int n = 0; n < 20; ++n) browser.Send(port, "status");
    const size_t burst = browser.Replies(500).size();
    EXPECT_GE(burst, 1u);
    EXPECT_LE(burst, 6u);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(browser.Ask(port, "info 32").rfind("info\n", 0), 0u);
    // Another host is not affected.
    EXPECT_EQ(Host("127.0.0.23").Ask(port, "status").rfind("print\n", 0), 0u);
}

// Floods wrong passwords for the given time, each followed by the right one
// with a numbered command: a right password that is let through shows that
// the guess in its place would have been checked. The number let through.
int GuessesLetThrough(ServerProcess& server, const Host& guesser, int ms) {
    const int port = server.Port();
    int through = 0;
    auto count = [&](const std::vector<std::string>& replies) {
        for (const std::string& r : replies)
            if (r.rfind("print\nthrough", 0) == 0) ++through;
    };
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (int n = 0; Clock::now() < end; ++n) {
        guesser.Send(port, "rcon wrong" + std::to_string(n) + " echo x");
        guesser.Send(port, "rcon opensesame echo through" + std::to_string(n));
        count(guesser.Replies(1));
        server.Pump(0);   // a full output pipe would stop the server
    }
    count(guesser.Replies(500));
    return through;
}

TEST_F(HostileClients, PasswordGuessesAreHeldBackForHostsInAndOutsideTheTable) {
    struct Case {
        const char* name;
        int hosts_before;   // hosts that each guess wrong once first (the table holds 64)
    };
    const Case cases[] = {{"one host", 0}, {"a host outside the table", 64}};
    constexpr int kFloodMs = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = Start({"+set", "maxclients", "4", "+set", "rcon_password", "opensesame"});
        ASSERT_TRUE(server->Ready());
        const int port = server->Port();
        for (int n = 1; n <= c.hosts_before; ++n) {
            Host other("127.1.0." + std::to_string(n));
            ASSERT_TRUE(other.Ok());
            ASSERT_EQ(other.Ask(port, "rcon guess echo x"), "print\nBad rcon_password.\n") << n;
        }
        Host guesser("127.1.1.1");
        ASSERT_TRUE(guesser.Ok());
        const int through = GuessesLetThrough(*server, guesser, kFloodMs);
        std::printf("[ figures  ] %s: %d guesses checked in %d ms (%.1f a second)\n", c.name, through, kFloodMs,
                    through * 1000.0 / kFloodMs);
        // Three at once, then one every ten seconds.
        EXPECT_LE(through, 3);
        EXPECT_EQ(guesser.Ask(port, "rcon opensesame echo hi"), "print\nBad rcon_password.\n");
        if (c.hosts_before > 0) {
            // Newcomers share one budget: another new address is held back
            // too, while a host in the table keeps its own.
            EXPECT_EQ(Host("127.1.1.2").Ask(port, "rcon opensesame echo hi"), "print\nBad rcon_password.\n");
            EXPECT_EQ(Host("127.1.0.1").Ask(port, "rcon opensesame echo hi"), "print\nhi \n");
        }
    }
}

TEST_F(HostileClients, ALockedOutOperatorGetsInAfterTheRefillWindowAndTheConsoleAlwaysWorks) {
    // The window is a setting (ten seconds unless set); a short one here.
    auto server = Start({"+set", "maxclients", "4", "+set", "rcon_password", "opensesame", "+set", "sv_rcon_refill_ms",
                         "4000"});
    ASSERT_TRUE(server->Ready());
    const int port = server->Port();
    // Three forged wrong guesses carrying the operator's address.
    Host operator_host("127.0.0.21");
    for (int n = 0; n < 3; ++n) operator_host.Send(port, "rcon guess" + std::to_string(n) + " echo x");
    ASSERT_EQ(operator_host.Replies(1000).size(), 3u);
    const auto locked = Clock::now();
    EXPECT_EQ(operator_host.Ask(port, "rcon opensesame echo hi"), "print\nBad rcon_password.\n");
    server->Send("echo console-still-works\n");
    EXPECT_TRUE(server->WaitFor("console-still-works", 30));

    // Asking again while locked out does not lengthen the wait.
    bool in = false;
    while (!in && Clock::now() - locked < std::chrono::seconds(40)) {
        in = operator_host.Ask(port, "rcon opensesame echo hi", 500) == "print\nhi \n";
        if (!in) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    const double waited = std::chrono::duration<double>(Clock::now() - locked).count();
    EXPECT_TRUE(in);
    // The window runs from the first wrong guess, a second before `locked`.
    EXPECT_GE(waited, 2.9);
}

TEST_F(HostileClients, TheRefillWindowsAreSettingsWithTheirBuiltInDefaults) {
    auto server = Start({"+set", "maxclients", "2"});
    ASSERT_TRUE(server->Ready());
    for (const char* line : {"\"sv_rcon_refill_ms\" is \"10000\"", "\"sv_query_refill_ms\" is \"1000\""}) {
        const std::string name = std::string(line).substr(1, std::string(line).find('"', 1) - 1);
        const size_t from = server->Output().size();
        server->Send(name + "\n");
        EXPECT_TRUE(server->WaitFor(line, 30, from)) << server->Output();
    }
}

// Two hosts take the eight slots (four each) and send the same "connect"
// again every ten seconds; a real player keeps trying.
void SquattersGiveWay(ServerProcess& server, bool keep_channel_alive) {
    const int port = server.Port();
    std::vector<std::unique_ptr<TestClient>> squatters;
    for (int n = 0; n < 8; ++n) {
        squatters.push_back(std::make_unique<TestClient>("s" + std::to_string(n), n < 4 ? "127.0.0.41" : "127.0.0.42"));
        TestClient& s = *squatters.back();
        s.HoldBegin(true);
        ASSERT_TRUE(s.Open(port, TestUserinfo(s.Name()))) << s.Error();
        if (keep_channel_alive) {
            // The sign-on up to the last step, never the "begin".
            s.SendString("new");
            ASSERT_TRUE(s.PumpUntil([&] { return s.PrecacheCount() >= 0; }, kTimeoutMs)) << s.Name();
        }
    }
    TestClient player("player", "127.0.0.43");
    EXPECT_FALSE(player.Open(port, TestUserinfo("player")));
    EXPECT_EQ(player.Error(), "connect answered \"print\nServer is full.\n\"");

    const auto start = Clock::now();
    auto last_connect = start;
    bool in = false;
    while (!in && Clock::now() - start < std::chrono::seconds(45)) {
        if (Clock::now() - last_connect >= std::chrono::seconds(10)) {
            for (auto& s : squatters) s->Open(port, TestUserinfo(s->Name()));
            last_connect = Clock::now();
        }
        if (keep_channel_alive)
            for (auto& s : squatters) {
                s->SendNothing();
                s->Pump(0);
            }
        in = player.Open(port, TestUserinfo("player"));
        if (!in) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(in) << player.Error();
    if (in) {
        player.SendString("new");
        EXPECT_TRUE(player.PumpUntil([&] { return player.Spawned(); }, kTimeoutMs));
    }
}

// (A slot still signing on is not given to a newcomer here, however long the
// squatters' own sign-on took: these are about the clocks that free slots.)
TEST_F(HostileClients, SlotsHeldByRepeatedConnectsAreFreed) {
    auto server = Start({"+set", "maxclients", "8", "+set", "sv_signon_grace", "600"});
    ASSERT_TRUE(server->Ready());
    SquattersGiveWay(*server, false);
    EXPECT_TRUE(server->WaitFor("sent nothing after connecting", 30));
}

TEST_F(HostileClients, SlotsThatNeverFinishTheSignOnAreFreed) {
    auto server = Start({"+set", "maxclients", "8", "+set", "timeout", "15", "+set", "sv_signon_grace", "600"});
    ASSERT_TRUE(server->Ready());
    SquattersGiveWay(*server, true);
    EXPECT_TRUE(server->WaitFor("did not finish signing on", 30));
}

// Two hosts hold all eight slots and resend their "connect" twice a second,
// their channels kept alive and never playing. A player who signs on
// properly gets a slot within seconds (the squatter that waited longest
// gives way), plays, and keeps it while the squatters go on resending; the
// squatters cannot take slots from each other or from him.
TEST_F(HostileClients, AFullServerCannotBeHeldByResentConnects) {
    auto server = Start({"+set", "maxclients", "8"});
    ASSERT_TRUE(server->Ready());
    const int port = server->Port();
    const char* const hosts[2] = {"127.0.0.51", "127.0.0.52"};
    std::vector<std::unique_ptr<TestClient>> squatters;
    for (int n = 0; n < 8; ++n) {
        squatters.push_back(std::make_unique<TestClient>("s" + std::to_string(n), hosts[n / 4]));
        TestClient& s = *squatters.back();
        s.HoldBegin(true);
        ASSERT_TRUE(s.Open(port, TestUserinfo(s.Name()))) << s.Error();
        s.SendString("new");
    }
    const Host resender[2] = {Host(hosts[0]), Host(hosts[1])};
    // The squatters' connects again, with their own qports.
    const auto resend = [&] {
        for (auto& s : squatters) {
            const Host& h = resender[s->Name()[1] - '0' < 4 ? 0 : 1];
            const std::string challenge = h.Ask(port, "getchallenge", 500);
            if (challenge.rfind("challenge ", 0) != 0) continue;
            h.Send(port, "connect 32 " + std::to_string(s->Qport()) + " " + challenge.substr(10) + " \"" +
                             TestUserinfo(s->Name()) + "\"");
            s->SendNothing();
            s->Pump(0);
        }
        server->Pump(0);
    };

    TestClient player("player", "127.0.0.53");
    const auto start = Clock::now();
    bool in = false;
    while (!in && Clock::now() - start < std::chrono::seconds(60)) {
        resend();
        in = player.Open(port, TestUserinfo("player"));
        if (!in) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(in) << player.Error() << server->Output();
    player.SendString("new");
    ASSERT_TRUE(player.PumpUntil([&] { return player.Spawned(); }, kTimeoutMs)) << server->Output();
    EXPECT_TRUE(server->WaitFor("did not finish signing on, slot given to 127.0.0.53", 30)) << server->Output();

    // He plays on while the squatters resend, and a squatter's host, still
    // signing on elsewhere, is refused a slot.
    const auto playing = Clock::now();
    while (Clock::now() - playing < std::chrono::seconds(8)) {
        resend();
        Play({&player}, 500);
    }
    EXPECT_FALSE(player.Disconnected()) << server->Output();
    TestClient ninth("s8", hosts[0]);
    EXPECT_FALSE(ninth.Open(port, TestUserinfo("s8")));
    EXPECT_EQ(CountOf(server->Output(), "slot given to"), 1) << server->Output();
}

// Two players fill the server and play; the level changes (or the operator
// restarts the server with "map": every slot is freed and both connect
// again) and both hold back their "begin" (still loading) while a new host
// asks for a slot every second, long past the sign-on grace. Each newcomer
// is told the server is full; both players keep their slots and enter the
// new level.
TEST_F(HostileClients, PlayersLoadingTheNextLevelKeepTheirSlots) {
    struct Case {
        const char* command;
        bool restart;   // the players are told to connect again
    };
    for (const Case& c : {Case{"gamemap sample2", false}, Case{"map sample2", true}}) {
        SCOPED_TRACE(c.command);
        auto server = Start({"+set", "maxclients", "2", "+set", "sv_signon_grace", "2"});
        ASSERT_TRUE(server->Ready());
        const int port = server->Port();
        TestClient ann("ann"), bob("bob", "127.0.0.2");
        const std::vector<TestClient*> players = {&ann, &bob};
        for (TestClient* p : players) ASSERT_TRUE(p->Connect(port, TestUserinfo(p->Name()), kTimeoutMs)) << p->Error();
        Play(players, 1000);
        // The sign-ons so far: one "precache" each.
        const auto precaches = [](const TestClient& p) {
            size_t n = 0;
            for (const std::string& text : p.Stuffed()) n += Count(text, "precache ");
            return n;
        };
        const size_t signed_on = precaches(ann) + precaches(bob);
        const auto keep_talking = [&] {
            for (TestClient* p : players) {
                p->SendNothing();
                p->Pump(0);
            }
        };
        for (TestClient* p : players) p->HoldBegin(true);
        const size_t sent = server->Output().size();
        server->Send(std::string(c.command) + "\n");
        if (c.restart) {
            ASSERT_TRUE(ann.PumpUntil(
                [&] {
                    bob.Pump(0);
                    server->Pump(20);
                    return ann.Disconnected() && bob.Disconnected();
                },
                kTimeoutMs))
                << server->Output();
            ASSERT_TRUE(server->WaitFor("------- Server Initialization -------", 30, sent)) << server->Output();
            for (TestClient* p : players) {
                ASSERT_TRUE(p->Open(port, TestUserinfo(p->Name()))) << p->Error() << server->Output();
                p->SendString("new");
            }
        }
        ASSERT_TRUE(ann.PumpUntil(
            [&] {
                keep_talking();
                server->Pump(20);
                return precaches(ann) + precaches(bob) == signed_on + 2;
            },
            kTimeoutMs))
            << server->Output();
        const std::vector<int> frames_before = {ann.FramesReceived(), bob.FramesReceived()};

        for (int n = 0; n < 8; ++n) {
            TestClient newcomer("new" + std::to_string(n), "127.0.0." + std::to_string(70 + n));
            EXPECT_FALSE(newcomer.Open(port, TestUserinfo(newcomer.Name()))) << n;
            EXPECT_NE(newcomer.Error().find("Server is full."), std::string::npos) << newcomer.Error();
            const auto second = Clock::now() + std::chrono::seconds(1);
            while (Clock::now() < second) {
                keep_talking();
                server->Pump(50);
            }
        }
        for (size_t i = 0; i < players.size(); ++i) {
            TestClient* p = players[i];
            p->HoldBegin(false);
            p->SendString("begin " + std::to_string(p->PrecacheCount()));
            // Frames of the new level arrive: the slot is still his.
            EXPECT_TRUE(p->PumpUntil([&] { return p->FramesReceived() > frames_before[i]; }, kTimeoutMs))
                << p->Name() << server->Output();
        }
        EXPECT_EQ(server->Output().find("slot given to"), std::string::npos) << server->Output();
        EXPECT_EQ(server->Output().find("did not finish signing on"), std::string::npos) << server->Output();
    }
}

TEST_F(HostileClients, ControlCharactersInChatNeverReachTheTerminal) {
    auto server = Start({"+set", "maxclients", "4"});
    ASSERT_TRUE(server->Ready());
    TestClient talker("talker");
    ASSERT_TRUE(talker.Connect(server->Port(), TestUserinfo("talker"), kTimeoutMs)) << talker.Error();
    struct Case {
        const char* sent;
        const char* shown;
    };
    const Case cases[] = {
        {"say hidden\rSHOWN1", "hidden?SHOWN1"},
        {"say_team hidden\rSHOWN2", "hidden?SHOWN2"},
        {"shout hidden\rSHOWN3", "shout hidden?SHOWN3"},   // an unknown command is said as it is
        {"say bell\x07 escape\x1b[2J SHOWN4", "bell? escape?[2J SHOWN4"},
    };
    const size_t from = server->Output().size();
    for (const Case& c : cases) {
        talker.SendString(c.sent);
        Play({&talker}, 300);
        EXPECT_TRUE(server->WaitFor(c.shown, 30, from)) << c.sent;
    }
    const std::string output = server->Output().substr(from);
    EXPECT_EQ(output.find('\r'), std::string::npos) << output;
}

}  // namespace
