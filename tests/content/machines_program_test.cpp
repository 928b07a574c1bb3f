// The machines hall played by the real program and game library on a
// dedicated server with two players: one rides the lift up from the hall
// floor, the other steps on a teleporter pad into the closet and back out;
// both see the clock's digits count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

constexpr int kConnectMs = 20000;
constexpr int kEventMs = 60000;

// The lift's origin (its origin brush's centre) in x and y, and its height
// at the bottom corner (content/maps/machines.map).
constexpr float kLiftX = -464;
constexpr float kLiftY = -304;
constexpr float kLiftBottomZ = 9;
// The cage's middle, a spot north of the shaft to wait on and the way
// there from the start (west of the plat and its pit).
constexpr float kCage[2] = {-480, -320};
constexpr float kBesideLift[2] = {-480, -250};
constexpr float kWestOfPlat[2] = {-480, -100};
// The teleporter pads: the hall's, the closet's.
constexpr float kHallPad[2] = {-200, -40};
constexpr float kClosetPad[2] = {-600, 150};

std::string Userinfo(const std::string& name) {
    return "\\name\\" + name + "\\skin\\male_thug/001 001 001\\rate\\25000\\msg\\0";
}

Vector3 PlayerOrigin(const TestClient& c) {
    const auto& o = c.LastFrame().ps.move.origin;
    return {o[0] * 0.125f, o[1] * 0.125f, o[2] * 0.125f};
}

UserCommand Still() { return UserCommand{50, 0, {0, 0, 0}, 0, 0, 0, 0, 0}; }

// The lift as the client sees it: the entity whose origin is over the shaft.
const EntityState* Lift(const TestClient& c) {
    for (const EntityState& e : c.LastFrame().entities) {
        if (std::fabs(e.origin[0] - kLiftX) < 4 && std::fabs(e.origin[1] - kLiftY) < 4) return &e;
    }
    return nullptr;
}

class MachinesProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        PlaceGameLibrary(base);
    }

    // Both players keep sending; `walker` steps toward (x, y) and the other
    // stands. False once there.
    static bool Step(TestClient& walker, TestClient& other, float x, float y) {
        other.SendMove(Still());
        other.Pump(0);
        const Vector3 o = PlayerOrigin(walker);
        const float dx = x - o[0];
        const float dy = y - o[1];
        const float distance = std::sqrt(dx * dx + dy * dy);
        UserCommand cmd = Still();
        if (distance < 12.0f) {
            walker.SendMove(cmd);
            walker.Pump(50);
            return false;
        }
        const float yaw = std::atan2(dy, dx) * 180.0f / 3.14159265f;
        cmd.angles[1] = static_cast<int16_t>(static_cast<int>(yaw * 65536.0f / 360.0f) -
                                             walker.LastFrame().ps.move.angle_offsets[1]);
        cmd.forward_move = static_cast<int16_t>(std::clamp(distance * 3.0f, 60.0f, 300.0f));
        walker.SendMove(cmd);
        walker.Pump(50);
        return true;
    }

    static bool WalkTo(TestClient& walker, TestClient& other, float x, float y, int timeout_ms = kEventMs) {
        for (int t = 0; t < timeout_ms; t += 50) {
            if (!Step(walker, other, x, y)) return true;
        }
        return false;
    }

    // Both stand until the predicate holds.
    template <class Predicate>
    static bool StandUntil(TestClient& a, TestClient& b, Predicate done, int timeout_ms = kEventMs) {
        return a.PumpUntil(
            [&] {
                a.SendMove(Still());
                b.SendMove(Still());
                b.Pump(0);
                return done();
            },
            timeout_ms);
    }

    ScratchBase base;
};

TEST_F(MachinesProgram, TwoPlayersRideTheLiftTeleportAndWatchTheClock) {
    ServerProcess server(base.root, {"+set", "developer", "1", "+set", "coop", "1", "+set", "maxclients", "2",
                                     "+map", "machines"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    TestClient ann("ann");
    TestClient bob("bob");
    ASSERT_TRUE(ann.Connect(server.Port(), Userinfo("ann"), kConnectMs)) << ann.Error() << "\n" << server.Output();
    ASSERT_TRUE(bob.Connect(server.Port(), Userinfo("bob"), kConnectMs)) << bob.Error() << "\n" << server.Output();
    for (const char* complaint : {"with no targetname", "without a target", "with no target", "with no count",
                                  "Couldn't find destination", "connected teleport"}) {
        EXPECT_EQ(server.Output().find(complaint), std::string::npos) << complaint << "\n" << server.Output();
    }

    // The clock: a digit that has shown 2 and 8 (the banner's frames end at 6).
    std::map<int, std::set<int>> frames;
    auto digit_counted = [&] {
        for (const EntityState& e : ann.LastFrame().entities) frames[e.number].insert(e.frame);
        for (const auto& [number, seen] : frames) {
            if (seen.count(2) && seen.count(8) && *seen.rbegin() <= 12) return true;
        }
        return false;
    };
    EXPECT_TRUE(StandUntil(ann, bob, digit_counted)) << "the clock's digit counts\n" << server.Output();

    // Ann rides the lift: she waits beside the shaft until the cage is down,
    // steps on and is carried up.
    ASSERT_TRUE(WalkTo(ann, bob, kWestOfPlat[0], kWestOfPlat[1]))
        << "ann stopped at " << PlayerOrigin(ann)[0] << " " << PlayerOrigin(ann)[1] << ", bob at "
        << PlayerOrigin(bob)[0] << " " << PlayerOrigin(bob)[1];
    ASSERT_TRUE(WalkTo(ann, bob, kBesideLift[0], kBesideLift[1]))
        << "stopped at " << PlayerOrigin(ann)[0] << " " << PlayerOrigin(ann)[1];
    ASSERT_TRUE(StandUntil(ann, bob, [&] {
        const EntityState* lift = Lift(ann);
        return lift && std::fabs(lift->origin[2] - kLiftBottomZ) < 4;
    })) << "the lift comes down\n" << server.Output();
    ASSERT_TRUE(WalkTo(ann, bob, kCage[0], kCage[1], 5000));
    const float floor_z = PlayerOrigin(ann)[2];
    EXPECT_TRUE(StandUntil(ann, bob, [&] { return PlayerOrigin(ann)[2] > floor_z + 100; }))
        << "ann is carried up: at " << PlayerOrigin(ann)[2] << "\n" << server.Output();

    // Bob steps on the hall's pad and lands in the closet, then takes the
    // closet's pad back out.
    const auto in_closet = [&] { return PlayerOrigin(bob)[0] < -528; };
    for (int t = 0; t < kEventMs && !in_closet(); t += 50) {
        Step(bob, ann, kHallPad[0], kHallPad[1]);
    }
    ASSERT_TRUE(in_closet()) << "bob is at " << PlayerOrigin(bob)[0] << " " << PlayerOrigin(bob)[1] << "\n"
                             << server.Output();
    const auto back_in_hall = [&] { return PlayerOrigin(bob)[0] > 300; };
    for (int t = 0; t < kEventMs && !back_in_hall(); t += 50) {
        Step(bob, ann, kClosetPad[0], kClosetPad[1]);
    }
    EXPECT_TRUE(back_in_hall()) << "bob is at " << PlayerOrigin(bob)[0] << " " << PlayerOrigin(bob)[1] << "\n"
                                << server.Output();
}

}  // namespace
