// "condump": the text written, the usage line, an empty console, and names
// that would leave the game folder, whoever sends them.
#include <algorithm>
#include <filesystem>

#include "engine/foundation/cmd.h"
#include "tests/engine/client/screen/scr_test_env.h"

namespace {

namespace fs = std::filesystem;

class ConsoleDump : public scrtest::ClientScreen {
protected:
    // Every file under the scratch base, to see that nothing else was written.
    std::vector<std::string> Files() {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(ConsoleDump, WritesTheTextWithoutTrailingBlanksOrLeadingEmptyLines) {
    Con_AddText("first   \n\nthird line\n");
    Con_AddText("\x01" "chat\n");
    Con_AddText("last, unfinished");
    TakeConsole();
    Cmd_ExecuteLine("condump mydump");
    const fs::path path = Game() / "mydump.txt";
    EXPECT_EQ(TakeConsole(), "Dumped console text to " + path.string() + ".\n");
    // The dump holds the console as it was: its own message comes after.
    const std::string chat = {char('c' | 0x80), char('h' | 0x80), char('a' | 0x80), char('t' | 0x80)};
    EXPECT_EQ(reftest::ReadText(path), "first\n\nthird line\n" + chat + "\nlast, unfinished\n");
}

// With the patch library's plain-text switch the chat colour (each
// character's high bit) is left out of the file.
TEST_F(ConsoleDump, WithThePatchLibraryTheColourBitIsLeftOut) {
    Con_AddText("\x01" "chat\n");
    const auto saved = engine_patch_record.client.console_plain_text;
    engine_patch_record.client.console_plain_text = 1;
    Cmd_ExecuteLine("condump plain");
    engine_patch_record.client.console_plain_text = saved;
    EXPECT_EQ(reftest::ReadText(Game() / "plain.txt"), "chat\n");
}

TEST_F(ConsoleDump, UsageAndAnEmptyConsole) {
    for (const char* line : {"condump", "condump a b"}) {
        Cmd_ExecuteLine(line);
        EXPECT_EQ(TakeConsole(), "usage: condump <filename>\n") << line;
    }
    Con_ClearText();
    Cmd_ExecuteLine("condump empty");
    EXPECT_TRUE(fs::exists(Game() / "empty.txt"));
    EXPECT_EQ(reftest::ReadText(Game() / "empty.txt"), "");
}

TEST_F(ConsoleDump, OnlyAPlainNameInsideTheGameFolder) {
    Con_AddText("some text\n");
    const auto before = Files();
    const std::string long_name(65, 'n');
    const char* refused[] = {"../escape", "..", "sub/file", "sub\\file", "/tmp/abs", "c:file", ".hidden", "a..b",
                             long_name.c_str()};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        for (CMD_SOURCE source : {CMD_SOURCE_LOCAL, CMD_SOURCE_NETWORK}) {
            TakeConsole();
            const std::string line = std::string("condump \"") + name + "\"";
            Cmd_ExecuteLineFrom(line.c_str(), source);
            EXPECT_EQ(TakeConsole(), "condump: the file name must be a plain name\n") << "source " << source;
        }
    }
    EXPECT_EQ(Files(), before);

    // The rule itself, control characters included.
    for (const char* name : {"tab\tname", "new\nline", "bell\a", "", "sp ace", "\xe9t\xe9"})
        EXPECT_FALSE(Con_DumpNameSafe(name)) << name;
    const std::string longest(64, 'n');
    for (const char* name : {"plain", "with-dash_and.dot", "v1.2", longest.c_str()})
        EXPECT_TRUE(Con_DumpNameSafe(name)) << name;

    // A plain name is written whoever asks.
    Cmd_ExecuteLineFrom("condump from-server", CMD_SOURCE_NETWORK);
    EXPECT_TRUE(fs::exists(Game() / "from-server.txt"));
}

TEST_F(ConsoleDump, ReportsAFileItCannotOpen) {
    // A folder where the file would go.
    fs::create_directories(Game() / "taken.txt");
    TakeConsole();
    Cmd_ExecuteLine("condump taken");
    const std::string out = TakeConsole();
    EXPECT_EQ(out, "Dumped console text to " + (Game() / "taken.txt").string() + ".\nERROR: couldn't open.\n");
}

}  // namespace
