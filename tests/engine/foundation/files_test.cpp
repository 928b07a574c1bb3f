// Virtual file system: packs, the search list, links, the game-folder switch
// and the listing commands, over scratch folders on disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/cmd.h"
#include "support/command_layers.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"
#include "engine/foundation/foundation_testing.h"

namespace fs = std::filesystem;

namespace {

// Collects console output through the con_add_text hook. It is global because the hook is a plain
// function pointer and cannot carry the fixture with it.
std::string g_console;
void RecordConsole(const char* text) { g_console += text; }

using Bytes = std::vector<uint8_t>;

Bytes TextBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Writes the low byte first, as pack files store their numbers, whatever the machine's own order:
// 128 becomes 80 00 00 00. It overwrites in place, so the four bytes at that position must already
// exist.
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Creates missing parent folders, so a test can name a deep path directly. An existing file is
// replaced, which lets the damaged-pack test reuse one path.
void WriteFile(const fs::path& path, const Bytes& data) {
    fs::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

void WriteText(const fs::path& path, const std::string& text) { WriteFile(path, TextBytes(text)); }

// A well-formed pack image: header, data in order, directory at the end.
Bytes PackImage(const std::vector<std::pair<std::string, Bytes>>& files) {
    // Room for the header, which can be filled in only at the end, once the directory's position
    // is known. For one file a.txt with "hello" the data starts at 12, the directory at 17, and
    // the image ends at 81.
    Bytes out(12, 0);
    std::vector<std::pair<uint32_t, uint32_t>> places;
    for (const auto& [name, data] : files) {
        // The position must be noted before the data is appended, since it is the current end of
        // the image.
        places.emplace_back(uint32_t(out.size()), uint32_t(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    const size_t dir = out.size();
    // Each entry takes 64 bytes: 56 for the name, then position and length. The zero fill supplies
    // the end of each name, so names may have at most 55 characters.
    out.resize(dir + files.size() * 64, 0);
    for (size_t i = 0; i < files.size(); ++i) {
        std::memcpy(out.data() + dir + i * 64, files[i].first.data(), files[i].first.size());
        Put32(out, dir + i * 64 + 56, places[i].first);
        Put32(out, dir + i * 64 + 60, places[i].second);
    }
    Put32(out, 0, PACK_MAGIC);
    Put32(out, 4, uint32_t(dir));
    // The header holds the directory's length in bytes, not the number of entries, hence the
    // factor 64.
    Put32(out, 8, uint32_t(files.size() * 64));
    return out;
}

// Repeatable pseudo-random bytes, so that a shifted or swapped piece shows up, as it would not
// with constant data. The unsigned arithmetic wraps by definition, and the byte comes from the
// upper half because the low bits of such a generator repeat after a few steps.
Bytes Pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& c : b) {
        x = x * 1103515245u + 12345u;
        c = uint8_t(x >> 16);
    }
    return b;
}

// Reads a whole file through the search list, for comparison with plain text. The marker
// "<missing>" keeps a file that was not found apart from an empty one, which gives "".
std::string ReadGamePath(const char* path) {
    void* buffer = nullptr;
    const int length = FS_ReadWhole(path, &buffer);
    if (length < 0) return "<missing>";
    // The length is passed explicitly, so the result does not depend on a closing zero or on zeros
    // within the data.
    std::string text(static_cast<const char*>(buffer), size_t(length));
    FS_Release(buffer);
    return text;
}

// Each test gets its own scratch folder and fresh command layers, but SetUp does not call FS_Init.
// A test first lays out its files and sets cvars such as game or cddir, because FS_Init builds the
// search list from what it finds at that moment.
class FilesTest : public ::testing::Test {
protected:
    fs::path root;

    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name into it.
        char tmpl[] = "/tmp/bv_files_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        // Must come before the cvars below, which would otherwise be set in the old layers and
        // lost. The console text is cleared after it to drop anything printed during the restart.
        RestartCommandLayers();
        g_console.clear();
        Com_Seams().con_add_text = RecordConsole;
        Cvar_SetForced("basedir", root.c_str());
        // The exact console texts expected in the tests below were written for both of these
        // settings being on.
        Cvar_SetForced("developer", "1");
        Cvar_SetForced("verbose", "1");
    }
    void TearDown() override {
        std::error_code ec;
        // The form with an error code does not throw, so trouble in cleaning up cannot end the
        // test program.
        fs::remove_all(root, ec);
    }
    // Returns the collected text and empties the store in one step, so each check sees only what
    // was printed since the last call. Tests also call it just to discard earlier output.
    std::string Take() {
        std::string out;
        out.swap(g_console);
        return out;
    }
    std::string Base() const { return root.string(); }
};

// ---- Packs -------------------------------------------------------------------

TEST_F(FilesTest, EveryPackedFileReadsBackByteForByte) {
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"empty.txt", {}},
        {"one.bin", Pattern(1, 1)},
        {"maps/edge.bsp", Pattern(65536, 2)},              // exactly one read piece
        {"maps/over.bsp", Pattern(65536 * 2 + 3, 3)},      // crosses read pieces
        {"sound/deep/folder/name_of_fifty_five_chars_long_xyz.wav", Pattern(777, 4)},
    };
    // Guards the test data: 55 characters plus the closing zero fill the 56-byte name field
    // exactly, and a shorter name would no longer test that limit.
    ASSERT_EQ(files.back().first.size(), 55u);
    WriteFile(root / "main/pak0.pak", PackImage(files));
    FS_Init();

    for (const auto& [name, data] : files) {
        SCOPED_TRACE(name);
        void* buffer = nullptr;
        const int length = FS_ReadWhole(name.c_str(), &buffer);
        ASSERT_EQ(length, int(data.size()));
        // The empty file must give a buffer too, so a null pointer stays reserved for a file that
        // was not found.
        ASSERT_NE(buffer, nullptr);
        // An empty vector may return a null pointer from data(), which memcmp must not be given
        // even for length 0.
        if (!data.empty()) {
            EXPECT_EQ(std::memcmp(buffer, data.data(), data.size()), 0);
        }
        EXPECT_TRUE(FS_LastFromPack());
        FS_Release(buffer);
    }
    // The handle is positioned at the entry, and a name in capitals finds it.
    FILE* f = nullptr;
    // For a packed file the handle belongs to the whole pack, so the caller relies on the returned
    // length and on the position being right. The entry is files[3], which lies behind other data
    // and not at the start.
    ASSERT_EQ(FindFile("MAPS/Over.BSP", &f, 1), 65536 * 2 + 3);
    uint8_t head[16];
    FS_Read(head, sizeof head, f);
    EXPECT_EQ(std::memcmp(head, files[3].second.data(), sizeof head), 0);
    FS_CloseFile(f);
}

TEST_F(FilesTest, FirstOfTwoEqualNamesInOnePackWins) {
    // The names differ only in case and so count as equal. An index that let later entries replace
    // earlier ones would return "second".
    WriteFile(root / "main/pak0.pak", PackImage({{"a.txt", TextBytes("first")}, {"A.TXT", TextBytes("second")}}));
    FS_Init();
    EXPECT_EQ(ReadGamePath("a.txt"), "first");
}

TEST_F(FilesTest, DamagedPacksAreRefusedWithAMessage) {
    const Bytes good = PackImage({{"a.txt", TextBytes("hello")}, {"b.txt", TextBytes("world!")}});
    // The good image has 12 header bytes, 5 + 6 bytes of data and two entries: 151 in all, with
    // the directory at 23. The cases below change single fields relative to this.
    const size_t dir = good.size() - 128;   // two entries
    struct Case {
        const char* what;
        Bytes image;
        const char* message;
    };
    // Takes a fresh copy for each case, so that exactly one field is wrong and the message can be
    // traced to it.
    auto with = [&](size_t at, uint32_t v) {
        Bytes b = good;
        Put32(b, at, v);
        return b;
    };
    Bytes unterminated = good;
    // Fills the name of the second entry to its last byte. The position and length behind it stay
    // valid, so only the missing zero can be the cause of the refusal.
    std::memset(unterminated.data() + dir + 64, 'x', 56);
    // The bounds are tried from both sides. For example, a directory moved to 151 - 64 = 87 with
    // its length of 128 would end at 215, and entry 1 at position 17 with length 151 would end at
    // 168, both beyond the file's 151 bytes. Values with the top bit set stand for negative
    // numbers.
    const Case cases[] = {
        {"wrong magic", with(0, 0x4B434151), "is not a packfile"},
        {"short header", Bytes{'P', 'A', 'C', 'K', 0, 0}, "is not a packfile"},
        {"4097 entries", with(8, 4097 * 64), "has 4097 files"},
        {"negative directory length", with(8, 0x80000000u), "bad directory length"},
        {"directory past the end", with(4, uint32_t(good.size() - 64)), "directory outside the file"},
        {"negative directory offset", with(4, 0xFFFFFFC0u), "directory outside the file"},
        {"directory over the header", with(4, 0), "directory outside the file"},
        {"entry past the end", with(dir + 56, uint32_t(good.size())), "entry 0 (a.txt) lies outside the file"},
        {"entry too long", with(dir + 64 + 60, uint32_t(good.size())), "entry 1 (b.txt) lies outside the file"},
        {"negative position", with(dir + 56, 0xFFFFFFFFu), "lies outside the file"},
        {"negative length", with(dir + 60, 0x80000000u), "lies outside the file"},
        {"position + length wraps", [&] {
             // Both values are valid positive numbers by themselves, but their sum wraps to -2 in
             // 32 signed bits, and a simple comparison with the file size would let it through.
             Bytes b = with(dir + 56, 0x7FFFFFFFu);
             Put32(b, dir + 60, 0x7FFFFFFFu);
             return b;
         }(), "lies outside the file"},
        {"unterminated name", unterminated, "entry 1 has an unterminated name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = root / "bad.pak";
        WriteFile(path, c.image);
        // Drops the output of the previous case, since a leftover message could satisfy the check
        // for this one.
        Take();
        EXPECT_EQ(FS_OpenPack(path.c_str()), nullptr);
        const std::string out = Take();
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        // The message must name the pack as well, so that the user can tell which of several is
        // damaged.
        EXPECT_NE(out.find(path.string()), std::string::npos) << out;
    }
    // A folder named like a pack is refused too; a missing pack is silent.
    fs::create_directories(root / "folder.pak");
    EXPECT_EQ(FS_OpenPack((root / "folder.pak").c_str()), nullptr);
    EXPECT_NE(Take().find("is not a packfile"), std::string::npos);
    EXPECT_EQ(FS_OpenPack((root / "missing.pak").c_str()), nullptr);
    EXPECT_EQ(Take(), "");
}

// (A pack that is no pack, or holds too many entries, ends the program: see
// the program's own tests.)
TEST_F(FilesTest, ABadPackLeavesTheRestOfItsFolderSearchable) {
    // The pack has the right magic and a valid entry count; only its directory position is wrong.
    // That is the kind of damage that skips the pack and goes on.
    Bytes bad = PackImage({{"x.txt", TextBytes("x")}});
    Put32(bad, 4, uint32_t(bad.size()));   // its directory lies past the end
    WriteFile(root / "main/pak0.pak", bad);
    WriteFile(root / "main/pak1.pak", PackImage({{"x.txt", TextBytes("pak1")}}));
    WriteText(root / "main/y.txt", "loose");
    FS_Init();
    // Both packs contain x.txt with different text, so the answer shows which one was read.
    EXPECT_EQ(ReadGamePath("x.txt"), "pak1");
    EXPECT_EQ(ReadGamePath("y.txt"), "loose");
    int packs = 0;
    // A folder entry has a null pack, and the comparison adds 1 only for packs. The one counted is
    // pak1, as the damaged pack must not leave an entry in the list.
    for (const SearchPath* sp = FS_SearchPaths(); sp; sp = sp->next) packs += sp->pack != nullptr;
    EXPECT_EQ(packs, 1);
}

TEST_F(FilesTest, FullPackOf4096EntriesIsAccepted) {
    std::vector<std::pair<std::string, Bytes>> files;
    // The contents are i * 7 as text, so lengths vary with the index: entry 1 holds "7" and entry
    // 4095 holds "28665". A wrong index would often show in the length.
    for (int i = 0; i < MAX_PACK_FILES; ++i) files.emplace_back("f/" + std::to_string(i) + ".txt", TextBytes(std::to_string(i * 7)));
    WriteFile(root / "full.pak", PackImage(files));
    PackFile* pack = FS_OpenPack((root / "full.pak").c_str());
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->count, MAX_PACK_FILES);
    // First and last entries and a pair in between; the ends are where an off-by-one in the index
    // would show.
    for (int i : {0, 1, 2047, 4095}) {
        // Asks in capitals, because the index has to ignore case just as a direct comparison
        // would.
        const PackedFile* pf = FS_FindInPack(pack, ("F/" + std::to_string(i) + ".TXT").c_str());
        ASSERT_NE(pf, nullptr) << i;
        EXPECT_EQ(pf->length, int(std::to_string(i * 7).size()));
    }
    // Near misses: a name just past the last one, a beginning of an existing name, and a name
    // longer than the 56-byte field could hold.
    EXPECT_EQ(FS_FindInPack(pack, "f/4096.txt"), nullptr);
    EXPECT_EQ(FS_FindInPack(pack, "f/1.tx"), nullptr);
    EXPECT_EQ(FS_FindInPack(pack, std::string(200, 'f').c_str()), nullptr);
    const int blocks = Z_BlockCount();
    FS_ClosePack(pack);
    // Counted before and after the close alone, so that memory used elsewhere plays no part.
    EXPECT_EQ(Z_BlockCount(), blocks - 3);   // pack, entries, index
}

// ---- Search order ------------------------------------------------------------

TEST_F(FilesTest, SearchOrderIsPacksHighestFirstThenLooseThenBase) {
    // main: pak0, pak1, pak2, pak9 and loose files; game "mod": pak0 and loose.
    for (int n : {1, 2, 9})
        WriteFile(root / ("main/pak" + std::to_string(n) + ".pak"),
                  PackImage({{"all.txt", TextBytes("main/pak" + std::to_string(n))},
                             {"p" + std::to_string(n) + ".txt", TextBytes("main/pak" + std::to_string(n))},
                             {"low.txt", TextBytes("main/pak" + std::to_string(n))}}));
    // Each file name exists in just the places needed for one rule, and its content names the
    // place it came from. A wrong order therefore shows directly in the text that was read.
    WriteFile(root / "main/pak0.pak", PackImage({{"all.txt", TextBytes("main/pak0")},
                                                 {"only0.txt", TextBytes("main/pak0")},
                                                 {"packed_and_loose.txt", TextBytes("main/pak0")}}));
    WriteText(root / "main/all.txt", "main/loose");
    WriteText(root / "main/packed_and_loose.txt", "main/loose");
    WriteText(root / "main/loose_only.txt", "main/loose");
    WriteText(root / "main/game_loose.txt", "main/loose");
    WriteFile(root / "mod/pak0.pak", PackImage({{"modpack.txt", TextBytes("mod/pak0")}}));
    WriteText(root / "mod/game_loose.txt", "mod/loose");
    // Also in the mod's pack, so this loose copy must not be seen.
    WriteText(root / "mod/modpack.txt", "mod/loose");
    WriteText(root / "mod/all.txt", "mod/loose");
    // Has to be set before FS_Init, which then puts the mod in front of the base game in one go.
    Cvar_SetForced("game", "mod");
    FS_Init();

    const std::pair<const char*, const char*> cases[] = {
        {"p1.txt", "main/pak1"},                    // only in pak1
        {"low.txt", "main/pak9"},                   // pak9 over pak2 over pak1
        {"only0.txt", "main/pak0"},
        {"packed_and_loose.txt", "main/pak0"},      // a pack over the loose file of its folder
        {"loose_only.txt", "main/loose"},
        {"game_loose.txt", "mod/loose"},            // game folder over base
        {"all.txt", "mod/loose"},                   // game loose over every base pack
        {"modpack.txt", "mod/pak0"},
        {"none.txt", "<missing>"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(ReadGamePath(path), expected) << path;

    std::vector<std::string> order;
    for (const SearchPath* sp = FS_SearchPaths(); sp; sp = sp->next) {
        // The mark is the first entry of the base game. What stands before it belongs to the game
        // folder and is what a later switch removes.
        if (sp == FS_BaseMark()) order.push_back("|");
        // Shown relative to the scratch folder, because its name changes on each run. A pack entry
        // is shown by its pack's path, a folder entry by its folder.
        order.push_back(sp->pack ? fs::path(sp->pack->path).lexically_relative(root).string()
                                 : fs::path(sp->dir).lexically_relative(root).string());
    }
    const std::vector<std::string> expected = {"mod/pak0.pak", "mod", "|", "main/pak9.pak", "main/pak2.pak",
                                               "main/pak1.pak", "main/pak0.pak", "main"};
    EXPECT_EQ(order, expected);
    // The folder for writing is the mod's, although most of the search list belongs to the base
    // game.
    EXPECT_EQ(std::string(FS_GameDir()), Base() + "/mod");
}

TEST_F(FilesTest, CdFolderComesAfterTheInstallation) {
    WriteText(root / "cd/main/both.txt", "cd");
    WriteText(root / "cd/main/cd_only.txt", "cd");
    WriteText(root / "main/both.txt", "hd");
    // A second root that is searched last, so it only supplies files that the installation lacks.
    // The check on FS_GameDir below shows that it does not become the folder for writing.
    Cvar_SetForced("cddir", (root / "cd").c_str());
    FS_Init();
    EXPECT_EQ(ReadGamePath("both.txt"), "hd");
    EXPECT_EQ(ReadGamePath("cd_only.txt"), "cd");
    EXPECT_EQ(std::string(FS_GameDir()), Base() + "/main");
}

TEST_F(FilesTest, ScriptsRunFromPacksAndGameFolders) {
    // Both copies set the same variable to different values, so the value afterwards tells which
    // script ran.
    WriteFile(root / "main/pak0.pak", PackImage({{"from_pack.cfg", TextBytes("set where pack\n")}}));
    WriteText(root / "main/from_pack.cfg", "set where loose\n");
    WriteText(root / "main/base.cfg", "set where base\n");
    WriteText(root / "mod/base.cfg", "set where mod\n");
    FS_Init();
    Cbuf_AddText("exec from_pack.cfg\n");
    // Adding text only queues it; the exec and the lines of the script run here.
    Cbuf_ExecuteAll();
    EXPECT_STREQ(Cvar_String("where"), "pack");
    Cbuf_AddText("exec base.cfg\n");
    Cbuf_ExecuteAll();
    EXPECT_STREQ(Cvar_String("where"), "base");

    // No second FS_Init is needed: the next exec already looks in the new folder first.
    FS_ChangeGameDir("mod");
    Cbuf_AddText("exec base.cfg\n");
    Cbuf_ExecuteAll();
    EXPECT_STREQ(Cvar_String("where"), "mod");
}

TEST_F(FilesTest, AutoexecOfTheGameFolderIsQueued) {
    WriteText(root / "mod/autoexec.cfg", "set autoexec_ran 1\n");
    FS_Init();
    // With no autoexec in the current game folder this must queue nothing, even though the mod has
    // one on disk.
    FS_RunAutoexec();   // main has none
    Cbuf_ExecuteAll();
    // A variable that was never set reads as an empty string, which serves as the sign that the
    // script did not run.
    EXPECT_STREQ(Cvar_String("autoexec_ran"), "");
    FS_ChangeGameDir("mod");
    FS_RunAutoexec();
    // FS_RunAutoexec only queues the script, so the variable changes no earlier than this call.
    Cbuf_ExecuteAll();
    EXPECT_STREQ(Cvar_String("autoexec_ran"), "1");
}

// ---- Game folder switch ----------------------------------------------------

TEST_F(FilesTest, SwitchingGameFolderKeepsOnlyTheNewestInFront) {
    WriteFile(root / "mod1/pak0.pak", PackImage({{"m.txt", TextBytes("mod1")}}));
    WriteText(root / "mod2/m.txt", "mod2");
    WriteText(root / "main/m.txt", "main");
    FS_Init();
    // Switching to the base game first brings the cvars into the state in which the test ends. The
    // block count taken next can then be compared exactly with the one at the end.
    FS_ChangeGameDir("main");
    const int blocks = Z_BlockCount();
    FS_ChangeGameDir("mod1");
    EXPECT_EQ(ReadGamePath("m.txt"), "mod1");
    // The gamedir variable follows the switch, and it is cleared again on the return to the base
    // game further down.
    EXPECT_STREQ(Cvar_String("gamedir"), "mod1");

    FS_ChangeGameDir("mod2");
    EXPECT_EQ(ReadGamePath("m.txt"), "mod2");
    int in_front = 0;
    // Walks just the entries in front of the base mark. With mod2 holding no pack there must be
    // exactly one, so anything more is left over from mod1.
    for (const SearchPath* sp = FS_SearchPaths(); sp != FS_BaseMark(); sp = sp->next) {
        ++in_front;
        EXPECT_EQ(std::string(sp->dir), Base() + "/mod2");
    }
    EXPECT_EQ(in_front, 1);

    // Two ways to ask for the base game, by its name and by an empty name, must have the same
    // effect. The second pass also shows that returning twice does no harm.
    for (const char* base : {"main", ""}) {
        FS_ChangeGameDir(base);
        // With no game folder the head of the list is the mark itself. Code that walks up to the
        // mark then simply finds nothing.
        EXPECT_EQ(FS_SearchPaths(), FS_BaseMark());
        EXPECT_EQ(ReadGamePath("m.txt"), "main");
        EXPECT_STREQ(Cvar_String("gamedir"), "");
        EXPECT_STREQ(Cvar_String("game"), "");
        EXPECT_EQ(std::string(FS_GameDir()), Base() + "/main");   // writing goes to the base game
    }
    EXPECT_EQ(Z_BlockCount(), blocks);   // the packs and entries of both games are freed
}

TEST_F(FilesTest, GameFolderNamesThatArePathsAreRefused) {
    fs::create_directories(root / "mod");
    FS_Init();
    FS_ChangeGameDir("mod");
    // The pointer is kept and not the contents: if a refused name made the list be rebuilt, the
    // head would most likely differ, even with the same folders in it.
    const SearchPath* head = FS_SearchPaths();
    Take();
    // Covers the parent folder, both kinds of slash, a colon, a control character and an absolute
    // path. Refusal must come before any change, so gamedir still holds the earlier "mod".
    for (const char* name : {"..", "../etc", "a/b", "a\\b", "c:", "x\x01y", "/abs"}) {
        FS_ChangeGameDir(name);
        EXPECT_EQ(Take(), "Gamedir should be a single filename, not a path\n") << name;
        EXPECT_EQ(FS_SearchPaths(), head);
        EXPECT_STREQ(Cvar_String("gamedir"), "mod");
    }
}

TEST_F(FilesTest, SwitchOnAClientRestartsVideoAndSound) {
    Cmd_AddCommand("vid_restart", [] { Cvar_SetForced("restarted", "vid"); });
    Cmd_AddCommand("snd_restart", [] { Cvar_SetForced("restarted", std::string(Cvar_String("restarted")).append("+snd").c_str()); });
    FS_Init();
    // A dedicated server has neither video nor sound, so its switch must not queue the commands at
    // all.
    Cvar_SetForced("dedicated", "1");
    FS_ChangeGameDir("mod");
    Cbuf_ExecuteAll();
    EXPECT_STREQ(Cvar_String("restarted"), "");
    Cvar_SetForced("dedicated", "0");
    // The folder is already "mod" at this point, and the restart is still expected: a repeated
    // switch is not skipped.
    FS_ChangeGameDir("mod");
    // The switch only queues the restarts; they run when the buffer is executed.
    Cbuf_ExecuteAll();
    EXPECT_STREQ(Cvar_String("restarted"), "vid+snd");
}

// What the library's reload saw of the file system when the engine called
// it: the rank of a file only the new game folder holds.
int g_reload_answer = 0;
// The rank from inside the hook. It must be taken there, as a look-up after the switch could not
// tell whether the list was already complete when the library was called. The value -1 lies
// outside the ranks 0, 2 and 3 and means no call.
int g_rank_seen = -1;
int ReloadFromNewFolder() {
    g_rank_seen = FS_FileSearchRank("only_in_mod.txt");
    return g_reload_answer;
}

// With the patch library's hook a client's switch asks the library to reload
// the renderer's images once the new folder is searched; only when it did is
// the video left running (the sound is restarted either way). A dedicated
// server asks nothing.
TEST_F(FilesTest, WithTheLibraryASwitchReloadsImagesFromTheNewFolderInsteadOfTheVideo) {
    // Exists only in the mod, so its rank is 2 while the mod is searched and 0 once it is gone.
    WriteText(root / "mod/only_in_mod.txt", "mod");
    Cmd_AddCommand("vid_restart", [] { Cvar_SetForced("restarted", "vid"); });
    Cmd_AddCommand("snd_restart", [] { Cvar_SetForced("restarted", std::string(Cvar_String("restarted")).append("+snd").c_str()); });
    FS_Init();
    // The cases run in sequence on one file system, so each starts from the folder the previous
    // one left. The second depends on this: it returns from the mod to the base game.
    struct Case {
        const char* dedicated;
        const char* game;
        int (*hook)();
        int answer;
        const char* restarted;
        int rank_seen;   // -1: the hook was not called
    };
    const Case cases[] = {
        {"0", "mod", ReloadFromNewFolder, 1, "+snd", 2},
        {"0", "", ReloadFromNewFolder, 1, "+snd", 0},       // back to the base game: the mod is gone
        {"0", "mod", ReloadFromNewFolder, 0, "vid+snd", 2},  // the library could not reload
        {"0", "mod", nullptr, 0, "vid+snd", -1},
        {"1", "mod", ReloadFromNewFolder, 1, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("dedicated ") + c.dedicated + ", game \"" + c.game + "\", answer " +
                     std::to_string(c.answer) + (c.hook ? "" : ", no hook"));
        Cvar_SetForced("dedicated", c.dedicated);
        // Reset for each case. With "+snd" alone expected, a leftover "vid" from the case before
        // would give a false result.
        Cvar_SetForced("restarted", "");
        // The hook sits in a global record; a null pointer means that no library is present and
        // leads to the full restart.
        engine_patch_record.video.game_dir_changed = c.hook;
        g_reload_answer = c.answer;
        g_rank_seen = -1;
        FS_ChangeGameDir(c.game);
        Cbuf_ExecuteAll();
        // The sound command appends to what is there, so "+snd" alone means that the video was
        // left running, and "vid+snd" that both restarted in that order.
        EXPECT_STREQ(Cvar_String("restarted"), c.restarted);
        EXPECT_EQ(g_rank_seen, c.rank_seen);
    }
    // The record outlives the test, and the hook would otherwise also be called by switches in
    // later tests.
    engine_patch_record.video.game_dir_changed = nullptr;
}

// ---- Look-ups ----------------------------------------------------------------

TEST_F(FilesTest, ReadWholeMissStoresNothing) {
    WriteText(root / "main/there.txt", "12345");
    FS_Init();
    Take();
    // A recognisable non-null value, so the check below can tell that the miss stored null and did
    // not just leave the pointer as it was.
    void* buffer = reinterpret_cast<void*>(uintptr_t(1));
    EXPECT_EQ(FS_ReadWhole("absent.txt", &buffer), -1);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(Take(), "FindFile: can't find absent.txt\n");
    // With no place for a buffer the call only gives the length, so there is nothing to release
    // here.
    EXPECT_EQ(FS_ReadWhole("there.txt", nullptr), 5);   // length only
    EXPECT_FALSE(FS_LastFromPack());

    FILE* f = reinterpret_cast<FILE*>(uintptr_t(1));
    // The last argument decides whether a miss is reported: 0 keeps it quiet.
    EXPECT_EQ(FindFile("absent.txt", &f, 0), -1);
    EXPECT_EQ(f, nullptr);
    // The one line left is the report of there.txt from the length query above, and it shows that
    // hits are printed with their full path.
    EXPECT_EQ(Take(), "FindFile: " + Base() + "/main/there.txt\n");   // no report of the quiet miss
}

TEST_F(FilesTest, PathsLeavingTheGameFolderAreRefused) {
    // Lies one level above the game folder, so it exists and could be opened if a path were passed
    // on unchecked. A plain miss would then not explain the refusal.
    WriteText(root / "secret.txt", "secret");
    WriteText(root / "main/ok.txt", "ok");
    FS_Init();
    // The link leads out of the game folder on purpose. It shows that the check applies to the
    // path that is asked for and not to the target that the operator chose.
    FS_SetLink("lnk/", (Base() + "/").c_str());
    // Covers steps upwards at the start and in the middle, absolute paths with both slashes, a
    // drive prefix, control characters and the empty path. The last one tries to use the link as a
    // start for going up.
    for (const char* path : {"../secret.txt", "maps/../../secret.txt", "/etc/passwd", "\\secret.txt", "c:secret.txt",
                             "ok.txt\n", "ok\x7f.txt", "", "lnk/../secret.txt"}) {
        Take();
        FILE* f = nullptr;
        EXPECT_EQ(FindFile(path, &f, 1), -1) << path;
        EXPECT_EQ(f, nullptr);
        // Searching backwards from position 0 tests whether the text begins with the message. This
        // separates a refusal from an ordinary "can't find".
        EXPECT_EQ(Take().rfind("FindFile: refused path ", 0), 0u) << path;
    }
    EXPECT_EQ(ReadGamePath("ok.txt"), "ok");
    EXPECT_EQ(ReadGamePath("lnk/secret.txt"), "secret");   // the operator's link still works
}

TEST_F(FilesTest, FilesForOtherMachinesStayInsideTheirFolder) {
    WriteText(root / "secret.txt", "secret");
    WriteText(root / "main/models/real.md2", "real");
    fs::create_directories(root / "main/linked");
    // Its own path looks harmless and has no dots, so only following the link on disk shows that
    // it leaves the folder.
    fs::create_symlink(root / "secret.txt", root / "main/models/out.md2");
    fs::create_symlink(root / "main/models/real.md2", root / "main/models/in.md2");
    // Here a folder in the middle of the path is the link, so checking just the last component
    // would miss it.
    fs::create_symlink(root, root / "main/linked/up");
    WriteFile(root / "main/pak0.pak", PackImage({{"models/packed.md2", TextBytes("packed")}}));
    FS_Init();

    struct Case {
        const char* path;
        int length;   // -1: refused
    };
    const Case cases[] = {
        {"models/real.md2", 4},
        {"models/in.md2", 4},                 // a link that stays inside the folder
        {"models/packed.md2", 6},
        {"models/out.md2", -1},               // a link to a file outside
        {"linked/up/secret.txt", -1},         // a linked folder outside
        {"../secret.txt", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FILE* f = nullptr;
        // This opener is stricter than FindFile: it also looks at where links lead. Use it for
        // files that are passed on to other machines.
        EXPECT_EQ(FS_OpenInsideFolder(c.path, &f), c.length);
        // Handle and length must agree: a refusal may not leave an open file behind that the
        // caller would not know to close.
        EXPECT_EQ(f != nullptr, c.length >= 0);
        // Runs after refusals too, where the handle is null, so FS_CloseFile has to accept that.
        FS_CloseFile(f);
    }
    // The game itself still reads what the operator linked in.
    EXPECT_EQ(ReadGamePath("models/out.md2"), "secret");
}

TEST_F(FilesTest, RangesOfPackEntriesAndFilesReadBack) {
    const Bytes packed = Pattern(5000, 7);
    const Bytes loose = Pattern(3000, 8);
    // The first entry pushes the second to 12 + 100 = 112. If it lay at the start of the data, a
    // forgotten offset would be harder to notice.
    WriteFile(root / "main/pak0.pak", PackImage({{"first.bin", Pattern(100, 1)}, {"models/p.md2", packed}}));
    WriteFile(root / "main/models/l.md2", loose);
    FS_Init();
    for (const auto& [name, data] : std::vector<std::pair<const char*, Bytes>>{{"models/p.md2", packed},
                                                                              {"models/l.md2", loose}}) {
        SCOPED_TRACE(name);
        FILE* f = nullptr;
        ASSERT_EQ(FindFile(name, &f, 1), int(data.size()));
        // Where the file begins within the open handle: 112 for the pack entry and 0 for the loose
        // file. It has to be read before the first range, which moves the position.
        const long start = ftell(f);
        struct Range {
            int offset, length;
            bool ok;
        };
        // Backwards and forwards, to the very end; a negative offset is refused.
        for (const Range r : {Range{2048, 900, true}, Range{0, 1024, true}, Range{int(data.size()) - 8, 8, true},
                              Range{-1, 4, false}}) {
            // As large as the longest range in the list; a longer one needs a larger buffer here.
            uint8_t buffer[1024];
            ASSERT_EQ(FS_ReadRange(f, start, r.offset, buffer, r.length), r.ok) << r.offset << "+" << r.length;
            if (r.ok) {
                EXPECT_EQ(std::memcmp(buffer, data.data() + r.offset, size_t(r.length)), 0);
            }
        }
        FS_CloseFile(f);
    }
}

TEST_F(FilesTest, FoldersAreNotFiles) {
    // On Linux a folder can be opened for reading like a file and fails only on the first read, so
    // FindFile has to tell the two apart itself.
    fs::create_directories(root / "main/maps");
    FS_Init();
    FILE* f = nullptr;
    EXPECT_EQ(FindFile("maps", &f, 0), -1);
    EXPECT_EQ(FindFile("maps/", &f, 0), -1);
    EXPECT_EQ(f, nullptr);
}

TEST_F(FilesTest, LinksRedirectAPrefix) {
    WriteFile(root / "main/pak0.pak", PackImage({{"textures/x.pcx", TextBytes("packed")},
                                                 {"textures/y.pcx", TextBytes("packed")}}));
    // Only x.pcx exists at the link's target. The missing y.pcx shows that there is no falling
    // back to the pack once a prefix matches.
    WriteText(root / "tex/x.pcx", "linked");
    FS_Init();
    Cmd_ExecuteLine(("link textures/ " + Base() + "/tex/").c_str());
    EXPECT_EQ(ReadGamePath("textures/x.pcx"), "linked");
    EXPECT_FALSE(FS_LastFromPack());
    EXPECT_EQ(ReadGamePath("textures/y.pcx"), "<missing>");   // the link decides
    // This name does not match the link's prefix because of the capital T, so it goes to the pack,
    // where case is ignored.
    EXPECT_EQ(ReadGamePath("Textures/y.pcx"), "packed");      // prefixes keep their case

    // The same prefix again: the new target takes the place of the old one. The files are not
    // under main as loose files at that level, so x.pcx is now missing.
    Cmd_ExecuteLine(("link textures/ " + Base() + "/main/").c_str());   // replaces the target
    EXPECT_EQ(ReadGamePath("textures/x.pcx"), "<missing>");
    int count = 0;
    // Counts the entries to make sure that the second command changed the existing link and did
    // not add another that hides it.
    for (const FileLink* l = FS_Links(); l; l = l->next) ++count;
    EXPECT_EQ(count, 1);

    // An empty target removes the link and frees the name again for the packs.
    Cmd_ExecuteLine("link textures/ \"\"");   // removes it
    EXPECT_EQ(FS_Links(), nullptr);
    EXPECT_EQ(ReadGamePath("textures/y.pcx"), "packed");

    Take();
    Cmd_ExecuteLine("link onlyone");
    EXPECT_EQ(Take(), "USAGE: link <from> <to>\n");
}

TEST_F(FilesTest, FindAllListsLowerCaseFullPaths) {
    WriteText(root / "main/maps/One.bsp", "");
    WriteText(root / "main/maps/two.bsp", "");
    WriteText(root / "main/maps/notes.txt", "");
    // A long name is left out of the result without ending the search; the two short ones must
    // still come back.
    WriteText(root / ("main/maps/" + std::string(130, 'l') + ".bsp"), "");   // too long for a search result
    int count = -1;
    // Takes a full path on disk with a pattern, not a game path, so packs and the search list play
    // no part.
    char** list = FS_FindAll((Base() + "/main/maps/*.bsp").c_str(), &count, 0, 0);
    ASSERT_NE(list, nullptr);
    // The count includes the closing null, so loops over the names must stop at count - 1 or at
    // the null.
    ASSERT_EQ(count, 3);   // two names and the closing null
    EXPECT_EQ(list[2], nullptr);
    std::vector<std::string> names = {list[0], list[1]};
    // The order in which a folder lists its files is not fixed, so the names are sorted before
    // comparison.
    std::sort(names.begin(), names.end());
    // The whole path comes back in lower case, including the scratch folder, whose random part may
    // contain capitals.
    const std::string lower_base = [&] {
        std::string s = Base();
        // The cast is needed because tolower is undefined for negative values, which a plain char
        // may have.
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }();
    EXPECT_EQ(names[0], lower_base + "/main/maps/one.bsp");
    EXPECT_EQ(names[1], lower_base + "/main/maps/two.bsp");
    // Wants the count as FS_FindAll returned it, with the closing null included.
    FS_FreeList(list, count);
    EXPECT_EQ(FS_FindAll((Base() + "/main/maps/*.wav").c_str(), &count, 0, 0), nullptr);
}

TEST_F(FilesTest, LooseFilesAreFoundIgnoringTheCaseOfTheirName) {
    // Two files that differ only in case, which needs a file system that keeps them apart. The
    // result must not depend on the order in which the folder lists them, so the lowest spelling
    // wins: 'A' sorts before 'a'.
    WriteText(root / "main/maps/Sample.bsp", "");
    WriteText(root / "main/maps/SAMPLE.bsp", "");
    WriteText(root / "main/maps/beta.bsp", "");
    // A different folder from maps, which is why maps/OTHER.bsp finds nothing: case is ignored in
    // the last part of the path only.
    WriteText(root / "main/Maps/other.bsp", "");
    WriteText(root / "main/maps/upper/Gamma.bsp", "");
    // The base folder holds the same name in lower case. The game folder must win even though the
    // base spelling is also a match.
    WriteText(root / "mod/maps/BETA.bsp", "");
    WriteFile(root / "main/pak0.pak", PackImage({{"maps/packed.bsp", {}}}));
    Cvar_SetForced("game", "mod");
    FS_Init();
    struct Case {
        const char* path;
        const char* found;   // nullptr: none
    };
    const Case cases[] = {
        {"maps/sample.bsp", "maps/SAMPLE.bsp"},   // the lowest of two spellings
        {"maps/BETA.BSP", "maps/BETA.bsp"},       // the game folder before the base
        {"MAPS/beta.bsp", nullptr},               // folders match exactly
        {"maps/OTHER.bsp", nullptr},
        {"maps/upper/gamma.BSP", "maps/upper/Gamma.bsp"},
        {"maps/PACKED.bsp", nullptr},             // packs ignore case already
        {"maps/upper", nullptr},                  // a folder is not a file
        {"maps/s*.bsp", nullptr},                 // no patterns
        {"../main/maps/sample.bsp", nullptr},
        {"maps/", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Filled beforehand to show that a miss leaves the caller's buffer as it was.
        char found[MAX_OSPATH] = "untouched";
        EXPECT_EQ(FS_FindLooseIgnoringCase(c.path, found, sizeof(found)), c.found != nullptr);
        EXPECT_STREQ(found, c.found ? c.found : "untouched");
    }
    // The result "maps/SAMPLE.bsp" needs 15 characters and a closing zero. With too little room
    // the call fails and does not return a shortened path.
    char small[10];
    EXPECT_FALSE(FS_FindLooseIgnoringCase("maps/sample.bsp", small, sizeof(small)));
}

TEST_F(FilesTest, NextSearchDirVisitsTheGameFolderThenEveryFolder) {
    fs::create_directories(root / "mod");
    WriteFile(root / "main/pak0.pak", PackImage({{"a", {}}}));
    Cvar_SetForced("game", "mod");
    FS_Init();
    std::vector<std::string> seen;
    // Starts with null and then passes back the last result until null comes. Pack entries are
    // skipped, so pak0 does not make main appear twice.
    for (const char* d = FS_NextSearchDir(nullptr); d; d = FS_NextSearchDir(d)) seen.emplace_back(d);
    // The mod is listed twice on purpose: once as the current game folder and once as its own
    // entry in the search list. A caller that acts on each folder must expect the repeat.
    const std::vector<std::string> expected = {Base() + "/mod", Base() + "/mod", Base() + "/main"};
    EXPECT_EQ(seen, expected);
}

TEST_F(FilesTest, ReadPastTheEndStopsAudioOnceThenIsFatal) {
    WriteText(root / "main/short.txt", "abc");
    FS_Init();
    // The file has 3 bytes and 10 are asked for. The first read gets 3 and leaves 7, the next gets
    // nothing; then the audio is stopped and the read tried once more before the fatal error. The
    // pattern allows no further line between "audio stop 1" and the error, so a second stop would
    // fail the test. It runs in a child process because the error exits.
    EXPECT_EXIT(
        {
            FS_SetStopAudio([] {
                // Static, so it counts across calls of the callback and the output shows how often
                // it was called.
                static int stops = 0;
                std::fprintf(stderr, "audio stop %d\n", ++stops);
            });
            FILE* f = nullptr;
            FindFile("short.txt", &f, 0);
            char buffer[10];
            FS_Read(buffer, 10, f);
        },
        ::testing::ExitedWithCode(1), "audio stop 1\n[^\n]*FS_Read: 0 bytes read \\('short.txt', remaining: 7\\)");
}

TEST_F(FilesTest, MakePathCreatesEveryFolderBeforeASlash) {
    std::string path = Base() + "/main/save/slot1/game.sav";
    // Takes writable memory, which leaves the function free to cut the string at each slash while
    // it works. The comparison afterwards makes sure that the text is whole again.
    FS_MakePath(path.data());
    EXPECT_EQ(path, Base() + "/main/save/slot1/game.sav");
    EXPECT_TRUE(fs::is_directory(root / "main/save/slot1"));
    // What follows the last slash is taken as a file name and is not created, so the caller can
    // open it for writing next.
    EXPECT_FALSE(fs::exists(root / "main/save/slot1/game.sav"));
}

// ---- Listing commands --------------------------------------------------------

TEST_F(FilesTest, PathCommandListsSearchListAndLinks) {
    WriteFile(root / "main/pak0.pak", PackImage({{"a", {}}, {"b", {}}}));
    // A pack with a number above 0 and none below it: gaps in the numbering must not stop the
    // search for packs.
    WriteFile(root / "mod/pak3.pak", PackImage({{"c", {}}}));
    Cvar_SetForced("game", "mod");
    FS_Init();
    // Neither end of the link exists on disk. The listing shows links as they were entered,
    // without checking them.
    FS_SetLink("from/", "to/");
    Take();
    Cmd_ExecuteLine("path");
    const std::string b = Base();
    // The dashes stand at the base mark, between the entries of the game folder and those of the
    // base game. Packs show their number of files, while folders show only their path.
    EXPECT_EQ(Take(), "Current search path:\n" + b + "/mod/pak3.pak (1 files)\n" + b + "/mod\n" + "----------\n" + b +
                          "/main/pak0.pak (2 files)\n" + b + "/main\n" + "\nLinks:\nfrom/ : to/\n");
}

TEST_F(FilesTest, DirCommandListsEverySearchFolder) {
    WriteText(root / "main/maps/base1.bsp", "");
    // Must not appear in the output, as it does not match the pattern.
    WriteText(root / "main/maps/readme.txt", "");
    WriteText(root / "mod/maps/mod1.bsp", "");
    Cvar_SetForced("game", "mod");
    FS_Init();
    Take();
    Cmd_ExecuteLine("dir maps/*.bsp");
    const std::string b = Base();
    // The game folder is listed as the current game folder and again as its
    // own entry.
    const std::string mod = "Directory of " + b + "/mod/maps/*.bsp\n----\nmod1.bsp\n\n";
    // The double listing follows from FS_NextSearchDir, which returns the game folder twice. An
    // empty line ends each block.
    EXPECT_EQ(Take(), mod + mod + "Directory of " + b + "/main/maps/*.bsp\n----\nbase1.bsp\n\n");
}

}  // namespace

// The search layer of a file for the patch library's replacements: the game
// folder's packs and files rank 2, the base folder's 3, nothing else 0.
TEST_F(FilesTest, SearchRankTellsTheGameFolderFromTheBase) {
    WriteFile(root / "main/pak0.pak", PackImage({{"hires/Packed.png", {}}}));
    WriteFile(root / "mod/pak0.pak", PackImage({{"modpacked.tga", {}}}));
    WriteText(root / "main/base.tga", "");
    WriteText(root / "mod/game.tga", "");
    // Present in both folders; the rank has to be that of the copy a normal look-up would find, so
    // 2 and not 3.
    WriteText(root / "main/both.tga", "");
    WriteText(root / "mod/both.tga", "");
    // A folder in the game folder must rank 0 like a missing file, because only something that can
    // be read counts.
    fs::create_directories(root / "mod/folder");
    Cvar_SetForced("game", "mod");
    FS_Init();
    const std::pair<const char*, int> cases[] = {
        {"base.tga", 3}, {"game.tga", 2}, {"both.tga", 2}, {"hires/packed.PNG", 3}, {"modpacked.tga", 2},
        {"folder", 0},   {"none.tga", 0}, {"../main/base.tga", 0}, {"/base.tga", 0},
    };
    // A lower number other than 0 means an earlier place in the search, so code that compares
    // ranks must treat 0 separately. Paths that FindFile would refuse also give 0.
    for (const auto& [path, rank] : cases) EXPECT_EQ(FS_FileSearchRank(path), rank) << path;
}
