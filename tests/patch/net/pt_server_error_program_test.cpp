// A server's "error" line during the sign-on. With the library the client
// shows the text (without its quotes) and leaves the server without an error
// of its own and without running anything; without it the line is refused
// like any unknown command and the sign-on goes on to fetch the level's map.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/layout.h"
#include "support/net_test_server.h"
#include "support/program.h"

namespace fs = std::filesystem;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<uint8_t> MapBytes() {
    std::ifstream f(fs::path(BV_FIXTURE_DIR) / "maps" / "liquids.bsp", std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void SignOnWithAnError(PatchMode mode) {
    const bool with = mode == PatchMode::With;
    const std::vector<uint8_t> map = MapBytes();
    ASSERT_GT(map.size(), 20000u) << "the fixture maps are not built";
    ScratchBase base;
    PlaceProgram(base.root, mode);
    NetTestServerOptions o;
    o.file = map;
    // The text would end the game if it ran as the engine's "error" command.
    o.server_lines = {"error \"Wrong client version; quit\"", "echo after the error"};
    NetTestServer server(std::move(o));
    ASSERT_GT(server.Port(), 0);
    // Ready once the text is shown (library) or the map is fetched (engine).
    const std::string ready = with ? "until main/jconsole.log Wrong client version\n"
                                   : "until main/maps/netfetch.bsp BVMP\n";
    const KeyRun r = RunWithKeys(base, ready + "frames 30\ntype quit\npress Return\n",
                                 {"+set", "logfile", "2", "+set", "clientport", "-1", "+connect",
                                  "127.0.0.1:" + std::to_string(server.Port())},
                                 120);
    const std::string& out = r.result.output;
    const NetTestServerStats stats = server.Stats();
    EXPECT_EQ(r.result.status, 0) << out;
    EXPECT_FALSE(Has(out, "gave up waiting")) << out;
    EXPECT_EQ(Has(out, "\nWrong client version; quit\n"), with) << out;
    EXPECT_FALSE(Has(out, "\n\"Wrong client version")) << out;
    EXPECT_FALSE(Has(out, "ERROR")) << out;
    // The rest of that packet is never read: the connection has ended.
    EXPECT_EQ(Has(out, "after the error"), !with) << out;
    EXPECT_EQ(stats.download_requests > 0, !with) << server.Log();
    EXPECT_EQ(fs::exists(base.root / "main" / "maps" / "netfetch.bsp"), !with);
}

TEST(ServerErrorProgram, WithTheLibraryTheTextIsShownAndTheClientLeaves) { SignOnWithAnError(PatchMode::With); }

TEST(ServerErrorProgram, WithoutTheLibraryTheLineIsRefused) { SignOnWithAnError(PatchMode::Without); }

}  // namespace
