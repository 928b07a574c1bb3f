// The mill's foreman Kroker and his safe (content/maps/steel3.map), played by
// the real program and game library on a dedicated co-operative server: a
// player walks up to Kroker and talks. Kroker tells him to get out of his
// mill, and when the player talks on he fights him; he offers to open the
// safe only once the player has beaten him into line. He then walks to the
// safe, opens it, and runs off to the far corner, saying his line once, and
// the safe's door opens to the player's use key.
#include <gtest/gtest.h>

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
constexpr uint8_t kAttackButton = 1;
// The thug's pain moves, standing and crouched: he flinches when hit.
constexpr int kPainFrames[2] = {299, 374};
constexpr int kCrouchPainFrames[2] = {615, 634};

// Places in the mill.
constexpr float kKroker[2] = {600, 0};
constexpr float kBeforeKroker[2] = {470, 0};
constexpr float kKrokerAfraid[2] = {960, 560};
constexpr float kBeforeSafe[2] = {940, 0};
constexpr float kSafeDoor[2] = {1016, 0};

UserCommand Still() { return StillMove(kMillLight); }


bool KrokerFired(const TestClient& c, int kroker) {
    for (const auto& [number, kind] : c.CharacterFlashes())
        if (number == kroker) return true;
    return false;
}

class KrokerProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(PrepareStoryLevel(base, "steel3")); }

    Walk Walking(int timeout_ms = 40000) {
        return StoryWalk(server, Still(), timeout_ms);
    }

    std::string Where(const TestClient& c) {
        const Vector3 o = PlayerOrigin(c);
        std::string text = "player at " + std::to_string(o[0]) + " " + std::to_string(o[1]) + ", health " +
                           std::to_string(c.LastFrame().ps.stats[STAT_HEALTH]);
        if (const EntityState* k = c.Entity(kroker)) {
            text += ", Kroker at " + std::to_string(k->origin[0]) + " " + std::to_string(k->origin[1]);
        }
        int his = 0;
        for (const auto& [number, kind] : c.CharacterFlashes()) his += number == kroker;
        text += ", shots: player " + std::to_string(c.MuzzleFlashes().size()) + ", Kroker " + std::to_string(his);
        return text + "; lines heard:" + LinesSince(c);
    }

    // Stands facing Kroker (where he stands now) and plays `each` every
    // frame until `done`.
    template <class Each, class Done>
    bool FacingKroker(TestClient& c, Each each, Done done, int timeout_ms) {
        int t = 0;
        return c.PumpUntil(
            [&] {
                server->Pump(0);
                UserCommand cmd = Still();
                const EntityState* k = c.Entity(kroker);
                AimAt(c, k ? Vector3{k->origin[0], k->origin[1], k->origin[2] + 16} : Vector3{kKroker[0], kKroker[1], 40},
                      cmd);
                each(cmd, t);
                c.SendMove(cmd);
                t += 20;
                return done();
            },
            timeout_ms);
    }

    // Talks to Kroker: the talk key every 8 s, until `done`.
    template <class Done>
    bool TalkUntil(TestClient& c, Done done, int timeout_ms = 60000) {
        return FacingKroker(
            c,
            [&](UserCommand&, int t) {
                if (t % 8000 == 0) c.SendString("key1");
            },
            done, timeout_ms);
    }

    ScratchBase base;
    ServerProcess* server = nullptr;
    int kroker = 0;
};

TEST_F(KrokerProgram, BeatenIntoLineKrokerOpensTheSafeOnce) {
    ServerProcess host(base.root, StoryServerArgs("steel3"));
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(host.Port(), StoryUserinfo("ann"), kConnectMs)) << ann.Error() << "\n" << host.Output();
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(Still());
            return ann.FramesReceived() > 5 && CharacterAt(ann, kKroker[0], kKroker[1]);
        },
        kConnectMs))
        << "Kroker stands in the mill\n" << host.Output();
    kroker = CharacterAt(ann, kKroker[0], kKroker[1])->number;
    // Enough health to take his shots while the player beats him.
    ann.SendString("give health 1000");

    ASSERT_TRUE(WalkTo(ann, kBeforeKroker[0], kBeforeKroker[1], Walking())) << Where(ann);
    ASSERT_TRUE(TalkUntil(ann, [&] { return HeardCount(ann, "kroker/getout") > 0; }))
        << Where(ann) << "\n" << host.Output();

    // Talking on, the player gets a fight, not the safe.
    ASSERT_TRUE(TalkUntil(ann, [&] { return KrokerFired(ann, kroker) || HeardCount(ann, "kroker/opensafe") > 0; }))
        << "Kroker turns on him; " << Where(ann) << "\n" << host.Output();
    ASSERT_EQ(HeardCount(ann, "kroker/opensafe"), 0) << "he offers the safe without a fight; " << Where(ann);

    // The player beats him into line: shots at him until he is hit (he cries
    // out or flinches), then the pistol put away and a few words, until
    // Kroker gives in.
    const auto hit = [&](size_t from) {
        const auto& sounds = ann.Sounds();
        for (size_t i = from; i < sounds.size(); ++i) {
            if ((sounds[i].entity_channel >> 3) == kroker &&
                ann.ConfigString(CONFIG_SOUNDS + sounds[i].index).find("pain") != std::string::npos)
                return true;
        }
        const EntityState* k = ann.Entity(kroker);
        return k && ((k->frame >= kPainFrames[0] && k->frame <= kPainFrames[1]) ||
                     (k->frame >= kCrouchPainFrames[0] && k->frame <= kCrouchPainFrames[1]));
    };
    ann.SendString("give Pistol");
    ann.SendString("give Bullets");
    bool gave_in_to_talk = false;
    for (int round = 0; round < 5 && !gave_in_to_talk; ++round) {
        ann.SendString(round == 0 ? "use Pistol" : "holster");   // drawn again
        const size_t shots_from = ann.Sounds().size();
        ASSERT_TRUE(FacingKroker(
            ann,
            [&](UserCommand& cmd, int t) {
                if (t % 1500 < 100) cmd.buttons = kAttackButton;
            },
            [&] { return hit(shots_from); }, 30000))
            << "Kroker is hit; " << Where(ann) << "\n" << host.Output();
        ann.SendString("holster");
        gave_in_to_talk = FacingKroker(
            ann,
            [&](UserCommand&, int t) {
                if (t % 2500 == 0) ann.SendString("key1");
            },
            [&] { return HeardCount(ann, "kroker/opensafe") > 0; }, 25000);
    }
    ASSERT_TRUE(gave_in_to_talk) << "Kroker gives in; " << Where(ann) << "\n" << host.Output();
    const size_t gave_in = ann.Sounds().size();

    // He walks to the safe, opens it and runs to his corner.
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(Still());
            const EntityState* k = ann.Entity(kroker);
            return k && std::hypot(k->origin[0] - kKrokerAfraid[0], k->origin[1] - kKrokerAfraid[1]) < 128.0f;
        },
        60000))
        << "Kroker runs to his corner; " << Where(ann) << "\n" << host.Output();
    EXPECT_EQ(HeardCount(ann, "kroker/opensafe", gave_in), 0) << "he says it again; " << Where(ann);

    // The safe's door opens to the use key.
    ASSERT_TRUE(WalkTo(ann, kBeforeSafe[0], kBeforeSafe[1], Walking(20000))) << Where(ann);
    std::map<int, Vector3> before;
    for (const EntityState& e : ann.LastFrame().entities) before[e.number] = e.origin;
    int moved = 0;
    int since_use = 500;
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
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
            for (const EntityState& e : ann.LastFrame().entities) {
                const auto was = before.find(e.number);
                if (was != before.end() && e.number != ann.PlayerNumber() + 1 && e.number != kroker &&
                    std::fabs(e.origin[2] - was->second[2]) > 48.0f)
                    moved = e.number;
            }
            return moved != 0;
        },
        30000))
        << "the safe opens; " << Where(ann) << "\n" << host.Output();
    EXPECT_EQ(HeardCount(ann, "kroker/opensafe", gave_in), 0) << "he says it again; " << Where(ann);
}

}  // namespace
