// The Jokers' initiation in Radiocity (content/maps/rc1.map), played by the
// real program and game library on a dedicated co-operative server: a
// player with a pistol crosses the initiation line towards the tunnels, is
// told that shooting is out, and fires one shot into the ceiling. The gang
// hears it, and Butch then names his price: with the hall's cash the player
// pays five hundred and is in.
#include <gtest/gtest.h>

#include <string>

#include "game/base/player_stats.h"
#include "support/movement.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/story_level.h"
#include "support/test_client.h"

namespace {

constexpr int kConnectMs = 20000;
constexpr int kEventMs = 20000;
constexpr uint8_t kHallLight = 150;
constexpr int kAttackButton = 1;

// Places in the hall: past the initiation line (x 256..288, the tunnels to
// the east), the cash roll and the way to it clear of the Jokers, and Butch.
constexpr float kPastTheLine[2] = {400, 0};
constexpr float kTowardTheCash[2] = {-250, -150};
constexpr float kCash[2] = {-200, -500};
constexpr float kButch[2] = {100, -300};
constexpr float kBeforeButch[2] = {0, -200};
constexpr int kJoinPrice = 500;

UserCommand Still() { return StillMove(kHallLight); }


// Where the characters and the player stand (for failure messages).
std::string Positions(const TestClient& c) {
    std::string text;
    for (const EntityState& e : c.LastFrame().entities) {
        if (e.part_count >= 1) {
            text += " " + std::to_string(e.number) + "@(" + std::to_string(static_cast<int>(e.origin[0])) + "," +
                    std::to_string(static_cast<int>(e.origin[1])) + ")";
        }
    }
    return text;
}

class InitiationProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(PrepareStoryLevel(base, "rc1")); }

    Walk Walking() {
        return StoryWalk(server, Still());
    }

    // Stands still until `done`.
    template <class Done>
    bool WaitFor(TestClient& c, Done done, int timeout_ms = kEventMs) {
        return c.PumpUntil(
            [&] {
                server->Pump(0);
                c.SendMove(Still());
                return done();
            },
            timeout_ms);
    }

    // Faces Butch and presses the talk key every 4 s until `done`.
    template <class Done>
    bool AskButchUntil(TestClient& c, Done done, int timeout_ms = 40000) {
        int t = 0;
        return c.PumpUntil(
            [&] {
                server->Pump(0);
                UserCommand cmd = Still();
                const EntityState* butch = c.Entity(butch_number);
                if (butch) {
                    AimAt(c, {butch->origin[0], butch->origin[1], butch->origin[2] + 16.0f}, cmd);
                }
                c.SendMove(cmd);
                if (t % 4000 == 0) c.SendString("key1");
                t += 20;
                return done();
            },
            timeout_ms);
    }

    ScratchBase base;
    ServerProcess* server = nullptr;
    int butch_number = -1;
};

TEST_F(InitiationProgram, OneShotPastTheLineIsHeardAndJoiningCostsFiveHundred) {
    ServerProcess host(base.root, StoryServerArgs("rc1", {"+set", "cheats", "1"}));
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    TestClient ann("ann");
    ASSERT_TRUE(JoinStoryLevel(host, ann, "ann", Still(), kConnectMs));
    ASSERT_TRUE(WaitFor(ann, [&] { return CharacterAt(ann, kButch[0], kButch[1]) != nullptr; }))
        << "Butch is seen;" << Positions(ann);
    butch_number = CharacterAt(ann, kButch[0], kButch[1])->number;
    ann.SendString("give pistol");
    ann.SendString("give bullets");
    ann.SendString("use pistol");

    // Across the line: told once that shooting is out.
    ASSERT_TRUE(WalkTo(ann, kPastTheLine[0], kPastTheLine[1], Walking()));
    ASSERT_TRUE(WaitFor(ann, [&] { return HeardCount(ann, "butch/noshooting") > 0; }))
        << "heard:" << LinesSince(ann) << "\n" << host.Output();

    // One shot into the ceiling: attack held until its flash comes back.
    const size_t flashes = ann.MuzzleFlashes().size();
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            UserCommand fire = Still();
            fire.angles[0] = MoveAngle(ann, 0, -80.0f);
            fire.buttons = kAttackButton;
            ann.SendMove(fire);
            return ann.MuzzleFlashes().size() > flashes;
        },
        kEventMs))
        << host.Output();
    EXPECT_TRUE(WaitFor(ann, [&] {
        return host.Output().find("Hey! We heard that") != std::string::npos &&
               HeardCount(ann, "butch/hearshooting") > 0;
    })) << "the gang hears the shot; heard:" << LinesSince(ann) << "\n" << host.Output();
    ann.SendString("holster");

    // The hall's cash, then Butch: his gun line, his price, and the pay.
    const int start_cash = ann.LastFrame().ps.stats[STAT_CASH];
    ASSERT_TRUE(WalkTo(ann, kTowardTheCash[0], kTowardTheCash[1], Walking()));
    ASSERT_TRUE(WalkTo(ann, kCash[0], kCash[1], Walking()));
    ASSERT_TRUE(WaitFor(ann, [&] { return ann.LastFrame().ps.stats[STAT_CASH] > start_cash; }))
        << "the cash roll is picked up";
    const int cash = ann.LastFrame().ps.stats[STAT_CASH];
    ASSERT_GE(cash, kJoinPrice);
    ASSERT_TRUE(WalkTo(ann, kTowardTheCash[0], kTowardTheCash[1], Walking()));
    ASSERT_TRUE(WalkTo(ann, kBeforeButch[0], kBeforeButch[1], Walking()))
        << PlayerOrigin(ann)[0] << " " << PlayerOrigin(ann)[1] << "\n" << host.Output();

    ASSERT_TRUE(AskButchUntil(ann, [&] { return HeardCount(ann, "butch/gun") > 0; }))
        << "heard:" << LinesSince(ann) << "\nat" << Positions(ann) << " ann " << PlayerOrigin(ann)[0] << " "
        << PlayerOrigin(ann)[1] << "\n" << host.Output();
    ASSERT_TRUE(AskButchUntil(ann, [&] { return HeardCount(ann, "butch/special2") > 0; }))
        << "heard:" << LinesSince(ann) << "\n" << host.Output();
    EXPECT_EQ(HeardCount(ann, "butch/nice"), 0) << "no free welcome after a shot";
    ASSERT_TRUE(AskButchUntil(ann, [&] { return ann.LastFrame().ps.stats[STAT_CASH] == cash - kJoinPrice; }))
        << "five hundred paid; cash " << ann.LastFrame().ps.stats[STAT_CASH] << "\nheard:" << LinesSince(ann)
        << "\n" << host.Output();
}

}  // namespace
