// The program fetching a loose map it lacks from a dedicated server in
// another process, chunk by chunk, and resuming a half-done one.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/program.h"
#include "support/server_process.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A scratch folder is named after the test: the server's moves aside
// before the client's is made.
bool MoveAside(ScratchBase& base) {
    const fs::path moved = base.root.string() + "_server";
    fs::remove_all(moved);
    fs::rename(base.root, moved);
    base.root = moved;
    return true;
}

// The server's game folder "dltest" holds the sample level as a loose map
// of another name; the client has only the sample game's pack.
struct DownloadGame {
    ScratchBase server_base;
    bool moved = MoveAside(server_base);
    ScratchBase client_base;
    std::string map;
    DownloadGame() {
        const fs::path library = fs::path(BV_OUT_DIR) / "playrules.so";
        if (fs::exists(library)) fs::create_symlink(library, server_base.root / "playrules.so");
        map = ReadFile(fs::path(BV_BINARY_DIR) / "content/pak0/maps/sample.bsp");
        fs::create_directories(server_base.root / "dltest/maps");
        std::ofstream(server_base.root / "dltest/maps/dlmap.bsp", std::ios::binary) << map;
    }
    // Runs the client against a fresh server until it has begun the level.
    std::string Connect(std::string* server_output) {
        ServerProcess server(server_base.root, {"+set", "game", "dltest", "+set", "developer", "1", "+set", "verbose", "1", "+map", "dlmap"});
        EXPECT_TRUE(server.Ready()) << server.Output();
        if (!server.Ready()) return "";
        const std::string port = std::to_string(server.Port());
        ProgramResult client;
        std::atomic<bool> done{false};
        std::thread run([&] {
            client = RunProgram(client_base.root,
                                {"+set", "vid_ref", "null", "+set", "clientport", "-1", "+set", "rate", "25000",
                                 "+connect", "127.0.0.1:" + port},
                                15);
            done = true;
        });
        while (!done) server.Pump(100);
        run.join();
        *server_output = server.Output();
        return client.output;
    }
};

TEST(ClDownloadProgram, AMissingLoadedMapIsFetchedInChunks) {
    DownloadGame game;
    ASSERT_GT(game.map.size(), 5000u) << "the sample level is not built";
    ASSERT_TRUE(fs::exists(game.client_base.Main() / "pak0.pak")) << "the sample game is not built";
    std::string server;
    const std::string client = game.Connect(&server);
    EXPECT_TRUE(Has(client, "Requesting Download: maps/dlmap.bsp")) << client;
    EXPECT_EQ(ReadFile(game.client_base.root / "dltest/maps/dlmap.bsp"), game.map);
    EXPECT_FALSE(fs::exists(game.client_base.root / "dltest/maps/dlmap.bsp.tm2"));
    EXPECT_TRUE(Has(server, "Begin() from ")) << server;
}

TEST(ClDownloadProgram, AHalfDoneMapResumes) {
    DownloadGame game;
    ASSERT_GT(game.map.size(), 5000u) << "the sample level is not built";
    // 5000 bytes: four whole kilobytes are kept, the rest is fetched again.
    fs::create_directories(game.client_base.root / "dltest/maps");
    std::ofstream(game.client_base.root / "dltest/maps/dlmap.bsp.tm2", std::ios::binary) << game.map.substr(0, 5000);
    std::string server;
    const std::string client = game.Connect(&server);
    EXPECT_TRUE(Has(client, "Resuming maps/dlmap.bsp at 4")) << client;
    EXPECT_EQ(ReadFile(game.client_base.root / "dltest/maps/dlmap.bsp"), game.map);
    EXPECT_TRUE(Has(server, "Begin() from ")) << server;
}

}  // namespace
