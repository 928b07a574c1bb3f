// Skidrow's pawn shop visited again and again by the real program and game
// library: on a co-operative server a player walks from the street into the
// shop before he has the coil, again with the coil from Lenny's storeroom,
// and a third time, when he loads the autosave that entering the shop wrote.
// Each visit the dealer greets him as that visit calls for (the coil offer,
// the trade, a remark on his health), sells him a box of bullets for the Y
// key, and lets him out by the exit row: the arrow keys down to it, then
// Enter, and he is back on the street at the shop's door.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/base/player_stats.h"
#include "shared/config_strings.h"
#include "support/movement.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/story_level.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

constexpr int kConnectMs = 20000;
constexpr uint8_t kStreetLight = 150;
constexpr int kCoilHeld = 0x2;   // the coil among the HUD's key items
constexpr int kWatchHeld = 0x4;
constexpr int kBulletsPrice = 5;
constexpr int kExitRow = 8;
constexpr const char* kStreet = "Skidrow";
constexpr const char* kShop = "Skidrow pawn shop";
constexpr const char* kCategoryLight = "models/props/menu_mdx/light2.mdx";
constexpr const char* kMenuSound = "pawnomatic/menu.wav";

// Places on the street (content/maps/sr1.map).
constexpr float kCash[2] = {-740, -460};
constexpr float kSouthOfBar[2] = {0, -400};
constexpr float kBeforePawnDoor[2] = {140, -380};
constexpr float kPawnDoor[2] = {140, -470};
constexpr float kPawnEnd[2] = {140, -630};   // the entrance's end, where the shop's level begins
constexpr float kFromShop[2] = {140, -440};  // where leaving the shop puts him
constexpr float kPastMagicj[2] = {-300, -150};
constexpr float kWatch[2] = {-200, 100};
constexpr float kBeforeLenny[2] = {150, 350};
constexpr float kLenny[2] = {150, 440};
constexpr float kBeforeBar[2] = {0, 300};
constexpr float kBeforeStoreroom[2] = {-640, 470};
constexpr float kInStoreroom[2] = {-640, 600};
constexpr float kStoreroomCash[2] = {-680, 650};
constexpr float kCoil[2] = {-640, 660};

UserCommand Still() { return StillMove(kStreetLight); }

// The greeting lines a visit may hear: any one of them.
struct Greeting {
    const char* visit;
    std::vector<std::string> lines;
};

class PawnShopProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(PrepareStoryLevel(base, "sr1")); }

    // One step toward (x, y), reading the server's output on the way; false
    // once within `radius`. Notes where a pistol was picked up.
    bool Step(TestClient& c, float x, float y, int16_t side, float radius) {
        server->Pump(0);
        NotePistol(c);
        return StepOrSidestep(c, x, y, radius, side, Still());
    }

    void NotePistol(const TestClient& c) {
        if (pistol_at.empty() && c.FramesReceived() > 0 && PickupName(c) == "Pistol") {
            const Vector3 o = PlayerOrigin(c);
            pistol_at = std::to_string(o[0]) + " " + std::to_string(o[1]);
        }
    }

    // Walks to `to`, or within `radius` of it; held up by someone standing
    // in the way, steps aside a little, each time to the other side.
    bool WalkTo(TestClient& c, const float* to, float radius = 16.0f, int timeout_ms = 40000) {
        Vector3 last = PlayerOrigin(c);
        int16_t side = 200;
        for (int t = 0, step = 0; t < timeout_ms; t += 50, ++step) {
            if (!Step(c, to[0], to[1], 0, radius)) return true;
            if (step % 20 != 19) continue;
            const Vector3 now = PlayerOrigin(c);
            const float moved = std::hypot(now[0] - last[0], now[1] - last[1]);
            last = now;
            if (moved >= 16.0f) continue;
            for (int i = 0; i < 10; ++i) Step(c, to[0], to[1], side, radius);
            side = static_cast<int16_t>(-side);
            last = PlayerOrigin(c);
        }
        return false;
    }

    // Walks toward `to` until `done`; now and then a step aside, for the
    // spot may be taken by someone standing on it.
    template <class Done>
    bool WalkUntil(TestClient& c, const float* to, Done done, int timeout_ms = 40000) {
        int step = 0;
        return c.PumpUntil(
            [&] {
                const int16_t side = (++step / 20) % 4 == 3 ? ((step / 80) % 2 ? 200 : -200) : 0;
                Step(c, to[0], to[1], side, 4.0f);
                return done();
            },
            timeout_ms);
    }

    template <class Done>
    bool StandUntil(TestClient& c, Done done, int timeout_ms = kConnectMs) {
        return ::StandUntil(
            *server, c, Still(),
            [&] {
                NotePistol(c);
                return done();
            },
            timeout_ms);
    }

    static bool Holds(const TestClient& c, int bit) { return (c.LastFrame().ps.stats[STAT_KEY_ITEMS] & bit) != 0; }
    static int Cash(const TestClient& c) { return c.LastFrame().ps.stats[STAT_CASH]; }
    static std::string PickupName(const TestClient& c) {
        return c.ConfigString(c.LastFrame().ps.stats[STAT_PICKUP_NAME]);
    }

    // The row the machine's category light shows (0 while the item column
    // is open), -1 when the machine is not in view.
    static int CategoryRow(const TestClient& c) {
        for (const EntityState& e : c.LastFrame().entities) {
            if (e.part_count >= 1 && c.ConfigString(CONFIG_MODELS + e.parts[0].model_index) == kCategoryLight) {
                return e.frame;
            }
        }
        return -1;
    }

    // Sends a shop key (the word the client sends for an arrow key or for
    // Enter) until the machine takes it: its menu sound plays. The input is
    // locked for a moment after each key, for seconds while the dealer talks.
    bool Press(TestClient& c, const std::string& word) {
        const int before = HeardCount(c, kMenuSound);
        int since = 1000;
        return StandUntil(
            c,
            [&] {
                since += 20;
                if (since >= 700) {
                    c.SendString(word);
                    since = 0;
                }
                return HeardCount(c, kMenuSound) > before;
            },
            30000);
    }

    // What the player and the shop show now (for failure messages).
    std::string State(const TestClient& c, size_t from) const {
        const Vector3 o = PlayerOrigin(c);
        std::string heard;
        const auto& sounds = c.Sounds();
        for (size_t i = from; i < sounds.size(); ++i) {
            const std::string name = c.ConfigString(CONFIG_SOUNDS + sounds[i].index);
            if (name.find("pawnomatic/") != std::string::npos) heard += " " + name;
        }
        return "level \"" + c.LevelName() + "\", at " + std::to_string(o[0]) + " " + std::to_string(o[1]) +
               ", cash " + std::to_string(Cash(c)) + ", category row " + std::to_string(CategoryRow(c)) +
               "; the shop said:" + heard + "\n" + server->Output();
    }

    // From the shop's door on the street into the shop.
    void Enter(TestClient& c) {
        ASSERT_TRUE(WalkTo(c, kBeforePawnDoor, 32.0f)) << State(c, 0);
        ASSERT_TRUE(WalkTo(c, kPawnDoor)) << State(c, 0);
        ASSERT_TRUE(c.PumpUntil(
            [&] {
                server->Pump(0);
                NotePistol(c);
                UserCommand cmd = Still();
                if (c.LevelName() != kShop && c.Spawned()) HeadToward(c, kPawnEnd[0], kPawnEnd[1], kWalkPace, cmd);
                c.SendMove(cmd);
                return c.LevelName() == kShop && c.FramesReceived() > 5 && CategoryRow(c) >= 0;
            },
            40000))
            << "into the shop; " << State(c, 0);
    }

    // In the shop, from `from` on: the dealer's greeting is one of the
    // visit's lines.
    void Greeted(TestClient& c, const Greeting& greeting, size_t from) {
        ASSERT_TRUE(StandUntil(
            c,
            [&] {
                return std::any_of(greeting.lines.begin(), greeting.lines.end(),
                                   [&](const std::string& line) { return HeardCount(c, line, from) > 0; });
            },
            30000))
            << greeting.visit << ": the dealer greets; " << State(c, from);
    }

    // The ammunition's first item, the bullets: the arrows open it, Enter
    // picks it (the dealer pitches it), and Y buys it.
    void BuyBullets(TestClient& c, size_t from, const char* visit) {
        const int cash = Cash(c);
        ASSERT_GE(cash, kBulletsPrice) << visit;
        ASSERT_TRUE(Press(c, "downarrow")) << visit << "; " << State(c, from);
        ASSERT_TRUE(Press(c, "downarrow")) << visit << "; " << State(c, from);
        ASSERT_TRUE(Press(c, "rightarrow")) << visit << "; " << State(c, from);
        ASSERT_TRUE(Press(c, "invuse")) << visit << "; " << State(c, from);
        ASSERT_TRUE(StandUntil(c, [&] { return HeardCount(c, "pawnomatic/ammo_bullets", from) > 0; }, 30000))
            << visit << ": the dealer pitches the bullets; " << State(c, from);
        int since = 1000;
        ASSERT_TRUE(StandUntil(
            c,
            [&] {
                since += 20;
                if (since >= 700) {
                    c.SendString("key1");
                    since = 0;
                }
                return Cash(c) == cash - kBulletsPrice;
            },
            30000))
            << visit << ": the bullets are sold; " << State(c, from);
        ASSERT_TRUE(Press(c, "leftarrow")) << visit << "; " << State(c, from);
    }

    // Down the category column to the exit row, Enter, and out: the dealer
    // says goodbye and the player stands in the level `to` (on the street,
    // at the shop's door, when `at` is given).
    void Leave(TestClient& c, size_t from, const char* visit, const std::string& to = kStreet,
               const float* at = kFromShop) {
        for (int presses = 0; CategoryRow(c) != kExitRow; ++presses) {
            ASSERT_LT(presses, 2 * kExitRow) << visit << ": the light never reaches the exit row; " << State(c, from);
            const int row = CategoryRow(c);
            ASSERT_TRUE(Press(c, "downarrow")) << visit << "; " << State(c, from);
            ASSERT_TRUE(StandUntil(c, [&] { return CategoryRow(c) != row; })) << visit << "; " << State(c, from);
        }
        const size_t farewell = c.Sounds().size();
        ASSERT_TRUE(Press(c, "invuse")) << visit << "; " << State(c, from);
        ASSERT_TRUE(StandUntil(c, [&] { return HeardCount(c, "pawnomatic/leave1", farewell) > 0; }))
            << visit << ": the dealer says goodbye; " << State(c, from);
        ASSERT_TRUE(StandUntil(c, [&] { return c.LevelName() == to && c.FramesReceived() > 5; }, 40000))
            << visit << ": out of the shop; " << State(c, from);
        if (!at) return;
        const Vector3 o = PlayerOrigin(c);
        EXPECT_LT(std::hypot(o[0] - at[0], o[1] - at[1]), 64.0f) << visit << ": back at the shop's door; " << State(c, from);
    }

    ScratchBase base;
    ServerProcess* server = nullptr;
    std::string pistol_at;   // where he picked up a pistol, if he did
};

// Before the coil the dealer offers his pistol for one; with the coil he
// trades it on the spot (once: the pistol comes with ten bullets and the
// coil is gone); with the pistol and no coil he remarks on the player's
// health, also in the shop that a loaded autosave puts him back in.
TEST_F(PawnShopProgram, APlayerEntersAndLeavesBeforeTheCoilWithItAndAfterLoadingTheAutosave) {
    ServerProcess host(base.root, StoryServerArgs("sr1"));
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    auto ann = std::make_unique<TestClient>("ann");
    ASSERT_TRUE(JoinStoryLevel(host, *ann, "ann", Still(), kConnectMs));
    // Lenny, by his spot as the level starts; he walks about the street.
    const EntityState* lenny = CharacterAt(*ann, kLenny[0], kLenny[1]);
    ASSERT_NE(lenny, nullptr) << "Lenny stands by the bar's door; " << State(*ann, 0);
    const int lenny_number = lenny->number;
    const Greeting kOffer{"before the coil", {"pawnomatic/coil1.wav", "pawnomatic/coil2.wav"}};
    const Greeting kTrade{"with the coil", {"pawnomatic/coilyes1.wav"}};
    const Greeting kTradeArmed{"with the coil and a pistol", {"pawnomatic/coil3.wav"}};
    const Greeting kRemark{"after the trade",
                           {"pawnomatic/funny1.wav", "pawnomatic/funny2.wav", "pawnomatic/funny3.wav",
                            "pawnomatic/funny4.wav", "pawnomatic/funny5.wav"}};

    // The first visit, with the street's cash and nothing else.
    for (const float* to : {kCash, kSouthOfBar}) {
        ASSERT_TRUE(WalkTo(*ann, to, 48.0f)) << State(*ann, 0);
    }
    size_t from = ann->Sounds().size();
    ASSERT_NO_FATAL_FAILURE(Enter(*ann));
    ASSERT_NO_FATAL_FAILURE(Greeted(*ann, kOffer, from));
    ASSERT_NO_FATAL_FAILURE(BuyBullets(*ann, from, kOffer.visit));
    ASSERT_NO_FATAL_FAILURE(Leave(*ann, from, kOffer.visit));

    // The coil: the watch for Lenny's storeroom key, the storeroom opened
    // with the use key, and the coil and cash inside.
    ASSERT_TRUE(WalkTo(*ann, kPastMagicj, 48.0f)) << State(*ann, 0);
    ASSERT_TRUE(WalkUntil(*ann, kWatch, [&] { return Holds(*ann, kWatchHeld); })) << State(*ann, 0);
    ASSERT_TRUE(WalkTo(*ann, kBeforeLenny, 48.0f)) << State(*ann, 0);
    from = ann->Sounds().size();
    int since_key = 8000;
    ASSERT_TRUE(ann->PumpUntil(
        [&] {
            host.Pump(0);
            NotePistol(*ann);
            const EntityState* e = ann->Entity(lenny_number);
            TalkStep(*ann, e ? e->origin[0] : kLenny[0], e ? e->origin[1] : kLenny[1], Still(), since_key);
            return HeardCount(*ann, "lenny/key", from) > 0 && !Holds(*ann, kWatchHeld);
        },
        90000))
        << "Lenny takes the watch for his key; heard:" << LinesSince(*ann, from) << "\n" << State(*ann, 0);
    ASSERT_TRUE(WalkTo(*ann, kBeforeBar, 48.0f)) << State(*ann, 0);
    ASSERT_TRUE(WalkTo(*ann, kBeforeStoreroom, 48.0f)) << State(*ann, 0);
    ASSERT_TRUE(WalkTo(*ann, kBeforeStoreroom)) << State(*ann, 0);
    float shut = 0;
    ASSERT_NE(UseUntilADoorRises(host, *ann, Still(), kInStoreroom[0], kInStoreroom[1], &shut), 0)
        << "the storeroom opens; " << State(*ann, 0);
    ASSERT_TRUE(WalkTo(*ann, kInStoreroom)) << State(*ann, 0);
    const int cash_before_roll = Cash(*ann);
    ASSERT_TRUE(WalkUntil(*ann, kStoreroomCash, [&] { return Cash(*ann) > cash_before_roll; })) << State(*ann, 0);
    ASSERT_TRUE(WalkUntil(*ann, kCoil, [&] { return Holds(*ann, kCoilHeld); })) << State(*ann, 0);
    for (const float* to : {kInStoreroom, kBeforeStoreroom, kBeforeBar, kSouthOfBar}) {
        ASSERT_TRUE(WalkTo(*ann, to, 48.0f)) << State(*ann, 0);
    }

    // The second visit: the trade, and no more than it. A player who came
    // by a pistol on the street (one lies there, and the street's fights
    // drop others) gets bullets for the coil instead of the dealer's.
    from = ann->Sounds().size();
    ASSERT_NO_FATAL_FAILURE(Enter(*ann));
    const bool armed = !pistol_at.empty();
    ASSERT_NO_FATAL_FAILURE(Greeted(*ann, armed ? kTradeArmed : kTrade, from)) << "pistol picked up at " << pistol_at;
    ASSERT_TRUE(StandUntil(*ann, [&] { return (armed || PickupName(*ann) == "Pistol") && !Holds(*ann, kCoilHeld); }, 30000))
        << "the dealer takes the coil and hands over his pistol; " << State(*ann, from);
    ASSERT_NO_FATAL_FAILURE(BuyBullets(*ann, from, kTrade.visit));
    EXPECT_EQ(HeardCount(*ann, "pawnomatic/coil", from), 1) << "one trade; " << State(*ann, from);
    ASSERT_NO_FATAL_FAILURE(Leave(*ann, from, kTrade.visit));

    // The third visit writes the autosave as he comes in; he loads it and
    // is in the shop again, which greets him, sells and lets him out.
    from = ann->Sounds().size();
    ASSERT_NO_FATAL_FAILURE(Enter(*ann));
    ASSERT_NO_FATAL_FAILURE(Greeted(*ann, kRemark, from));
    const size_t output = host.Output().size();
    host.Send("load save0\n");
    ASSERT_TRUE(host.WaitFor("Loading game...", 60, output)) << host.Output();
    const int received = ann->FramesReceived();
    ASSERT_TRUE(ann->PumpUntil(
        [&] {
            host.Pump(0);
            return ann->Disconnected() || ann->FramesReceived() < received;
        },
        kConnectMs))
        << host.Output();
    from = ann->Sounds().size();
    if (ann->Disconnected()) {
        ann = std::make_unique<TestClient>("ann");
        from = 0;
        ASSERT_TRUE(JoinStoryLevel(host, *ann, "ann", Still(), kConnectMs));
    }
    ASSERT_TRUE(StandUntil(*ann, [&] { return ann->LevelName() == kShop && CategoryRow(*ann) >= 0; }))
        << "the autosave puts him in the shop; " << State(*ann, from);
    const Greeting kLoaded{"after the load", kRemark.lines};
    ASSERT_NO_FATAL_FAILURE(Greeted(*ann, kLoaded, from));
    ASSERT_NO_FATAL_FAILURE(BuyBullets(*ann, from, kLoaded.visit));
    EXPECT_EQ(HeardCount(*ann, "pawnomatic/coil", from), 0) << "no second trade; " << State(*ann, from);
    ASSERT_NO_FATAL_FAILURE(Leave(*ann, from, kLoaded.visit));
}

// The shop level of its own (`+map pawn_shop`): the vendor welcomes the
// player, and the exit row lets him out to the sample level.
TEST_F(PawnShopProgram, TheShopOfItsOwnWelcomesAndLetsOutToTheSampleLevel) {
    ServerProcess host(base.root, StoryServerArgs("pawn_shop"));
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    TestClient ann("ann");
    ASSERT_TRUE(JoinStoryLevel(host, ann, "ann", Still(), kConnectMs));
    ASSERT_TRUE(StandUntil(ann, [&] { return CategoryRow(ann) >= 0; })) << State(ann, 0);
    ASSERT_NO_FATAL_FAILURE(Greeted(ann, {"its own", {"pawnomatic/welcome.wav"}}, 0));
    ASSERT_NO_FATAL_FAILURE(Leave(ann, 0, "its own", "Sample rooms", nullptr));
}

}  // namespace
