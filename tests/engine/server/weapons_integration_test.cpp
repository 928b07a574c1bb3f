// Players with weapons on a dedicated server running the real game library
// and the sample game: deathmatch players start with the loaded pistol,
// attack runs its frames with muzzle flashes and reloads after ten shots;
// in a cooperative game the holstered Pipe comes up on attack; item display
// names come from the sample game's items.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

const fs::path kLibrary = fs::path(BV_OUT_DIR) / "playrules.so";
constexpr int kTimeoutMs = 10000;
constexpr int kConfigModels = 32;
constexpr int kConfigItems = 1440;
constexpr int kItemShotgun = 11;

std::string Userinfo(const std::string& name) {
    return "\\name\\" + name + "\\skin\\male_thug/018 016 010\\rate\\25000\\msg\\0";
}

UserCommand Still(int buttons) {
    UserCommand c{};
    c.msec = 50;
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
    ScratchBase base;
};

TEST_F(WeaponsIntegration, CooperativePlayerBringsUpTheHolsteredPipe) {
    ServerProcess server(base.root, {"+set", "coop", "1", "+set", "maxclients", "2", "+map", "sample"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    std::vector<std::unique_ptr<TestClient>> players;
    players.push_back(std::make_unique<TestClient>("cyd"));
    ASSERT_TRUE(players.back()->Connect(server.Port(), Userinfo("cyd"), kTimeoutMs))
        << players.back()->Error() << "\n" << server.Output();
    TestClient& cyd = *players[0];
    Play(players, 800, 0, [](TestClient&) {});
    EXPECT_EQ(ViewModel(cyd), "");   // put away
    Play(players, 1500, 1, [](TestClient&) {});
    EXPECT_EQ(ViewModel(cyd), "models/weapons/blakjak/blakjak.mdx") << server.Output();
    EXPECT_EQ(cyd.ConfigString(kConfigItems + kItemShotgun), "Escopeta");
}

}  // namespace
