// Item pickups on a dedicated deathmatch server running the real game
// library and the sample game: a test client walks over ammunition, a helmet
// and cash and sees each on its HUD values; the item vanishes and comes back
// after its delay, and an item it throws out lies in the level until it is
// removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/movement.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

const fs::path kLibrary = fs::path(BV_OUT_DIR) / "playrules.so";
constexpr int kTimeoutMs = 10000;
constexpr int kStatCashPickup = 0;
constexpr int kStatAmmo = 3;
constexpr int kStatArmourHead = 4;
constexpr int kStatPickupImage = 7;
constexpr int kStatPickupName = 8;
constexpr int kStatPickupAlpha = 17;
constexpr int kConfigItems = 1440;
constexpr int kItemShells = 18;
constexpr int kItemBullets = 19;
constexpr int kItemCash = 26;

class PickupsIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kLibrary)) << "the game library is not built: " << kLibrary;
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        fs::create_symlink(kLibrary, base.root / "playrules.so");
    }

    // Walks to within `near` of (x, y), as slow as 20 near it: the frames
    // that report the position lag the moves.
    static bool WalkTo(TestClient& c, float x, float y, float near = 6.0f, int timeout_ms = 8000) {
        return ::WalkTo(c, x, y, Walk{.near = near, .pace = {2.0f, 20.0f, 200.0f}, .timeout_ms = timeout_ms});
    }

    static void Wait(TestClient& c, int ms) {
        for (int t = 0; t < ms; t += 50) {
            c.SendMove(StillMove());
            c.Pump(50);
        }
    }

    // The entity nearest to (x, y) within 20 units on the floor, or null.
    static const EntityState* ItemNear(const TestClient& c, float x, float y) {
        for (const EntityState& e : c.LastFrame().entities) {
            if (std::fabs(e.origin[0] - x) < 20.0f && std::fabs(e.origin[1] - y) < 20.0f && e.origin[2] < 40.0f &&
                e.number > 2) {
                return &e;
            }
        }
        return nullptr;
    }

    // Through the walls to the east room's free west strip, then down.
    static void EnterEastRoom(TestClient& ann) {
        ann.SendString("noclip");
        Wait(ann, 200);
        ASSERT_TRUE(WalkTo(ann, 64.0f, -128.0f)) << PlayerOrigin(ann)[0] << " " << PlayerOrigin(ann)[1];
        ann.SendString("noclip");
        Wait(ann, 800);
        ASSERT_LT(PlayerOrigin(ann)[2], 40.0f);
    }

    ScratchBase base;
};

TEST_F(PickupsIntegration, ItemsAreTakenShownHiddenAndBackAndDropsVanish) {
    ServerProcess server(base.root, {"+set", "deathmatch", "1", "+set", "developer", "1", "+set", "cheats", "1",
                                     "+set", "maxclients", "2", "+map", "sample"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server.Port(), TestUserinfo("ann"), kTimeoutMs)) << ann.Error() << "\n" << server.Output();
    Wait(ann, 500);
    ASSERT_NO_FATAL_FAILURE(EnterEastRoom(ann));
    ASSERT_NE(ann.AllPrints().find("noclip ON"), std::string::npos) << ann.AllPrints();
    ASSERT_NE(ItemNear(ann, 160.0f, -128.0f), nullptr) << "the shells lie in the row";

    // Along the row: grenades, then the shells.
    ASSERT_TRUE(WalkTo(ann, 160.0f, -128.0f, 4.0f));
    Wait(ann, 200);
    const auto& stats = ann.LastFrame().ps.stats;
    EXPECT_EQ(stats[kStatPickupName], kConfigItems + kItemShells);
    EXPECT_NE(stats[kStatPickupImage], 0);
    EXPECT_EQ(stats[kStatPickupAlpha], 255);
    EXPECT_EQ(ann.ConfigString(kConfigItems + kItemShells), "Shells");
    EXPECT_EQ(ItemNear(ann, 160.0f, -128.0f), nullptr) << "taken: hidden until it respawns";

    // The bullets add to the pistol's ammunition.
    ASSERT_NE(ItemNear(ann, 208.0f, -128.0f), nullptr) << "the bullets lie in the row";
    const int bullets_before = ann.LastFrame().ps.stats[kStatAmmo];
    ASSERT_TRUE(WalkTo(ann, 208.0f, -128.0f, 4.0f));
    Wait(ann, 200);
    EXPECT_EQ(ann.LastFrame().ps.stats[kStatPickupName], kConfigItems + kItemBullets)
        << PlayerOrigin(ann)[0] << " " << PlayerOrigin(ann)[1] << " ammo " << bullets_before << " -> "
        << ann.LastFrame().ps.stats[kStatAmmo] << " alpha " << ann.LastFrame().ps.stats[kStatPickupAlpha];
    EXPECT_GT(ann.LastFrame().ps.stats[kStatAmmo], bullets_before);

    // A helmet, then the roll of cash.
    ASSERT_TRUE(WalkTo(ann, 112.0f, -224.0f, 4.0f));
    Wait(ann, 200);
    EXPECT_EQ(ann.LastFrame().ps.stats[kStatArmourHead], 50);
    ASSERT_TRUE(WalkTo(ann, 160.0f, -80.0f, 4.0f));
    Wait(ann, 200);
    EXPECT_EQ(ann.LastFrame().ps.stats[kStatPickupName], kConfigItems + kItemCash);
    EXPECT_EQ(ann.LastFrame().ps.stats[kStatCashPickup], 10);

    // Throw the shells out and step back west.
    std::vector<int> before;
    for (const EntityState& e : ann.LastFrame().entities) {
        before.push_back(e.number);
    }
    ann.SendString("drop Shells");
    Wait(ann, 1200);
    int thrown_number = -1;
    for (const EntityState& e : ann.LastFrame().entities) {
        if (std::find(before.begin(), before.end(), e.number) == before.end() && e.number > 2) {
            thrown_number = e.number;
        }
    }
    EXPECT_GT(thrown_number, 0) << "the thrown box is in the level";
    ASSERT_TRUE(WalkTo(ann, 64.0f, -200.0f));

    // After 30 s of the level's time the shells are back and the thrown box
    // is gone: waited for as the frames show them, with room for a loaded
    // machine whose server runs behind the wall clock.
    const auto box_still_here = [&] {
        bool still = false;
        for (const EntityState& e : ann.LastFrame().entities) {
            still = still || (thrown_number > 0 && e.number == thrown_number);
        }
        return still;
    };
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while ((ItemNear(ann, 160.0f, -128.0f) == nullptr || box_still_here()) && std::chrono::steady_clock::now() < give_up)
        Wait(ann, 50);
    EXPECT_NE(ItemNear(ann, 160.0f, -128.0f), nullptr) << "the shells came back";
    EXPECT_FALSE(box_still_here()) << "the thrown box is removed after 30 s";
    EXPECT_EQ(ann.LastFrame().ps.stats[kStatPickupAlpha], 0);
}

// The sample map's cash bags hold money: walking over them takes them
// without the counterfeit-money message a bag of no amount gives.
TEST_F(PickupsIntegration, TheSampleMapsCashBagsHoldMoney) {
    ServerProcess server(base.root, {"+set", "deathmatch", "1", "+set", "developer", "1", "+set", "cheats", "1",
                                     "+set", "maxclients", "2", "+map", "sample"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server.Port(), TestUserinfo("ann"), kTimeoutMs)) << ann.Error() << "\n" << server.Output();
    Wait(ann, 500);
    ASSERT_NO_FATAL_FAILURE(EnterEastRoom(ann));
    for (const float x : {208.0f, 256.0f}) {
        SCOPED_TRACE(x);
        ASSERT_NE(ItemNear(ann, x, -80.0f), nullptr) << "the bag lies in the row";
        ASSERT_TRUE(WalkTo(ann, x, -80.0f, 4.0f));
        Wait(ann, 200);
        EXPECT_EQ(ItemNear(ann, x, -80.0f), nullptr) << "the bag is taken";
    }
    EXPECT_EQ(ann.AllPrints().find("Counterfeit"), std::string::npos) << ann.AllPrints();
}

}  // namespace
