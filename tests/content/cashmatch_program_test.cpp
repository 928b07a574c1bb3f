// The team cash match played by the real program and game library on a
// dedicated server with four players: they join the two teams by turns as
// they enter; a Zavodoz player banks his cash at his safe and every player
// hears of it; a Zorod'u Rude player robs that safe and every player hears of
// that too.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "shared/config_strings.h"
#include "support/movement.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

constexpr int kConnectMs = 20000;
constexpr int kEventMs = 60000;
// The safes (content/maps/cashmatch.map): Zavodoz west, Zorod'u Rude east.
constexpr float kWestSafe[2] = {-640, 0};
constexpr float kEastSafe[2] = {640, 0};
constexpr float kMiddle[2] = {0, 0};
constexpr int kStatCash = 16;
constexpr int kStatHealth = 1;
constexpr int kStatCarriedBag = 21;   // in a team match: the cash bag carried
constexpr int kStatDeposited = 22;
constexpr int kAttackButton = 1;

std::string Userinfo(const std::string& name) {
    return "\\name\\" + name + "\\skin\\male_thug/001 001 001\\rate\\25000\\msg\\0";
}

class CashMatchProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        PlaceGameLibrary(base);
    }

    // Everyone else stands and keeps the channel alive.
    void IdleOthers(const TestClient* except) {
        for (auto& c : clients) {
            if (c && c.get() != except) {
                c->SendMove(StillMove());
                c->Pump(0);
            }
        }
    }

    bool WalkTo(TestClient& walker, const float (&at)[2]) {
        for (int t = 0; t < kEventMs; t += 50) {
            IdleOthers(&walker);
            UserCommand cmd = StillMove();
            if (walker.LastFrame().ps.stats[kStatHealth] <= 0) {
                // Killed entering (two players on one spot): the attack key
                // brings him back.
                cmd.buttons = static_cast<uint8_t>((t / 50) % 2);
                walker.SendMove(cmd);
                walker.Pump(50);
                continue;
            }
            if (HeadToward(walker, at[0], at[1], kRunPace, cmd) < 10.0f) {
                walker.SendMove(StillMove());
                walker.Pump(50);
                return true;
            }
            walker.SendMove(cmd);
            walker.Pump(50);
        }
        return false;
    }

    // Every player has printed `text` (announcements go to all).
    bool AllHeard(const std::string& text) {
        const auto heard = [&] {
            return std::all_of(clients.begin(), clients.end(), [&](const auto& c) {
                return !c || c->AllPrints().find(text) != std::string::npos;
            });
        };
        for (int t = 0; t < kEventMs && !heard(); t += 50) {
            IdleOthers(nullptr);
            clients[0]->Pump(50);
        }
        return heard();
    }

    ScratchBase base;
    std::array<std::unique_ptr<TestClient>, 4> clients;
};

TEST_F(CashMatchProgram, PlayersJoinByTurnsAndHearOfADepositAndATheft) {
    ServerProcess server(base.root, {"+set", "deathmatch", "1", "+set", "teamplay", "1", "+set", "dmflags", "2",
                                     "+set", "maxclients", "4", "+set", "cheats", "1", "+set", "developer", "1", "+map", "cashmatch"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    const char* names[] = {"ann", "bob", "cat", "dan"};
    for (size_t i = 0; i < clients.size(); ++i) {
        clients[i] = std::make_unique<TestClient>(names[i]);
        ASSERT_TRUE(clients[i]->Connect(server.Port(), Userinfo(names[i]), kConnectMs))
            << clients[i]->Error() << "\n" << server.Output();
        IdleOthers(clients[i].get());
    }
    // By turns: the first to Zavodoz, then the smaller team.
    EXPECT_TRUE(AllHeard("dan joined Zorod'u Rude")) << clients[0]->AllPrints();
    const std::string joins = clients[0]->AllPrints();
    EXPECT_NE(joins.find("ann joined Zavodoz"), std::string::npos) << joins;
    EXPECT_NE(joins.find("bob joined Zorod'u Rude"), std::string::npos) << joins;
    EXPECT_NE(joins.find("cat joined Zavodoz"), std::string::npos) << joins;

    TestClient& ann = *clients[0];
    TestClient& bob = *clients[1];
    ann.SendString("give cash 100");
    ASSERT_TRUE(WalkTo(ann, kWestSafe)) << PlayerOrigin(ann)[0] << " " << PlayerOrigin(ann)[1];
    EXPECT_TRUE(AllHeard("ann deposited $100"))
        << ann.AllPrints() << "\ncash " << ann.LastFrame().ps.stats[kStatCash] << " at " << PlayerOrigin(ann)[0] << " "
        << PlayerOrigin(ann)[1] << " " << PlayerOrigin(ann)[2];
    ASSERT_TRUE(WalkTo(ann, kMiddle));

    ASSERT_TRUE(WalkTo(bob, kWestSafe)) << PlayerOrigin(bob)[0] << " " << PlayerOrigin(bob)[1];
    EXPECT_TRUE(AllHeard("bob stole $100 from Zavodoz's safe!")) << bob.AllPrints() << "\n" << server.Output();
    for (auto& c : clients) {
        EXPECT_FALSE(c->Disconnected()) << c->Name();
        EXPECT_EQ(c->AllPrints().find("killed himself"), std::string::npos) << c->AllPrints();
    }
}

// Each team banks at its own safe: a depositor's HUD counts what he banked,
// and the team scoreboard's "depst" column shows it beside his name.
TEST_F(CashMatchProgram, EachTeamsDepositsReachTheHudAndTheTeamScoreboard) {
    ServerProcess server(base.root, {"+set", "deathmatch", "1", "+set", "teamplay", "1", "+set", "dmflags", "2",
                                     "+set", "maxclients", "2", "+set", "cheats", "1", "+set", "developer", "1",
                                     "+map", "cashmatch"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    const char* names[] = {"ann", "bob"};
    for (size_t i = 0; i < 2; ++i) {
        clients[i] = std::make_unique<TestClient>(names[i]);
        ASSERT_TRUE(clients[i]->Connect(server.Port(), Userinfo(names[i]), kConnectMs))
            << clients[i]->Error() << "\n" << server.Output();
        IdleOthers(clients[i].get());
    }
    ASSERT_TRUE(AllHeard("bob joined Zorod'u Rude")) << clients[0]->AllPrints();
    TestClient& ann = *clients[0];
    TestClient& bob = *clients[1];

    ann.SendString("give cash 100");
    ASSERT_TRUE(WalkTo(ann, kWestSafe));
    ASSERT_TRUE(AllHeard("ann deposited $100")) << ann.AllPrints();
    bob.SendString("give cash 250");
    ASSERT_TRUE(WalkTo(bob, kEastSafe));
    ASSERT_TRUE(AllHeard("bob deposited $250")) << bob.AllPrints();
    IdleOthers(nullptr);
    EXPECT_EQ(ann.LastFrame().ps.stats[kStatDeposited], 100);
    EXPECT_EQ(bob.LastFrame().ps.stats[kStatDeposited], 250);

    // The scoreboard: a row per player, his deposits last.
    ann.SendString("score");
    const auto shown = [&] {
        const std::string& l = ann.LastLayout();
        return l.find("depst") != std::string::npos && l.find("\"ann") != std::string::npos &&
               l.find("\"bob") != std::string::npos;
    };
    for (int t = 0; t < kEventMs && !shown(); t += 50) {
        IdleOthers(&ann);
        ann.SendMove(StillMove());
        ann.Pump(50);
    }
    ASSERT_TRUE(shown()) << ann.LastLayout();
    const std::string layout = ann.LastLayout();
    const auto row = [&](const std::string& name) {
        const size_t at = layout.find("\"" + name);
        return at == std::string::npos ? std::string() : layout.substr(at, layout.find("\" ", at + 1) + 2 - at);
    };
    EXPECT_NE(row("ann").find("  100 \" "), std::string::npos) << row("ann") << "\n" << layout;
    EXPECT_NE(row("bob").find("  250 \" "), std::string::npos) << row("bob") << "\n" << layout;
}

// Two players: ann banks $100 for Zavodoz, bob steals it and carries the bag;
// ann shoots him down away from the safe, and the bag he drops is hers as
// soon as she walks over it (well before its two minutes are up).
TEST_F(CashMatchProgram, ABagDroppedAtDeathIsTakenAtOnce) {
    ServerProcess server(base.root, {"+set", "deathmatch", "1", "+set", "teamplay", "1", "+set", "dmflags", "2",
                                     "+set", "maxclients", "2", "+set", "cheats", "1", "+set", "developer", "1",
                                     "+map", "cashmatch"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    const char* names[] = {"ann", "bob"};
    for (size_t i = 0; i < 2; ++i) {
        clients[i] = std::make_unique<TestClient>(names[i]);
        ASSERT_TRUE(clients[i]->Connect(server.Port(), Userinfo(names[i]), kConnectMs))
            << clients[i]->Error() << "\n" << server.Output();
        IdleOthers(clients[i].get());
    }
    ASSERT_TRUE(AllHeard("bob joined Zorod'u Rude")) << clients[0]->AllPrints();
    TestClient& ann = *clients[0];
    TestClient& bob = *clients[1];

    ann.SendString("give cash 100");
    ASSERT_TRUE(WalkTo(ann, kWestSafe));
    ASSERT_TRUE(AllHeard("ann deposited $100")) << ann.AllPrints();
    ASSERT_TRUE(WalkTo(ann, kMiddle));
    ASSERT_TRUE(WalkTo(bob, kWestSafe));
    ASSERT_TRUE(AllHeard("bob stole $100 from Zavodoz's safe!")) << bob.AllPrints() << "\n" << server.Output();
    constexpr float kBobSpot[2] = {-300, 96};
    constexpr float kAnnSpot[2] = {-80, 96};
    ASSERT_TRUE(WalkTo(bob, kBobSpot));
    ASSERT_TRUE(WalkTo(ann, kAnnSpot));
    ASSERT_GT(bob.LastFrame().ps.stats[kStatCarriedBag], 0) << "bob carries the stolen bag";
    EXPECT_EQ(ann.LastFrame().ps.stats[kStatCarriedBag], 0);

    // Ann fires at bob's middle until he is down.
    const int bob_entity = bob.PlayerNumber() + 1;
    bool down = false;
    for (int t = 0; t < kEventMs && !down; t += 50) {
        IdleOthers(&ann);
        const EntityState* target = ann.Entity(bob_entity);
        const Vector3 at = target ? target->origin : Vector3{kBobSpot[0], kBobSpot[1], 24.0f};
        UserCommand fire = StillMove();
        fire.buttons = static_cast<uint8_t>((t / 50) % 2 ? kAttackButton : 0);   // the pistol fires per press
        AimAt(ann, at, fire);
        ann.SendMove(fire);
        ann.Pump(50);
        down = bob.LastFrame().ps.stats[kStatHealth] <= 0;
    }
    ASSERT_TRUE(down) << "bob at " << PlayerOrigin(bob)[0] << " " << PlayerOrigin(bob)[1] << "\n" << server.Output();

    // The bag he dropped, seen near where he fell.
    const Vector3 fell = PlayerOrigin(bob);
    const auto bag_near = [&]() -> const EntityState* {
        for (const EntityState& e : ann.LastFrame().entities) {
            if (e.model_index <= 0) continue;
            const std::string& model = ann.ConfigString(CONFIG_MODELS + e.model_index);
            if (model.rfind("models/pu_icon/money/money_", 0) != 0) continue;
            if (std::hypot(e.origin[0] - fell[0], e.origin[1] - fell[1]) < 200.0f) return &e;
        }
        return nullptr;
    };
    // Tossed up and out, it lies still once two looks a second apart agree.
    float bag_at[2] = {};
    bool still = false;
    Vector3 last = {1e9f, 1e9f, 1e9f};
    for (int t = 0; t < kEventMs && !still; t += 1000) {
        for (int w = 0; w < 1000; w += 50) {
            IdleOthers(nullptr);
            ann.Pump(50);
        }
        if (const EntityState* bag = bag_near()) {
            still = bag->origin[0] == last[0] && bag->origin[1] == last[1] && bag->origin[2] == last[2];
            last = bag->origin;
        }
    }
    ASSERT_TRUE(still) << "no bag lying near " << fell[0] << " " << fell[1];
    bag_at[0] = last[0];
    bag_at[1] = last[1];
    ASSERT_TRUE(WalkTo(ann, bag_at));
    bool taken = ann.LastFrame().ps.stats[kStatCarriedBag] > 0;
    for (int t = 0; t < kEventMs && !taken; t += 50) {
        IdleOthers(&ann);
        ann.SendMove(StillMove());
        ann.Pump(50);
        taken = ann.LastFrame().ps.stats[kStatCarriedBag] > 0;
    }
    EXPECT_TRUE(taken) << "ann at " << PlayerOrigin(ann)[0] << " " << PlayerOrigin(ann)[1] << ", bag at "
                       << bag_at[0] << " " << bag_at[1];
    for (auto& c : clients) {
        if (c) {
            EXPECT_FALSE(c->Disconnected()) << c->Name();
        }
    }
}

}  // namespace

namespace {

// The banners over the safes wave through their flag model's 40 frames and
// start again: past the loop's last frame comes its first, never a frame the
// model lacks (which the renderer would warn of and not draw).
TEST(CashMatchBanners, WaveThroughTheFlagModelsFramesRoundAndRound) {
    ScratchBase base;
    base.Write("main/banner.cfg", "bind F10 quit\nmap cashmatch\n");
    const KeyRun r = RunWithKeys(base, "until ref.log /flag/flag1.md2 frame 39 \nframes 20\npress F10\n",
                                 {"+set", "deathmatch", "1", "+set", "teamplay", "1", "+exec", "banner.cfg"});
    EXPECT_EQ(r.result.status, 0) << r.result.output;
    int highest = -1;
    bool again = false;   // a frame below 39 after the first 39
    bool seen_last = false;
    for (size_t at = r.log.find("/flag/flag"); at != std::string::npos; at = r.log.find("/flag/flag", at + 1)) {
        // "/flag/flagN.md2 frame F": a drawn banner (not a load line).
        if (r.log.compare(at + 11, 11, ".md2 frame ") != 0) continue;
        const int f = std::atoi(r.log.c_str() + at + 22);
        highest = std::max(highest, f);
        if (f == 39) seen_last = true;
        if (seen_last && f < 39) again = true;
    }
    ASSERT_TRUE(seen_last) << "the banners never reached their last frame";
    EXPECT_LT(highest, 40);
    EXPECT_TRUE(again) << "the banners stopped after their last frame";
}

}  // namespace
