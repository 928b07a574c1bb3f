// A dedicated deathmatch server running the real game library on a small
// room with one mover going up and down between two corners: a test client
// that starts on it is carried up 160 units and back down, standing still
// itself. Once on a lift at constant speed, once on a train whose corners
// make it speed up and slow down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

const fs::path kLibrary = fs::path(BV_OUT_DIR) / "playrules.so";
constexpr int kTimeoutMs = 30000;
constexpr float kStandZ = 16.0f + 24.0f;   // the mover's top plus the player's feet
constexpr float kRise = 160.0f;

float Height(const TestClient& c) {
    return static_cast<float>(c.LastFrame().ps.move.origin[2]) * 0.125f;
}

void RideUpAndDown(const char* map) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(kLibrary)) << "the game library is not built: " << kLibrary;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    const fs::path bsp = fs::path(BV_FIXTURE_DIR) / "maps" / (std::string(map) + ".bsp");
    ASSERT_TRUE(fs::exists(bsp)) << "the fixture map is not built: " << bsp;
    fs::create_symlink(kLibrary, base.root / "playrules.so");
    fs::create_directories(base.Main() / "maps");
    fs::copy_file(bsp, base.Main() / "maps" / bsp.filename());
    ServerProcess server(base.root, {"+set", "deathmatch", "1", "+set", "maxclients", "2", "+map", map});
    ASSERT_TRUE(server.Ready()) << server.Output();
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server.Port(), TestUserinfo("ann"), kTimeoutMs)) << ann.Error() << "\n" << server.Output();

    const UserCommand still{50, 0, {0, 0, 0}, 0, 0, 0, 0, 0};
    const auto idle = [&] {
        ann.SendMove(still);
        ann.Pump(50);
    };
    // Up: the player's height reaches the top corner's.
    float highest = -1000.0f;
    bool up = false;
    for (int t = 0; t < kTimeoutMs && !up; t += 50) {
        idle();
        highest = std::max(highest, Height(ann));
        up = std::fabs(Height(ann) - (kStandZ + kRise)) < 2.0f;
    }
    ASSERT_TRUE(up) << "highest " << highest << "\n" << server.Output();
    // And down again with it.
    bool down = false;
    for (int t = 0; t < kTimeoutMs && !down; t += 50) {
        idle();
        down = std::fabs(Height(ann) - kStandZ) < 2.0f;
    }
    EXPECT_TRUE(down) << Height(ann);
    const auto& o = ann.LastFrame().ps.move.origin;
    EXPECT_LT(std::hypot(o[0] * 0.125f, o[1] * 0.125f), 8.0f) << "carried straight up and down";
}

TEST(RideProgram, PlayerRidesTheLiftUpAndDown) {
    RideUpAndDown("lift_ride");
}

TEST(RideProgram, PlayerRidesTheAcceleratedTrainUpAndDown) {
    RideUpAndDown("train_ride");
}

}  // namespace
