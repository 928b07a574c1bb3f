// The mill's foreman Kroker and his safe (content/maps/steel3.map), played by
// the real program and game library on a dedicated co-operative server. A
// player with only the pipe he arrives with walks up to Kroker and talks:
// Kroker tells him to get out of his mill; talked to on, he turns on the
// player and gives in at once, and his next word offers the safe. He walks
// to it, works it and runs to his corner, saying his line once. The safe's
// door opens to the player's use key and stays open: the player walks in
// to the cash well after a door of its kind would have shut. Kroker stays
// at his hiding spot from then on: a player who keeps near him, facing him,
// hears nothing from him for a minute. A player who only stands facing
// Kroker comes to no harm, and hears no one in the mill ask for a gun to be
// put away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "game/base/player_stats.h"
#include "shared/config_strings.h"
#include "support/movement.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/story_level.h"
#include "support/test_client.h"

namespace {

constexpr int kConnectMs = 20000;
constexpr uint8_t kMillLight = 150;
// Server frames a second.
constexpr int kFramesPerSecond = 10;
// Game time a door that shuts stands open and then takes to shut (a wait
// of 3 s and a travel under 1 s), with room to spare.
constexpr int kShutFrames = 6 * kFramesPerSecond;
// Game time Kroker is watched in hiding after the safe opened.
constexpr int kHidingFrames = 60 * kFramesPerSecond;
// He runs this near his hiding spot (the reach of a scripted run).
constexpr float kHidden = 128.0f;
// The player keeps this near him, facing him.
constexpr float kWatchNear = 180.0f;

// Places in the mill.
constexpr float kKroker[2] = {600, 0};
constexpr float kBeforeKroker[2] = {470, 0};
constexpr float kSafeSpot[2] = {960, 0};
constexpr float kKrokerAfraid[2] = {960, 560};
constexpr float kBeforeSafe[2] = {940, 0};
constexpr float kSafeDoor[2] = {1016, 0};
constexpr float kCash[2] = {1072, 0};

UserCommand Still() { return StillMove(kMillLight); }

class KrokerProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(PrepareStoryLevel(base, "steel3")); }

    // Starts the server and brings the player in at the arrival, Kroker in
    // sight.
    void Arrive(ServerProcess& host) {
        ASSERT_TRUE(host.Ready()) << host.Output();
        server = &host;
        ASSERT_TRUE(JoinStoryLevel(host, ann, "ann", Still(), kConnectMs));
        ASSERT_TRUE(ann.PumpUntil(
            [&] {
                host.Pump(0);
                ann.SendMove(Still());
                return CharacterAt(ann, kKroker[0], kKroker[1]) != nullptr;
            },
            kConnectMs))
            << "Kroker stands in the mill\n" << host.Output();
        kroker = CharacterAt(ann, kKroker[0], kKroker[1])->number;
    }

    Walk Walking(int timeout_ms = 40000) { return StoryWalk(server, Still(), timeout_ms); }

    int Health() const { return ann.LastFrame().ps.stats[STAT_HEALTH]; }

    int KrokerShots() const {
        int shots = 0;
        for (const auto& [number, kind] : ann.CharacterFlashes()) shots += number == kroker;
        return shots;
    }

    std::string Where() {
        const Vector3 o = PlayerOrigin(ann);
        std::string text = "player at " + std::to_string(o[0]) + " " + std::to_string(o[1]) + ", health " +
                           std::to_string(Health());
        if (const EntityState* k = ann.Entity(kroker)) {
            text += ", Kroker at " + std::to_string(k->origin[0]) + " " + std::to_string(k->origin[1]);
        }
        return text + ", Kroker's shots " + std::to_string(KrokerShots()) + "; lines heard:" + LinesSince(ann) + "\n" +
               server->Output();
    }

    // Stands facing Kroker (where he stands now), pressing the talk key
    // every `key_every_ms` (never with 0), until `done` or the player is dead.
    template <class Done>
    bool FacingKroker(int key_every_ms, Done done, int timeout_ms) {
        int since_key = key_every_ms;
        return ann.PumpUntil(
            [&] {
                server->Pump(0);
                UserCommand cmd = Still();
                const EntityState* k = ann.Entity(kroker);
                FaceToward(ann, k ? k->origin[0] : kKroker[0], k ? k->origin[1] : kKroker[1], cmd);
                ann.SendMove(cmd);
                since_key += 20;
                if (key_every_ms > 0 && since_key >= key_every_ms) {
                    ann.SendString("key1");
                    since_key = 0;
                }
                return Health() <= 0 || done();
            },
            timeout_ms);
    }

    // The lines Kroker said since the sound `from`.
    std::string KrokerLines(size_t from) const {
        std::string lines;
        const auto& sounds = ann.Sounds();
        for (size_t i = from; i < sounds.size(); ++i) {
            const std::string name = ann.ConfigString(CONFIG_SOUNDS + sounds[i].index);
            if (sounds[i].entity_channel >= 0 && (sounds[i].entity_channel >> 3) == kroker &&
                name.find("actors/") != std::string::npos)
                lines += " " + name;
        }
        return lines;
    }

    // Keeps near Kroker and faces him, without a word, until the frame
    // `until`; `farthest` gets how far from his hiding spot he was seen.
    bool WatchKroker(int until, float& farthest, int timeout_ms) {
        const Walk walk = Walking();
        return ann.PumpUntil(
            [&] {
                server->Pump(0);
                UserCommand cmd = Still();
                if (const EntityState* k = ann.Entity(kroker)) {
                    farthest = std::max(farthest, std::hypot(k->origin[0] - kKrokerAfraid[0],
                                                             k->origin[1] - kKrokerAfraid[1]));
                    if (HeadToward(ann, k->origin[0], k->origin[1], walk.pace, cmd) < kWatchNear) {
                        cmd.forward_move = 0;
                    }
                }
                ann.SendMove(cmd);
                return Health() <= 0 || ann.LastFrame().number >= until;
            },
            timeout_ms);
    }

    // Stands where he is until Kroker is within `near` of (x, y).
    bool KrokerReaches(float x, float y, float near, int timeout_ms) {
        return ann.PumpUntil(
            [&] {
                server->Pump(0);
                ann.SendMove(Still());
                const EntityState* k = ann.Entity(kroker);
                return Health() <= 0 || (k && std::hypot(k->origin[0] - x, k->origin[1] - y) < near);
            },
            timeout_ms);
    }

    ScratchBase base;
    ServerProcess* server = nullptr;
    TestClient ann{"ann"};
    int kroker = 0;
};

TEST_F(KrokerProgram, TalkedOnKrokerGivesInOpensTheSafeToThePlayerAndStaysHidden) {
    ServerProcess host(base.root, StoryServerArgs("steel3"));
    ASSERT_NO_FATAL_FAILURE(Arrive(host));
    ASSERT_TRUE(WalkTo(ann, kBeforeKroker[0], kBeforeKroker[1], Walking())) << Where();

    // Talking on: his warning, then his offer.
    ASSERT_TRUE(FacingKroker(4000, [&] { return HeardCount(ann, "kroker/opensafe") > 0; }, 90000)) << Where();
    ASSERT_GT(Health(), 0) << "Kroker killed the player; " << Where();
    ASSERT_EQ(HeardCount(ann, "kroker/getout"), 1) << Where();
    const std::string lines = LinesSince(ann);
    EXPECT_LT(lines.find("kroker/getout"), lines.find("kroker/opensafe")) << Where();

    // He walks to the safe, works it and runs to his corner.
    ASSERT_TRUE(KrokerReaches(kSafeSpot[0], kSafeSpot[1], 48.0f, 60000)) << "Kroker goes to the safe; " << Where();
    ASSERT_TRUE(KrokerReaches(kKrokerAfraid[0], kKrokerAfraid[1], 128.0f, 90000))
        << "Kroker works the safe and runs to his corner; " << Where();
    ASSERT_GT(Health(), 0) << Where();

    // The safe's door opens to the use key.
    ASSERT_TRUE(WalkTo(ann, kBeforeSafe[0], kBeforeSafe[1], Walking(20000))) << Where();
    std::map<int, float> heights;
    for (const EntityState& e : ann.LastFrame().entities) heights[e.number] = e.origin[2];
    const auto moved = [&](int number) {
        const EntityState* e = ann.Entity(number);
        const auto was = heights.find(number);
        return e && was != heights.end() && std::fabs(e->origin[2] - was->second) > 48.0f;
    };
    int door = 0;
    int since_use = 500;
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            server->Pump(0);
            UserCommand cmd = Still();
            FaceToward(ann, kSafeDoor[0], kSafeDoor[1], cmd);
            ann.SendMove(cmd);
            since_use += 20;
            if (since_use >= 500) {
                ann.SendString("+activate");
                since_use = 0;
            } else if (since_use == 100) {
                ann.SendString("-activate");
            }
            for (const EntityState& e : ann.LastFrame().entities)
                if (e.number != ann.PlayerNumber() + 1 && e.number != kroker && moved(e.number)) door = e.number;
            return door != 0;
        },
        30000))
        << "the safe opens; " << Where();

    // Long after a door that shuts would have shut, it stands open and the
    // player walks in to the cash.
    const int opened_at = ann.LastFrame().number;
    const size_t opened_sounds = ann.Sounds().size();
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            server->Pump(0);
            ann.SendMove(Still());
            return ann.LastFrame().number >= opened_at + kShutFrames;
        },
        60000));
    EXPECT_TRUE(moved(door)) << "the safe's door shut again; " << Where();
    const int cash_before = ann.LastFrame().ps.stats[STAT_CASH];
    ASSERT_TRUE(WalkTo(ann, kCash[0], kCash[1], Walking(20000))) << "into the safe; " << Where();
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            server->Pump(0);
            ann.SendMove(Still());
            return ann.LastFrame().ps.stats[STAT_CASH] > cash_before;
        },
        10000))
        << "the cash in the safe; " << Where();
    EXPECT_EQ(ann.LastFrame().ps.stats[STAT_CASH], cash_before + 100);
    EXPECT_EQ(HeardCount(ann, "kroker/opensafe"), 1) << "he says it again; " << Where();

    // He hides for good: for a minute from the safe's opening he stays at
    // his hiding spot, and the player, near him and facing him without a
    // word, hears nothing from him.
    float farthest = 0;
    ASSERT_TRUE(WatchKroker(opened_at + kHidingFrames, farthest, 3 * kHidingFrames * 100 + 60000)) << Where();
    ASSERT_GT(Health(), 0) << Where();
    EXPECT_LT(farthest, kHidden) << "Kroker left his hiding spot; " << Where();
    EXPECT_EQ(KrokerLines(opened_sounds), "") << "Kroker spoke unasked; " << Where();
}

TEST_F(KrokerProgram, PlayerWhoOnlyStandsFacingKrokerLives) {
    ServerProcess host(base.root, StoryServerArgs("steel3"));
    ASSERT_NO_FATAL_FAILURE(Arrive(host));
    ASSERT_TRUE(WalkTo(ann, kBeforeKroker[0], kBeforeKroker[1], Walking())) << Where();
    const int from = ann.LastFrame().number;
    ASSERT_TRUE(FacingKroker(0, [&] { return ann.LastFrame().number >= from + 30 * kFramesPerSecond; }, 120000))
        << Where();
    ASSERT_GT(Health(), 0) << "Kroker killed the player; " << Where();
    EXPECT_EQ(HeardCount(ann, "kroker/getout"), 1) << "he warns him as he stands there; " << Where();
    EXPECT_EQ(KrokerShots(), 0) << "Kroker fires at him; " << Where();
    // With no gun fired in the mill, no one in it asks for a gun to be put away.
    EXPECT_EQ(HeardCount(ann, "warn/drop") + HeardCount(ann, "warn/putaway"), 0) << Where();
}

}  // namespace
