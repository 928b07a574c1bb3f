// The program fetching a loose map it lacks from a dedicated server in
// another process, chunk by chunk, and resuming a half-done one.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "support/layout.h"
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

// A copy of a pack in which the named entries no longer match their names
// (their last letter becomes '_'): the files are missing from the copy.
void CopyPackWithout(const fs::path& from, const fs::path& to, const std::vector<std::string>& names) {
    std::string pack = ReadFile(from);
    ASSERT_GE(pack.size(), 12u);
    auto le32 = [&](size_t at) {
        return static_cast<size_t>(static_cast<uint8_t>(pack[at])) | static_cast<size_t>(static_cast<uint8_t>(pack[at + 1])) << 8 |
               static_cast<size_t>(static_cast<uint8_t>(pack[at + 2])) << 16 |
               static_cast<size_t>(static_cast<uint8_t>(pack[at + 3])) << 24;
    };
    const size_t directory = le32(4), length = le32(8);
    ASSERT_LE(directory + length, pack.size());
    for (size_t at = directory; at + 64 <= directory + length; at += 64) {
        const std::string name(pack.c_str() + at);
        for (const std::string& gone : names)
            if (name == gone) pack[at + name.size() - 1] = '_';
    }
    fs::remove(to);
    std::ofstream(to, std::ios::binary) << pack;
}

// The server's game folder "dltest" holds the sample level as a loose map
// of another name, a player model with its skins and a wall texture; the
// client's pack lacks one of the level's sounds. The client plays the
// model, so it needs all of them.
struct DownloadGame {
    ScratchBase server_base;
    bool moved = MoveAside(server_base);
    ScratchBase client_base;
    std::string map;
    std::vector<std::pair<std::string, std::string>> files;   // other files to fetch: client path, contents
    static constexpr const char* kSound = "sound/world/trash1.wav";
    static constexpr const char* kTexture = "textures/wall/concrete.tga";
    DownloadGame() {
        PlaceGameLibrary(server_base);
        const fs::path content = fs::path(BV_BINARY_DIR) / "content/pak0";
        map = ReadFile(content / "maps/sample.bsp");
        fs::create_directories(server_base.root / "dltest/maps");
        std::ofstream(server_base.root / "dltest/maps/dlmap.bsp", std::ios::binary) << map;
        // Player files go to the base folder, the rest to the game folder.
        fs::create_directories(server_base.root / "dltest/players/dlguy");
        fs::create_directories(server_base.root / "dltest/textures/wall");
        for (const char* part : {"head.mdx", "body.mdx", "legs.mdx", "head_001.tga", "body_001.tga", "legs_001.tga"}) {
            const std::string data = ReadFile(content / "players/male_thug" / part);
            std::ofstream(server_base.root / "dltest/players/dlguy" / part, std::ios::binary) << data;
            files.emplace_back(std::string("main/players/dlguy/") + part, data);
        }
        const std::string texture = ReadFile(content / "players/male_thug/legs_001.tga");
        std::ofstream(server_base.root / "dltest" / kTexture, std::ios::binary) << texture;
        files.emplace_back(std::string("dltest/") + kTexture, texture);
        files.emplace_back(std::string("dltest/") + kSound, ReadFile(content / kSound));
        fs::remove(client_base.Main() / "pak0.pak");
        CopyPackWithout(fs::path(BV_OUT_DIR) / "main/pak0.pak", client_base.Main() / "pak0.pak", {kSound, kTexture});
        client_base.Write("main/dl.cfg", "set skin \"dlguy/001 001 001\"\n");
    }
    // Runs the client against a fresh server until it has begun the level
    // (the server says so; the client is then asked to quit), or for
    // `span_seconds` when the test looks for what does not happen in a span.
    // With `file_limit` the client can write no file larger than that many
    // bytes, and its run ends once its log holds `client_until`.
    std::string Connect(std::string* server_output, int span_seconds = 0, rlim_t file_limit = 0,
                        const char* client_until = nullptr) {
        ServerProcess server(server_base.root, {"+set", "game", "dltest", "+set", "developer", "1", "+set", "verbose", "1", "+map", "dlmap"});
        EXPECT_TRUE(server.Ready()) << server.Output();
        if (!server.Ready()) return "";
        const std::string port = std::to_string(server.Port());
        // The fetched files go to the game folder: with the patch library
        // download_main 0 keeps maps, textures and sounds there too (its
        // default stores those under the base folder).
        const std::vector<std::string> args = {"+set", "vid_ref", "null", "+set", "clientport", "-1", "+set", "rate", "25000",
                                               "+set", "download_main", "0", "+set", "logfile", "2", "+exec", "dl.cfg",
                                               "+connect", "127.0.0.1:" + port};
        const fs::path begun = client_until ? client_base.root / "main/jconsole.log" : client_base.root / "begun";
        const char* ready = client_until ? client_until : "begun";
        ProgramResult client;
        std::atomic<bool> done{false};
        std::thread run([&] {
            client = span_seconds > 0 ? RunProgram(client_base.root, args, span_seconds)
                                      : RunProgramUntil(client_base.root, args, begun, ready, 120);
            done = true;
        });
        bool told = false;
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        if (file_limit) {
            rlimit lower = saved;
            lower.rlim_cur = file_limit;
            setrlimit(RLIMIT_FSIZE, &lower);
        }
        while (!done) {
            server.Pump(100);
            if (!told && span_seconds == 0 && !client_until &&
                server.Output().find("Begin() from ") != std::string::npos) {
                std::ofstream(begun) << "begun\n";
                told = true;
            }
        }
        run.join();
        setrlimit(RLIMIT_FSIZE, &saved);
        *server_output = server.Output();
        return client.output;
    }
};

TEST(ClDownloadProgram, AMissingLoadedMapModelSoundAndPicturesAreFetchedInChunks) {
    DownloadGame game;
    ASSERT_GT(game.map.size(), 5000u) << "the sample level is not built";
    ASSERT_TRUE(fs::exists(game.client_base.Main() / "pak0.pak")) << "the sample game is not built";
    std::string server;
    const std::string client = game.Connect(&server);
    EXPECT_TRUE(Has(client, "Requesting Download: maps/dlmap.bsp")) << client;
    EXPECT_EQ(ReadFile(game.client_base.root / "dltest/maps/dlmap.bsp"), game.map);
    EXPECT_FALSE(fs::exists(game.client_base.root / "dltest/maps/dlmap.tm2"));
    // Files asked for right after one the server lacks (the model's weapons)
    // come all the same.
    EXPECT_TRUE(Has(client, "Requesting Download: players/dlguy/w_tommygun.mdx")) << client;
    for (const auto& [path, data] : game.files) {
        SCOPED_TRACE(path);
        ASSERT_FALSE(data.empty());
        const std::string got = ReadFile(game.client_base.root / path);
        EXPECT_EQ(got.size(), data.size());
        EXPECT_TRUE(got == data);
    }
    EXPECT_TRUE(Has(server, "Begin() from ")) << server;
}

// The level's textures, the player's model and its weapons name files the
// server lacks, several of them more than once: each is asked for once, and
// no folder is left behind for a file that never came.
TEST(ClDownloadProgram, EachMissingFileIsAskedForOnceAndLeavesNoEmptyFolder) {
    DownloadGame game;
    ASSERT_GT(game.map.size(), 5000u) << "the sample level is not built";
    std::string server;
    const std::string client = game.Connect(&server);
    ASSERT_TRUE(Has(server, "Begin() from ")) << server;
    std::map<std::string, int> asked;
    std::istringstream lines(client);
    for (std::string line; std::getline(lines, line);) {
        const std::string prefix = "Requesting Download: ";
        if (line.compare(0, prefix.size(), prefix) == 0) ++asked[line.substr(prefix.size())];
    }
    EXPECT_GE(asked.size(), 4u) << client;
    for (const auto& [name, times] : asked) EXPECT_EQ(times, 1) << name;
    for (const auto& entry : fs::recursive_directory_iterator(game.client_base.root)) {
        if (entry.is_directory()) {
            EXPECT_FALSE(fs::is_empty(entry.path())) << entry.path();
        }
    }
}

TEST(ClDownloadProgram, AHalfDoneMapResumes) {
    DownloadGame game;
    ASSERT_GT(game.map.size(), 5000u) << "the sample level is not built";
    // 5000 bytes: four whole kilobytes are kept, the rest is fetched again.
    fs::create_directories(game.client_base.root / "dltest/maps");
    std::ofstream(game.client_base.root / "dltest/maps/dlmap.tm2", std::ios::binary) << game.map.substr(0, 5000);
    std::string server;
    const std::string client = game.Connect(&server);
    EXPECT_TRUE(Has(client, "Resuming maps/dlmap.bsp at 4")) << client;
    EXPECT_EQ(ReadFile(game.client_base.root / "dltest/maps/dlmap.bsp"), game.map);
    EXPECT_TRUE(Has(server, "Begin() from ")) << server;
}

// A disk that fills while the map comes (a file-size limit on the client
// stands in for it): one line with the system's reason, the transfer
// stopped, the part on disk kept; the next connection resumes from it.
TEST(ClDownloadProgram, AFullDiskStopsTheMapOnceAndTheNextRunResumes) {
    DownloadGame game;
    ASSERT_GT(game.map.size(), 40000u) << "the sample level is not built";
    std::string server;
    std::string client = game.Connect(&server, 0, 20000, "Couldn't load maps/dlmap.bsp");
    // One line for the map (the model's files too big for the disk get one
    // each), not one per chunk.
    EXPECT_EQ(CountOf(client, "Failed to write maps/dlmap.tm2: File too large\n"), 1) << client;
    EXPECT_EQ(CountOf(client, "Failed to write"), 1 + CountOf(client, "Failed to write players/")) << client;
    const fs::path part = game.client_base.root / "dltest/maps/dlmap.tm2";
    ASSERT_TRUE(fs::exists(part)) << client;
    EXPECT_EQ(ReadFile(part), game.map.substr(0, 20000));
    EXPECT_FALSE(fs::exists(game.client_base.root / "dltest/maps/dlmap.bsp"));

    client = game.Connect(&server);
    EXPECT_TRUE(Has(client, "Resuming maps/dlmap.bsp at 19")) << client;
    EXPECT_EQ(ReadFile(game.client_base.root / "dltest/maps/dlmap.bsp"), game.map);
    EXPECT_TRUE(Has(server, "Begin() from ")) << server;
}

// A loose map of the level's name that is another level: the client says
// that its copy differs and stays up; with the patch library it also says
// that the map, not fetched by this client, is left alone.
TEST(ClDownloadProgram, AnOtherLocalMapOfTheLevelsNameIsReportedAndKept) {
    DownloadGame game;
    const std::string other = ReadFile(fs::path(BV_BINARY_DIR) / "content/pak0/maps/sample2.bsp");
    ASSERT_GT(other.size(), 1000u) << "the second sample level is not built";
    ASSERT_NE(other, game.map);
    fs::create_directories(game.client_base.root / "dltest/maps");
    std::ofstream(game.client_base.root / "dltest/maps/dlmap.bsp", std::ios::binary) << other;
    std::string server;
    // The client stays up without beginning: watched for 20 s.
    const std::string client = game.Connect(&server, 20);
    if (PatchEverywhere()) {
        EXPECT_TRUE(Has(client, "ERROR: Local version of map (maps/dlmap.bsp) differs from server: ")) << client;
        EXPECT_TRUE(Has(client, "redownload: maps/dlmap.bsp was not fetched by this client")) << client;
    } else {
        EXPECT_TRUE(Has(client, "Local map version differs from server: ")) << client;
    }
    EXPECT_EQ(ReadFile(game.client_base.root / "dltest/maps/dlmap.bsp"), other);
    EXPECT_FALSE(Has(server, "Begin() from ")) << server;
}

}  // namespace
