// A co-operative server with the real game library: a test client picks up
// the cash on the bar door test room, the operator sends the game on to the
// pawn shop, and the client shops there by its client commands alone: the
// vendor greets, the arrows walk the menu, the use key pitches a box of
// bullets and "key1" buys it for 5.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "shared/config_strings.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

const fs::path kLibrary = fs::path(BV_OUT_DIR) / "playrules.so";
constexpr int kTimeoutMs = 60000;
constexpr int kStatCash = 16;
constexpr int kStatInShop = 25;

void Stand(TestClient& c) {
    UserCommand cmd{50, 0, {0, 0, 0}, 0, 0, 0, 0, 150};
    c.SendMove(cmd);
    c.Pump(50);
}

int Heard(const TestClient& c, const std::string& name) {
    int n = 0;
    for (const TestSound& s : c.Sounds()) {
        if (c.ConfigString(CONFIG_SOUNDS + s.index) == name) {
            ++n;
        }
    }
    return n;
}

// Sends a shop key until the machine takes it (the menu sound plays; the
// input is locked for a moment after each key and while the wheels turn).
bool Press(TestClient& c, const std::string& word) {
    const int before = Heard(c, "world/pawnomatic/menu.wav");
    int since = 1000;
    return c.PumpUntil(
        [&] {
            Stand(c);
            since += 50;
            if (since >= 700) {
                c.SendString(word);
                since = 0;
            }
            return Heard(c, "world/pawnomatic/menu.wav") > before;
        },
        kTimeoutMs);
}

TEST(PawnShopProgram, AClientBuysBulletsByItsCommands) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(kLibrary)) << "the game library is not built: " << kLibrary;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    fs::create_symlink(kLibrary, base.root / "playrules.so");
    ServerProcess server(base.root, {"+set", "coop", "1", "+set", "maxclients", "2", "+map", "bar_test"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server.Port(), TestUserinfo("ann"), kTimeoutMs)) << ann.Error() << "\n" << server.Output();
    ASSERT_TRUE(ann.PumpUntil([&] { return ann.Spawned(); }, kTimeoutMs)) << server.Output();
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            Stand(ann);
            return ann.LastFrame().ps.stats[kStatCash] >= 10;
        },
        kTimeoutMs))
        << "cash " << ann.LastFrame().ps.stats[kStatCash];

    server.Send("gamemap pawn_shop\n");
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            server.Pump(0);
            Stand(ann);
            return ann.Spawned() && ann.ConfigString(CONFIG_MODELS + 1).find("pawn_shop") != std::string::npos &&
                   ann.LastFrame().ps.stats[kStatInShop] == 1;
        },
        kTimeoutMs))
        << server.Output();
    // The vendor's greeting in this episode.
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            Stand(ann);
            return Heard(ann, "world/pawnomatic/welcome.wav") > 0;
        },
        kTimeoutMs))
        << server.Output();
    const int cash = ann.LastFrame().ps.stats[kStatCash];
    ASSERT_GE(cash, 5);

    // Down twice to the ammunition, right into its items: the box of bullets.
    ASSERT_TRUE(Press(ann, "downarrow"));
    ASSERT_TRUE(Press(ann, "downarrow"));
    ASSERT_TRUE(Press(ann, "rightarrow"));
    ASSERT_TRUE(Press(ann, "invuse"));
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            Stand(ann);
            return Heard(ann, "world/pawnomatic/ammo_bullets1.wav") > 0;
        },
        kTimeoutMs));
    int since = 1000;
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            Stand(ann);
            since += 50;
            if (since >= 700) {
                ann.SendString("key1");
                since = 0;
            }
            return ann.LastFrame().ps.stats[kStatCash] == cash - 5;
        },
        kTimeoutMs))
        << "cash " << ann.LastFrame().ps.stats[kStatCash];
    EXPECT_EQ(Heard(ann, "world/pawnomatic/sold1.wav") + Heard(ann, "world/pawnomatic/sold2.wav") +
                  Heard(ann, "world/pawnomatic/sold3.wav"),
              1);
    // Other words are not the shop's: a kill does nothing here.
    ann.SendString("kill");
    for (int i = 0; i < 10; ++i) {
        Stand(ann);
    }
    EXPECT_GT(ann.LastFrame().ps.stats[1], 0) << "health";
    EXPECT_EQ(ann.LastFrame().ps.stats[kStatCash], cash - 5);
}

}  // namespace
