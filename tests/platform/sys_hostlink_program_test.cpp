// A console host drives a dedicated server over the host link: it types
// commands, reads them back from the console screen, gets and sets the
// screen's line count, and ends the server with a typed "quit".
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/program.h"
#include "support/server_process.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kBlockSize = 4096;

// The host's side: a memfd block and two eventfds the server inherits.
struct TestHost {
    int block = memfd_create("consolehost", 0);
    int parent = eventfd(0, 0);
    int child = eventfd(0, 0);
    TestHost() { EXPECT_EQ(ftruncate(block, kBlockSize), 0); }
    ~TestHost() {
        close(block);
        close(parent);
        close(child);
    }
    std::vector<std::string> Switches() const {
        return {"-HFILE", std::to_string(block), "-HPARENT", std::to_string(parent), "-HCHILD", std::to_string(child)};
    }
    // Writes the request words and text, signals and waits for the reply;
    // the block as the server left it (empty when no reply came).
    std::vector<uint8_t> Request(std::vector<uint32_t> words, const std::string& text = "") const {
        std::vector<uint8_t> data(kBlockSize, 0);
        for (size_t w = 0; w < words.size(); ++w)
            for (int i = 0; i < 4; ++i) data[w * 4 + size_t(i)] = uint8_t(words[w] >> (8 * i));
        std::copy(text.begin(), text.end(), data.begin() + 4);
        if (pwrite(block, data.data(), data.size(), 0) != ssize_t(kBlockSize)) return {};
        const uint64_t one = 1;
        if (write(parent, &one, sizeof one) != ssize_t(sizeof one)) return {};
        pollfd p{child, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1) return {};
        uint64_t count;
        if (read(child, &count, sizeof count) != ssize_t(sizeof count)) return {};
        if (pread(block, data.data(), data.size(), 0) != ssize_t(kBlockSize)) return {};
        return data;
    }
    static uint32_t Word(const std::vector<uint8_t>& data, size_t w) {
        if (data.size() < w * 4 + 4) return 0xDEADu;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(data[w * 4 + size_t(i)]) << (8 * i);
        return v;
    }
    uint32_t Type(const std::string& text) const { return Word(Request({2}, text), 0); }
    std::string Read(int first, int last) const {
        const std::vector<uint8_t> data = Request({3, uint32_t(first), uint32_t(last)});
        if (Word(data, 0) != 1) return "";
        return std::string(reinterpret_cast<const char*>(data.data() + 4));
    }
    // Reads the whole screen until it holds text.
    bool ScreenShows(const std::string& text, int lines = 25) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            if (Read(0, lines - 1).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
};

class HostLinkProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path library = fs::path(BV_OUT_DIR) / "playrules.so";
        ASSERT_TRUE(fs::exists(library)) << "the game library is not built";
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        fs::create_symlink(library, base.root / "playrules.so");
    }
    void Start(std::vector<std::string> args) {
        args.insert(args.end(), {"+set", "maxclients", "4", "+map", "sample"});
        server = std::make_unique<ServerProcess>(base.root, args);
        ASSERT_TRUE(server->Ready()) << server->Output();
    }
    ScratchBase base;
    std::unique_ptr<ServerProcess> server;
};

TEST_F(HostLinkProgram, HostTypesReadsResizesAndQuits) {
    TestHost host;
    // The exit is timed: the sanitizer's leak scan at exit is not the program's.
    const char* options = getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(options ? options : "") + ":detect_leaks=0").c_str(), 1);
    Start(host.Switches());
    ASSERT_NE(server->Output().find("Initializing for jhost.\n"), std::string::npos) << server->Output();

    // Typed text runs as a console command; its output is on the screen.
    EXPECT_EQ(host.Type("status\n"), 1u);
    EXPECT_TRUE(host.ScreenShows("num score ping name")) << host.Read(0, 24);
    EXPECT_EQ(host.Read(0, 1).size(), 160u);

    // Line count: 25 at start, set within the limits.
    EXPECT_EQ(TestHost::Word(host.Request({4}), 1), 25u);
    EXPECT_EQ(TestHost::Word(host.Request({5, 40}), 0), 1u);
    EXPECT_EQ(TestHost::Word(host.Request({4}), 1), 40u);
    EXPECT_EQ(TestHost::Word(host.Request({5, 100000}), 0), 1u);
    EXPECT_EQ(TestHost::Word(host.Request({4}), 1), 50u);
    EXPECT_EQ(TestHost::Word(host.Request({5, 0}), 0), 0u);
    EXPECT_EQ(TestHost::Word(host.Request({3, 7, 6}), 0), 0u);

    // An unknown request is answered and leaves the block as it was.
    const std::vector<uint8_t> unknown = host.Request({9, 1, 2, 3}, "");
    ASSERT_FALSE(unknown.empty());
    EXPECT_EQ(TestHost::Word(unknown, 0), 9u);
    EXPECT_EQ(TestHost::Word(unknown, 3), 3u);

    // With standard input closed the host still types.
    server->CloseInput();
    EXPECT_EQ(host.Type("serverinfo\n"), 1u);
    EXPECT_TRUE(host.ScreenShows("Server info settings", 50)) << host.Read(0, 49);

    // The link's thread waits without a time limit and is woken for the
    // end: a quit it failed to wake would never end, which the generous
    // limit here only stops (a busy machine may take seconds to exit).
    EXPECT_EQ(host.Type("quit\n"), 1u);
    EXPECT_EQ(server->Wait(120), 0) << server->Output();
}

TEST_F(HostLinkProgram, WithoutTheSwitchesOrWithADeadHostTheServerRuns) {
    int parent[2], child[2];
    ASSERT_EQ(pipe(parent), 0);
    ASSERT_EQ(pipe(child), 0);
    Start({"-HFILE", std::to_string(memfd_create("consolehost", 0)), "-HPARENT", std::to_string(parent[0]), "-HCHILD",
           std::to_string(child[1])});
    ASSERT_NE(server->Output().find("Initializing for jhost.\n"), std::string::npos) << server->Output();
    // The host goes away without a word: its ends of both pipes close.
    close(parent[0]);
    close(parent[1]);
    close(child[0]);
    close(child[1]);
    const size_t from = server->Output().size();
    server->Send("status\n");
    EXPECT_TRUE(server->WaitFor("num score ping name", 10, from)) << server->Output();

    server.reset();
    Start({});
    EXPECT_NE(server->Output().find("Jhost not present.\n"), std::string::npos) << server->Output();
}

}  // namespace
