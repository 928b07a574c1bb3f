// Radiocity's ticket scalper (content/maps/rc1.map), played by the real
// program and game library on a dedicated co-operative server with the
// captions on: a player picks up the hall's cash, talks to the scalper until
// he offers the sky-tram ticket, says yes and pays fifty. The scalper hands
// the ticket over once; talked to again, he makes small talk and never
// hands it over a second time. A player who keeps pressing yes while the
// scalper is about to hand the ticket over pays once.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/base/player_stats.h"
#include "support/movement.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/story_level.h"
#include "support/test_client.h"

namespace {

constexpr int kConnectMs = 20000;
constexpr uint8_t kHallLight = 150;

// Places in the hall.
constexpr float kCash[2] = {-200, -500};
constexpr float kScalper[2] = {-600, 0};
constexpr float kBeforeScalper[2] = {-490, 0};
constexpr int kTicketPrice = 50;
constexpr int kMashFrames = 40;   // server frames of 0.1 s
constexpr const char* kTicketCaption = "<Scalper> Here's your ticket.";

UserCommand Still() { return StillMove(kHallLight); }

int Count(const std::string& text, const std::string& part, size_t from = 0) {
    int n = 0;
    for (size_t at = text.find(part, from); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class ScalperProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(PrepareStoryLevel(base, "rc1")); }

    Walk Walking() {
        return StoryWalk(server, Still());
    }

    // Faces the scalper and presses the talk key every `every_ms` (by
    // default 8 s: the scalper's answer comes within about 2.4 s), until
    // `done`.
    template <class Done>
    bool TalkUntil(TestClient& c, Done done, int timeout_ms = 60000, int every_ms = 8000) {
        int t = 0;
        return c.PumpUntil(
            [&] {
                server->Pump(0);
                UserCommand cmd = Still();
                FaceToward(c, kScalper[0], kScalper[1], cmd);
                c.SendMove(cmd);
                if (t % every_ms == 0) c.SendString("key1");
                t += 20;
                return done();
            },
            timeout_ms);
    }

    // Stands still until `done`.
    template <class Done>
    bool StandUntil(TestClient& c, Done done, int timeout_ms = kConnectMs) {
        return ::StandUntil(*server, c, Still(), done, timeout_ms);
    }

    // Starts the server on rc1, joins ann, picks up the hall's cash and
    // walks her to the scalper; her cash then.
    int Arrive(ServerProcess& host, TestClient& ann) {
        server = &host;
        EXPECT_TRUE(JoinStoryLevel(host, ann, "ann", Still(), kConnectMs));
        const int start_cash = ann.LastFrame().ps.stats[STAT_CASH];
        EXPECT_TRUE(WalkTo(ann, kCash[0], kCash[1], Walking()));
        EXPECT_TRUE(StandUntil(ann, [&] { return ann.LastFrame().ps.stats[STAT_CASH] > start_cash; }))
            << "the cash roll is picked up";
        EXPECT_TRUE(WalkTo(ann, kBeforeScalper[0], kBeforeScalper[1], Walking()));
        return ann.LastFrame().ps.stats[STAT_CASH];
    }

    ScratchBase base;
    ServerProcess* server = nullptr;
};

TEST_F(ScalperProgram, TheTicketIsHandedOverOnce) {
    ServerProcess host(base.root, StoryServerArgs("rc1", {"+set", "cl_captions", "1"}));
    ASSERT_TRUE(host.Ready()) << host.Output();
    TestClient ann("ann");
    const int cash = Arrive(host, ann);
    ASSERT_FALSE(HasFailure());
    ASSERT_GE(cash, kTicketPrice);

    // He names the ticket, offers it, and the player's yes buys it.
    ASSERT_TRUE(TalkUntil(ann, [&] { return HeardCount(ann, "scalper/buyticket") >= 2; }, 90000))
        << "heard:" << LinesSince(ann) << "\n" << host.Output();
    ASSERT_TRUE(TalkUntil(ann, [&] { return HeardCount(ann, "scalper/yes") > 0; }))
        << "heard:" << LinesSince(ann) << "\n" << host.Output();
    ASSERT_TRUE(StandUntil(ann, [&] { return ann.LastFrame().ps.stats[STAT_CASH] == cash - kTicketPrice; }))
        << "fifty paid; cash " << ann.LastFrame().ps.stats[STAT_CASH];
    EXPECT_EQ(HeardCount(ann, "player/male/yes50"), 1);

    // Each of his lines shows its caption on the server's console.
    const auto captioned = [&] {
        return StandUntil(
            ann, [&] { return Count(host.Output(), "<Scalper> ") == HeardCount(ann, "actors/male/scalper/"); });
    };
    ASSERT_TRUE(captioned()) << "heard:" << LinesSince(ann) << "\n" << host.Output();

    // Talked to again, four more lines: the ticket is not handed over again.
    const size_t after_sale = host.Output().size();
    const size_t sale = ann.Sounds().size();
    ASSERT_TRUE(TalkUntil(ann, [&] { return HeardCount(ann, "actors/male/scalper/", sale) >= 4; }, 120000))
        << "heard:" << LinesSince(ann, sale) << "\n" << host.Output();
    ASSERT_TRUE(captioned()) << "heard:" << LinesSince(ann) << "\n" << host.Output();
    EXPECT_EQ(Count(host.Output(), kTicketCaption, after_sale), 0)
        << "heard after the sale:" << LinesSince(ann, sale) << "\n" << host.Output().substr(after_sale);
    EXPECT_EQ(ann.LastFrame().ps.stats[STAT_CASH], cash - kTicketPrice) << "paid once";
}

TEST_F(ScalperProgram, YesPressedAgainBeforeTheTicketComesPaysOnce) {
    ServerProcess host(base.root, StoryServerArgs("rc1"));
    ASSERT_TRUE(host.Ready()) << host.Output();
    TestClient ann("ann");
    const int cash = Arrive(host, ann);
    ASSERT_FALSE(HasFailure());
    ASSERT_GE(cash, kTicketPrice);

    ASSERT_TRUE(TalkUntil(ann, [&] { return HeardCount(ann, "scalper/buyticket") >= 2; }, 90000))
        << "heard:" << LinesSince(ann) << "\n" << host.Output();
    // Yes, and yes again and again for four seconds of the game's time; then
    // the ticket comes.
    const int from = ann.LastFrame().number;
    ASSERT_TRUE(TalkUntil(ann, [&] { return ann.LastFrame().number >= from + kMashFrames; }, 60000, 300));
    ASSERT_TRUE(TalkUntil(ann, [&] { return HeardCount(ann, "scalper/yes") > 0; }, 60000, 60000))
        << "cash " << ann.LastFrame().ps.stats[STAT_CASH] << "\nheard:" << LinesSince(ann) << "\n" << host.Output();
    const int frame = ann.FramesReceived();
    ASSERT_TRUE(StandUntil(ann, [&] { return ann.FramesReceived() > frame + 2; }));
    EXPECT_EQ(ann.LastFrame().ps.stats[STAT_CASH], cash - kTicketPrice)
        << "heard:" << LinesSince(ann) << "\n" << host.Output();
    EXPECT_EQ(HeardCount(ann, "player/male/yes50"), 1);
}

}  // namespace
