// Skidrow's gang yard played by the real program and game library, on the
// easiest skill, the player hurtable: he comes from the street's start with
// nothing in hand through the covered way and the passage north toward the
// yard, over the armour lying at the passage's foot. Past the passage's
// mouth he takes up a pistol with the bullets the street gives (the street's
// pistol, the pawn dealer's and the storeroom's box), tries it on the
// passage's wall and holds it out; then he fights the gang as a player does:
// he turns toward each member he sees and fires through his attack key, no
// faster than the pistol allows, closing in on one too far for its aim, and
// goes after those he lost sight of. He wins it with health left, and the
// street stays out of it: none of its people warns him of the pistol, and
// none of them comes past the yard's wall. How the fight went is recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/base/player_stats.h"
#include "shared/config_strings.h"
#include "support/movement.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/story_level.h"
#include "support/test_client.h"

namespace {

constexpr int kConnectMs = 20000;
constexpr uint8_t kStreetLight = 150;
constexpr uint8_t kAttackButton = 1;
constexpr int kSoundVolumeSent = 0x01;   // a sound's volume byte follows (not full volume)

// Places on the street and in the yard (content/maps/sr1.map). The yard's
// wall stands at x 640..656; the covered way runs east through its thick
// south end to x 736, the passage north from there into the yard. The
// street sees into the way and the passage's first steps north (its
// mouth), no farther.
constexpr float kYardWallX = 640.0f;
constexpr float kBeforeTheWay[2] = {600, -480};
constexpr float kInTheWay[2] = {700, -480};
constexpr float kPassageFoot[2] = {768, -480};
// The armour lying at the passage's foot.
constexpr float kJacket[2] = {752, -488};
constexpr float kLegs[2] = {784, -488};
constexpr float kHelmet[2] = {768, -456};
constexpr float kPastTheMouth[2] = {768, -370};     // in the passage, out of the street's sight
constexpr float kCloseEnough = 256.0f;             // within this the pistol's shots hit
constexpr float kHold[2] = {768, -340};             // the passage's head, where the player holds
constexpr float kInTheYard[2] = {720, -240};
constexpr float kYardFromY = -320.0f;              // the yard's south side, and the passage's opening in it
constexpr float kOpening[2] = {740, 796};
constexpr size_t kGangSize = 4;
// The bullets the street gives the player besides the street's pistol (a
// full clip and the twenty picked up with it): ten with the pawn dealer's
// pistol and twenty in the storeroom's box.
constexpr int kStoryBullets = 30;

UserCommand Still() { return StillMove(kStreetLight); }

class SkidrowYardProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(PrepareStoryLevel(base, "sr1")); }

    int Health(const TestClient& c) const { return c.LastFrame().ps.stats[STAT_HEALTH]; }

    // Each frame read: the lowest health, and any of the street's people
    // seen past the yard's wall (in the covered way, the passage or the
    // yard).
    void Note(const TestClient& c) {
        if (c.FramesReceived() == 0) return;
        lowest_health = std::min(lowest_health, Health(c));
        const std::string name = c.ConfigString(c.LastFrame().ps.stats[STAT_PICKUP_NAME]);
        if (!name.empty() && name != last_pickup) picked += " " + name;
        last_pickup = name;
        for (const auto& [number, was] : street) {
            const EntityState* e = c.Entity(number);
            if (e && e->origin[0] > kYardWallX && strayed.count(number) == 0) {
                strayed[number] = e->origin;
            }
        }
    }

    // Walks to `to`; held up by someone in the way, steps aside, each time
    // farther and to the other side.
    bool WalkTo(TestClient& c, const float* to, float radius = 16.0f, int timeout_ms = 40000) {
        Vector3 last = PlayerOrigin(c);
        int16_t side = 200;
        int aside = 10;
        for (int t = 0, step = 0; t < timeout_ms; t += 50, ++step) {
            if (!Step(c, to, radius, 0)) return true;
            if (step % 20 != 19) continue;
            const Vector3 now = PlayerOrigin(c);
            const float moved = std::hypot(now[0] - last[0], now[1] - last[1]);
            last = now;
            if (moved >= 16.0f) continue;
            for (int i = 0; i < aside; ++i) {
                Step(c, to, radius, side);
            }
            side = static_cast<int16_t>(-side);
            aside = std::min(aside + 10, 40);
            last = PlayerOrigin(c);
        }
        return false;
    }

    // One step toward `to`; false once there.
    bool Step(TestClient& c, const float* to, float radius, int16_t side) {
        server->Pump(0);
        Note(c);
        return StepOrSidestep(c, to[0], to[1], radius, side, Still());
    }

    bool StandUntil(TestClient& c, const std::function<bool()>& done, int timeout_ms = kConnectMs) {
        return ::StandUntil(
            *server, c, Still(),
            [&] {
                Note(c);
                return done();
            },
            timeout_ms);
    }

    // Brings the pistol out (its weapon key) or puts it away (the holster
    // key) until the view shows it so.
    bool Pistol(TestClient& c, bool drawn) {
        int since = 3000;
        return c.PumpUntil(
            [&] {
                server->Pump(0);
                Note(c);
                c.SendMove(Still());
                since += 20;
                const int model = c.LastFrame().ps.weapon_model;
                if ((model != 0) != drawn && since >= 3000) {
                    c.SendString(drawn ? "use pistol" : "holster");
                    since = 0;
                }
                const bool pistol = model != 0 && c.ConfigString(CONFIG_MODELS + model).find("pistol") != std::string::npos;
                return (drawn ? pistol : model == 0) && since >= 500;
            },
            kConnectMs);
    }

    // The warnings the street's people said to a player since `from`: lines
    // to a player play at full volume, without their volume sent.
    std::string StreetWarningsSince(const TestClient& c, size_t from) const {
        std::string text;
        const auto& sounds = c.Sounds();
        for (size_t i = from; i < sounds.size(); ++i) {
            const TestSound& s = sounds[i];
            if (s.entity_channel < 0 || street.count(s.entity_channel >> 3) == 0 || (s.flags & kSoundVolumeSent)) {
                continue;
            }
            const std::string& file = c.ConfigString(CONFIG_SOUNDS + s.index);
            for (const char* part : {"/warn/", "specific/weapon", "backoff", "pipedown", "outofface"}) {
                if (file.find(part) != std::string::npos) {
                    text += " #" + std::to_string(s.entity_channel >> 3) + " " + file;
                    break;
                }
            }
        }
        return text;
    }

    std::string Strayed() const {
        std::string text;
        for (const auto& [number, at] : strayed) {
            text += " #" + std::to_string(number) + " at " + std::to_string(at[0]) + " " + std::to_string(at[1]);
        }
        return text;
    }

    // The player's shots: his muzzle flashes.
    static int PlayerShots(const TestClient& c) {
        int shots = 0;
        for (const auto& [number, kind] : c.MuzzleFlashes()) {
            shots += number == c.PlayerNumber() + 1;
        }
        return shots;
    }

    // Whether a body fall was heard since `from` where a character stood
    // at `at`: the thud of a falling body plays on a marker left at the
    // body, not on the character.
    static bool FellSince(const TestClient& c, const Vector3& at, size_t from) {
        const auto& sounds = c.Sounds();
        for (size_t i = from; i < sounds.size(); ++i) {
            const TestSound& s = sounds[i];
            if (c.ConfigString(CONFIG_SOUNDS + s.index).find("bodyfalls/") != std::string::npos &&
                std::hypot(s.position[0] - at[0], s.position[1] - at[1]) < 48.0f) {
                return true;
            }
        }
        return false;
    }

    // Whether the player sees the point `at`: from the passage only
    // through its opening (x 736..800 at y -320).
    static bool InSight(const Vector3& o, const Vector3& at) {
        if (o[1] >= kYardFromY || at[1] <= kYardFromY) return true;
        const float across = o[0] + (at[0] - o[0]) * (kYardFromY - o[1]) / (at[1] - o[1]);
        return across > kOpening[0] && across < kOpening[1];
    }

    // The fight: from the passage's head the player shoots at the nearest
    // of the gang he sees through its opening, pressing and releasing the
    // attack key (the pistol fires no faster than it allows), closing in on
    // one too far for its aim. Once none has shown himself for ten seconds
    // he goes into the yard after the nearest, to where he was last seen,
    // and shoots whoever he sees. True when the whole gang has fallen with
    // the player alive.
    bool Fight(TestClient& c, size_t from, std::string* report) {
        std::map<int, Vector3> standing;
        for (int number : gang) {
            const EntityState* e = c.Entity(number);
            standing[number] = e ? e->origin : Vector3{kInTheYard[0], kInTheYard[1], 24.0f};
        }
        int turn = 0;
        int last_seen_frame = c.LastFrame().number;
        bool hunting = false;
        std::string timeline;
        int next_note = 0;
        const bool done = c.PumpUntil(
            [&] {
                server->Pump(0);
                Note(c);
                for (auto it = standing.begin(); it != standing.end();) {
                    it = FellSince(c, it->second, from) ? standing.erase(it) : std::next(it);
                }
                const int frame = c.LastFrame().number;
                if (frame >= next_note) {
                    timeline += " " + std::to_string(Health(c)) + "/" + std::to_string(standing.size());
                    next_note = frame + 10;
                }
                if (standing.empty() || Health(c) <= 0) return true;
                const Vector3 o = PlayerOrigin(c);
                int target = 0;
                float best = 1.0e9f;
                bool seen = false;
                for (auto& [number, at] : standing) {
                    const EntityState* e = c.Entity(number);
                    if (e) at = e->origin;
                    const bool sees = e && InSight(o, e->origin);
                    const float d = std::hypot(at[0] - o[0], at[1] - o[1]) - (sees ? 1.0e6f : 0.0f);
                    if (d < best) {
                        best = d;
                        target = number;
                        seen = sees;
                    }
                }
                if (seen) last_seen_frame = frame;
                hunting = hunting || frame - last_seen_frame > 100;
                UserCommand cmd = Still();
                const Vector3 at = standing[target];
                if (seen) {
                    AimAt(c, at, cmd);
                    cmd.buttons = (++turn / 4) % 2 ? kAttackButton : 0;
                    // Too far for the pistol's aim: he closes in, firing.
                    if (std::hypot(at[0] - o[0], at[1] - o[1]) > kCloseEnough) cmd.forward_move = 100;
                } else if (hunting) {
                    HeadToward(c, at[0], at[1], kWalkPace, cmd);
                } else {
                    HeadToward(c, kHold[0], kHold[1], kWalkPace, cmd);
                    if (std::hypot(kHold[0] - o[0], kHold[1] - o[1]) < 16.0f) {
                        cmd.forward_move = 0;
                        FaceToward(c, kHold[0], kHold[1] + 200.0f, cmd);
                    }
                }
                c.SendMove(cmd);
                return false;
            },
            240000);
        if (report) {
            *report = std::to_string(gang.size() - standing.size()) + " of the gang fell, health " +
                      std::to_string(Health(c)) + " (lowest " + std::to_string(lowest_health) + "), shots " +
                      std::to_string(PlayerShots(c)) + "; health/standing each second:" + timeline + "; flashes:";
            for (const auto& [number, kind] : c.CharacterFlashes()) *report += " " + std::to_string(number);
            *report += "; standing:";
            for (const auto& [number, at] : standing) {
                *report += " #" + std::to_string(number) + " at " + std::to_string(at[0]) + " " + std::to_string(at[1]);
            }
        }
        return done && standing.empty() && Health(c) > 0;
    }

    // Plays the yard on `skill`, the start put off by `wait_frames` server
    // frames (the gang's radio and the street's people move meanwhile).
    void PlayTheYard(int skill, int wait_frames, bool* won, std::string* fought) {
        ServerProcess host(base.root, StoryServerArgs("sr1", {"+set", "skill", std::to_string(skill)}));
        ASSERT_TRUE(host.Ready()) << host.Output();
        server = &host;
        TestClient ann("ann");
        ASSERT_TRUE(JoinStoryLevel(host, ann, "ann", Still(), kConnectMs));
        for (const EntityState& e : ann.LastFrame().entities) {
            if (e.part_count >= 3 && e.number != ann.PlayerNumber() + 1) street[e.number] = e.origin;
        }
        ASSERT_GT(street.size(), 10u) << "the street's people stand in sight of the start";
        const auto state = [&] {
            return "health " + std::to_string(Health(ann)) + " (lowest " + std::to_string(lowest_health) +
                   "), player at " + std::to_string(PlayerOrigin(ann)[0]) + " " +
                   std::to_string(PlayerOrigin(ann)[1]) + "; heard:" + LinesSince(ann) + "\n" + host.Output();
        };
        const int start = ann.LastFrame().number + wait_frames;
        ASSERT_TRUE(StandUntil(ann, [&] { return ann.LastFrame().number >= start; }, 3 * wait_frames * 100 + kConnectMs));

        // Along the street, with nothing in hand, into the covered way and
        // up the passage past its mouth.
        const size_t heard = ann.Sounds().size();
        for (const float* to : {kBeforeTheWay, kInTheWay, kPassageFoot, kJacket, kLegs, kHelmet, kPastTheMouth}) {
            ASSERT_TRUE(WalkTo(ann, to, to == kPastTheMouth ? 16.0f : 8.0f)) << state();
        }
        ASSERT_GT(Health(ann), 0) << state();

        // There the pistol comes out: the pistol picked up (as the street's
        // is, with its bullets and a full clip) and the story's other
        // bullets. It is held out there for five seconds of the game's time.
        ann.SendString("give pistol");
        ann.SendString("give bullets " + std::to_string(kStoryBullets));
        // He tries it on the passage's wall: three shots, through his
        // attack key, then holds it out for ten seconds of the game's time.
        ASSERT_TRUE(Pistol(ann, true)) << state();
        const int shots = PlayerShots(ann);
        int turn = 0;
        ASSERT_TRUE(ann.PumpUntil(
            [&] {
                host.Pump(0);
                Note(ann);
                UserCommand cmd = Still();
                FaceToward(ann, kPastTheMouth[0] + 100.0f, kPastTheMouth[1], cmd);
                cmd.buttons = (++turn / 4) % 2 ? kAttackButton : 0;
                ann.SendMove(cmd);
                return PlayerShots(ann) >= shots + 3 || Health(ann) <= 0;
            },
            kConnectMs))
            << state();
        const int held = ann.LastFrame().number + 100;
        ASSERT_TRUE(StandUntil(ann, [&] { return ann.LastFrame().number >= held || Health(ann) <= 0; }, 15000 + 3 * 100 * 100))
            << state();

        // The gang: the characters the player sees in the yard from there.
        const size_t fight = ann.Sounds().size();
        ASSERT_TRUE(ann.PumpUntil(
            [&] {
                host.Pump(0);
                Note(ann);
                for (const EntityState& e : ann.LastFrame().entities) {
                    if (e.part_count >= 3 && e.number != ann.PlayerNumber() + 1 && street.count(e.number) == 0) {
                        gang.insert(e.number);
                    }
                }
                ann.SendMove(Still());
                return gang.size() >= kGangSize;
            },
            kConnectMs))
            << gang.size() << " of the gang seen; " << state();
        *won = Fight(ann, fight, fought);
        *fought += "; picked up:" + picked;
        EXPECT_EQ(StreetWarningsSince(ann, heard), "")
            << "the street warns of the pistol past the passage's mouth; " << *fought << "\n" << state();
        EXPECT_EQ(Strayed(), "") << "the street's people come past the yard's wall; " << *fought << "\n" << state();
        server = nullptr;
    }

    ScratchBase base;
    ServerProcess* server = nullptr;
    std::map<int, Vector3> street;   // the street's people, seen from the start
    std::map<int, Vector3> strayed;  // those of them seen past the yard's wall
    std::set<int> gang;              // the characters first seen from the yard
    int lowest_health = 1000;
    std::string picked;       // the items the player picked up, in order
    std::string last_pickup;
};

// The pistol drawn past the passage's mouth and fired at the gang in the
// yard is the gang's business: the street neither warns of it nor comes.
// On the easiest skill the player, with what the street gives him, fells
// the whole gang and lives.
TEST_F(SkidrowYardProgram, APistolDrawnAndFiredPastThePassagesMouthLeavesTheStreetOut) {
    bool won = false;
    std::string fought;
    ASSERT_NO_FATAL_FAILURE(PlayTheYard(0, 0, &won, &fought));
    RecordProperty("yard_fight", fought);
    EXPECT_TRUE(won) << "the gang wins the yard; " << fought;
}

}  // namespace
