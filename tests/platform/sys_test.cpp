// The system layer: clock seam, console line editing, command-line
// splitting and the directory search.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <set>
#include <string>

#include "engine/foundation/system.h"
#include "platform/sys.h"
#include "platform/platform_testing.h"

namespace {

uint32_t g_fake_ms = 0;
uint32_t FakeClock() { return g_fake_ms; }

TEST(SysClock, BaseIsTheFirstReadingWithLowBitsCleared) {
    g_fake_ms = 0x00123456;
    Sys_SetClock(FakeClock);
    EXPECT_EQ(Sys_ElapsedMs(), 0x3456);
    g_fake_ms += 100;
    EXPECT_EQ(Sys_ElapsedMs(), 0x3456 + 100);
    EXPECT_EQ(Sys_CurrentTime(), 0x3456 + 100);
    Sys_SetClock(nullptr);
}

TEST(SysConsole, LineEditorKeepsAtMost254Characters) {
    const char* line = nullptr;
    for (int i = 0; i < 300; ++i) ASSERT_EQ(Sys_ConsoleKey('a' + i % 26), nullptr);
    line = Sys_ConsoleKey('\r');
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(strlen(line), 254u);
}

TEST(SysConsole, BackspaceAndEmptyLines) {
    EXPECT_EQ(Sys_ConsoleKey('\r'), nullptr);  // an empty line is ignored
    Sys_ConsoleKey('a');
    Sys_ConsoleKey('b');
    Sys_ConsoleKey(8);
    Sys_ConsoleKey(0x85);  // high-bit bytes are ignored
    Sys_ConsoleKey('c');
    EXPECT_STREQ(Sys_ConsoleKey('\r'), "ac");
}

// Keys that send escape sequences do not type; the bytes around them do, and
// Enter or backspace inside a broken sequence keep their meaning.
TEST(SysConsole, EscapeSequencesAreNotText) {
    struct Case {
        const char* typed;
        const char* lines;   // the completed lines, joined by '|'
    };
    const Case cases[] = {
        {"ab\x1b[Acd\r", "abcd"},            // arrow key
        {"ab\x1b[1;5Dcd\r", "abcd"},         // Ctrl+arrow, with parameters
        {"ab\x1b[3~cd\r", "abcd"},           // Delete
        {"ab\x1bOPcd\r", "abcd"},            // F1 in application mode
        {"ab\x1bxcd\r", "abcd"},             // Alt+x
        {"ab\x1b\rcd\r", "ab|cd"},          // Escape, then Enter ends the line
        {"ab\x1b[12\bcd\r", "acd"},         // backspace cuts a broken sequence short
        {"ab\x1b\x1b[Bcd\r", "abcd"},       // a second Escape starts again
    };
    for (const Case& c : cases) {
        std::string lines;
        for (const char* p = c.typed; *p; ++p) {
            if (const char* done = Sys_ConsoleKey(static_cast<unsigned char>(*p))) {
                if (!lines.empty()) lines += '|';
                lines += done;
            }
        }
        EXPECT_EQ(lines, c.lines);
    }
}

class SysFind : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("bvfind_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               std::to_string(getpid()));
        std::filesystem::create_directories(dir / "sub");
        for (const char* name : {"a.cfg", "b.cfg", "c.txt", ".hidden.cfg"}) fclose(fopen((dir / name).c_str(), "w"));
    }
    void TearDown() override {
        Sys_EndFind();
        std::filesystem::remove_all(dir);
    }
    std::set<std::string> Find(const std::string& pattern, unsigned required, unsigned forbidden) {
        std::set<std::string> found;
        for (const char* p = Sys_BeginFind(pattern.c_str(), required, forbidden); p;
             p = Sys_FindNextMatch(required, forbidden))
            found.insert(std::filesystem::path(p).filename().string());
        Sys_EndFind();
        return found;
    }
};

TEST_F(SysFind, PatternsAndAttributeMasks) {
    const std::string base = dir.string();
    EXPECT_EQ(Find(base + "/*.cfg", 0, FIND_HIDDEN), (std::set<std::string>{"a.cfg", "b.cfg"}));
    EXPECT_EQ(Find(base + "/*.cfg", 0, 0), (std::set<std::string>{"a.cfg", "b.cfg", ".hidden.cfg"}));
    EXPECT_EQ(Find(base + "/*", FIND_DIRECTORY, FIND_HIDDEN), (std::set<std::string>{"sub"}));
    EXPECT_EQ(Find(base + "/*.*", 0, FIND_DIRECTORY | FIND_HIDDEN),
              (std::set<std::string>{"a.cfg", "b.cfg", "c.txt"}));
    EXPECT_TRUE(Find(base + "/nothing*", 0, 0).empty());
}

TEST_F(SysFind, ResultThatWouldNotFitIsSkipped) {
    const std::string long_name = std::string(120, 'n') + ".cfg";
    fclose(fopen((dir / long_name).c_str(), "w"));
    const auto found = Find(dir.string() + "/*.cfg", 0, FIND_HIDDEN);
    EXPECT_EQ(found.count(long_name), 0u);
    EXPECT_EQ(found.count("a.cfg"), 1u);

    // A folder whose own path leaves no room for a name finds nothing.
    std::filesystem::path deep = dir;
    while (deep.string().size() < SYS_FIND_PATH) deep /= std::string(40, 'd');
    std::filesystem::create_directories(deep);
    fclose(fopen((deep / "a.cfg").c_str(), "w"));
    EXPECT_TRUE(Find(deep.string() + "/*.cfg", 0, 0).empty());
}

TEST(SysPath, DirectoryPartIsBoundedAndTerminated) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"main/maps/base1.bsp", "main/maps"},
        {"file.txt", ""},
        {"/root", ""},
        {"a_long_folder_name/x", "a_long_folder_n"},   // cut to the 16-byte buffer
    };
    for (const Case& c : cases) {
        char out[16] = "garbage";
        Path_Directory(c.in, out, sizeof(out));
        EXPECT_STREQ(out, c.out) << c.in;
    }
}

TEST_F(SysFind, SecondBeginWithoutEndIsFatal) {
    const std::string pattern = dir.string() + "/*";
    EXPECT_EXIT(
        {
            Sys_BeginFind(pattern.c_str(), 0, 0);
            Sys_BeginFind(pattern.c_str(), 0, 0);
        },
        ::testing::ExitedWithCode(1), "Sys_BeginFind without close");
}

// The program installs its own fatal path; the platform layer's errors go there.
TEST_F(SysFind, SecondBeginGoesThroughTheInstalledFatalHandler) {
    const std::string pattern = dir.string() + "/*";
    EXPECT_EXIT(
        {
            Sys_SetFatalHandler([](const char* text) {
                fprintf(stderr, "handler got: %s\n", text);
                exit(3);
            });
            Sys_BeginFind(pattern.c_str(), 0, 0);
            Sys_BeginFind(pattern.c_str(), 0, 0);
        },
        ::testing::ExitedWithCode(3), "handler got: Sys_BeginFind without close");
}

}  // namespace
