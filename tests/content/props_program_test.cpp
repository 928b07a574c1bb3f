// The props level played by the real program and game library on a
// dedicated server: every model the props name is in the pack (no missing
// file), the level runs, a player who joins sees the props and receives
// their effects (fire, smoke, steam and the rain that went out before); an
// armed player bursts a wooden crate with pistol shots and slides another
// by walking into it, as both players see and hear it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "content/props_play.h"
#include "shared/config_strings.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

using namespace props_play;

// Temporary-entity kinds of the emitters.
constexpr int kFire = 32, kSmoke = 33, kSnow = 37, kRain = 38, kSteam = 50;

// The pushable room (content/maps/props1.map): where the armed player stands
// to shoot; the crates.
constexpr float kShootCrate[2] = {480, 80};    // props_crate_bust_32, no item: it bursts into pieces
constexpr float kPushCrate[2] = {600, 80};     // props_crate_bust_48
constexpr float kPushFrom[2] = {600, 200};

bool Sees(const TestClient& c, const std::string& model) {
    for (const EntityState& e : c.LastFrame().entities) {
        if (e.model_index > 0 && ModelName(c, e.model_index) == model) return true;
    }
    return false;
}

bool Heard(const TestClient& c, const std::string& sound) {
    for (const TestSound& s : c.Sounds()) {
        if (c.ConfigString(CONFIG_SOUNDS + s.index) == sound) return true;
    }
    return false;
}

class PropsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        PlaceGameLibrary(base);
    }

    // Both players send a move each turn (`cmd` made afresh by `step` for
    // the actor, standing for the other) and the server's output is read
    // (a full pipe would stop it), until the predicate holds.
    template <class Step, class Predicate>
    bool Play(TestClient& actor, TestClient& other, Step step, Predicate done, int timeout_ms = kEventMs) {
        return actor.PumpUntil(
            [&] {
                server->Pump(0);
                other.SendMove(StillMove());
                other.Pump(0);
                UserCommand cmd = StillMove();
                step(cmd);
                actor.SendMove(cmd);
                return done();
            },
            timeout_ms);
    }

    bool WalkTo(TestClient& walker, TestClient& other, float x, float y) {
        return Play(
            walker, other, [&](UserCommand& cmd) { HeadToward(walker, x, y, kWalkPace, cmd); },
            [&] { return Reached(walker, x, y); });
    }

    ScratchBase base;
    ServerProcess* server = nullptr;
};

TEST_F(PropsProgram, LevelRunsWithEveryModelAndSendsItsEffects) {
    ServerProcess host(base.root, {"+set", "developer", "1", "+set", "coop", "1", "+set", "maxclients", "2",
                                   "+map", "props1"});
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server->Port(), Userinfo("ann"), kConnectMs)) << ann.Error() << "\n" << server->Output();
    server->Pump(0);
    for (const char* complaint : {"Unable to find MDX file", "has bad item", "without a target", "without a targetname",
                                  "without a brush model", "finds no room", "Couldn't"}) {
        EXPECT_EQ(server->Output().find(complaint), std::string::npos) << complaint << "\n" << server->Output();
    }

    // Frames advance and the effects of the fire, smoke and steam arrive.
    const auto count = [](const TestClient& c, int kind) {
        return std::count(c.TempEntityKinds().begin(), c.TempEntityKinds().end(), kind);
    };
    const int frames_at_start = ann.FramesReceived();
    EXPECT_TRUE(ann.PumpUntil(
        [&] {
            ann.SendMove(StillMove());
            return ann.FramesReceived() > frames_at_start + 20 && count(ann, kFire) > 10 && count(ann, kSmoke) > 2 &&
                   count(ann, kSteam) > 2;
        },
        kEventMs))
        << "frames " << ann.FramesReceived() << ", fire " << count(ann, kFire) << ", smoke " << count(ann, kSmoke)
        << ", steam " << count(ann, kSteam) << "\n" << server->Output();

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
    ASSERT_TRUE(bob.Connect(server->Port(), Userinfo("bob"), kConnectMs)) << bob.Error() << "\n" << server->Output();
    EXPECT_TRUE(bob.PumpUntil(
        [&] {
            bob.SendMove(StillMove());
            ann.SendMove(StillMove());
            ann.Pump(0);
            return count(bob, kRain) == 1 && count(bob, kSnow) == 1;
        },
        kEventMs))
        << "rain " << count(bob, kRain) << ", snow " << count(bob, kSnow);
    EXPECT_EQ(count(ann, kRain), 1);

    // Ann arms herself and walks into the pushable room.
    ann.SendString("give all");
    ann.SendString("use Pistol");
    for (const auto& spot : kWayEast) {
        ASSERT_TRUE(WalkTo(ann, bob, spot[0], spot[1]))
            << "on the way to " << spot[0] << " " << spot[1] << ", at " << PlayerOrigin(ann)[0] << " "
            << PlayerOrigin(ann)[1] << " type " << ann.LastFrame().ps.move.move_type << " flags "
            << int(ann.LastFrame().ps.move.move_flags) << " vel " << ann.LastFrame().ps.move.velocity[0] << " "
            << ann.LastFrame().ps.move.velocity[1] << " health " << ann.LastFrame().ps.stats[1] << "\n"
            << server->Output();
    }

    // Shots burst the small wooden crate: it turns into its bursting model, its
    // pieces fly, its sound is heard, and it is gone once it has faded.
    const EntityState* target = PropAt(ann, kShootCrate[0], kShootCrate[1]);
    ASSERT_NE(target, nullptr) << "the 32-unit crate is seen";
    const int crate = target->number;
    ASSERT_EQ(ModelName(ann, target->parts[0].model_index), "models/props/crate/stillcrate32_1.mdx");
    const float crate_z = target->origin[2];
    int turn = 0;
    const auto bursting = [&](const TestClient& c) {
        const EntityState* e = c.Entity(crate);
        return e && e->part_count > 0 && ModelName(c, e->parts[0].model_index) == "models/props/crate/crate32_1.mdx";
    };
    ASSERT_TRUE(Play(
        ann, bob,
        [&](UserCommand& cmd) {
            AimAt(ann, {kShootCrate[0], kShootCrate[1], crate_z}, cmd);
            cmd.buttons = (++turn / 4) % 2 ? kAttackButton : 0;   // press and release: one shot at a time
        },
        [&] { return bursting(ann); }))
        << "the crate bursts\n" << server->Output();
    // Seen and heard at some frame each (the pieces fade within seconds).
    bool bob_sees_burst = false, ann_sees_pieces = false, bob_sees_pieces = false;
    EXPECT_TRUE(Play(ann, bob, [](UserCommand&) {}, [&] {
        bob_sees_burst = bob_sees_burst || bursting(bob);
        ann_sees_pieces = ann_sees_pieces || Sees(ann, "models/props/stuff/piece1.md2");
        bob_sees_pieces = bob_sees_pieces || Sees(bob, "models/props/stuff/piece3.md2");
        return bob_sees_burst && ann_sees_pieces && bob_sees_pieces && Heard(ann, "world/crate2.wav") &&
               Heard(bob, "world/crate2.wav");
    })) << "both see the pieces fly and hear the burst: bob sees the burst " << bob_sees_burst << ", pieces "
        << ann_sees_pieces << " " << bob_sees_pieces << ", heard " << Heard(ann, "world/crate2.wav") << " "
        << Heard(bob, "world/crate2.wav");
    // (Once freed, its number may carry something else.)
    EXPECT_TRUE(Play(ann, bob, [](UserCommand&) {}, [&] {
        const EntityState* e = ann.Entity(crate);
        return !e || e->part_count == 0 || ModelName(ann, e->parts[0].model_index).rfind("models/props/crate/", 0) != 0;
    }))
        << "the burst crate fades and is gone";

    // Walking into the bigger crate slides it along, scraping, the way she walks.
    ASSERT_TRUE(WalkTo(ann, bob, kPushFrom[0], kPushFrom[1]));
    const EntityState* big = PropAt(ann, kPushCrate[0], kPushCrate[1]);
    ASSERT_NE(big, nullptr) << "the 48-unit crate is seen";
    const int pushed = big->number;
    const float start_y = big->origin[1];
    bool scraped = false;
    EXPECT_TRUE(Play(
        ann, bob,
        [&](UserCommand& cmd) {
            FaceToward(ann, kPushCrate[0], kPushCrate[1] - 200.0f, cmd);
            cmd.forward_move = 100;
        },
        [&] {
            const EntityState* e = bob.Entity(pushed);
            scraped = scraped || (e && e->sound > 0 && bob.ConfigString(CONFIG_SOUNDS + e->sound) == "world/crate1.wav");
            return e && e->origin[1] < start_y - 12.0f && scraped;
        }))
        << "the crate slides south and scrapes: at " << (bob.Entity(pushed) ? bob.Entity(pushed)->origin[1] : -1.0f)
        << ", scraped " << scraped;
    const EntityState* after = bob.Entity(pushed);
    ASSERT_NE(after, nullptr);
    EXPECT_NEAR(after->origin[0], kPushCrate[0], 8.0f) << "straight ahead of her";
}

// The fish in the pool of the critters' room swim: a fish's origin moves
// on while it stays inside the water (x -960..-720, y -472..-296, z 0..40).
TEST_F(PropsProgram, TheFishInThePoolSwimAndStayInTheWater) {
    ServerProcess host(base.root, {"+set", "coop", "1", "+set", "maxclients", "2", "+map", "props1"});
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server->Port(), Userinfo("ann"), kConnectMs)) << ann.Error() << "\n" << server->Output();
    const auto fish_in = [](const TestClient& c) {
        std::vector<EntityState> found;
        for (const EntityState& e : c.LastFrame().entities) {
            if (e.part_count > 0 && ModelName(c, e.parts[0].model_index) == "models/actors/shrimp/shrimp.mdx") {
                found.push_back(e);
            }
        }
        return found;
    };
    const auto in_pool = [](const EntityState& e) {
        return e.origin[0] > -960.0f && e.origin[0] < -720.0f && e.origin[1] > -472.0f && e.origin[1] < -296.0f &&
               e.origin[2] >= 0.0f && e.origin[2] < 40.0f;
    };
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            server->Pump(0);
            ann.SendMove(StillMove());
            return !fish_in(ann).empty();
        },
        kEventMs))
        << "a fish is seen\n" << server->Output();
    const EntityState first = fish_in(ann).front();
    ASSERT_TRUE(in_pool(first)) << first.origin[0] << " " << first.origin[1] << " " << first.origin[2];
    bool stayed = true;
    EXPECT_TRUE(ann.PumpUntil(
        [&] {
            server->Pump(0);
            ann.SendMove(StillMove());
            const EntityState* now = ann.Entity(first.number);
            if (!now) return false;
            stayed = stayed && in_pool(*now);
            return std::hypot(now->origin[0] - first.origin[0], now->origin[1] - first.origin[1]) > 8.0f;
        },
        kEventMs))
        << "the fish swims\n" << server->Output();
    EXPECT_TRUE(stayed) << "the fish stays in the water";
}

}  // namespace
