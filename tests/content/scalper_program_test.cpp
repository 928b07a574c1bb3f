// Radiocity's ticket scalper (content/maps/rc1.map), played by the real
// program and game library on a dedicated co-operative server with the
// captions on: a player picks up the hall's cash, talks to the scalper until
// he offers the sky-tram ticket, says yes and pays fifty. The scalper hands
// the ticket over once; talked to again, he makes small talk and never
// hands it over a second time.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "game/base/player_stats.h"
#include "shared/config_strings.h"
#include "support/movement.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

constexpr int kConnectMs = 20000;
constexpr uint8_t kHallLight = 150;

// Places in the hall.
constexpr float kCash[2] = {-200, -500};
constexpr float kScalper[2] = {-600, 0};
constexpr float kBeforeScalper[2] = {-490, 0};
constexpr int kTicketPrice = 50;
constexpr const char* kTicketCaption = "<Scalper> Here's your ticket.";

std::string Userinfo(const std::string& name) {
    return "\\name\\" + name + "\\skin\\male_thug/001 001 001\\rate\\25000\\msg\\0";
}

UserCommand Still() { return StillMove(kHallLight); }

// How many sounds whose file name holds `part` were heard after `from`.
int Heard(const TestClient& c, const std::string& part, size_t from = 0) {
    int n = 0;
    const auto& sounds = c.Sounds();
    for (size_t i = from; i < sounds.size(); ++i)
        n += c.ConfigString(CONFIG_SOUNDS + sounds[i].index).find(part) != std::string::npos;
    return n;
}

std::string LinesSince(const TestClient& c, size_t from = 0) {
    std::string text;
    const auto& sounds = c.Sounds();
    for (size_t i = from; i < sounds.size(); ++i) {
        const std::string name = c.ConfigString(CONFIG_SOUNDS + sounds[i].index);
        if (name.find("actors/") != std::string::npos) text += " " + name;
    }
    return text;
}

int Count(const std::string& text, const std::string& part, size_t from = 0) {
    int n = 0;
    for (size_t at = text.find(part, from); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class ScalperProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the game is not built";
        const fs::path nav = fs::path(BV_OUT_DIR) / "main" / "navdata" / "rc1.nav";
        ASSERT_TRUE(fs::exists(nav)) << "the hall's route file is not built";
        fs::create_directories(base.Main() / "navdata");
        fs::create_symlink(nav, base.Main() / "navdata" / "rc1.nav");
        PlaceGameLibrary(base);
    }

    Walk Walking() {
        Walk w;
        w.timeout_ms = 40000;
        w.start = Still();
        w.each_step = [this] { server->Pump(0); };
        return w;
    }

    // Faces the scalper and presses the talk key every 8 s (the scalper's
    // answer comes within about 2.4 s), until `done`.
    template <class Done>
    bool TalkUntil(TestClient& c, Done done, int timeout_ms = 60000) {
        int t = 0;
        return c.PumpUntil(
            [&] {
                server->Pump(0);
                UserCommand cmd = Still();
                FaceToward(c, kScalper[0], kScalper[1], cmd);
                c.SendMove(cmd);
                if (t % 8000 == 0) c.SendString("key1");
                t += 20;
                return done();
            },
            timeout_ms);
    }

    ScratchBase base;
    ServerProcess* server = nullptr;
};

TEST_F(ScalperProgram, TheTicketIsHandedOverOnce) {
    ServerProcess host(base.root, {"+set", "developer", "1", "+set", "coop", "1", "+set", "maxclients", "2",
                                   "+set", "cl_captions", "1", "+map", "rc1"});
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(host.Port(), Userinfo("ann"), kConnectMs)) << ann.Error() << "\n" << host.Output();
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(Still());
            return ann.FramesReceived() > 5;
        },
        kConnectMs));

    const int start_cash = ann.LastFrame().ps.stats[STAT_CASH];
    ASSERT_TRUE(WalkTo(ann, kCash[0], kCash[1], Walking()));
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(Still());
            return ann.LastFrame().ps.stats[STAT_CASH] > start_cash;
        },
        kConnectMs))
        << "the cash roll is picked up";
    const int cash = ann.LastFrame().ps.stats[STAT_CASH];
    ASSERT_GE(cash, kTicketPrice);

    // He names the ticket, offers it, and the player's yes buys it.
    ASSERT_TRUE(WalkTo(ann, kBeforeScalper[0], kBeforeScalper[1], Walking()));
    ASSERT_TRUE(TalkUntil(ann, [&] { return Heard(ann, "scalper/buyticket") >= 2; }, 90000))
        << "heard:" << LinesSince(ann) << "\n" << host.Output();
    ASSERT_TRUE(TalkUntil(ann, [&] { return Heard(ann, "scalper/yes") > 0; }))
        << "heard:" << LinesSince(ann) << "\n" << host.Output();
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(Still());
            return ann.LastFrame().ps.stats[STAT_CASH] == cash - kTicketPrice;
        },
        kConnectMs))
        << "fifty paid; cash " << ann.LastFrame().ps.stats[STAT_CASH];
    EXPECT_EQ(Heard(ann, "player/male/yes50"), 1);

    // Each of his lines shows its caption on the server's console.
    const auto captioned = [&] {
        return ann.PumpUntil(
            [&] {
                host.Pump(0);
                ann.SendMove(Still());
                return Count(host.Output(), "<Scalper> ") == Heard(ann, "actors/male/scalper/");
            },
            kConnectMs);
    };
    ASSERT_TRUE(captioned()) << "heard:" << LinesSince(ann) << "\n" << host.Output();

    // Talked to again, four more lines: the ticket is not handed over again.
    const size_t after_sale = host.Output().size();
    const size_t sale = ann.Sounds().size();
    ASSERT_TRUE(TalkUntil(ann, [&] { return Heard(ann, "actors/male/scalper/", sale) >= 4; }, 120000))
        << "heard:" << LinesSince(ann, sale) << "\n" << host.Output();
    ASSERT_TRUE(captioned()) << "heard:" << LinesSince(ann) << "\n" << host.Output();
    EXPECT_EQ(Count(host.Output(), kTicketCaption, after_sale), 0)
        << "heard after the sale:" << LinesSince(ann, sale) << "\n" << host.Output().substr(after_sale);
    EXPECT_EQ(ann.LastFrame().ps.stats[STAT_CASH], cash - kTicketPrice) << "paid once";
}

}  // namespace
