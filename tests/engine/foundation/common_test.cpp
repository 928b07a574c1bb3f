// The common layer: argument store, capture, error levels and the frame.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/cmd.h"
#include "support/command_layers.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"
#include "platform/sys.h"
#include "platform/platform_testing.h"

namespace {

std::vector<std::string> g_shutdowns;
std::vector<int> g_frames;
int g_drops = 0;
std::vector<std::string> g_flushed;
std::string g_console;

void RecordShutdown(const char* message, int) { g_shutdowns.emplace_back(message); }
void RecordFrame(int msec) { g_frames.push_back(msec); }
void RecordDrop() { ++g_drops; }
// The buffer belongs to whoever began the capture and is filled again after a flush, so the text
// is copied here rather than kept as a pointer.
void RecordFlush(int, char* buffer) { g_flushed.emplace_back(buffer); }
void RecordConsole(const char* text) { g_console += text; }

class CommonTest : public ::testing::Test {
protected:
    // The variables and the "error" command are registered after the restart, so they go into the
    // restarted layers. Tests written with plain TEST skip all of this and must set up what they
    // need.
    void SetUp() override {
        g_shutdowns.clear();
        g_frames.clear();
        g_flushed.clear();
        g_console.clear();
        g_drops = 0;
        RestartCommandLayers();
        Com_Seams().sv_shutdown = RecordShutdown;
        Com_Seams().sv_frame = RecordFrame;
        Com_Seams().cl_drop_to_console = RecordDrop;
        Com_Seams().con_add_text = RecordConsole;
        Com_RegisterHostVariables();
        Cmd_AddCommand("error", Com_ErrorCommand);
    }
};

TEST(ArgStore, IndexesOutsideTheStoreGiveEmptyText) {
    std::string long_arg(128, 'x');
    char a0[] = "exe", a1[] = "+set", a2[] = "dedicated";
    char* argv[] = {a0, a1, a2, long_arg.data(), nullptr};
    // The count of 5 includes the null entry at index 4 and the over-long one at index 3. Both
    // read back as empty text but keep their place, so later indexes do not shift.
    Com_StoreArgs(5, argv);
    EXPECT_EQ(Com_ArgCount(), 5);
    EXPECT_STREQ(Com_Arg(1), "+set");
    EXPECT_STREQ(Com_Arg(3), "");   // 128 characters or longer is blanked
    EXPECT_STREQ(Com_Arg(4), "");   // missing entry
    EXPECT_STREQ(Com_Arg(-1), "");
    EXPECT_STREQ(Com_Arg(50), "");
    Com_BlankArg(2);
    // Blanking an index outside the store has to be harmless; the check after it shows that index
    // 2 was still blanked.
    Com_BlankArg(99);
    EXPECT_STREQ(Com_Arg(2), "");
}

TEST(ArgStoreDeathTest, MoreThanFiftyArgumentsIsFatal) {
    // Fifty-one is the first count over the limit. EXPECT_EXIT runs the call in a child process
    // and matches the text against its stderr, so the exit does not end the test run.
    std::vector<char*> argv(51, const_cast<char*>("x"));
    EXPECT_EXIT(Com_StoreArgs(51, argv.data()), ::testing::ExitedWithCode(1), "argc > MAX_NUM_ARGVS");
}

TEST_F(CommonTest, CaptureFlushesBeforeItWouldOverflow) {
    char buffer[100];
    Com_RedirectBegin(1, buffer, sizeof(buffer), RecordFlush);
    // A 100-byte buffer holds 99 characters and the terminator. After 90 the next 20 would make
    // 110, so the first 90 are flushed before the second print is stored, and Com_RedirectEnd
    // flushes the 20 left over.
    Com_Print("%s", std::string(90, 'a').c_str());
    Com_Print("%s", std::string(20, 'b').c_str());
    Com_RedirectEnd();
    ASSERT_EQ(g_flushed.size(), 2u);
    EXPECT_EQ(g_flushed[0], std::string(90, 'a'));
    EXPECT_EQ(g_flushed[1], std::string(20, 'b'));
    EXPECT_TRUE(g_console.empty());  // captured text reaches nothing else
}

TEST_F(CommonTest, PrintLongerThanTheCaptureGoesOutInPieces) {
    // The guards are zeroed and checked at the end: a write that strays from the buffer into
    // either of them leaves a byte that is not zero.
    char guard_before[8] = {};
    char buffer[16];
    char guard_after[8] = {};
    Com_RedirectBegin(7, buffer, sizeof(buffer), RecordFlush);
    // These 36 characters cannot fit in 16 bytes, where one is kept for the terminator, so at
    // least three pieces are needed. The test fixes the largest piece and the joined text, not
    // where the cuts fall.
    Com_Print("%s", "0123456789abcdefghijklmnopqrstuvwxyz");
    Com_RedirectEnd();
    std::string joined;
    for (const auto& piece : g_flushed) {
        EXPECT_LE(piece.size(), 15u);
        joined += piece;
    }
    EXPECT_EQ(joined, "0123456789abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(std::string(guard_before, 8), std::string(8, '\0'));
    EXPECT_EQ(std::string(guard_after, 8), std::string(8, '\0'));
}

TEST_F(CommonTest, DeveloperPrintsNeedDeveloperAndVerbose) {
    struct Case {
        const char* developer;
        const char* verbose;
        bool printed;
    } cases[] = {{"0", "0", false}, {"1", "0", false}, {"0", "1", false}, {"1", "1", true}};
    for (const Case& c : cases) {
        Cvar_SetForced("developer", c.developer);
        Cvar_SetForced("verbose", c.verbose);
        // Cleared after the two sets, so that anything they print cannot spoil the exact
        // comparison below.
        g_console.clear();
        Com_DevPrint("trace %d\n", 7);
        EXPECT_EQ(g_console == "trace 7\n", c.printed) << c.developer << c.verbose;
    }
}

TEST_F(CommonTest, TerminalAndLogGetNoControlCharacters) {
    char tmpl[] = "/tmp/bv_print_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::filesystem::path root = tmpl;
    std::filesystem::create_directories(root / "main");
    // The base directory has to be set before FS_Init, because the log is read back from the main
    // folder under it.
    Cvar_SetForced("basedir", root.c_str());
    FS_Init();
    Cvar_SetForced("logfile", "2");

    struct Case {
        std::string printed, shown;
    };
    // Control bytes become '?', apart from these: tab and newline pass, 0x1d to 0x1f become '-',
    // and a carriage return is kept at the very end or just before a newline. One in the middle of
    // a line would let later text overwrite what was shown, so it becomes '?'. Bytes of 0x80 and
    // above pass, which keeps UTF-8 whole.
    const Case cases[] = {
        {"title\x1b]0;owned\x07 clear\x1b[2J\n", "title?]0;owned? clear?[2J\n"},
        {"bell\x07 nul-free \x01\x1c del\x7f\n", "bell? nul-free ?? del?\n"},
        {"\x1d\x1e\x1e\x1f rule line\n", "---- rule line\n"},
        {"tab\tkept\n", "tab\tkept\n"},
        {"chat\rwritten over the line\n", "chat?written over the line\n"},
        {"progress line\r", "progress line\r"},
        {"line end\r\n", "line end\r\n"},
        {"high \xc3\xa9 kept\n", "high \xc3\xa9 kept\n"},
    };
    std::string all_printed, all_shown;
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        Com_Print("%s", c.printed.c_str());
        all_printed += c.printed;
        all_shown += c.shown;
    }
    const std::string terminal = testing::internal::GetCapturedStdout();
    // Closing the log first makes sure that buffered text has reached the file before it is read.
    Com_CloseLog();
    std::ifstream log(root / "main/jconsole.log", std::ios::binary);
    // The extra parentheses around the first iterator stop the line from being parsed as a
    // function declaration.
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());

    EXPECT_EQ(terminal, all_shown);
    EXPECT_EQ(logged, all_shown);
    // The in-game console draws every character as a glyph: it gets the text.
    EXPECT_EQ(g_console, all_printed);
    Cvar_SetForced("logfile", "0");
    std::filesystem::remove_all(root);
}

TEST_F(CommonTest, ErrorLevelsTearDownWhatTheyShould) {
    try {
        // The error is reported by throwing, after the shutdown and the drop have run. FAIL is
        // reached only if the call returns.
        Com_RaiseError(ERROR_ABORT_GAME, "map %s broke", "e1");
        FAIL();
    } catch (const ComError& e) {
        EXPECT_EQ(e.level, ERROR_ABORT_GAME);
        EXPECT_STREQ(e.what(), "map e1 broke");
    }
    ASSERT_EQ(g_shutdowns.size(), 1u);
    EXPECT_EQ(g_shutdowns[0], "Server crashed: map e1 broke\n");
    EXPECT_NE(g_console.find("********************\nERROR: map e1 broke\n********************\n"), std::string::npos);
    EXPECT_EQ(g_drops, 1);

    // The counters are not cleared between the two errors: the shutdown count stays at 1 while the
    // drop count goes from 1 to 2.
    EXPECT_THROW(Com_RaiseError(ERROR_DISCONNECT, "lost"), ComError);
    EXPECT_EQ(g_shutdowns.size(), 1u);  // a disconnect leaves the server alone
    EXPECT_EQ(g_drops, 2);
}

TEST_F(CommonTest, AbortErrorInAFrameEndsOnlyThatFrame) {
    Cmd_AddCommand("boom", [] { Com_RaiseError(ERROR_ABORT_GAME, "boom"); });
    Cbuf_AddText("boom\necho after\n");
    // Com_Frame catches the error itself, so nothing is thrown into the test. Commands run before
    // the server frame, which is why the abort leaves g_frames empty, and the next call runs
    // normally.
    Com_Frame(10);
    EXPECT_TRUE(g_frames.empty());  // the server frame never ran
    ASSERT_EQ(g_shutdowns.size(), 1u);
    Com_Frame(10);
    EXPECT_EQ(g_frames, std::vector<int>{10});
}

// Stands in for a server shutdown that fails. Com_RaiseError calls it through the seam, so the
// second error arrives while the first is still being handled.
void RaiseAgain(const char*, int) { Com_RaiseError(ERROR_ABORT_GAME, "second"); }

TEST_F(CommonTest, ErrorWhileHandlingOneIsFatal) {
    Com_Seams().sv_shutdown = RaiseAgain;
    EXPECT_EXIT(Com_RaiseError(ERROR_ABORT_GAME, "first"), ::testing::ExitedWithCode(1),
                "recursive error after: first");
}

TEST_F(CommonTest, FatalErrorEndsTheProgramWithItsText) {
    EXPECT_EXIT(Cmd_ExecuteLine("error boom"), ::testing::ExitedWithCode(1), "boom");
}

void AbortDuringStartup() { Com_RaiseError(ERROR_ABORT_GAME, "no server"); }

TEST(CommonInitDeathTest, AbortGameErrorDuringStartupEndsTheProgram) {
    Com_Seams().sv_init_vars = AbortDuringStartup;
    char a0[] = "exe", a1[] = "+set", a2[] = "dedicated", a3[] = "1", a4[] = "+set", a5[] = "basedir", a6[] = "/nonexistent";
    char* argv[] = {a0, a1, a2, a3, a4, a5, a6};
    // In a running frame this level ends just that frame. During startup there is no frame to go
    // back to, so the same error has to end the program.
    EXPECT_EXIT(Com_Init(7, argv), ::testing::ExitedWithCode(1), "Error during initialization");
}

TEST_F(CommonTest, FrameLengthFollowsTimescaleAndFixedtime) {
    // The length is multiplied by timescale, cut to a whole number and kept at 1 or more: 16 *
    // 0.0001 gives 0 and becomes 1, and 5 * 0.5 = 2.5 gives 2. A timescale of 0 leaves the length
    // as it was, and a fixedtime of 50 replaces the real 3.
    struct Case {
        const char* timescale;
        const char* fixedtime;
        int in;
        int out;
    } cases[] = {
        {"1", "0", 16, 16}, {"0.0001", "0", 16, 1}, {"2", "0", 16, 32},
        {"0", "0", 16, 16}, {"1", "50", 3, 50},     {"0.5", "0", 5, 2},
    };
    for (const Case& c : cases) {
        Cvar_SetForced("timescale", c.timescale);
        Cvar_SetForced("fixedtime", c.fixedtime);
        g_frames.clear();
        Com_Frame(c.in);
        ASSERT_EQ(g_frames.size(), 1u);
        EXPECT_EQ(g_frames[0], c.out) << c.timescale << " " << c.fixedtime;
    }
}

// Returns the same time on each call, so any span measured with it is zero.
uint32_t StoppedClock() { return 5000; }

// A frame shorter than the clock's millisecond is timed as one millisecond:
// the rate line shows 1000, not a negative rate.
TEST_F(CommonTest, HostSpeedsWithAZeroLengthFramePrintsAThousand) {
    Sys_SetClock(StoppedClock);
    Cvar_SetForced("host_speeds", "1");
    Com_Frame(1);
    Sys_SetClock(nullptr);
    EXPECT_NE(g_console.find("FPS=1000, all:  0"), std::string::npos) << g_console;
    EXPECT_EQ(g_console.find("FPS=-"), std::string::npos) << g_console;
}

}  // namespace
