// Printing from several threads at once: every line reaches the console
// whole and none is lost.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/common.h"
#include "engine/foundation/seams.h"
#include "support/command_layers.h"

namespace {

std::string g_console;
// Takes no lock of its own, so the test depends on Com_Print letting one thread at a time reach
// this function.
void Append(const char* text) { g_console += text; }

TEST(PrintThreads, LinesFromSeveralThreadsArriveWhole) {
    StartCommandLayers();
    Com_Seams().con_add_text = Append;
    constexpr int kThreads = 4;
    constexpr int kLines = 2000;
    const std::string line = "0123456789abcdefghijklmnopqrstuvwxyz\n";
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kLines; ++i) Com_Print("%s", line.c_str());
        });
    // All writers must be finished before g_console is read below.
    for (std::thread& t : threads) t.join();
    // Each line is 37 bytes, so 4 x 2000 of them give 296000. Identical lines make the order
    // between threads irrelevant.
    ASSERT_EQ(g_console.size(), line.size() * kThreads * kLines);
    for (size_t at = 0; at < g_console.size(); at += line.size())
        ASSERT_EQ(g_console.compare(at, line.size(), line), 0) << "a line was torn at " << at;
}

}  // namespace
