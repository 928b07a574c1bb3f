// Interrupt, terminate and hang-up signals end a running dedicated server the
// orderly way: its players are told, the game library shuts down, the console
// log holds every line and the program ends with status 0.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>

#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

// Each row starts a server in a scratch folder, joins one client, sends the signal and then checks
// the client, the exit status and the output in that order. The row's number is what gets sent;
// its name is searched for in the server's output and also becomes the test's suffix. The log is
// read only after the wait for the process, so its last lines can be compared too.
struct SignalCase {
    int number;
    const char* name;
};

// GoogleTest finds this by argument-dependent lookup and shows the signal's name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SysSignals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SysSignals, DedicatedServerQuitsTheOrderlyWay) {
    const SignalCase signal = GetParam();
    ScratchBase base;
    const fs::path library = fs::path(BV_OUT_DIR) / "playrules.so";
    ASSERT_TRUE(fs::exists(library)) << "the game library is not built";
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    fs::create_symlink(library, base.root / "playrules.so");

    ServerProcess server(base.root, {"+set", "logfile", "1", "+set", "developer", "1", "+set", "verbose", "1"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    TestClient player("ann");
    ASSERT_TRUE(player.Connect(server.Port(), "\\name\\ann\\skin\\male_thug/018 016 010\\rate\\25000", 10000))
        << player.Error() << "\n" << server.Output();

    // Taken before the signal goes out, so the recorded time spans the client's wait as well as
    // the server's exit.
    const auto sent = std::chrono::steady_clock::now();
    server.Signal(signal.number);
    EXPECT_TRUE(player.PumpUntil([&] { return player.Disconnected(); }, 5000)) << server.Output();
    EXPECT_NE(player.AllPrints().find("Server quit"), std::string::npos) << player.AllPrints();
    EXPECT_EQ(server.Wait(10), 0) << server.Output();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
    RecordProperty("signal_to_exit_ms", static_cast<int>(ms));

    const std::string& output = server.Output();
    EXPECT_NE(output.find(std::string(signal.name) + ": quitting."), std::string::npos) << output;
    EXPECT_NE(output.find("==== ShutdownGame ===="), std::string::npos) << output;
    // The log is the console's text from the first print on, to the last line.
    const std::string log = base.Read("main/jconsole.log");
    ASSERT_FALSE(log.empty());
    // Output may hold text from before the log begins, so the log's first 200 characters (all of
    // it, if shorter) locate the starting point.
    const size_t at = output.find(log.substr(0, 200));
    ASSERT_NE(at, std::string::npos) << "log:\n" << log << "\noutput:\n" << output;
    // Comparing through to the end of the output makes a missing, altered or extra line fail, even
    // the very last.
    EXPECT_EQ(output.substr(at), log);
}

INSTANTIATE_TEST_SUITE_P(QuitSignals, SysSignals,
                         ::testing::Values(SignalCase{SIGTERM, "SIGTERM"}, SignalCase{SIGINT, "SIGINT"},
                                           SignalCase{SIGHUP, "SIGHUP"}),
                         [](const ::testing::TestParamInfo<SignalCase>& row) { return std::string(row.param.name); });

}  // namespace
