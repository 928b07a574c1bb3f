// The chunk requester: what it asks for, when, and how its rate estimate moves.
#include <gtest/gtest.h>

#include "tests/patch/net/pt_fake_engine.h"
#include "patch/net/net_testing.h"

namespace {

// The string commands of a request block, one per terminator.
std::vector<std::string> Commands(const uint8_t* out, int length) {
    std::vector<std::string> list;
    int i = 0;
    while (i < length) {
        EXPECT_EQ(out[i], 4) << "string command byte";
        const char* text = reinterpret_cast<const char*>(out + i + 1);
        list.emplace_back(text);
        i += 1 + int(strlen(text)) + 1;
    }
    EXPECT_EQ(i, length);
    return list;
}

std::vector<std::string> Request(FakeEngine& e) {
    uint8_t out[256];
    const int n = Patch_ChunkRequests(out, sizeof(out));
    (void)e;
    return Commands(out, n);
}

TEST(ChunkRequester, EngineTablesGetOneCommandPerChunkAndHoldTheLastBack) {
    FakeEngine e;
    FakeInstall(e);
    e.engine_received = {1, 0, 0, 0, 0, 0, 0};
    e.engine_times.assign(7, 0);
    e.now = 5000;
    using V = std::vector<std::string>;
    EXPECT_EQ(Request(e), (V{"nextdl2 1", "nextdl2 2", "nextdl2 3", "nextdl2 4"}));
    // Credit is spent: nothing until 4000 / R ms (R = 100: 40 ms) have passed.
    e.now += 10;
    EXPECT_TRUE(Request(e).empty());
    e.now += 40;
    EXPECT_EQ(Request(e), (V{"nextdl2 5"}));   // 6 is last and 1..5 are missing
    // With no round trip measured, a request is repeated after 2000 ms.
    e.now += 1900;
    EXPECT_TRUE(Request(e).empty());
    e.now += 100;
    EXPECT_EQ(Request(e), (V{"nextdl2 1", "nextdl2 2", "nextdl2 3", "nextdl2 4"}));
    // The server's flag lets the last chunk go early.
    Patch_Connection().download_flags = 1;
    e.engine_received = {1, 1, 1, 1, 1, 0, 0};
    e.now += 3000;
    EXPECT_EQ(Request(e), (V{"nextdl2 5", "nextdl2 6"}));
}

TEST(ChunkRequester, WindowedTransferAsksForSeveralChunksInOneCommand) {
    FakeEngine e;
    FakeInstall(e);
    std::vector<uint8_t> file = FileBytes(10000);
    std::vector<uint8_t> first = Bytes().i16(PT_XCHUNK).i32(77).i32(0).i32(10000).i32(0).b;
    first.insert(first.end(), file.begin(), file.begin() + PT_XCHUNK);
    RunExtension(PT_SVC_XDOWNLOAD, first);
    ASSERT_TRUE(Patch_TransferActive());
    using V = std::vector<std::string>;
    e.now = 9000;
    EXPECT_EQ(Request(e), (V{"nextdl2 1 2 3"}));
    // An answered request sets the round trip: now - asked + 50.
    e.now = 9100;
    std::vector<uint8_t> one = Bytes().i16(PT_XCHUNK).i32(77).i32(1).b;
    one.insert(one.end(), file.begin() + PT_XCHUNK, file.begin() + 2 * PT_XCHUNK);
    RunExtension(PT_SVC_XDOWNLOAD, one);
    EXPECT_EQ(Patch_RoundTrip(), 150);
    e.now = 9200;
    EXPECT_EQ(Request(e), (V{"nextdl2 2 3 4"}));   // 2 and 3 timed out after 150 ms
}

TEST(ChunkRequester, RateFollowsLoss) {
    struct Case {
        float rate;
        int streak;
        int requests;
        int rerequests;
        float rate_after;
        int streak_after;
    };
    const Case cases[] = {
        {100, -1, 100, 0, 150, -1},     // no loss before any loss: grow fast
        {100, 0, 100, 0, 110, 1},       // no loss, streak building: +10
        {100, 4, 100, 0, 150, 5},       // fifth clean round: grow fast
        {500, 2, 100, 7, 512.5f, 2},    // a little loss: slow growth
        {100, 0, 100, 15, 85, 0},       // 15 % loss with no streak
        {100, -1, 100, 50, 80, 0},      // loss counts at most 20 %
        {100, 3, 100, 15, 90, 0},       // loss after a streak: 10 % off
        {61, 0, 100, 50, 60, 0},        // never below 60
    };
    for (const Case& c : cases) {
        PtRequester r{c.rate, 0, 0, 0, 0, c.streak};
        Patch_EvaluateRate(r, c.requests, c.rerequests);
        EXPECT_FLOAT_EQ(r.rate, c.rate_after) << c.rate << " " << c.streak << " " << c.rerequests;
        EXPECT_EQ(r.streak, c.streak_after) << c.rate << " " << c.streak << " " << c.rerequests;
    }
}

TEST(ChunkRequester, RateCappedByTheServerAndTheVariable) {
    FakeEngine e;
    FakeInstall(e);
    e.engine_received = {0, 0};
    e.engine_times = {0, 0};
    Patch_Requester().rate = 1000;
    Request(e);
    EXPECT_FLOAT_EQ(Patch_Requester().rate, 250);   // the server's rate after a connect
    e.cvars["download_rate"] = 80;
    Request(e);
    EXPECT_FLOAT_EQ(Patch_Requester().rate, 80);
}

TEST(ChunkRequester, SmallBufferKeepsWholeCommands) {
    FakeEngine e;
    FakeInstall(e);
    e.engine_received.assign(8, 0);
    e.engine_times.assign(8, 0);
    e.now = 7000;
    uint8_t out[24];   // room for two "nextdl2 N" commands
    const int n = Patch_ChunkRequests(out, sizeof(out));
    EXPECT_EQ(Commands(out, n), (std::vector<std::string>{"nextdl2 0", "nextdl2 1"}));
    EXPECT_EQ(e.engine_times[2], 0);   // not written, so not marked as asked
}

}  // namespace
