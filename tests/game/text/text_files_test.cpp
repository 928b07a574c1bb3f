// The game's text files: where they are found, damaged packs, the character
// map and its conversion, and the folded comparison.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "game/text/text_files.h"
#include "game/text/text_testing.h"
#include "support/game_fixture.h"
#include "support/text_fixture.h"

namespace {

namespace fs = std::filesystem;

// Text owns the buffer Text_LoadFile hands back, which is released with std::free rather than
// delete.
struct FreeText {
    void operator()(char* p) const { std::free(p); }
};
using Text = std::unique_ptr<char, FreeText>;

// A null result becomes "(null)", so a load that found nothing compares as a string and stays
// apart from an empty text.
std::string Str(const Text& t) {
    return t ? std::string(t.get()) : std::string("(null)");
}

class TextFilesTest : public GameTest {
protected:
    void SetUp() override {
        base = TextFixture_NewBase("text_files");
        GameTest::SetUp();
        UseFolder("");
    }
    ~TextFilesTest() override { fs::remove_all(base); }

    void UseFolder(const char* game_folder) {
        Fake_SetCvar("basedir", base.string().c_str());
        Fake_SetCvar("game", game_folder);
    }
    void Put(const std::string& path, const std::string& bytes) { TextFixture_WriteFile(base / path, bytes); }
    void Charmap(const std::string& text) {
        Put("main/charmap.txt", text);
        Text_LoadCharmap();
    }
    // Converts in place on a terminated copy and reads the result up to its first zero, so a text
    // that shrinks, as a two-byte letter does to one byte, comes back at its new length.
    std::string Convert(std::string text, const char* label = "test.txt") {
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back(0);
        Text_ConvertCharset(buffer.data(), label);
        return buffer.data();
    }

    fs::path base;
};

std::string Pack(const char* name, const std::string& data) {
    return TextFixture_PackBytes({{name, data}});
}

// Each row names the copy that must win: a pack before a loose file in the same folder, a higher
// pack number before a lower one, the game folder before main. Game folders with a slash are
// passed over; mod exists in the "mod/.." row, so the climb would reach the outside file on disk.
TEST_F(TextFilesTest, SearchOrder) {
    const struct {
        const char* label;
        std::vector<std::pair<std::string, std::string>> files;
        const char* game_folder;
        const char* expected;
    } cases[] = {
        {"pack before loose", {{"main/pak3.pak", Pack("notes.txt", "pack")}, {"main/notes.txt", "loose"}}, "", "pack"},
        {"pak9 before pak0", {{"main/pak0.pak", Pack("notes.txt", "zero")}, {"main/pak9.pak", Pack("notes.txt", "nine")}},
         "", "nine"},
        {"game folder before main", {{"main/pak0.pak", Pack("notes.txt", "main")}, {"mod/notes.txt", "mod"}}, "mod",
         "mod"},
        {"main falls back", {{"main/notes.txt", "main"}}, "mod", "main"},
        {"main in any case", {{"main/notes.txt", "main"}}, "MAIN", "main"},
        {"pack entry name ignores case", {{"main/pak0.pak", Pack("NOTES.TXT", "upper")}}, "", "upper"},
        {"pack without the entry", {{"main/pak1.pak", Pack("other.txt", "x")}, {"main/notes.txt", "loose"}}, "",
         "loose"},
        {"empty pack entry skipped", {{"main/pak1.pak", Pack("notes.txt", "")}, {"main/notes.txt", "loose"}}, "",
         "loose"},
        {"empty loose file", {{"main/notes.txt", ""}}, "", "(null)"},
        {"game folder that climbs", {{"main/notes.txt", "main"}, {"mod/x", ""}, {"notes.txt", "outside"}}, "mod/..",
         "main"},
        {"game folder with a slash", {{"main/notes.txt", "main"}, {"mod/sub/notes.txt", "sub"}}, "mod/sub", "main"},
        {"nothing anywhere", {}, "", "(null)"},
    };
    for (const auto& c : cases) {
        // Without this, a pack from an earlier row, such as main/pak3.pak, would still be found
        // ahead of the next row's files.
        fs::remove_all(base);
        for (const auto& [path, bytes] : c.files) {
            Put(path, bytes);
        }
        UseFolder(c.game_folder);
        char path[TEXT_MAX_PATH + 1];
        Text text(Text_LoadFile("notes.txt", path, sizeof(path)));
        EXPECT_EQ(Str(text), c.expected) << c.label;
    }
}

TEST_F(TextFilesTest, PathOutNamesTheFileRead) {
    Put("main/pak2.pak", Pack("notes.txt", "x"));
    char path[TEXT_MAX_PATH + 1];
    Text text(Text_LoadFile("notes.txt", path, sizeof(path)));
    EXPECT_EQ(std::string(path), base.string() + "/main/pak2.pak");
}

// Every row also leaves a loose notes.txt, so reading "loose" shows both that the pack was refused
// and that the search went on after it.
TEST_F(TextFilesTest, DamagedPacksAreRefused) {
    const std::string good = Pack("notes.txt", "inside");
    // The directory follows the 12-byte header and the six bytes of "inside", so it starts at 18;
    // the entry's offset word is then at 74 and its length word at 78.
    const size_t dir = 12 + 6;
    // Changes one word in a copy of the good pack. Some values test sums as well as limits:
    // 0x7ffffff0 plus the 64 directory bytes no longer fits a signed 32-bit word.
    auto with_long = [&](size_t at, int32_t v) {
        std::string bytes = good;
        TextFixture_PutLong(bytes, at, v);
        return bytes;
    };
    std::string unterminated = good;
    std::memset(&unterminated[dir], 'n', 56);
    std::memcpy(&unterminated[dir], "notes.txt", 9);
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 10)},
        {"header only", good.substr(0, 12)},
        {"bad magic", "KCAP" + good.substr(4)},
        {"directory past the end", with_long(4, 0x7ffffff0)},
        {"directory longer than the file", with_long(8, 0x7fffffc0)},
        {"negative directory", with_long(4, -64)},
        {"entry past the end", with_long(dir + 56, 0x7fffff00)},
        {"huge entry length", with_long(dir + 60, 0x7fffffff)},
        {"entry of negative length", with_long(dir + 60, -5)},
        {"name without end", unterminated},
    };
    for (const auto& c : cases) {
        Put("main/pak0.pak", c.bytes);
        Put("main/notes.txt", "loose");
        Text text(Text_LoadFile("notes.txt", nullptr, 0));
        EXPECT_EQ(Str(text), "loose") << c.label;
    }
}

TEST_F(TextFilesTest, OverLongPathIsRefusedNotCut) {
    // "<base>/main/notes.txt" one character past 128: cut, it would name
    // "notes.tx", which exists.
    const std::string prefix = base.string() + "/";
    // Chosen so that the whole path has 129 characters: with a prefix of 40 and 15 for
    // "/main/notes.txt", 74 letters are filled in.
    const size_t fill = 129 - prefix.size() - std::strlen("/main/notes.txt");
    const fs::path deep = prefix + std::string(fill, 'd');
    TextFixture_WriteFile(deep / "main/notes.tx", "cut");
    Fake_SetCvar("basedir", deep.string().c_str());
    EXPECT_EQ(Str(Text(Text_LoadFile("notes.txt", nullptr, 0))), "(null)");
}

// On Linux a folder can be opened for reading, so a successful open alone does not make it a text
// or a pack.
TEST_F(TextFilesTest, FoldersAreNotTexts) {
    fs::create_directories(base / "main/notes.txt");
    fs::create_directories(base / "main/pak0.pak");
    EXPECT_EQ(Str(Text(Text_LoadFile("notes.txt", nullptr, 0))), "(null)");
}

TEST_F(TextFilesTest, CharmapLines) {
    Charmap("\xEF\xBB\xBF# accented letters\n"
            "\xC3\xA9 = 0xE9\n"           // é, hexadecimal
            "  \xC3\xB1=241\r\n"          // ñ, decimal
            "\xC3\x91 = 0321\n"           // Ñ, octal 209
            "a = 200\n"                   // ASCII: ignored
            "\xC3\xA1 212\n"              // no equals sign
            "#\xC3\xBC = 252\n"           // comment
            "\xC3\xA0 = 0\n"              // à: would end texts
            "\xC3\xA2 = 1\n"              // â: the translation wildcard
            "\xC3\xA4 = 10\n"             // ä: a line feed
            "\xC3\xA3 = 2\n"              // ã: begins a highlighted console line
            "\xC3\xA5 = 13\n"             // å: a return
            "\xC3\x93 = 17\n"             // Ó: a letter cell of the font below 32
            "\xC3\xBA = 0x1FA\n");        // ú: low 8 bits
    // Kept are é, ñ, Ñ, Ó and ú. The codes 0, 1, 2, 10 and 13 are refused although 17 is taken, so
    // being below 32 is not what rules a code out.
    EXPECT_EQ(Text_CharmapCount(), 5);
    EXPECT_EQ(Convert("caf\xC3\xA9 a\xC3\xB1o \xC3\x91 \xC3\xBA \xC3\x93"), "caf\xE9 a\xF1o \xD1 \xFA \x11");
}

TEST_F(TextFilesTest, CharmapHoldsSixtyFourEntries) {
    std::string text;
    // Seventy two-byte letters, six more than fit. U+0145 is written as C5 85 with code 133; the
    // codes repeat after 64 letters but stay within 128 to 191, so none is refused for its value.
    for (uint32_t cp = 0x100; cp < 0x100 + 70; ++cp) {
        text += static_cast<char>(0xC0 | (cp >> 6));
        text += static_cast<char>(0x80 | (cp & 0x3F));
        text += " = " + std::to_string(128 + (cp & 0x3F)) + "\n";
    }
    Charmap(text);
    EXPECT_EQ(Text_CharmapCount(), 64);
}

TEST_F(TextFilesTest, Conversion) {
    Charmap("\xC3\xA9=0xE9\n\xE2\x80\x9C=0x93\n");
    const struct {
        const char* label;
        std::string in;
        std::string out;
    } cases[] = {
        {"byte-order mark dropped", "\xEF\xBB\xBF" "abc", "abc"},
        {"mapped letter", "t\xC3\xA9", "t\xE9"},
        {"lone 0x93 is a left quote", "\x93hi", "\x93hi"},
        {"left quote written in UTF-8", "\xE2\x80\x9Chi", "\x93hi"},
        {"unmapped letter", "\xC3\xB6k", "?k"},
        {"four-byte sequence byte by byte", "\xF0\x9F\x98\x80", "????"},
        {"overlong three-byte form", "\xE0\x80\xAF", "???"},
        {"lead byte at the end", "x\xC3", "x?"},
    };
    // A well-formed letter without an entry gives one question mark, while bytes that form no
    // accepted sequence are handled one at a time: C3 B6 gives one, E0 80 AF gives three instead
    // of the slash it encodes the long way.
    for (const auto& c : cases) {
        EXPECT_EQ(Convert(c.in), c.out) << c.label;
    }
}

TEST_F(TextFilesTest, MissingCharactersReportedFiveTimesThenCounted) {
    Charmap("\xC3\xA9=0xE9\n");
    Fake().dev_prints.clear();
    EXPECT_EQ(Convert("\xC3\xB6\n\xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6\n\xC3\xB6\xC3\xB6", "words.txt"), "?\n????\n??");
    ASSERT_EQ(Fake().dev_prints.size(), 6u);
    EXPECT_EQ(Fake().dev_prints[0], "words.txt line 1: character U+00F6 is not in charmap.txt\n");
    EXPECT_EQ(Fake().dev_prints[1], "words.txt line 2: character U+00F6 is not in charmap.txt\n");
    EXPECT_EQ(Fake().dev_prints[5], "words.txt: 7 characters not in charmap.txt\n");
}

TEST_F(TextFilesTest, WithoutCharmapTextsStayUnchanged) {
    // No charmap.txt exists in the fresh folder, so even the byte-order mark stays.
    Text_LoadCharmap();
    EXPECT_EQ(Convert("\xEF\xBB\xBF\xC3\xA9"), "\xEF\xBB\xBF\xC3\xA9");
}

TEST_F(TextFilesTest, FoldedCompare) {
    Charmap("\xC3\xA1=123\n\xC3\xA9=0xE9\n");   // "{" shows a with an acute accent
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"\xC3\x85ngstr\xC3\xB6m", "angstrom", 0},
        {"ANGSTROM", "angstrom", 0},
        {"caf\xE9", "CAF\xC3\x89", 0},        // font-coded against UTF-8
        {"f{cil", "F\xC3\x81" "CIL", 0},      // font byte below 128 read as its letter
        {"abc", "abd", -1},
        {"abd", "abc", 1},
        {"ab", "abc", -1},
        {"", "", 0},
        {"\xC3\x9F", "s", 0},                 // sharp s folds to s
    };
    for (const auto& c : cases) {
        // The exact results -1, 0 and 1 are checked, not just the sign. Only á and é are in the
        // charmap, so Å and ö fold to plain letters without an entry.
        EXPECT_EQ(Text_CompareFolded(c.a, c.b), c.expected) << c.a << " / " << c.b;
    }
}

TEST_F(TextFilesTest, Trim) {
    char text[] = " \t name \t\r";
    EXPECT_STREQ(Text_Trim(text), "name");
}

}  // namespace

namespace {

TEST_F(TextFilesTest, EntityTextIsConverted) {
    Put("main/charmap.txt", "\xC3\xA9 = 0xE9\n");
    // The test never calls Text_LoadCharmap: spawning has to read the file itself before it
    // converts the entity text.
    Spawn(WORLD_BLOCK + EntityBlock("info_notnull", {{"message", "caf\xC3\xA9"}}));
    Edict* e = FindClass("info_notnull");
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->message, "caf\xE9");
}

}  // namespace
