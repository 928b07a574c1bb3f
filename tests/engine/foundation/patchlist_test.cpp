// File snapshot and patch-list tool, run in a scratch installation:
// <root>/install/main is the tree, <root> receives the snapshot and lists.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/foundation/cmd.h"
#include "support/command_layers.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/md4.h"
#include "engine/foundation/patchlist.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"

namespace fs = std::filesystem;

namespace {

// Console output from the commands piles up here until a test takes it. SetUp clears it and the
// screen counter because both are globals that outlive a single test.
std::string g_console;
int g_screen_updates;
void RecordConsole(const char* text) { g_console += text; }

// Each test gets its own scratch root and runs with install as the current directory, so the
// tool's relative names such as ../snapshot.txt land in root. Write therefore takes paths below
// install, while Read takes paths below root.
class PatchListTest : public ::testing::Test {
protected:
    fs::path root;

    void SetUp() override {
        // mkdtemp fills in the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/bv_patch_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        fs::create_directories(root / "install/main");
        ASSERT_EQ(chdir((root / "install").c_str()), 0);
        RestartCommandLayers();
        g_console.clear();
        g_screen_updates = 0;
        Com_Seams().con_add_text = RecordConsole;
        FS_SetPatchScreenUpdate([] { ++g_screen_updates; });
        FS_Init();
    }
    void TearDown() override {
        std::error_code ec;
        // Step out of the scratch tree before deleting it, so the process is not left in a removed
        // directory. The error_code overloads report a failure through ec instead of throwing.
        fs::current_path("/", ec);
        fs::remove_all(root, ec);
    }
    // Missing parent folders are created, and an existing file is replaced whole, so a second
    // Write to the same path counts as an edit.
    void Write(const std::string& rel, const std::string& text) {
        const fs::path p = root / "install" / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    }
    // A file that is missing reads as an empty string, the same as an empty file. Tests that care
    // about the difference ask fs::exists.
    std::string Read(const std::string& rel) {
        std::ifstream f(root / rel, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // Swapping leaves the console empty, so each call returns only what was printed since the last
    // one.
    std::string Take() {
        std::string out;
        out.swap(g_console);
        return out;
    }
    // The snapshot line the tool should write for a file of the tree.
    std::string LineFor(const std::string& walked, const std::string& recorded, const std::string& text) {
        // The modification time is read from the disk, so the file must already have its final
        // contents. The walked path keeps the case used on disk, while the recorded one is what
        // the line should show.
        struct stat st;
        EXPECT_EQ(stat((root / "install" / walked).c_str(), &st), 0);
        return "\"" + recorded + "\" " + std::to_string(long(st.st_mtime)) + " " + std::to_string(text.size()) +
               " " + std::to_string(int32_t(Md4_BlockChecksum(text.data(), int(text.size())))) + "\n";
    }
};

TEST_F(PatchListTest, SnapshotRecordsEveryFileOnce) {
    Write("main/a.txt", "hello");
    Write("main/Maps/Big.BSP", std::string(3000, 'm'));
    // This file costs a dot in the progress output but gets no snapshot line.
    Write("main/readme", "no extension: taken for a folder");
    FS_SnapshotCommand();

    // Folders first, then the files of each folder; lower-case paths.
    EXPECT_EQ(Read("snapshot.txt"), LineFor("main/Maps/Big.BSP", "main/maps/big.bsp", std::string(3000, 'm')) +
                                        LineFor("main/a.txt", "main/a.txt", "hello"));
    EXPECT_EQ(Take(), "Taking snapshot of current files to: ../snapshot.txt\n\nThis may take a few minutes.\n\n"
                      "..\ndone.\n");   // one dot per folder walked ("maps", "readme")
    EXPECT_GT(g_screen_updates, 0);
}

TEST_F(PatchListTest, SnapshotThenCreateListsNothing) {
    Write("main/a.txt", "hello");
    Write("main/Maps/Big.BSP", std::string(3000, 'm'));
    FS_SnapshotCommand();
    FS_PatchCommand();
    EXPECT_EQ(Read("patch.txt"), "leave_this_line\n");
    EXPECT_EQ(Read("deleted.bat"), "");
    EXPECT_NE(Take().find("\nPatch complete.\n\n"), std::string::npos);
}

TEST_F(PatchListTest, ChangedAddedAndDeletedFilesAreListedOnce) {
    Write("main/same_size.txt", "hello");
    Write("main/resized.txt", "short");
    // Keep.BSP is recorded in lower case but stays in a mixed-case folder on disk. It must still
    // match its record and appear in neither list.
    Write("main/Maps/Keep.BSP", std::string(500, 'k'));
    Write("main/maps/gone.bsp", "bye");
    FS_SnapshotCommand();

    // Both texts are five bytes long and the two writes may fall within the same second, so the
    // checksum is the one recorded value sure to differ.
    Write("main/same_size.txt", "HELLO");
    Write("main/resized.txt", "much longer now");
    fs::remove(root / "install/main/maps/gone.bsp");
    Write("main/maps/new.bsp", "new");
    // Drops the snapshot's own messages, so the checks below see the patch command's output alone.
    Take();
    FS_PatchCommand();

    std::istringstream list(Read("patch.txt"));
    std::string line;
    std::multiset<std::string> listed;
    std::getline(list, line);
    EXPECT_EQ(line, "leave_this_line");
    while (std::getline(list, line)) listed.insert(line);
    // A multiset ignores the order of the list but still fails if a file is listed twice.
    EXPECT_EQ(listed, (std::multiset<std::string>{"main/same_size.txt", "main/resized.txt", "main/maps/new.bsp"}));
    EXPECT_EQ(Read("deleted.bat"), "del main/maps/gone.bsp\n");

    const std::string out = Take();
    EXPECT_NE(out.find("\nmain/same_size.txt"), std::string::npos);
    EXPECT_NE(out.find("\nAdding main/maps/new.bsp."), std::string::npos);
}

TEST_F(PatchListTest, DamagedSnapshotLinesAreSkipped) {
    Write("main/a.txt", "hello");
    Write("main/b.txt", "world");
    const int32_t sum = int32_t(Md4_BlockChecksum("hello", 5));
    std::ofstream(root / "snapshot.txt")
        << "\"main/a.txt\" 1 5 " << sum << "\n"
        << "\"main/a.txt\" 1 5 " << sum << "\n"        // repeated: must not be reported deleted
        << "\"main/gone.txt\" 1 3 7\n"
        << "\"main/../../etc/passwd\" 1 3 7\n"         // outside the tree
        << "\"/etc/passwd\" 1 3 7\n"
        << "\"main/c.txt\" 1 x 7\n"
        << "\"main/d.txt\" 1 99999999999999999999 7\n"
        << "no quotes at all\n"
        << "\"" << std::string(2000, 'z') << "\" 1 2 3\n"
        << "\n"
        << "\"main/b.t";                               // cut off
    FS_PatchCommand();
    // a.txt stays off the list although its recorded time of 1 is not its real one: matching size
    // and checksum are enough. b.txt is listed as new because its only record was cut off.
    EXPECT_EQ(Read("patch.txt"), "leave_this_line\nmain/b.txt\n");
    EXPECT_EQ(Read("deleted.bat"), "del main/gone.txt\n");
}

TEST_F(PatchListTest, SnapshotBeyondTheTableIsRefused) {
    {
        std::ofstream f(root / "snapshot.txt");
        // The inclusive bound writes one record more than the table holds. The enclosing block
        // closes the stream, so everything is on disk before the command reads it.
        for (int i = 0; i <= MAX_PATCH_RECORDS; ++i) f << "\"main/f" << i << ".txt\" 1 1 1\n";
    }
    FS_PatchCommand();
    EXPECT_NE(Take().find("more than 20000 files"), std::string::npos);
    EXPECT_FALSE(fs::exists(root / "patch.txt"));
    EXPECT_FALSE(fs::exists(root / "deleted.bat"));
}

TEST_F(PatchListTest, FilesThatCannotBeOpenedStopTheCommand) {
    FS_PatchCommand();
    EXPECT_EQ(Take(), "Unable to open ../snapshot.txt for reading\n");
    Cvar_SetString("patch_snapshotfile", "../no/such/folder/snap.txt");
    FS_SnapshotCommand();
    EXPECT_EQ(Take(), "Unable to open ../no/such/folder/snap.txt for writing\n");
}

TEST_F(PatchListTest, LinksBackUpTheTreeAreNotWalked) {
    Write("main/a.txt", "hello");
    Write("main/sub/b.txt", "world");
    // Two links to the folder itself doubled the walk at every level.
    fs::create_directory_symlink(".", root / "install/main/loop1");
    fs::create_directory_symlink(".", root / "install/main/loop2");
    fs::create_directory_symlink("..", root / "install/main/sub/up");
    FS_SnapshotCommand();
    EXPECT_EQ(Read("snapshot.txt"),
              LineFor("main/sub/b.txt", "main/sub/b.txt", "world") + LineFor("main/a.txt", "main/a.txt", "hello"));
}

TEST_F(PatchListTest, DeleteScriptHoldsOnlyPlainNames) {
    std::ofstream(root / "snapshot.txt") << "\"main/ok-1_2+3.txt\" 1 3 7\n"
                                         << "\"main/a&calc.txt\" 1 3 7\n"
                                         << "\"main/100%path%.txt\" 1 3 7\n"
                                         << "\"main/two words.txt\" 1 3 7\n";
    // In a batch file an ampersand starts another command, percent signs expand variables and a
    // space splits the argument of del. Such names are reported on the console instead, and the
    // command still finishes.
    FS_PatchCommand();
    EXPECT_EQ(Read("deleted.bat"), "del main/ok-1_2+3.txt\n");
    const std::string out = Take();
    for (const char* name : {"main/a&calc.txt", "main/100%path%.txt", "main/two words.txt"})
        EXPECT_NE(out.find(std::string("Not listed for deletion (a name of letters, digits and ._-/+ only): ") + name),
                  std::string::npos)
            << out;
    EXPECT_NE(out.find("Patch complete."), std::string::npos);
}

TEST_F(PatchListTest, AFailedWriteKeepsTheOldFilesAndReportsIt) {
    Write("main/a.txt", "hello");
    // These four names alone take 33 bytes each with their newline, so with the 16-byte first line
    // the patch list needs at least 148 bytes, well past the limit of 64.
    for (int i = 0; i < 4; ++i) Write("main/file_with_a_long_name_" + std::to_string(i) + ".txt", "text");
    std::ofstream(root / "snapshot.txt") << "\"main/a.txt\" 1 5 0\n";
    std::ofstream(root / "patch.txt") << "old list\n";
    // Files may not grow past 64 bytes; the write fails instead of ending us.
    // The limit goes back at the end of the case: the cases after it (and
    // the test's own report) write larger files.
    struct FileSizeLimit {
        rlimit saved{};
        // By default SIGXFSZ ends the process. When it is ignored, a write past the limit returns
        // an error that the tool can report.
        void (*saved_handler)(int) = signal(SIGXFSZ, SIG_IGN);
        FileSizeLimit() { getrlimit(RLIMIT_FSIZE, &saved); }
        ~FileSizeLimit() {
            // The limit is raised before the old handler returns, so no write can meet the low
            // limit with the default action in force. As a destructor this also runs when an
            // ASSERT leaves the test early.
            setrlimit(RLIMIT_FSIZE, &saved);
            signal(SIGXFSZ, saved_handler);
        }
    } restore;
    // Only the soft limit drops. The hard limit keeps its value, since an unprivileged process
    // could not raise it again.
    rlimit limit{64, restore.saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

    FS_SnapshotCommand();
    std::string out = Take();
    EXPECT_NE(out.find("Couldn't write ../snapshot.txt: the old snapshot is kept"), std::string::npos) << out;
    EXPECT_EQ(out.find("done."), std::string::npos) << out;
    EXPECT_EQ(Read("snapshot.txt"), "\"main/a.txt\" 1 5 0\n");

    FS_PatchCommand();
    out = Take();
    EXPECT_NE(out.find("Couldn't write ../patch.txt"), std::string::npos) << out;
    EXPECT_EQ(out.find("Patch complete."), std::string::npos) << out;
    EXPECT_EQ(Read("patch.txt"), "old list\n");
    EXPECT_FALSE(fs::exists(root / "snapshot.txt.tmp"));
    EXPECT_FALSE(fs::exists(root / "patch.txt.tmp"));
}

// A file past 2 GiB keeps its size through the snapshot line, both ways,
// so that the patch step finds it unchanged. The line is tested on its own:
// a real file that size costs minutes of checksumming.
TEST(SnapshotLine, SizesPastTwoGigabytesSurviveTheRoundTrip) {
    // The sizes straddle the 32-bit limits: 2147483647 is the last that fits a signed int, the
    // next would turn negative, and 2^32 + 5 cut to 32 bits would pass for the 5 earlier in the
    // list.
    const int64_t sizes[] = {0, 5, (int64_t(1) << 31) - 1, (int64_t(2) << 30) + 4096, (int64_t(1) << 32) + 5,
                             (int64_t(1) << 40) + 1};
    for (const int64_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string line = FS_SnapshotLine("main/big.pak", 1700000000L, size, -123456);
        EXPECT_EQ(line, "\"main/big.pak\" 1700000000 " + std::to_string(size) + " -123456\n");
        std::string path;
        long time = 0;
        // Starting at -1 means a reader that never stores the size fails even for the case of 0.
        int64_t read_size = -1;
        int32_t checksum = 0;
        ASSERT_TRUE(FS_ReadSnapshotLine(line.c_str(), &path, &time, &read_size, &checksum));
        EXPECT_EQ(path, "main/big.pak");
        EXPECT_EQ(time, 1700000000L);
        EXPECT_EQ(read_size, size);
        EXPECT_EQ(checksum, -123456);
    }
    // Numbers out of their ranges are refused, not wrapped.
    for (const char* bad : {"\"main/a.pak\" 1 -1 0\n", "\"main/a.pak\" 1 5 2147483648\n",
                            "\"main/a.pak\" 1 99999999999999999999 0\n", "\"../a.pak\" 1 5 0\n"}) {
        std::string path;
        long time;
        int64_t size;
        int32_t checksum;
        // In turn: a negative size, a checksum one above the largest int32_t, a size too large for
        // int64_t, and a path that climbs out of the tree. The outputs stay uninitialised because
        // only the return value is examined.
        EXPECT_FALSE(FS_ReadSnapshotLine(bad, &path, &time, &size, &checksum)) << bad;
    }
}

}  // namespace
