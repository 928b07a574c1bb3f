// A dedicated server process with the real game library on the sample level,
// and several test clients over UDP on 127.0.0.1: sign-on, frames, queries,
// movement, a death with its obituary, a respawn, a malformed packet that
// drops only its sender, and a player leaving.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/pmove.h"
#include "support/movement.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

const fs::path kLibrary = fs::path(BV_OUT_DIR) / "playrules.so";
constexpr int kTimeoutMs = 10000;
constexpr int kButtonAttack = 1;

UserCommand Forward(int buttons = 0) {
    UserCommand c = StillMove();
    c.forward_move = 300;
    c.buttons = static_cast<uint8_t>(buttons);
    return c;
}

// Sends moves from every client for a while, pumping them all.
void Play(std::vector<std::unique_ptr<TestClient>>& clients, int ms, UserCommand (*cmd)(int n) = nullptr) {
    for (int elapsed = 0; elapsed < ms; elapsed += 50) {
        for (auto& c : clients) {
            if (c->Disconnected()) continue;
            c->SendMove(cmd ? cmd(elapsed / 50) : StillMove());
            c->Pump(0);
        }
        clients.front()->Pump(50);
    }
}

class SignonIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kLibrary)) << "the game library is not built";
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        fs::create_symlink(kLibrary, base.root / "playrules.so");
    }
    ScratchBase base;
};

TEST_F(SignonIntegration, PlayersSignOnMoveDieAndRespawn) {
    ServerProcess server(base.root, {"+set", "maxclients", "4", "+set", "developer", "1"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    const int port = server.Port();

    std::vector<std::unique_ptr<TestClient>> players;
    for (const char* name : {"ann", "bob", "cyd"}) {
        players.push_back(std::make_unique<TestClient>(name));
        ASSERT_TRUE(players.back()->Connect(port, TestUserinfo(name), kTimeoutMs))
            << name << ": " << players.back()->Error() << "\n" << server.Output();
    }
    TestClient& ann = *players[0];
    TestClient& bob = *players[1];
    TestClient& cyd = *players[2];

    // Each has its own slot, the level and the game's player configstrings.
    std::vector<int> numbers;
    for (auto& p : players) numbers.push_back(p->PlayerNumber());
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ann.LevelName(), ann.ConfigString(0));   // the level's title
    EXPECT_EQ(ann.ConfigString(33), "maps/sample.bsp");
    Play(players, 500);
    for (auto& p : players) {
        EXPECT_GT(p->FramesReceived(), 2) << p->Name();
        EXPECT_EQ(p->FramesParsedFailed(), 0) << p->Name();
        // Frames after the first are deltas against what the client acknowledged.
        EXPECT_GE(p->LastFrame().delta, 0) << p->Name();
        for (auto& q : players)
            EXPECT_EQ(p->ConfigString(1696 + q->PlayerNumber()).rfind(q->Name() + "\\", 0), 0u)
                << p->ConfigString(1696 + q->PlayerNumber());
    }

    // Browsers see the players.
    TestClient browser("browser");
    const std::string status = browser.Request(port, "status");
    ASSERT_EQ(status.rfind("print\n", 0), 0u) << status;
    for (const char* name : {"\"ann\"", "\"bob\"", "\"cyd\""}) EXPECT_NE(status.find(name), std::string::npos) << status;
    EXPECT_NE(status.find("\\mapname\\sample"), std::string::npos) << status;
    EXPECT_EQ(browser.Request(port, "info 32").substr(0, 5), "info\n");
    EXPECT_NE(browser.Request(port, "info 32").find(" 3/ 4\n"), std::string::npos);

    // Ann walks forward: her own frames move her, and a player who can see
    // her gets her entity at the new place.
    const Vector3 start = PlayerOrigin(ann);
    Play(players, 1000, [](int) { return Forward(); });
    const Vector3 moved = PlayerOrigin(ann);
    float distance = 0;
    for (size_t k = 0; k < 2; ++k) distance += (moved[k] - start[k]) * (moved[k] - start[k]);
    EXPECT_GT(distance, 32.0f * 32.0f) << "from " << start[0] << "," << start[1] << " to " << moved[0] << ","
                                       << moved[1];
    int seen_by_others = 0;
    for (auto& p : players) {
        for (auto& q : players) {
            if (p == q) continue;
            if (p->Entity(q->PlayerNumber() + 1)) ++seen_by_others;
        }
    }
    EXPECT_GT(seen_by_others, 0) << "no player sees another";

    // Ann dies by her own hand (the game refuses "kill" for a while after a
    // spawn); everybody reads the obituary, and those who can hear her get
    // her death cry.
    bool dead = false;
    for (int attempt = 0; attempt < 20 && !dead; ++attempt) {
        ann.SendString("kill");
        Play(players, 500);
        dead = ann.LastFrame().ps.move.move_type == PMT_CORPSE;
    }
    ASSERT_TRUE(dead) << server.Output();
    for (auto& p : players)
        EXPECT_TRUE(
            p->PumpUntil([&] { return p->AllPrints().find("ann killed himself.\n") != std::string::npos; }, 3000))
            << p->Name() << ": " << p->AllPrints();
    const int ann_entity = ann.PlayerNumber() + 1;
    auto heard_ann = [&](const TestClient& p) {
        for (const TestSound& s : p.Sounds())
            if (s.entity_channel >> 3 == ann_entity && (s.entity_channel & 7) == 2) return true;
        return false;
    };
    EXPECT_TRUE(heard_ann(ann));

    // A second later a pressed attack button brings her back at a spawn
    // point, teleported.
    Play(players, 1200);
    bool alive = false;
    for (int attempt = 0; attempt < 20 && !alive; ++attempt) {
        Play(players, 200, [](int n) { return Forward(n % 2 ? 0 : kButtonAttack); });
        alive = ann.LastFrame().ps.move.move_type != PMT_CORPSE;
    }
    ASSERT_TRUE(alive) << server.Output();
    EXPECT_EQ(ann.LastFrame().ps.move.move_type, PMT_WALK);

    // A malformed packet drops only its sender.
    cyd.SendRaw({0x7f});
    EXPECT_TRUE(cyd.PumpUntil([&] { return cyd.Disconnected(); }, 3000));
    const int before = bob.FramesReceived();
    players.pop_back();
    Play(players, 500);
    EXPECT_GT(bob.FramesReceived(), before);
    EXPECT_TRUE(server.WaitFor("SV_ReadClientMessage: unknown command char", 5)) << server.Output();

    // Bob leaves; Ann plays on.
    bob.SendString("disconnect");
    EXPECT_TRUE(bob.PumpUntil([&] { return bob.Disconnected(); }, 3000));
    const int ann_before = ann.FramesReceived();
    players.pop_back();
    Play(players, 500);
    EXPECT_GT(ann.FramesReceived(), ann_before);

    server.Send("quit\n");
    EXPECT_EQ(server.Wait(30), 0) << server.Output();
}

TEST_F(SignonIntegration, RefusalsReachTheClient) {
    ServerProcess server(base.root, {"+set", "maxclients", "2", "+set", "rcon_password", "opensesame"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    const int port = server.Port();

    TestClient stranger("stranger");
    EXPECT_EQ(stranger.Request(port, "connect 32 99 0 \"\\name\\x\""), "print\nNo challenge for address.\n");
    EXPECT_EQ(stranger.Request(port, "connect 32 99 12345 \"\\name\\x\""), "print\nBad challenge.\n");
    EXPECT_EQ(stranger.Request(port, "connect 31 99 12345 \"\\name\\x\""), "print\nServer is version 1.21.\n");
    EXPECT_EQ(stranger.Request(port, "rcon wrong status"), "print\nBad rcon_password.\n");
    const std::string reply = stranger.Request(port, "rcon opensesame echo remote");
    EXPECT_EQ(reply, "print\nremote \n");
    // The operator's line runs as typed at the console: "$" reads a variable.
    EXPECT_EQ(stranger.Request(port, "rcon opensesame echo $maxclients"), "print\n2 \n");

    // Two players fill the server; a third is told so.
    TestClient a("a"), b("b"), c("c");
    ASSERT_TRUE(a.Connect(port, TestUserinfo("a"), kTimeoutMs)) << a.Error() << server.Output();
    ASSERT_TRUE(b.Connect(port, TestUserinfo("b"), kTimeoutMs)) << b.Error();
    EXPECT_FALSE(c.Connect(port, TestUserinfo("c"), kTimeoutMs));
    EXPECT_EQ(c.Error(), "connect answered \"print\nServer is full.\n\"");
    EXPECT_EQ(server.Output().find("opensesame"), std::string::npos);
}

}  // namespace
