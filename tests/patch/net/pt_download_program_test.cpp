// The client fetching a level's map from the test server, with and without
// the patch library: windowed chunks, deflated transfers, resumed partial
// files, late packets, compressed blocks and extension lines. Each run ends
// once the fetched map is in place (its version then differs from the
// server's "0", so the client leaves the level and stays up); the file on
// disk must be byte for byte what the server served.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/layout.h"
#include "support/net_test_server.h"
#include "support/program.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kMap = "main/maps/netfetch.bsp";
constexpr const char* kModMap = "mod/maps/netfetch.bsp";
// Each run waits until the fetched map is in place under its own name (a
// download is renamed only when complete); the player then quits at the
// console.

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<uint8_t> MapBytes() {
    std::ifstream f(fs::path(BV_FIXTURE_DIR) / "maps" / "liquids.bsp", std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> Read(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct Fetch {
    KeyRun run;
    NetTestServerStats stats;
    std::string commands;
    std::vector<uint8_t> file;
    bool elsewhere = false;   // the map also stands in the other folder
};

Fetch RunFetch(PatchMode mode, NetTestServerOptions options, const std::vector<uint8_t>& partial = {},
               std::vector<std::string> args = {}, const std::string& map_path = kMap, std::string wait = "") {
    ScratchBase base;
    PlaceProgram(base.root, mode);
    if (!partial.empty()) {
        fs::create_directories(base.Main() / "maps");
        // A partial download is kept under the file's own name cut at its
        // first dot, with ".tm2".
        std::ofstream(base.root / fs::path(kMap).replace_extension(".tm2"), std::ios::binary)
            .write(reinterpret_cast<const char*>(partial.data()), std::streamsize(partial.size()));
    }
    NetTestServer server(std::move(options));
    EXPECT_GT(server.Port(), 0);
    Fetch f;
    args.insert(args.end(), {"+set", "logfile", "1", "+set", "showdrop", "1", "+set", "clientport", "-1", "+connect",
                             "127.0.0.1:" + std::to_string(server.Port())});
    if (wait.empty()) wait = map_path + " BVMP";
    const std::string done = "until " + wait + "\nframes 30\ntype quit\npress Return\n";
    f.run = RunWithKeys(base, done, args, 120);
    f.stats = server.Stats();
    f.commands = server.Log();
    f.file = Read(base.root / map_path);
    f.elsewhere = fs::exists(base.root / (map_path == kMap ? kModMap : kMap));
    return f;
}

TEST(DownloadProgram, LibraryFetchesWindowedAndCompressed) {
    const std::vector<uint8_t> map = MapBytes();
    ASSERT_GT(map.size(), 20000u) << "the fixture maps are not built";
    struct Case {
        const char* what;
        bool deflate;
        bool late;
    };
    for (const Case c : {Case{"plain", false, false}, Case{"deflated, one chunk late", true, true}}) {
        SCOPED_TRACE(c.what);
        NetTestServerOptions o;
        o.file = map;
        o.deflate_file = c.deflate;
        o.late_chunk = c.late;
        o.oversized_block = true;
        o.extension_lines = {"cmp", "fps 30", "upd 20 0", "dlr 400 1", "nonsense 1"};
        const Fetch f = RunFetch(PatchMode::With, o);
        const std::string& out = f.run.result.output;
        EXPECT_TRUE(f.stats.announced_compression) << out;
        EXPECT_TRUE(f.file == map) << "fetched " << f.file.size() << " of " << map.size() << " bytes\n"
                                   << out << "\nserver heard:\n" << f.commands;
        // Several chunks per request; the compressed blocks and lines arrived.
        EXPECT_EQ(f.stats.largest_request, 3) << f.commands;
        EXPECT_TRUE(Has(out, "Compressed block read")) << out;
        EXPECT_TRUE(Has(out, "Packet decompression error (-5)")) << out;
        EXPECT_TRUE(Has(out, "Receiving 20 out of 30 updates/sec")) << out;
        EXPECT_TRUE(Has(f.commands, "\x7Fp cmp 1")) << f.commands;
        EXPECT_TRUE(Has(f.commands, "\x7Fp upd ")) << f.commands;
        EXPECT_FALSE(Has(out, "nonsense")) << out;
        EXPECT_EQ(Has(out, "Recovered out of order download packet"), c.late) << out;
        EXPECT_EQ(f.run.result.status, 0) << out;
    }
}

TEST(DownloadProgram, PartialFilesResumeOnlyOnWholeKilobytes) {
    const std::vector<uint8_t> map = MapBytes();
    ASSERT_GT(map.size(), 20000u) << "the fixture maps are not built";
    struct Case {
        const char* what;
        size_t partial;
        int resume_kb;
    };
    for (const Case c : {Case{"3 KB held", 3072, 3}, Case{"5000 bytes held", 5000, 0}}) {
        SCOPED_TRACE(c.what);
        NetTestServerOptions o;
        o.file = map;
        std::vector<uint8_t> partial(map.begin(), map.begin() + long(c.partial));
        const Fetch f = RunFetch(PatchMode::With, o, partial);
        const std::string& out = f.run.result.output;
        EXPECT_EQ(f.stats.resume_kilobytes, c.resume_kb) << f.commands;
        EXPECT_TRUE(f.file == map) << "fetched " << f.file.size() << " of " << map.size() << " bytes\n" << out;
    }
}

// A server playing the game folder "mod": its map goes to the base folder
// with the library (download_main 1, the default, shares maps), to the game
// folder with download_main 0 and without the library.
TEST(DownloadProgram, SharedContentGoesToTheBaseFolder) {
    const std::vector<uint8_t> map = MapBytes();
    ASSERT_GT(map.size(), 20000u) << "the fixture maps are not built";
    struct Case {
        const char* what;
        PatchMode mode;
        std::vector<std::string> args;
        const char* where;
    };
    const Case cases[] = {
        {"library", PatchMode::With, {}, kMap},
        {"library, download_main 0", PatchMode::With, {"+set", "download_main", "0"}, kModMap},
        {"no library", PatchMode::Without, {}, kModMap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetTestServerOptions o;
        o.file = map;
        o.game_dir = "mod";
        const Fetch f = RunFetch(c.mode, o, {}, c.args, c.where);
        const std::string& out = f.run.result.output;
        EXPECT_TRUE(f.file == map) << "fetched " << f.file.size() << " of " << map.size() << " bytes\n" << out;
        EXPECT_FALSE(f.elsewhere) << out;
        EXPECT_EQ(f.run.result.status, 0) << out;
    }
}

// A player's own sound ("*name") is asked for as the male and the female
// voice's file with the library; the engine passes it over. The run waits
// until the level is loaded, after the last file of the precache.
TEST(DownloadProgram, PlayerSoundsAreFetchedForBothVoices) {
    const std::vector<uint8_t> map = MapBytes();
    ASSERT_GT(map.size(), 20000u) << "the fixture maps are not built";
    for (const PatchMode mode : {PatchMode::With, PatchMode::Without}) {
        const bool with = mode == PatchMode::With;
        SCOPED_TRACE(with ? "library" : "no library");
        NetTestServerOptions o;
        o.file = map;
        o.sounds = {"*pain1.wav", "world/hum.wav"};
        const Fetch f = RunFetch(mode, o, {}, {}, kMap, "ref.log BeginLevelLoad");
        const std::string& out = f.run.result.output;
        EXPECT_TRUE(Has(f.commands, "sound/world/hum.wav")) << f.commands << out;
        EXPECT_EQ(Has(f.commands, "sound/actors/player/male/pain1.wav"), with) << f.commands;
        EXPECT_EQ(Has(f.commands, "sound/actors/player/female/pain1.wav"), with) << f.commands;
        EXPECT_EQ(f.run.result.status, 0) << out;
    }
}

// The texts the library's drawer wrote in the alternate colour (0.9 grey),
// each run of such characters one text (its blanks are not drawn).
std::vector<std::string> GreyTexts(const std::string& log) {
    std::vector<std::string> texts;
    std::string current;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        int x = 0, y = 0, c = 0;
        if (sscanf(line.c_str(), "DrawCharScaled %d %d %d 0.9 0.9 0.9 ", &x, &y, &c) == 3 &&
            line.find(" 0.9 0.9 0.9 ") != std::string::npos) {
            current += char(c);
        } else if (!current.empty()) {
            texts.push_back(current);
            current.clear();
        }
    }
    return texts;
}

// While a chunked download runs the library's console shows its progress
// line above the input line: name, chunks received, chunk count, percent.
// (Packets are lost on purpose so that the transfer spans frames.)
TEST(DownloadProgram, TheConsoleShowsTheDownloadsProgress) {
    const std::vector<uint8_t> map = MapBytes();
    ASSERT_GT(map.size(), 20000u) << "the fixture maps are not built";
    NetTestServerOptions o;
    o.file = map;
    o.loss_percent = 30;
    const Fetch f = RunFetch(PatchMode::With, o);
    const std::string& out = f.run.result.output;
    bool shown = false;
    for (const std::string& t : GreyTexts(f.run.log)) {
        int received = -1, count = -1, percent = -1;
        if (sscanf(t.c_str(), "maps/netfetch.bsp:%dk/%dk(%d%%)", &received, &count, &percent) == 3 &&
            count == int((map.size() + 1023) / 1024) && received >= 0 && received <= count && percent >= 0 &&
            percent <= 100)
            shown = true;
    }
    EXPECT_TRUE(shown) << out;
    EXPECT_TRUE(f.file == map) << out;
}

TEST(DownloadProgram, WithoutTheLibraryTheEngineFetchesAlone) {
    const std::vector<uint8_t> map = MapBytes();
    ASSERT_GT(map.size(), 20000u) << "the fixture maps are not built";
    NetTestServerOptions o;
    o.file = map;
    o.extension_lines = {"cmp"};
    const Fetch f = RunFetch(PatchMode::Without, o);
    const std::string& out = f.run.result.output;
    EXPECT_FALSE(f.stats.announced_compression) << out;
    EXPECT_TRUE(f.file == map) << "fetched " << f.file.size() << " of " << map.size() << " bytes\n" << out;
    EXPECT_EQ(f.stats.largest_request, 1) << f.commands;
    EXPECT_FALSE(Has(f.commands, "\x7F")) << f.commands;
    EXPECT_EQ(f.run.result.status, 0) << out;
}

}  // namespace

namespace {

// A map fetched in one run and changed on the server since: in the next
// run the client finds that its copy differs, deletes the copy it fetched
// (the record of what it fetched outlives the run) and fetches the server's.
TEST(DownloadProgram, RedownloadReplacesAMapFetchedInAnEarlierRun) {
    const std::vector<uint8_t> map = MapBytes();
    ASSERT_GT(map.size(), 20000u) << "the fixture maps are not built";
    std::ifstream other_file(fs::path(BV_FIXTURE_DIR) / "maps" / "box_room.bsp", std::ios::binary);
    const std::vector<uint8_t> changed{std::istreambuf_iterator<char>(other_file), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(changed.empty()) << "the fixture maps are not built";
    ScratchBase base;
    PlaceProgram(base.root, PatchMode::With);
    const auto args = [](int port) {
        return std::vector<std::string>{"+set", "logfile", "2", "+set", "clientport", "-1", "+connect",
                                        "127.0.0.1:" + std::to_string(port)};
    };
    {
        NetTestServerOptions o;
        o.file = map;
        NetTestServer server(std::move(o));
        ASSERT_GT(server.Port(), 0);
        const KeyRun first = RunWithKeys(
            base, "until " + std::string(kMap) + " BVMP\nframes 30\ntype quit\npress Return\n", args(server.Port()), 120);
        ASSERT_TRUE(Read(base.root / kMap) == map) << first.result.output;
    }
    NetTestServerOptions o;
    o.file = changed;
    NetTestServer server(std::move(o));
    ASSERT_GT(server.Port(), 0);
    const KeyRun second = RunWithKeys(base,
                                      "until main/jconsole.log Borrando\nuntil " + std::string(kMap) +
                                          " BVMP\nframes 30\ntype quit\npress Return\n",
                                      args(server.Port()), 150);
    const std::string& out = second.result.output;
    EXPECT_TRUE(Has(out, "differs from server")) << out;
    EXPECT_TRUE(Has(out, "Borrando maps/netfetch.bsp")) << out;
    EXPECT_FALSE(Has(out, "was not fetched by this client")) << out;
    EXPECT_TRUE(Read(base.root / kMap) == changed) << out;
}

}  // namespace
