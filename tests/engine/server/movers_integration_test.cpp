// A dedicated deathmatch server on the machines hall, running the real game
// library and the sample game: a test client that starts on the spinning
// carousel is carried round its centre without moving itself.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "support/movement.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

const fs::path kLibrary = fs::path(BV_OUT_DIR) / "playrules.so";
constexpr int kTimeoutMs = 20000;
constexpr float kRadius = 40.0f;   // the start spot's distance from the carousel's centre

float FromCentre(const Vector3& o) {
    return std::sqrt(o[0] * o[0] + o[1] * o[1]);
}

TEST(MoversIntegration, PlayerRidesTheCarouselRound) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(kLibrary)) << "the game library is not built: " << kLibrary;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    fs::create_symlink(kLibrary, base.root / "playrules.so");
    ServerProcess server(base.root, {"+set", "deathmatch", "1", "+set", "maxclients", "2", "+map", "machines"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server.Port(), TestUserinfo("ann"), kTimeoutMs)) << ann.Error() << "\n" << server.Output();

    // Standing still: wait until the player has landed on the carousel.
    const UserCommand still{50, 0, {0, 0, 0}, 0, 0, 0, 0, 0};
    const auto idle = [&] {
        ann.SendMove(still);
        ann.Pump(50);
    };
    bool landed = false;
    for (int t = 0; t < kTimeoutMs && !landed; t += 50) {
        idle();
        landed = std::fabs(PlayerOrigin(ann)[2] - 40.0f) < 1.0f && FromCentre(PlayerOrigin(ann)) > 30.0f;
    }
    ASSERT_TRUE(landed) << PlayerOrigin(ann)[0] << " " << PlayerOrigin(ann)[1] << " " << PlayerOrigin(ann)[2];
    const Vector3 start = PlayerOrigin(ann);

    // Carried round: a quarter turn takes 3 s at 30 degrees a second.
    bool carried = false;
    for (int t = 0; t < kTimeoutMs && !carried; t += 50) {
        idle();
        const Vector3 o = PlayerOrigin(ann);
        carried = std::hypot(o[0] - start[0], o[1] - start[1]) > kRadius;
    }
    const Vector3 end = PlayerOrigin(ann);
    EXPECT_TRUE(carried) << end[0] << " " << end[1];
    EXPECT_NEAR(FromCentre(end), FromCentre(start), 8.0f) << "round the centre, not thrown off";
    EXPECT_NEAR(end[2], start[2], 1.0f);
}

}  // namespace
