// Players with weapons on a dedicated server running the real game library
// and the sample game: deathmatch players start with the loaded pistol,
// attack runs its frames with muzzle flashes and reloads after ten shots;
// with located damage head and body hits count half again, leg hits plain,
// and the kill is announced; in a cooperative game the holstered Pipe comes
// up on attack; the English sample game shows its items under their English
// names (the shotgun as Shotgun).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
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
constexpr int kMuzzlePistol = 19;
constexpr int kConfigModels = 32;
constexpr int kConfigItems = 1440;
constexpr int kItemShotgun = 11;

UserCommand Still(int buttons) {
    UserCommand c = StillMove();
    c.buttons = static_cast<uint8_t>(buttons);
    return c;
}

// Sends moves from every client for a while; `each` sees the first client
// after every pump.
template <class Each>
void Play(std::vector<std::unique_ptr<TestClient>>& clients, int ms, int buttons, Each each) {
    for (int elapsed = 0; elapsed < ms; elapsed += 50) {
        for (size_t i = 0; i < clients.size(); ++i) {
            clients[i]->SendMove(Still(i == 0 ? buttons : 0));
            clients[i]->Pump(0);
        }
        clients.front()->Pump(50);
        each(*clients.front());
    }
}

// Sends one command from each client; `first` is the first client's.
void Exchange(std::vector<std::unique_ptr<TestClient>>& clients, const UserCommand& first) {
    for (size_t i = 0; i < clients.size(); ++i) {
        clients[i]->SendMove(i == 0 ? first : Still(0));
        clients[i]->Pump(0);
    }
    clients.front()->Pump(50);
}

int Health(const TestClient& c) {
    return c.LastFrame().ps.stats[1];
}

// A still command whose view looks from the shooter's eye at `target`.
UserCommand AimAt(const TestClient& shooter, const Vector3& target, int buttons) {
    UserCommand c = Still(buttons);
    AimAt(shooter, target, c);
    return c;
}

std::string ViewModel(const TestClient& c) {
    const int index = c.LastFrame().ps.weapon_model;
    return index > 0 ? c.ConfigString(kConfigModels + index) : "";
}

class WeaponsIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kLibrary)) << "the game library is not built: " << kLibrary;
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        fs::create_symlink(kLibrary, base.root / "playrules.so");
    }
    // The duel room holds no items: nobody picks up a gun on the way in.
    void AddDuelRoom() {
        const fs::path map = fs::path(BV_FIXTURE_DIR) / "maps" / "duel_room.bsp";
        ASSERT_TRUE(fs::exists(map)) << "the fixture maps are not built";
        fs::create_directories(base.Main() / "maps");
        fs::copy_file(map, base.Main() / "maps" / "duel_room.bsp");
    }
    ScratchBase base;
};

TEST_F(WeaponsIntegration, DeathmatchPistolFiresAndReloads) {
    AddDuelRoom();
    ServerProcess server(base.root, {"+set", "deathmatch", "1", "+set", "dm_locational_damage", "1", "+set",
                                     "maxclients", "4", "+map", "duel_room"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    std::vector<std::unique_ptr<TestClient>> players;
    for (const char* name : {"ann", "bob"}) {
        players.push_back(std::make_unique<TestClient>(name));
        ASSERT_TRUE(players.back()->Connect(server.Port(), TestUserinfo(name), kTimeoutMs))
            << name << ": " << players.back()->Error() << "\n" << server.Output();
    }
    TestClient& ann = *players[0];

    // Both hold the pistol once it is drawn; the English game names the
    // shotgun in English.
    Play(players, 1000, 0, [](TestClient&) {});
    for (auto& p : players) {
        EXPECT_EQ(ViewModel(*p), "models/weapons/v_colt/pistol.mdx") << p->Name();
        EXPECT_EQ(p->ConfigString(kConfigItems + kItemShotgun), "Shotgun") << p->Name();
        EXPECT_EQ(p->ConfigString(kConfigItems + 9), "Pistol") << p->Name();
    }

    // Ann holds attack: ten shots empty the clip, the reload frames run, and
    // the refilled clip fires on.
    const int ann_entity = ann.PlayerNumber() + 1;
    std::set<int> frames;
    int flashes_before_reload = -1;
    auto pistol_flashes = [&] {
        return std::count(ann.MuzzleFlashes().begin(), ann.MuzzleFlashes().end(),
                          std::make_pair(ann_entity, kMuzzlePistol));
    };
    Play(players, 14000, 1, [&](TestClient& c) {
        const int frame = c.LastFrame().ps.weapon_frame;
        frames.insert(frame);
        if (frame >= 12 && frame <= 24 && flashes_before_reload < 0) {
            flashes_before_reload = static_cast<int>(pistol_flashes());
        }
    });
    EXPECT_EQ(flashes_before_reload, 10) << server.Output();
    EXPECT_GT(pistol_flashes(), 10);
    for (int f : {6, 7, 12, 18, 24, 29}) {
        EXPECT_TRUE(frames.count(f)) << "frame " << f << " never shown";
    }
}

TEST_F(WeaponsIntegration, CooperativePlayerBringsUpTheHolsteredPipe) {
    ServerProcess server(base.root, {"+set", "coop", "1", "+set", "maxclients", "2", "+map", "sample"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    std::vector<std::unique_ptr<TestClient>> players;
    players.push_back(std::make_unique<TestClient>("cyd"));
    ASSERT_TRUE(players.back()->Connect(server.Port(), TestUserinfo("cyd"), kTimeoutMs))
        << players.back()->Error() << "\n" << server.Output();
    TestClient& cyd = *players[0];
    Play(players, 800, 0, [](TestClient&) {});
    EXPECT_EQ(ViewModel(cyd), "");   // put away
    Play(players, 1500, 1, [](TestClient&) {});
    EXPECT_EQ(ViewModel(cyd), "models/weapons/blakjak/blakjak.mdx") << server.Output();
    EXPECT_EQ(cyd.ConfigString(kConfigItems + kItemShotgun), "Shotgun");
}

TEST_F(WeaponsIntegration, DeathmatchHitsCountByBodyPartAndTheKillIsAnnounced) {
    AddDuelRoom();
    ServerProcess server(base.root, {"+set", "deathmatch", "1", "+set", "dm_locational_damage", "1", "+set",
                                     "maxclients", "4", "+map", "duel_room"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    std::vector<std::unique_ptr<TestClient>> players;
    for (const char* name : {"ann", "bob"}) {
        players.push_back(std::make_unique<TestClient>(name));
        ASSERT_TRUE(players.back()->Connect(server.Port(), TestUserinfo(name), kTimeoutMs))
            << name << ": " << players.back()->Error() << "\n" << server.Output();
    }
    TestClient& ann = *players[0];
    TestClient& bob = *players[1];
    Play(players, 1000, 0, [](TestClient&) {});
    ASSERT_EQ(Health(bob), 100);
    const int ann_entity = ann.PlayerNumber() + 1;

    // One pistol shot (15 in deathmatch) at a height above bob's origin: the
    // skull, the torso, the hips. Whole parts of 22.5, 22.5 and 15.
    struct Shot {
        const char* part;
        float height;
        int loss;
    };
    const Shot shots[] = {{"head", 46.0f, 22}, {"body", 20.0f, 22}, {"legs", 2.0f, 15}};
    for (const Shot& s : shots) {
        const int before = Health(bob);
        const size_t flashes = ann.MuzzleFlashes().size();
        Vector3 target = PlayerOrigin(bob);
        target[2] += s.height;
        for (int i = 0; i < 4; ++i) {
            Exchange(players, AimAt(ann, target, 0));
        }
        Exchange(players, AimAt(ann, target, 1));
        for (int i = 0; i < 30; ++i) {
            Exchange(players, AimAt(ann, target, 0));
        }
        ASSERT_EQ(ann.MuzzleFlashes().size(), flashes + 1) << s.part << "\n" << server.Output();
        EXPECT_EQ(ann.MuzzleFlashes().back(), std::make_pair(ann_entity, kMuzzlePistol));
        // Bob, in the same room, saw it too.
        EXPECT_EQ(bob.MuzzleFlashes().back(), std::make_pair(ann_entity, kMuzzlePistol)) << s.part;
        EXPECT_EQ(before - Health(bob), s.loss) << s.part;
    }

    // Two more in the body: 41 - 22 - 22 is below 0.
    Vector3 body = PlayerOrigin(bob);
    body[2] += 20.0f;
    for (int shot = 0; shot < 2; ++shot) {
        Exchange(players, AimAt(ann, body, 1));
        for (int i = 0; i < 30; ++i) {
            Exchange(players, AimAt(ann, body, 0));
        }
    }
    const std::string obituary = "bob was busted by ann's cap\n";
    ann.PumpUntil([&] { return ann.AllPrints().find(obituary) != std::string::npos; }, 2000);
    EXPECT_NE(ann.AllPrints().find(obituary), std::string::npos) << ann.AllPrints();
    EXPECT_LE(Health(bob), 0);
}

}  // namespace
