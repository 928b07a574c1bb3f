// The props level played by the real program and game library on a
// dedicated server: every model the props name is in the pack (no missing
// file), the level runs, a player who joins sees the props and receives
// their effects (fire, smoke, steam and the rain that went out before).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

constexpr int kConnectMs = 20000;
constexpr int kEventMs = 60000;
// Temporary-entity kinds of the emitters.
constexpr int kFire = 32, kSmoke = 33, kSnow = 37, kRain = 38, kSteam = 50;

std::string Userinfo(const std::string& name) {
    return "\\name\\" + name + "\\skin\\male_thug/001 001 001\\rate\\25000\\msg\\0";
}

UserCommand Still() { return UserCommand{50, 0, {0, 0, 0}, 0, 0, 0, 0, 0}; }

class PropsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        PlaceGameLibrary(base);
    }
    ScratchBase base;
};

TEST_F(PropsProgram, LevelRunsWithEveryModelAndSendsItsEffects) {
    ServerProcess server(base.root, {"+set", "developer", "1", "+set", "coop", "1", "+set", "maxclients", "2",
                                     "+map", "props1"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server.Port(), Userinfo("ann"), kConnectMs)) << ann.Error() << "\n" << server.Output();
    for (const char* complaint : {"Unable to find MDX file", "has bad item", "without a target", "without a targetname",
                                  "without a brush model", "finds no room", "Couldn't"}) {
        EXPECT_EQ(server.Output().find(complaint), std::string::npos) << complaint << "\n" << server.Output();
    }

    // Frames advance and the effects of the fire, smoke and steam arrive.
    const auto count = [](const TestClient& c, int kind) {
        return std::count(c.TempEntityKinds().begin(), c.TempEntityKinds().end(), kind);
    };
    const int frames_at_start = ann.FramesReceived();
    EXPECT_TRUE(ann.PumpUntil(
        [&] {
            ann.SendMove(Still());
            return ann.FramesReceived() > frames_at_start + 20 && count(ann, kFire) > 10 && count(ann, kSmoke) > 2 &&
                   count(ann, kSteam) > 2;
        },
        kEventMs))
        << "frames " << ann.FramesReceived() << ", fire " << count(ann, kFire) << ", smoke " << count(ann, kSmoke)
        << ", steam " << count(ann, kSteam) << "\n" << server.Output();

    // The props are sent: segmented ones carry their parts.
    int segmented = 0;
    for (const EntityState& e : ann.LastFrame().entities) {
        segmented += e.part_count > 0;
    }
    EXPECT_GT(segmented, 5);

    // The rain went out once, a second after the start; a second player who
    // joins later still gets it.
    EXPECT_EQ(count(ann, kRain), 1);
    EXPECT_EQ(count(ann, kSnow), 1);
    TestClient bob("bob");
    ASSERT_TRUE(bob.Connect(server.Port(), Userinfo("bob"), kConnectMs)) << bob.Error() << "\n" << server.Output();
    EXPECT_TRUE(bob.PumpUntil(
        [&] {
            bob.SendMove(Still());
            ann.SendMove(Still());
            ann.Pump(0);
            return count(bob, kRain) == 1 && count(bob, kSnow) == 1;
        },
        kEventMs))
        << "rain " << count(bob, kRain) << ", snow " << count(bob, kSnow);
    EXPECT_EQ(count(ann, kRain), 1);
}

}  // namespace
