// The pack builder: packs made by bvpak read back through the file system.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/cmd.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"

namespace fs = std::filesystem;

namespace {

// Runs the bvpak program on a scratch folder and checks the packs it leaves. The tests fill
// root/src with Write and build with Run, then mount the pack with FS_Init, open it directly with
// FS_OpenPack, or compare raw bytes with Slurp. The tool's own output is discarded, so a refusal
// is judged by the exit status and, in places, by the pack being absent.
const fs::path kTool = fs::path(BV_BINARY_DIR) / "bin/bvpak";

void Quiet(const char*) {}

class PakToolTest : public ::testing::Test {
public:
    fs::path root;
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char tmpl[] = "/tmp/bv_pak_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        ASSERT_TRUE(fs::exists(kTool)) << kTool;
        Z_Init();
        Cbuf_Create();
        Cmd_RegisterBuiltins();
        Cvar_RegisterCommands();
        Com_Seams().con_add_text = Quiet;
    }
    void TearDown() override {
        // The error_code form keeps a failed removal from throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void Write(const std::string& rel, const std::string& data) {
        const fs::path p = root / "src" / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << data;
    }
    // `extra` goes to the shell unquoted so that it can hold several arguments; a caller passing a
    // path in it adds the quotes. Callers test the status only against 0.
    int Run(const std::string& out, const std::string& extra = "") {
        const std::string cmd =
            "'" + kTool.string() + "' '" + out + "' '" + (root / "src").string() + "' " + extra + " >/dev/null 2>&1";
        return std::system(cmd.c_str());
    }
    std::string Slurp(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
};

TEST_F(PakToolTest, EveryFileReadsBackByteForByte) {
    // The sound's name is 12 + 39 + 4 = 55 characters, the longest a pack takes, and 70000 bytes
    // is more than a 16-bit length can hold.
    std::vector<std::pair<std::string, std::string>> files = {
        {"Default.CFG", "exec x\n"},
        {"maps/Start.bsp", std::string(70000, '\x01') + "end"},
        {"pics/empty.pcx", ""},
        {"sound/a/b/c/" + std::string(39, 'n') + ".wav", std::string(256, '\0')},
    };
    // The sound's bytes become 0 to 255, one of each value.
    for (int i = 0; i < 256; ++i) files[3].second[size_t(i)] = char(i);
    for (const auto& [name, data] : files) Write(name, data);
    Write(".hidden/skip.txt", "left out");
    // The test does not create base/main; the tool has to make the folders of its output path.
    const fs::path pak = root / "base/main/pak0.pak";
    ASSERT_EQ(Run(pak.string()), 0);

    // basedir must be set before FS_Init, which then finds the pack in its main folder.
    Cvar_SetForced("basedir", (root / "base").c_str());
    FS_Init();
    for (const auto& [name, data] : files) {
        SCOPED_TRACE(name);
        void* buffer = nullptr;
        const int length = FS_ReadWhole(name.c_str(), &buffer);   // any case finds the lower-case entry
        ASSERT_EQ(length, int(data.size()));
        // An empty file must give length 0, not the -1 of a missing one, and has no bytes to
        // compare.
        if (!data.empty()) {
            EXPECT_EQ(std::memcmp(buffer, data.data(), data.size()), 0);
        }
        EXPECT_TRUE(FS_LastFromPack());
        FS_Release(buffer);
    }
    EXPECT_EQ(FS_ReadWhole(".hidden/skip.txt", nullptr), -1);

    // Stored names: lower case, "/" separators, sorted.
    const PackFile* pack = FS_SearchPaths()->pack;
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(pack->count, 4);
    EXPECT_STREQ(pack->files[0].name, "default.cfg");
    EXPECT_STREQ(pack->files[1].name, "maps/start.bsp");
    EXPECT_STREQ(pack->files[2].name, "pics/empty.pcx");
}

TEST_F(PakToolTest, SameFolderGivesTheSameBytes) {
    Write("b.txt", "b");
    Write("a/z.txt", "z");
    Write("A.txt", "a");
    ASSERT_EQ(Run((root / "one.pak").string()), 0);
    ASSERT_EQ(Run((root / "two.pak").string()), 0);
    EXPECT_EQ(Slurp(root / "one.pak"), Slurp(root / "two.pak"));
    // The names are given in reverse order, yet the entries come out sorted; A.txt is not named
    // and stays out.
    ASSERT_EQ(Run((root / "listed.pak").string(), "b.txt a/z.txt"), 0);
    PackFile* pack = FS_OpenPack((root / "listed.pak").c_str());
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(pack->count, 2);
    EXPECT_STREQ(pack->files[0].name, "a/z.txt");
    EXPECT_STREQ(pack->files[1].name, "b.txt");
    FS_ClosePack(pack);
}

// A build stages its files in a folder that outlives them: a file left there
// by an earlier build (an old translation, a renamed model) must not reach the
// pack. The build names what belongs in a list file.
TEST_F(PakToolTest, AListFilePacksOnlyTheFilesItNames) {
    Write("messages.txt", "stale");
    Write("maps/a.bsp", "map");
    Write("default.cfg", "cfg");
    {
        std::ofstream list(root / "files.txt");
        // The carriage return and the blank line must not become part of a name or an entry of
        // their own.
        list << "default.cfg\r\n\nmaps/a.bsp\n";
    }
    ASSERT_EQ(Run((root / "out.pak").string(), "@'" + (root / "files.txt").string() + "'"), 0);
    PackFile* pack = FS_OpenPack((root / "out.pak").c_str());
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(pack->count, 2);
    EXPECT_STREQ(pack->files[0].name, "default.cfg");
    EXPECT_STREQ(pack->files[1].name, "maps/a.bsp");
    FS_ClosePack(pack);
    EXPECT_NE(Run((root / "none.pak").string(), "@'" + (root / "missing.txt").string() + "'"), 0);
    std::ofstream(root / "gone.txt") << "maps/b.bsp\n";
    EXPECT_NE(Run((root / "gone.pak").string(), "@'" + (root / "gone.txt").string() + "'"), 0);
}

TEST_F(PakToolTest, FoldersBeyondTheFormatAreRefused) {
    struct Case {
        const char* what;
        void (*make)(PakToolTest*);
    };
    const Case cases[] = {
        {"name of 56 characters", [](PakToolTest* t) { t->Write(std::string(52, 'n') + ".txt", "x"); }},
        {"4097 files", [](PakToolTest* t) {
             // The `<=` writes one file more than MAX_PACK_FILES.
             for (int i = 0; i <= MAX_PACK_FILES; ++i) t->Write("f/" + std::to_string(i), "");
         }},
        {"two names equal but for case", [](PakToolTest* t) {
             // On a case-sensitive disk these are two files, but stored in lower case both would
             // be same.txt.
             t->Write("Same.txt", "1");
             t->Write("same.TXT", "2");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // Without this the long name of the first case would remain and make the later cases fail
        // for the wrong reason.
        fs::remove_all(root / "src", ec);
        c.make(this);
        const fs::path out = root / "out.pak";
        EXPECT_NE(Run(out.string()), 0);
        EXPECT_FALSE(fs::exists(out));
    }
    // 55 characters is the longest name that fits.
    fs::remove_all(root / "src");
    Write(std::string(51, 'n') + ".txt", "x");
    EXPECT_EQ(Run((root / "out.pak").string()), 0);
    EXPECT_NE(Run((root / "bad.pak").string(), "../escape.txt"), 0);
}

}  // namespace
