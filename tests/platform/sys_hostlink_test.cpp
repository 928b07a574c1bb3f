// The console screen a console host reads, the host link's requests on a
// block, and the link thread in this process over a memfd and eventfds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sys.h"
#include "platform/sys_hostlink.h"

namespace {

// Drives the console screen and the host link in layers. The screen tests write text and read
// single lines back, trimmed, through Line. The request tests lay out a block by hand with Put,
// pass it to HostLink_Serve on the test's own thread and check the answer with Get. The thread
// tests hand descriptors to HostLink_Init as command-line switches, signal a request and wait for
// the reply. The screen is shared by the whole process, so the tests that depend on a known screen
// begin with Sys_ScreenStart.
std::string Line(int n) {
    char out[SYS_SCREEN_COLUMNS + 1];
    EXPECT_EQ(Sys_ScreenRead(n, n, out, sizeof out), SYS_SCREEN_COLUMNS);
    std::string text(out);
    // On a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
    // empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(SysScreen, WritesMoveTheCursorAsAConsoleDoes) {
    // 85 characters are 80 for a full line and 5 that must wrap onto the next.
    const std::string long_run(85, 'x');
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;   // from line 0
    } cases[] = {
        {"line ends", "one\ntwo\n", {"one", "two", ""}},
        {"carriage return overwrites", "abcdef\rXY\n", {"XYcdef", ""}},
        {"backspace moves back", "abc\b\bZ", {"aZc"}},
        {"backspace stops at column 0", "\b\bab", {"ab"}},
        {"tab to the next eighth column", "a\tb", {"a       b"}},
        {"wrap at the right edge", long_run, {std::string(80, 'x'), "xxxxx"}},
        {"a full line then a line end gives no blank line", std::string(80, 'y') + "\nz", {std::string(80, 'y'), "z"}},
        {"control characters shown as ?", "a\x01" "b", {"a?b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sys_ScreenStart();
        Sys_ScreenWrite(c.text.c_str());
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(Line(int(i)), c.lines[i]) << "line " << i;
    }
}

TEST(SysScreen, ScrollsAtTheBottomAndResizesAroundTheCursor) {
    Sys_ScreenStart();
    Sys_ScreenWrite("nothing before start is kept\n");
    // With the line above, 32 lines are written counting the empty last one. The 25-line screen
    // drops the first 7, the opening line and rows 0 to 5, so row 6 ends up on top.
    for (int i = 0; i < 30; ++i) Sys_ScreenWrite(("row " + std::to_string(i) + "\n").c_str());
    // 30 lines and an empty last one on a 25-line screen: rows 6 to 29 remain.
    EXPECT_EQ(Line(0), "row 6");
    EXPECT_EQ(Line(23), "row 29");
    EXPECT_EQ(Line(24), "");

    EXPECT_EQ(Sys_ScreenResize(10), 1);
    EXPECT_EQ(Sys_ScreenLines(), 10);
    EXPECT_EQ(Line(8), "row 29");   // the cursor's line stays on the screen
    EXPECT_EQ(Sys_ScreenResize(1000), 1);
    EXPECT_EQ(Sys_ScreenLines(), SYS_SCREEN_MAX_LINES);
    EXPECT_EQ(Line(8), "row 29");
    EXPECT_EQ(Line(SYS_SCREEN_MAX_LINES - 1), "");
    EXPECT_EQ(Sys_ScreenResize(0), 0);
    EXPECT_EQ(Sys_ScreenResize(-5), 0);
    EXPECT_EQ(Sys_ScreenLines(), SYS_SCREEN_MAX_LINES);
    Sys_ScreenStop();
    Sys_ScreenWrite("not kept");
    EXPECT_EQ(Line(9), "");
}

// ---- Requests on a block ---------------------------------------------------------

void Put(std::vector<uint8_t>& block, size_t word, uint32_t value) {
    // Stores the value low byte first, whatever the alignment: 0x01020304 at word 1 puts 04 03 02
    // 01 in bytes 4 to 7. The block must hold word * 4 + 4 bytes, as nothing is checked here.
    for (int i = 0; i < 4; ++i) block[word * 4 + size_t(i)] = uint8_t(value >> (8 * i));
}

// The reverse of Put, with the same need for four bytes at the word.
uint32_t Get(const std::vector<uint8_t>& block, size_t word) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(block[word * 4 + size_t(i)]) << (8 * i);
    return v;
}

// The typing callback for HostLink_Serve; user must point to a std::string.
void Collect(char c, void* user) { static_cast<std::string*>(user)->push_back(c); }

TEST(HostLinkServe, ReadRequestChecksEveryValueAgainstTheScreenAndTheBlock) {
    Sys_ScreenStart();
    Sys_ScreenWrite("top line\nsecond\n");
    struct Case {
        const char* name;
        int first, last;
        size_t block_size;
        uint32_t result;
        size_t characters;
    } cases[] = {
        {"lines 0 to 1", 0, 1, 4096, 1, 160},
        {"all 25 lines", 0, 24, 4096, 1, 2000},
        {"last past the bottom reads to the bottom", 20, 1000, 4096, 1, 400},
        {"last at INT_MAX", 24, INT_MAX, 4096, 1, 80},
        {"first after last", 3, 2, 4096, 0, 0},
        {"negative first", -1, 2, 4096, 0, 0},
        {"most negative first", INT_MIN, INT_MAX, 4096, 0, 0},
        {"first past the bottom", 25, 30, 4096, 0, 0},
        {"the block holds 99 characters and the terminator", 0, 24, 104, 1, 99},
        {"a 12-byte block holds 7 characters and the terminator", 0, 0, 12, 1, 7},
        {"no room for the last line number", 0, 0, 11, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The filler is not zero, so a missing terminator makes strnlen run to the end of the
        // block and fail the check below.
        std::vector<uint8_t> block(c.block_size, 0xAB);
        Put(block, 0, HOSTLINK_REQUEST_READ);
        // The last line number takes bytes 8 to 11, so writing it into the 11-byte block would run
        // past the vector.
        if (c.block_size >= 12) {
            Put(block, 1, uint32_t(c.first));
            Put(block, 2, uint32_t(c.last));
        } else {
            Put(block, 1, uint32_t(c.first));
        }
        const size_t changed = HostLink_Serve(block.data(), block.size(), nullptr, nullptr);
        EXPECT_LE(changed, block.size());
        EXPECT_EQ(Get(block, 0), c.result);
        // A block this short is only checked for its refusal.
        if (c.block_size < 12) continue;
        const char* text = reinterpret_cast<const char*>(block.data() + 4);
        const size_t length = strnlen(text, block.size() - 4);
        ASSERT_LT(length, block.size() - 4) << "terminated inside the block";
        // Refused reads must leave an empty text too. With first = 3 byte 4 held a 3 before the
        // call, so a length of 0 means the server cleared it.
        EXPECT_EQ(length, c.characters);
        if (c.result && c.first == 0 && c.characters >= 8) {
            EXPECT_EQ(std::string(text, 8), "top line");
        }
    }
}

TEST(HostLinkServe, TypeGetAndSetRequests) {
    Sys_ScreenStart();
    // Text typed up to its terminator, a newline turned into a carriage return.
    std::vector<uint8_t> block(64, 0);
    Put(block, 0, HOSTLINK_REQUEST_TYPE);
    // Copies the seven characters without a terminator; the zero fill at byte 11 ends the text.
    // The newline lands at byte 10, and the 11 returned is 4 bytes of code plus 7 of text.
    std::memcpy(block.data() + 4, "status\n", 7);
    std::string typed;
    EXPECT_EQ(HostLink_Serve(block.data(), block.size(), Collect, &typed), 11u);
    EXPECT_EQ(typed, "status\r");
    EXPECT_EQ(Get(block, 0), 1u);
    EXPECT_EQ(block[10], '\r');

    // Text without a terminator stops at the end of the block.
    std::vector<uint8_t> full(10, 'q');
    // The code overwrites the first four of the ten bytes, which leaves six q's as the text.
    Put(full, 0, HOSTLINK_REQUEST_TYPE);
    typed.clear();
    EXPECT_EQ(HostLink_Serve(full.data(), full.size(), Collect, &typed), 10u);
    EXPECT_EQ(typed, "qqqqqq");

    std::vector<uint8_t> get(8, 0);
    Put(get, 0, HOSTLINK_REQUEST_GET_LINES);
    HostLink_Serve(get.data(), get.size(), nullptr, nullptr);
    EXPECT_EQ(Get(get, 0), 1u);
    EXPECT_EQ(Get(get, 1), uint32_t(SYS_SCREEN_LINES));

    struct Case {
        int32_t wanted;
        uint32_t result;
        int lines;
    } sets[] = {{40, 1, 40}, {1000, 1, SYS_SCREEN_MAX_LINES}, {0, 0, SYS_SCREEN_MAX_LINES}, {-3, 0, SYS_SCREEN_MAX_LINES},
                {1, 1, 1}};
    // The order of the cases matters, as they share one screen: a refused count must leave the
    // lines set by the case before it, so 0 and -3 both still find the maximum.
    for (const Case& c : sets) {
        std::vector<uint8_t> set(8, 0);
        Put(set, 0, HOSTLINK_REQUEST_SET_LINES);
        // -3 goes into the block as 0xFFFFFFFD. It must be refused and not cut to the maximum as
        // 1000 is, so the server has to read the word as signed.
        Put(set, 1, uint32_t(c.wanted));
        HostLink_Serve(set.data(), set.size(), nullptr, nullptr);
        EXPECT_EQ(Get(set, 0), c.result) << c.wanted;
        EXPECT_EQ(Sys_ScreenLines(), c.lines) << c.wanted;
    }
    EXPECT_EQ(HostLink_ResizeConsole(60, 25), 0) << "the screen is 80 columns wide";
    EXPECT_EQ(HostLink_ResizeConsole(200, 25), 1) << "wider is limited to 80";
}

// A return of 0 means no byte of the block was changed. 0x80000003 has the low bits of a small
// code, so it would be taken for one if the high bits were dropped.
TEST(HostLinkServe, UnknownCodesAndShortBlocksLeaveTheBlock) {
    for (uint32_t code : {0u, 1u, 6u, 0xFFFFFFFFu, 0x80000003u}) {
        std::vector<uint8_t> block(32, 0x5A);
        Put(block, 0, code);
        const std::vector<uint8_t> before = block;
        EXPECT_EQ(HostLink_Serve(block.data(), block.size(), nullptr, nullptr), 0u) << code;
        EXPECT_EQ(block, before) << code;
    }
    // Seven bytes are one short of the two words a request needs, so even a known code goes
    // unanswered.
    std::vector<uint8_t> tiny(7, 0);
    tiny[0] = HOSTLINK_REQUEST_GET_LINES;
    EXPECT_EQ(HostLink_Serve(tiny.data(), tiny.size(), nullptr, nullptr), 0u);
    EXPECT_EQ(tiny[0], HOSTLINK_REQUEST_GET_LINES);
}

// ---- The link thread in this process -------------------------------------------------

struct Fds {
    // -1 marks a descriptor not yet opened, so a test that stops early closes just what it had
    // opened.
    int block = -1, parent = -1, child = -1;
    ~Fds() {
        for (int fd : {block, parent, child})
            if (fd >= 0) close(fd);
    }
};

std::vector<std::string> Args(const Fds& f) {
    return {"exe", "+set", "dedicated", "1", "-HFILE", std::to_string(f.block), "-HPARENT", std::to_string(f.parent),
            "-HCHILD", std::to_string(f.child)};
}

// The strings and the pointer array are static so that the arguments outlive this call;
// HostLink_FindArg is called after it has returned. Each call replaces the previous arguments.
void StartLink(const std::vector<std::string>& args) {
    static std::vector<std::string> kept;
    static std::vector<const char*> argv;
    kept = args;
    argv.clear();
    for (const std::string& a : kept) argv.push_back(a.c_str());
    HostLink_Init(int(argv.size()), argv.data());
}

// Catches what is printed up to the return of HostLink_Init. Output the link's thread prints later
// needs a capture of its own.
std::string InitOutput(const std::vector<std::string>& args) {
    testing::internal::CaptureStdout();
    StartLink(args);
    return testing::internal::GetCapturedStdout();
}

// False on a timeout, and also when poll reports only a hang-up or an error.
bool WaitReadable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) == 1 && (p.revents & POLLIN);
}

TEST(HostLinkThread, ServesRequestsAndEndsAtOnceWhenDone) {
    Fds f;
    f.block = memfd_create("hostlink", 0);
    // A new memfd is empty, so it needs a size before it can serve as a block.
    ASSERT_EQ(ftruncate(f.block, 256), 0);
    f.parent = eventfd(0, 0);
    f.child = eventfd(0, 0);
    EXPECT_NE(InitOutput(Args(f)).find("Initializing for jhost.\n"), std::string::npos);

    Sys_ScreenWrite("hello host\n");
    std::vector<uint8_t> block(256, 0);
    Put(block, 0, HOSTLINK_REQUEST_READ);
    Put(block, 1, 0);
    Put(block, 2, 0);
    ASSERT_EQ(pwrite(f.block, block.data(), block.size(), 0), 256);
    const uint64_t one = 1;
    // An eventfd takes exactly an 8-byte count. The request has to be in the block before this
    // write, since the write is what wakes the thread.
    ASSERT_EQ(write(f.parent, &one, 8), 8);
    ASSERT_TRUE(WaitReadable(f.child, 5000));
    uint64_t count;
    // Reading sets the eventfd back to zero; otherwise this reply would still be readable when the
    // test checks below that none came.
    ASSERT_EQ(read(f.child, &count, 8), 8);
    ASSERT_EQ(pread(f.block, block.data(), block.size(), 0), 256);
    EXPECT_EQ(Get(block, 0), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data() + 4), 10), "hello host");
    // One line is 80 characters after the result word, so the terminator sits at byte 84.
    EXPECT_EQ(block[4 + 80], 0);

    // A block shrunk below two words is refused and ends the thread: no reply.
    ASSERT_EQ(ftruncate(f.block, 4), 0);
    // The capture starts before the signal, because the message can be printed as soon as the
    // thread wakes.
    testing::internal::CaptureStdout();
    ASSERT_EQ(write(f.parent, &one, 8), 8);
    EXPECT_FALSE(WaitReadable(f.child, 300));
    const auto start = std::chrono::steady_clock::now();
    HostLink_SignalDone();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Invalid hfileBuffer\n"), std::string::npos);
}

TEST(HostLinkThread, AHostThatHangsUpEndsTheLinkNotTheProgram) {
    Fds f;
    f.block = memfd_create("hostlink", 0);
    ASSERT_EQ(ftruncate(f.block, 64), 0);
    int parent[2], child[2];
    ASSERT_EQ(pipe(parent), 0);
    ASSERT_EQ(pipe(child), 0);
    // The link gets the reading end of one pipe and the writing end of the other, and Fds closes
    // these two. The test keeps the host's ends and closes them itself.
    f.parent = parent[0];
    f.child = child[1];
    EXPECT_NE(InitOutput(Args(f)).find("Initializing for jhost.\n"), std::string::npos);

    // The host's reading end is gone: the reply fails without a SIGPIPE.
    close(child[0]);
    std::vector<uint8_t> block(64, 0);
    Put(block, 0, HOSTLINK_REQUEST_GET_LINES);
    ASSERT_EQ(pwrite(f.block, block.data(), block.size(), 0), 64);
    // One byte is enough to make a pipe readable, unlike the eventfd's eight.
    ASSERT_EQ(write(parent[1], "x", 1), 1);
    // Served (the thread writes the block before it replies), then the link ends.
    for (int i = 0; i < 100 && block[0] != 1; ++i) {
        // Polls the block for up to about a second, as no reply can arrive through the closed
        // pipe.
        usleep(10000);
        ASSERT_EQ(pread(f.block, block.data(), block.size(), 0), 64);
    }
    EXPECT_EQ(Get(block, 0), 1u);
    // With the only writing end closed, the link's parent pipe reports a hang-up.
    close(parent[1]);
    const auto start = std::chrono::steady_clock::now();
    HostLink_SignalDone();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(HostLinkInit, SwitchesThatNameNoUsableDescriptorGiveNoLink) {
    Fds f;
    f.block = memfd_create("hostlink", 0);
    f.parent = eventfd(0, 0);
    f.child = eventfd(0, 0);
    // Used as the block, this is neither writable nor shared memory; the table expects the
    // complaint about how it is open.
    const int read_only = open("/dev/null", O_RDONLY);
    int fifo[2];
    ASSERT_EQ(pipe(fifo), 0);
    const std::string b = std::to_string(f.block), p = std::to_string(f.parent), c = std::to_string(f.child);
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"exe"}, "Jhost not present.\n"},
        {{"exe", "-HFILE", b, "-HPARENT", p, "-HCHILD"}, "Jhost not present.\n"},
        {{"exe", "-HFILE", "0", "-HPARENT", p, "-HCHILD", c}, "Jhost not present.\n"},
        {{"exe", "-HFILE", "abc", "-HPARENT", p, "-HCHILD", c}, "Jhost not present.\n"},
        {{"exe", "-HFILE", "1", "-HPARENT", p, "-HCHILD", c}, "-HFILE 1 is one of the console's own descriptors"},
        {{"exe", "-HFILE", b, "-HPARENT", "2", "-HCHILD", c}, "-HPARENT 2 is one of the console's own descriptors"},
        {{"exe", "-HFILE", "999", "-HPARENT", p, "-HCHILD", c}, "-HFILE 999 is not open"},
        {{"exe", "-HFILE", "99999999999", "-HPARENT", p, "-HCHILD", c}, "is not a descriptor number"},
        {{"exe", "-HFILE", p, "-HPARENT", p, "-HCHILD", c}, "is not a shared memory object"},
        {{"exe", "-HFILE", b, "-HPARENT", b, "-HCHILD", c}, "is neither an eventfd nor a pipe"},
        {{"exe", "-HFILE", b, "-HPARENT", c, "-HCHILD", c}, "-HPARENT and -HCHILD name the same descriptor"},
        {{"exe", "-HFILE", std::to_string(read_only), "-HPARENT", p, "-HCHILD", c}, "is not open the right way"},
        {{"exe", "-HFILE", b, "-HPARENT", std::to_string(fifo[1]), "-HCHILD", c}, "is not open the right way"},
        {{"exe", "-HFILE", b, "-HPARENT", p, "-HCHILD", std::to_string(fifo[0])}, "is not open the right way"},
    };
    // The row with 999 relies on the test process having no descriptor of that number open.
    for (const Case& k : cases) {
        const std::string out = InitOutput(k.args);
        EXPECT_NE(out.find(k.message), std::string::npos) << out;
        // A refused set of switches must not also announce a link.
        EXPECT_EQ(out.find("Initializing"), std::string::npos) << out;
    }
    // With the switch given twice, the search returns the first place, index 2. It respects case,
    // and 0 stands for not found.
    StartLink({"exe", "a", "-HFILE", "-HFILE"});
    EXPECT_EQ(HostLink_FindArg("-HFILE"), 2);
    EXPECT_EQ(HostLink_FindArg("-hfile"), 0);
    EXPECT_EQ(HostLink_FindArg("exe"), 0) << "the search starts at index 1";
    close(read_only);
    close(fifo[0]);
    close(fifo[1]);
}

}  // namespace
