// The operator's player commands on a running dedicated server with the real
// game library: the status table, kick, kickban and the address filter that
// refuses the banned player's return, console chat, masters, and the
// messages for bad arguments.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shared/message_kinds.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutMs = 10000;

std::string Info(const std::string& name) {
    // The skin value contains spaces, so this text must stand in quotes when it is sent as one
    // argument of a connect request.
    return "\\name\\" + name + "\\skin\\male_thug/018 016 010\\rate\\25000\\ver\\121";
}

class OperatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path library = fs::path(BV_OUT_DIR) / "playrules.so";
        ASSERT_TRUE(fs::exists(library)) << "the game library is not built";
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        // The server runs with the scratch directory as its base, so the built library is linked
        // in there under the name it has in the output directory.
        fs::create_symlink(library, base.root / "playrules.so");
    }

    void Start() {
        // Four clients means slots 0 to 3, which the bad-argument rows rely on: slot 3 exists but
        // is empty, slot 4 does not exist. The base directory outlives the process, so a second
        // Start finds the files the first server wrote.
        server = std::make_unique<ServerProcess>(base.root, std::vector<std::string>{"+set", "maxclients", "4"});
        ASSERT_TRUE(server->Ready()) << server->Output();
    }

    // Types a line on the console and returns what it printed up to `until`.
    std::string Run(const std::string& line, const std::string& until) {
        // The search starts at the length the output had before the line was sent, so the same
        // text printed by an earlier command cannot satisfy the wait.
        const size_t from = server->Output().size();
        server->Send(line + "\n");
        EXPECT_TRUE(server->WaitFor(until, 10, from)) << line << "\n" << server->Output().substr(from);
        // This is everything after the mark, so it can run on past `until` if the server has
        // already printed more.
        return server->Output().substr(from);
    }

    // The rows of one status table, by slot number.
    std::vector<std::string> StatusRows() {
        const std::string out = Run("status", "----- ----\n");
        const size_t rule = out.find("----- ----\n");
        // `out` is the tail of the whole output, so subtracting its size gives the place where it
        // starts. Adding `rule` and the 11 characters of the ruler's end gives the place of the
        // first row.
        const size_t from = server->Output().size() - out.size() + rule + 11;
        // Starting one character early takes in the newline that ends the ruler, so a table
        // without rows, where the blank line follows at once, is found too.
        EXPECT_TRUE(server->WaitFor("\n\n", 10, from - 1));
        std::istringstream rows(server->Output().substr(from));
        std::vector<std::string> lines;
        for (std::string line; std::getline(rows, line) && !line.empty();) lines.push_back(line);
        return lines;
    }

    // Members are destroyed in reverse order, so the server object goes before the directory it
    // works in. Keep `base` declared first.
    ScratchBase base;
    std::unique_ptr<ServerProcess> server;
};

TEST_F(OperatorTest, StatusKickAndSay) {
    Start();
    TestClient ann("ann"), bob("bob");
    ASSERT_TRUE(ann.Connect(server->Port(), Info("ann"), kTimeoutMs)) << ann.Error() << server->Output();
    ASSERT_TRUE(bob.Connect(server->Port(), Info("bob"), kTimeoutMs)) << bob.Error() << server->Output();
    // A third player that has only asked to connect is still signing on.
    TestClient cat("cat");
    // The handshake is done by hand and stopped after the server's "client_connect". The client
    // sends nothing further, which keeps its slot in the CNCT state.
    const std::string challenge = cat.Request(server->Port(), "getchallenge");
    ASSERT_EQ(challenge.rfind("challenge ", 0), 0u) << challenge;
    // The fields are the protocol number, the qport, the challenge and the quoted info text.
    // substr(10) drops the ten characters of "challenge " and leaves the number the server handed
    // out.
    ASSERT_EQ(cat.Request(server->Port(), "connect " + std::to_string(PROTOCOL_VERSION) + " " +
                                              std::to_string(cat.Qport()) + " " + challenge.substr(10) + " \"" +
                                              Info("a_name_of_twenty_chars") + "\""),
              "client_connect");

    EXPECT_NE(Run("status", "\n\n").find("map              : sample\n"
                                         "num score ping name            lastmsg address               qport ver \n"
                                         "--- ----- ---- --------------- ------- --------------------- ----- ----\n"),
              std::string::npos);

    struct Row {
        // The first ten columns of a row: slot number in three, a space, score in five, a space.
        const char* slot_and_score;
        const char* state;   // "" for a ping
        std::string name;
        int qport;
    };
    const auto check = [&](const std::vector<Row>& expected) {
        const std::vector<std::string> rows = StatusRows();
        ASSERT_EQ(rows.size(), expected.size()) << server->Output();
        for (size_t i = 0; i < rows.size(); ++i) {
            const std::string& r = rows[i];
            const Row& e = expected[i];
            // The shortest complete row is 15 columns up to the name, 16 for the name and 40 after
            // it, 71 in all. Checking this first keeps the fixed offsets below inside the string.
            ASSERT_GE(r.size(), 71u) << r;
            EXPECT_EQ(r.substr(0, 10), e.slot_and_score) << r;
            // A state word fills the four ping columns plus the gap after them, hence the trailing
            // space in "CNCT ". For a player in the game the same columns hold a number and column
            // 14 is blank.
            if (e.state[0]) {
                EXPECT_EQ(r.substr(10, 5), e.state) << r;
            } else {
                EXPECT_EQ(r[14], ' ') << r;
                EXPECT_GE(std::stoi(r.substr(10, 4)), 0) << r;
            }
            // Names are padded to 16 columns, longer ones push the rest along.
            const size_t name_width = std::max<size_t>(16, e.name.size());
            std::string name = e.name;
            name.resize(name_width, ' ');
            EXPECT_EQ(r.substr(15, name_width), name) << r;
            const std::string rest = r.substr(15 + name_width);
            // After the name come seven columns of lastmsg and a space, then 22 for the address
            // and its gap. That puts the qport at 30, right-aligned in five columns, and the
            // version at 36.
            EXPECT_EQ(rest[7], ' ') << r;
            EXPECT_GE(std::stoi(rest.substr(0, 7)), 0) << r;
            EXPECT_EQ(rest.substr(8, 10), "127.0.0.1:") << r;
            EXPECT_EQ(rest.substr(30, 6), (std::ostringstream() << std::setw(5) << e.qport << ' ').str()) << r;
            EXPECT_EQ(rest.substr(36), "1.21") << r;
        }
    };
    check({{"  0     0 ", "", "ann", ann.Qport()},
           {"  1     0 ", "", "bob", bob.Qport()},
           {"  2     0 ", "CNCT ", "a_name_of_twenty_chars", cat.Qport()}});

    // Kicked by slot number: everybody hears it, the player is told and let go.
    Run("kick 1", "\n");
    // Both clients are pumped in turn, because each sees only the messages sent to itself: bob his
    // own notice and the disconnect, ann the announcement.
    ASSERT_TRUE(bob.PumpUntil([&] { return bob.Disconnected(); }, kTimeoutMs)) << bob.AllPrints();
    EXPECT_NE(bob.AllPrints().find("You were kicked from the game\n"), std::string::npos) << bob.AllPrints();
    ASSERT_TRUE(ann.PumpUntil([&] { return ann.AllPrints().find("bob was kicked\n") != std::string::npos; }, kTimeoutMs))
        << ann.AllPrints();
    // A kicked player's slot is not free at once. It stays in the table as a zombie with its name
    // emptied and its qport kept, so the later rows do not move up.
    check({{"  0     0 ", "", "ann", ann.Qport()},
           {"  1     0 ", "ZMBI ", "", bob.Qport()},
           {"  2     0 ", "CNCT ", "a_name_of_twenty_chars", cat.Qport()}});

    // Kicked by name.
    Run("kick a_name_of_twenty_chars", "\n");
    EXPECT_EQ(StatusRows()[2].substr(10, 5), "ZMBI ");

    // Console chat; quotes go only when both ends have one.
    struct Said {
        const char* line;
        const char* heard;
    };
    for (const Said& s : {Said{"say hello there", "console: hello there\n"},
                          Said{"say \"quoted words\"", "console: quoted words\n"},
                          Said{"say \"quoted\" and not", "console: \"quoted\" and not\n"}}) {
        // Sent without Run, since the proof is what a connected player hears and not what the
        // console prints. The three expected texts all differ, so an earlier line cannot pass for
        // a later one.
        server->Send(std::string(s.line) + "\n");
        EXPECT_TRUE(ann.PumpUntil([&] { return ann.AllPrints().find(s.heard) != std::string::npos; }, kTimeoutMs))
            << s.line << "\n" << ann.AllPrints();
    }
}

TEST_F(OperatorTest, KickbanRefusesTheReturnUntilRemovedAndTheListSurvivesARestart) {
    Start();
    {
        // The inner block ends this client's life before the next one tries to connect from the
        // same address.
        TestClient ann("ann");
        ASSERT_TRUE(ann.Connect(server->Port(), Info("ann"), kTimeoutMs)) << ann.Error() << server->Output();
        // Waiting for "Writing " shows that kickban saves the filter list by itself, without a
        // separate writeip.
        const std::string out = Run("kickban ann", "Writing ");
        ASSERT_TRUE(ann.PumpUntil([&] { return ann.Disconnected(); }, kTimeoutMs));
        EXPECT_NE(ann.AllPrints().find("ann was kicked, and banned from returning\n"), std::string::npos)
            << ann.AllPrints();
        EXPECT_NE(ann.AllPrints().find("You were kicked from the game\n"), std::string::npos);
    }
    EXPECT_NE(Run("sv listip", "Filter list:\n127.  0.  0.  1\n").size(), 0u);

    // The ban is on the address, so a new client object with another name is refused as well.
    TestClient again("ann2");
    EXPECT_FALSE(again.Connect(server->Port(), Info("ann2"), kTimeoutMs));
    EXPECT_NE(again.Error().find("Connection refused."), std::string::npos) << again.Error();

    // A bad filter leaves a free entry, which the written list keeps.
    Run("sv addip 10.0.0.256", "Bad filter address: 256\n");
    Run("sv writeip", "Writing ");
    // The server names the file before it writes it: wait for the new list.
    const std::string written = "set filterban 1\nsv addip 127.0.0.1\nsv addip 255.255.255.255\n";
    for (int t = 0; t < 10000 && base.Read("main/listip.cfg") != written; t += 20) usleep(20000);
    EXPECT_EQ(base.Read("main/listip.cfg"), written);

    Run("sv REMOVEIP 127.0.0.1", "Removed.\n");
    TestClient back("ann3");
    EXPECT_TRUE(back.Connect(server->Port(), Info("ann3"), kTimeoutMs)) << back.Error();

    // A fresh server has an empty list until the file is executed.
    server.reset();
    // The old server object is gone before this one is constructed. Assigning over it would have
    // built the new one first, with both on the same directory.
    Start();
    Run("sv listip", "Filter list:\n");
    Run("exec listip.cfg", "\n");
    // Both lines come back, the free entry included, and the address refuses players again without
    // a new kickban.
    Run("sv listip", "Filter list:\n127.  0.  0.  1\n255.255.255.255\n");
    TestClient refused("ann4");
    EXPECT_FALSE(refused.Connect(server->Port(), Info("ann4"), kTimeoutMs));
    EXPECT_NE(refused.Error().find("Connection refused."), std::string::npos) << refused.Error();
}

TEST_F(OperatorTest, SetmasterStoresAndPingsEachGoodAddress) {
    Start();
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at 0, so the system picks a free one, and getsockname then tells which. It
    // comes back in network order, hence the ntohs below.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)), 0);
    socklen_t length = sizeof(local);
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    const std::string master = "127.0.0.1:" + std::to_string(ntohs(local.sin_port));

    // The bad address comes first to show that it costs only its own message and the next one is
    // still stored and pinged.
    const std::string out = Run("setmaster 1.2.3.4:port " + master, "Sending a ping.\n");
    EXPECT_NE(out.find("Bad address: 1.2.3.4:port\nMaster server at " + master + "\nSending a ping.\n"),
              std::string::npos)
        << out;
    // Polling first turns a ping that never arrives into a failure after the timeout, where recv
    // alone would block for good.
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, kTimeoutMs), 1);
    char buffer[64];
    const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
    close(fd);
    // The ping is eight bytes, four of 0xff and then the word. A failed recv gives an empty
    // string, which cannot match.
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0), "\xff\xff\xff\xffping");
    Run("public", "\"public\" is \"1\"");
}

TEST_F(OperatorTest, BadArgumentsAreRefusedWithTheirMessage) {
    Start();
    struct Row {
        const char* line;
        const char* printed;
    };
    // The texts are compared byte for byte, spelling included. An argument of digits is taken as a
    // slot and anything else as a name. A number too large for an int is held at 2147483647, which
    // is then refused as a slot.
    const Row rows[] = {
        {"kick", "Usage: kick <userid>\n"},
        {"kick 1 2", "Usage: kick <userid>\n"},
        {"kick 3", "Clinet 3 is not active\n"},
        {"kick 4", "Bad client slot: 4\n"},
        {"kick 99999999999999999999", "Bad client slot: 2147483647\n"},
        {"kick nobody", "Userid nobody is not on the server\n"},
        {"kickban", "Usage: kickban <userid>\n"},
        {"dumpuser", "Usage: info <userid>\n"},
        {"dumpuser 0", "Clinet 0 is not active\n"},
        {"serverinfo", "Server info settings:\n"},
        {"sv", "Unknown server command \"\"\n"},   // the game answers for itself
        {"sv nothing", "Unknown server command \"nothing\"\n"},
        {"sv test", "Svcmd_Test_f()\n"},
        {"sv addip", "Usage:  addip <ip-mask>\n"},
        {"sv removeip 10", "Didn't find 10.\n"},
    };
    for (const Row& r : rows) Run(r.line, r.printed);

    // A player joins only after the rows have run, because "dumpuser 0" and "kick 3" expect empty
    // slots.
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server->Port(), Info("ann"), kTimeoutMs)) << ann.Error();
    const std::string user = Run("dumpuser ann", "--------\n");
    // The settings follow the ruler and may not be printed yet when Run returns. The search goes
    // back to the start of this command's output, found by subtracting the length already
    // received.
    EXPECT_TRUE(server->WaitFor("127.0.0.1:", 10, server->Output().size() - user.size())) << user;
    EXPECT_NE(server->Output().find("rate"), std::string::npos);
}

// Without a level there are no slots to look at.
TEST(OperatorNoServer, CommandsSayNoServerRunning) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    // Four commands need a server, so the message must appear four times in a row, and the quit at
    // the end lets the program finish with status 0. A free port keeps it clear of other servers
    // on the machine.
    const ProgramResult r = RunProgram(base.root,
                                       {"+set", "dedicated", "1", "+set", "hostport", std::to_string(FreeUdpPort()),
                                        "+status", "+dumpuser", "0", "+kick", "0", "+kickban", "0", "+quit"},
                                       30);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("No server running.\nNo server running.\nNo server running.\nNo server running.\n"),
              std::string::npos)
        << r.output;
}

}  // namespace
