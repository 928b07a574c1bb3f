// The machines hall played by the real program and game library on a
// dedicated server with two players: one rides the lift up from the hall
// floor, the other steps on a teleporter pad into the closet and back out;
// both see the clock's digits count. A player held in the closing gate is
// hurt by its dmg and the gate opens again; a player swims in the pool while
// it is full and stands in it when it drains.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/movement.h"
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
// The way north of the carousel from the start, south of the sub-door and
// the hall's pad.
constexpr float kWayNorth[][2] = {{-300, 40}, {-100, 40}, {40, 140}};
// The gate: its origin shut and open, the spot that presses its button and
// the middle of its opening.
constexpr float kGateShutX = 0;
constexpr float kGateOpenX = -154;
constexpr float kGateY = 200;
constexpr float kGateZ = 60;
constexpr float kGateButton[2] = {88, 170};
constexpr float kGateway[2] = {0, 200};
// The pool's middle, and the height of its water's origin full.
constexpr float kPool[2] = {192, 306};
constexpr float kPoolFullZ = 32;
constexpr int kUnderwater = 1;   // the view's render flag
// The gate's dmg 10 as a co-op player takes it at skill 1 (0.35 of it).
constexpr int kGateDamage = 3;
constexpr int kHealthStat = 1;   // the player's health among the status values

std::string Userinfo(const std::string& name) {
    return "\\name\\" + name + "\\skin\\male_thug/001 001 001\\rate\\25000\\msg\\0";
}

// The lift as the client sees it: the entity whose origin is over the shaft.
const EntityState* Lift(const TestClient& c) {
    for (const EntityState& e : c.LastFrame().entities) {
        if (std::fabs(e.origin[0] - kLiftX) < 4 && std::fabs(e.origin[1] - kLiftY) < 4) return &e;
    }
    return nullptr;
}

// The gate as the client sees it, by its origin brush's centre.
const EntityState* Gate(const TestClient& c) {
    for (const EntityState& e : c.LastFrame().entities) {
        if (e.origin[1] == kGateY && e.origin[2] == kGateZ && e.origin[0] <= kGateShutX &&
            e.origin[0] >= kGateOpenX) {
            return &e;
        }
    }
    return nullptr;
}

// The pool's water, by the x and y of its origin brush's centre.
const EntityState* Pool(const TestClient& c) {
    for (const EntityState& e : c.LastFrame().entities) {
        if (e.origin[0] == kPool[0] && e.origin[1] == kPool[1]) return &e;
    }
    return nullptr;
}

int Health(const TestClient& c) { return c.LastFrame().ps.stats[kHealthStat]; }

class MachinesProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        PlaceGameLibrary(base);
    }

    // `walker` steps toward (x, y) while the other stands and keeps
    // sending; false once there.
    static Walk Beside(TestClient& other, float near, int timeout_ms) {
        return Walk{.near = near, .pace = kRunPace, .timeout_ms = timeout_ms, .each_step = [&other] {
                        other.SendMove(StillMove());
                        other.Pump(0);
                    }};
    }

    static bool Step(TestClient& walker, TestClient& other, float x, float y) {
        return StepToward(walker, x, y, Beside(other, 12.0f, kEventMs));
    }

    static bool WalkTo(TestClient& walker, TestClient& other, float x, float y, int timeout_ms = kEventMs) {
        return ::WalkTo(walker, x, y, Beside(other, 12.0f, timeout_ms));
    }

    // Both stand until the predicate holds.
    template <class Predicate>
    static bool StandUntil(TestClient& a, TestClient& b, Predicate done, int timeout_ms = kEventMs) {
        return a.PumpUntil(
            [&] {
                a.SendMove(StillMove());
                b.SendMove(StillMove());
                b.Pump(0);
                return done();
            },
            timeout_ms);
    }

    // One player alone: steps toward (x, y) until there.
    static bool WalkAlone(TestClient& c, float x, float y, int timeout_ms = kEventMs) {
        return ::WalkTo(c, x, y, Walk{.near = 8.0f, .pace = kRunPace, .timeout_ms = timeout_ms});
    }

    // Half a second of walking toward (x, y), whether it gets there or not
    // (into a button).
    static void Nudge(TestClient& c, float x, float y) {
        for (int t = 0; t < 500; t += 50) {
            UserCommand cmd = StillMove();
            FaceToward(c, x, y, cmd);
            cmd.forward_move = 100;
            c.SendMove(cmd);
            c.Pump(50);
        }
    }

    // Stands (or sends `cmd`) until the predicate holds.
    template <class Predicate>
    static bool HoldUntil(TestClient& c, Predicate done, const UserCommand& cmd = StillMove(),
                          int timeout_ms = kEventMs) {
        return c.PumpUntil(
            [&] {
                c.SendMove(cmd);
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

namespace {

std::string Where(const TestClient& c) {
    const Vector3 o = PlayerOrigin(c);
    return std::to_string(o[0]) + " " + std::to_string(o[1]) + " " + std::to_string(o[2]);
}

TEST_F(MachinesProgram, TheClosingGateHurtsThePlayerInItsWayAndOpensAgain) {
    ServerProcess server(base.root, {"+set", "coop", "1", "+set", "skill", "1", "+map", "machines"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server.Port(), Userinfo("ann"), kConnectMs)) << ann.Error() << "\n" << server.Output();
    for (const auto& spot : kWayNorth) ASSERT_TRUE(WalkAlone(ann, spot[0], spot[1])) << Where(ann);
    ASSERT_NE(Gate(ann), nullptr) << "the gate is seen shut";
    ASSERT_EQ(Gate(ann)->origin[0], kGateShutX);

    // The button opens the gate; she steps into the opening and waits.
    ASSERT_TRUE(WalkAlone(ann, kGateButton[0], kGateButton[1] - 16)) << Where(ann);
    Nudge(ann, kGateButton[0], kGateButton[1] + 16);
    ASSERT_TRUE(HoldUntil(ann, [&] { return Gate(ann) && Gate(ann)->origin[0] == kGateOpenX; }))
        << "the gate opens\n" << server.Output();
    ASSERT_TRUE(WalkAlone(ann, kGateway[0], kGateway[1], 5000)) << Where(ann);
    const int health = Health(ann);
    ASSERT_GT(health, kGateDamage);

    // It shuts on her: she is hurt by its dmg once and it goes back, never
    // reaching its shut place.
    float closest = kGateOpenX;
    ASSERT_TRUE(HoldUntil(ann, [&] {
        if (const EntityState* gate = Gate(ann)) closest = std::max(closest, gate->origin[0]);
        return Health(ann) < health;
    })) << "the gate closes on her at " << Where(ann) << "\n" << server.Output();
    EXPECT_EQ(Health(ann), health - kGateDamage);
    ASSERT_TRUE(HoldUntil(ann, [&] { return Gate(ann) && Gate(ann)->origin[0] == kGateOpenX; }))
        << "the gate goes back open";
    EXPECT_LT(closest, kGateShutX) << "the gate never shut through her";
    EXPECT_GT(closest, kGateOpenX + 16) << "it had closed on her";
    EXPECT_LT(std::fabs(PlayerOrigin(ann)[1] - kGateway[1]), 24) << "she is still in the opening";
    EXPECT_EQ(Health(ann), health - kGateDamage) << "hurt once";
}

TEST_F(MachinesProgram, APlayerSwimsInThePoolWhileItIsFull) {
    ServerProcess server(base.root, {"+set", "coop", "1", "+map", "machines"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server.Port(), Userinfo("ann"), kConnectMs)) << ann.Error() << "\n" << server.Output();
    for (const auto& spot : kWayNorth) ASSERT_TRUE(WalkAlone(ann, spot[0], spot[1])) << Where(ann);
    // Round the gate's east post and over the kerb into the pool.
    ASSERT_TRUE(WalkAlone(ann, 140, 170)) << Where(ann);
    ASSERT_TRUE(WalkAlone(ann, 140, 230)) << Where(ann);
    const auto drained = [&] { return Pool(ann) && Pool(ann)->origin[2] < kPoolFullZ - 40; };
    ASSERT_TRUE(HoldUntil(ann, drained)) << "the pool is seen drained\n" << server.Output();
    ASSERT_TRUE(WalkAlone(ann, kPool[0], kPool[1])) << Where(ann);
    const float standing = PlayerOrigin(ann)[2];

    // The water rises over her head.
    ASSERT_TRUE(HoldUntil(ann, [&] { return (ann.LastFrame().ps.render_flags & kUnderwater) != 0; }))
        << "under water at " << Where(ann) << "\n" << server.Output();
    ASSERT_NE(Pool(ann), nullptr);
    // Swimming up she floats: she stays off the bottom, as no jump does.
    UserCommand up = StillMove();
    up.up_move = 200;
    int frames_up = 0;
    int last_number = -1;
    bool seen_full = false;
    ASSERT_TRUE(HoldUntil(
        ann,
        [&] {
            const TestFrame& f = ann.LastFrame();
            if (f.number == last_number) return false;
            last_number = f.number;
            frames_up = PlayerOrigin(ann)[2] > standing + 12 ? frames_up + 1 : 0;
            const EntityState* pool = Pool(ann);
            if (pool && pool->origin[2] == kPoolFullZ) seen_full = true;
            return frames_up >= 15 || !pool || (seen_full && pool->origin[2] < kPoolFullZ);
        },
        up))
        << Where(ann);
    EXPECT_GE(frames_up, 15) << "she swims up and stays up";

    // Drained, she stands on the bottom again in the open air.
    ASSERT_TRUE(HoldUntil(ann, [&] {
        return (ann.LastFrame().ps.render_flags & kUnderwater) == 0 &&
               std::fabs(PlayerOrigin(ann)[2] - standing) < 1;
    })) << Where(ann);
    ASSERT_TRUE(HoldUntil(ann, drained)) << "the pool drains";
    EXPECT_EQ(ann.LastFrame().ps.render_flags & kUnderwater, 0);
}

}  // namespace
