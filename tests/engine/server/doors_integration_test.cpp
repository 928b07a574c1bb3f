// A dedicated server on the sample level with the real game library: the
// door between the two rooms keeps the far room out of a client's frames
// while it is shut, opens as the player walks up to it (the far room's
// items arrive), and three seconds after the player has walked away it
// shuts again and the far room is gone from the frames.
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
constexpr int kTimeoutMs = 30000;
constexpr float kFarRoom = 40.0f;   // the dividing wall is x -32..32

// Entities of the last frame standing in the room beyond the wall (brush
// entities have their origin at 0 and never count).
int FarRoomEntities(const TestClient& c, float side) {
    int n = 0;
    for (const EntityState& e : c.LastFrame().entities) {
        if (e.origin[0] * side < -kFarRoom) {
            ++n;
        }
    }
    return n;
}

int AreasSeen(const TestClient& c) {
    int n = 0;
    for (uint8_t b : c.LastFrame().area_bits) {
        for (; b; b &= static_cast<uint8_t>(b - 1)) {
            ++n;
        }
    }
    return n;
}

// One move toward `target` (or standing still with speed 0).
void StepToward(TestClient& c, const Vector3& target, int16_t speed) {
    UserCommand cmd = StillMove();
    FaceToward(c, target[0], target[1], cmd);
    cmd.forward_move = speed;
    c.SendMove(cmd);
    c.Pump(50);
}

TEST(DoorsIntegration, SampleDoorOpensAsThePlayerNearsAndShutsItsPortal) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(kLibrary)) << "the game library is not built: " << kLibrary;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    fs::create_symlink(kLibrary, base.root / "playrules.so");
    ServerProcess server(base.root, {"+set", "deathmatch", "1", "+set", "maxclients", "2", "+map", "sample"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server.Port(), TestUserinfo("ann"), kTimeoutMs)) << ann.Error() << "\n" << server.Output();

    // Landed on a start spot, in one of the two rooms.
    bool landed = false;
    for (int t = 0; t < kTimeoutMs && !landed; t += 50) {
        StepToward(ann, {0, 0, 0}, 0);
        landed = std::fabs(PlayerOrigin(ann)[2] - 24.0f) < 1.0f && std::fabs(PlayerOrigin(ann)[0]) > 300.0f;
    }
    ASSERT_TRUE(landed) << PlayerOrigin(ann)[0] << " " << PlayerOrigin(ann)[1] << " " << PlayerOrigin(ann)[2];
    const Vector3 spot = PlayerOrigin(ann);
    const float side = spot[0] > 0.0f ? 1.0f : -1.0f;
    EXPECT_EQ(FarRoomEntities(ann, side), 0) << "the shut door hides the far room";
    EXPECT_EQ(AreasSeen(ann), 1);

    // Up to the door: it opens and the far room comes into the frames.
    bool far_seen = false;
    for (int t = 0; t < kTimeoutMs && !far_seen; t += 50) {
        const bool near = std::fabs(PlayerOrigin(ann)[0]) < 48.0f;
        StepToward(ann, {side * 40.0f, 0, 24}, near ? 0 : 300);
        far_seen = FarRoomEntities(ann, side) > 0;
    }
    ASSERT_TRUE(far_seen) << "at " << PlayerOrigin(ann)[0] << " " << PlayerOrigin(ann)[1];
    EXPECT_EQ(AreasSeen(ann), 2);

    // Back to the start spot and wait: the door shuts, the far room goes.
    bool far_gone = false;
    for (int t = 0; t < kTimeoutMs && !far_gone; t += 50) {
        const Vector3 o = PlayerOrigin(ann);
        const bool home = std::hypot(o[0] - spot[0], o[1] - spot[1]) < 24.0f;
        StepToward(ann, spot, home ? 0 : 300);
        far_gone = home && FarRoomEntities(ann, side) == 0;
    }
    EXPECT_TRUE(far_gone) << FarRoomEntities(ann, side) << " far entities at " << PlayerOrigin(ann)[0];
    EXPECT_EQ(AreasSeen(ann), 1);
}

}  // namespace
