// Skidrow's first street played by the real program and game library: on a
// dedicated co-operative server a player reads the journal's new entry,
// picks up the street's cash once, walks up to the bar's door man and talks
// to him until he greets, names the cover charge and, after a yes, takes ten
// and lets him in; the bar door then opens to his use and he walks into the
// bar's entrance, and back out of the bar onto the street unharmed. The
// story's whole way, from the start by Lenny and his storeroom to the bar
// and back, keeps out of Lamont's reach. A pistol brought into the bar stays
// put away there, whatever he presses. The gang's yard lies out of the
// street's sight: a pistol drawn in it is warned about and fought by the
// gang alone. The whole story is played to its end: the watch, Lenny's key,
// the storeroom's coil, the pawn shop's pistol for it, the gang's battery
// and the bike ridden away into the next episode. A deathmatch server
// refuses the street.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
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
constexpr uint8_t kAttackButton = 1;
constexpr int kSoundVolumeSent = 0x01;   // a sound's volume byte follows (not full volume)
// The story items among the HUD's key items.
constexpr int kBatteryHeld = 0x1;
constexpr int kCoilHeld = 0x2;
constexpr int kWatchHeld = 0x4;

// Places on the street (content/maps/sr1.map).
constexpr float kCash[2] = {-740, -460};
constexpr float kNearCash[2] = {-740, -380};
constexpr float kSouthOfBar[2] = {0, -400};
constexpr float kBeforeBar[2] = {0, 300};
constexpr float kWestOfMomo[2] = {-100, 300};
constexpr float kWestOfDoor[2] = {-100, 460};
constexpr float kAtBarDoor[2] = {0, 464};
constexpr float kInEntrance[2] = {0, 600};
constexpr float kMomo[2] = {104, 448};
constexpr float kLenny[2] = {150, 440};
// Within this of Lamont a player is in his face: he counts the approach.
constexpr float kLamontReach = 200.0f;
// His corner, where he walks his round (its three corners lie within 80 of
// this): a player near him there came into his face. The street's own
// quarrels may draw him out of it; near him then, the player met him on
// his way, and only whether anyone fights the player counts.
constexpr float kLamontCorner[2] = {520, 30};
constexpr float kLamontCornerRadius = 160.0f;
constexpr float kBarEnd[2] = {0, 700};       // the entrance's end, where the bar's level begins
// The gang's yard behind its wall (x 640..656), reached by a bent passage
// from the street's south-east corner; its four members.
constexpr size_t kGangSize = 4;
constexpr float kYardWallX = 640.0f;
constexpr float kOnTheWayToTheYard[2] = {250, -330};  // clear of the pistol lying at 300 -440
constexpr float kBeforeThePassage[2] = {600, -472};
constexpr float kPassageBend[2] = {784, -472};
constexpr float kYardPassageEnd[2] = {784, -280};
constexpr float kInTheYard[2] = {700, -240};          // within 384 of Jesus and Lamont, behind the wall
constexpr float kAlongTheYardWall[2] = {700, 0};          // within 384 of Jesus, out of his sight behind the wall
constexpr float kBattery[2] = {960, 440};
constexpr float kCoil[2] = {-640, 660};
constexpr float kPassageEnd[2] = {0, -390};  // the bar's south passage, back to the street

UserCommand Still() { return StillMove(kStreetLight); }

// A character the player talks to.
struct Talker {
    const char* voice;  // what the files of his lines hold
    float at[2];        // where he stands
    int number = 0;     // his entity, once he has spoken
    size_t heard = 0;   // the sounds looked through for his lines
};

class SkidrowProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(PrepareStoryLevel(base, "sr1")); }

    // One step toward (x, y), reading the server's output on the way.
    bool Step(TestClient& c, float x, float y, int16_t side = 0, float radius = 16.0f) {
        if (server) server->Pump(0);
        Follow(c, momo);
        NoteHealth(c);
        return StepOrSidestep(c, x, y, radius, side, Still());
    }

    // Walks to (x, y), or within `radius` of it; held up by someone standing
    // in the way (people on the street come up to a player who talked to
    // them), steps aside, each time farther and to the other side.
    bool WalkTo(TestClient& c, const float* to, int timeout_ms = 40000, float radius = 16.0f) {
        Vector3 last = PlayerOrigin(c);
        int16_t side = 200;
        int aside = 10;
        for (int t = 0, step = 0; t < timeout_ms; t += 50, ++step) {
            if (!Step(c, to[0], to[1], 0, radius)) return true;
            if (step % 20 != 19) continue;
            const Vector3 now = PlayerOrigin(c);
            const float moved = std::hypot(now[0] - last[0], now[1] - last[1]);
            last = now;
            if (moved >= 16.0f) continue;
            for (int i = 0; i < aside; ++i) {
                Step(c, to[0], to[1], side, radius);
            }
            side = static_cast<int16_t>(-side);
            aside = std::min(aside + 10, 40);
            last = PlayerOrigin(c);
        }
        return false;
    }

    // Where the player and the bodies near him stand (for failure messages).
    static std::string Around(const TestClient& c) {
        const Vector3 o = PlayerOrigin(c);
        std::string text = "player at " + std::to_string(o[0]) + " " + std::to_string(o[1]) + ";";
        for (const EntityState& e : c.LastFrame().entities) {
            const float dx = e.origin[0] - o[0];
            const float dy = e.origin[1] - o[1];
            if (e.number != c.PlayerNumber() + 1 && dx * dx + dy * dy < 128.0f * 128.0f) {
                text += " #" + std::to_string(e.number) + " at " + std::to_string(e.origin[0]) + " " +
                        std::to_string(e.origin[1]);
            }
        }
        return text;
    }

    // Notes, in each frame read on the way, the lowest health the player had
    // (a player killed in a co-operative game comes back whole) and, on the
    // street, how near he came to Lamont while Lamont kept to his corner.
    void NoteHealth(const TestClient& c) {
        if (c.FramesReceived() == 0) return;
        lowest_health = std::min(lowest_health, int{c.LastFrame().ps.stats[STAT_HEALTH]});
        const EntityState* lamont = lamont_number && c.LevelName() == "Skidrow" ? c.Entity(lamont_number) : nullptr;
        if (!lamont) return;
        if (std::hypot(lamont->origin[0] - kLamontCorner[0], lamont->origin[1] - kLamontCorner[1]) >
            kLamontCornerRadius) {
            return;
        }
        const Vector3 o = PlayerOrigin(c);
        const float d = std::hypot(lamont->origin[0] - o[0], lamont->origin[1] - o[1]);
        if (d < lamont_nearest) {
            lamont_nearest = d;
            lamont_where[0] = o[0];
            lamont_where[1] = o[1];
        }
    }

    // The entity of the character named `name`: the body standing nearest
    // to the spot the street's level gives him, just after the start.
    static void FindNamed(const TestClient& c, const std::string& name, int* number) {
        std::ifstream file(fs::path(BV_SOURCE_DIR) / "content" / "maps" / "sr1.map");
        std::stringstream text;
        text << file.rdbuf();
        const std::string map = text.str();
        const size_t at = map.find("\"name\" \"" + name + "\"");
        ASSERT_NE(at, std::string::npos) << "the street has no " << name;
        const size_t block = map.rfind("entity {", at);
        const size_t origin = map.find("\"origin\" \"", block);
        ASSERT_LT(origin, at) << name << " has no spot of his own";
        float spot[2] = {0, 0};
        ASSERT_EQ(std::sscanf(map.c_str() + origin, "\"origin\" \"%f %f", &spot[0], &spot[1]), 2);
        float best = 128.0f;
        for (const EntityState& e : c.LastFrame().entities) {
            const float d = std::hypot(e.origin[0] - spot[0], e.origin[1] - spot[1]);
            if (e.part_count >= 3 && e.number != c.PlayerNumber() + 1 && d < best) {
                best = d;
                *number = e.number;
            }
        }
        ASSERT_NE(*number, 0) << "nobody stands at " << name << "'s spot " << spot[0] << " " << spot[1];
    }

    // Standing still, looking at (x, y).
    UserCommand Facing(const TestClient& c, float x, float y) {
        UserCommand cmd = Still();
        FaceToward(c, x, y, cmd);
        return cmd;
    }

    // Where a character the player talks to stands now: the door man steps
    // aside from gunfire on the street, and passers-by crowd round a player
    // who talks. He is known by the entity that speaks his lines once he has
    // spoken; until then, as the body nearest to where he was.
    void Follow(const TestClient& c, Talker& who) {
        const auto& sounds = c.Sounds();
        for (; who.heard < sounds.size(); ++who.heard) {
            const TestSound& s = sounds[who.heard];
            if (s.entity_channel >= 0 &&
                c.ConfigString(CONFIG_SOUNDS + s.index).find(who.voice) != std::string::npos) {
                who.number = s.entity_channel >> 3;
            }
        }
        float best = 160.0f;
        for (const EntityState& e : c.LastFrame().entities) {
            if (who.number != 0) {
                if (e.number == who.number) {
                    who.at[0] = e.origin[0];
                    who.at[1] = e.origin[1];
                }
                continue;
            }
            const float dx = e.origin[0] - who.at[0];
            const float dy = e.origin[1] - who.at[1];
            const float d = std::sqrt(dx * dx + dy * dy);
            if (e.part_count >= 3 && e.number != c.PlayerNumber() + 1 && d < best) {
                best = d;
                who.at[0] = e.origin[0];
                who.at[1] = e.origin[1];
            }
        }
    }

    // Whether a body other than the player's and the one he talks to stands
    // in the player's line to him (the talk key would reach it).
    bool SomeoneBetween(const TestClient& c, const Talker& who) const {
        const Vector3 o = PlayerOrigin(c);
        const float dx = who.at[0] - o[0];
        const float dy = who.at[1] - o[1];
        const float length = std::hypot(dx, dy);
        if (length < 1.0f) return false;
        for (const EntityState& e : c.LastFrame().entities) {
            if (e.number == c.PlayerNumber() + 1 || e.part_count < 3) continue;
            const float ex = e.origin[0] - o[0];
            const float ey = e.origin[1] - o[1];
            const float along = (ex * dx + ey * dy) / length;
            const float across = std::fabs(ex * dy - ey * dx) / length;
            if (along > 0.0f && along < length - 24.0f && across < 32.0f) return true;
        }
        return false;
    }

    // Talks to a character until a line whose file holds `line` is heard.
    // He answers a talk key 1.6 to 2.4 s after the player's line; the key is
    // pressed again only after 12 s, well after each answer. The player
    // keeps close to him and steps aside from anyone who comes between
    // (people on the street come up to a player), so the key is his.
    bool TalkUntil(TestClient& c, Talker& who, const std::string& line, int timeout_ms = 90000) {
        const size_t from = c.Sounds().size();
        talk_from = from;
        int since_key = 12000;
        int blocked_ms = 0;
        return c.PumpUntil(
            [&] {
                server->Pump(0);
                Follow(c, who);
                NoteHealth(c);
                UserCommand cmd = Facing(c, who.at[0], who.at[1]);
                const Vector3 o = PlayerOrigin(c);
                const bool near = std::hypot(who.at[0] - o[0], who.at[1] - o[1]) < 96.0f;
                const bool blocked = SomeoneBetween(c, who);
                blocked_ms = blocked ? blocked_ms + 20 : 0;
                if (blocked) cmd.side_move = (blocked_ms / 1500) % 2 ? -200 : 200;
                if (!near) cmd.forward_move = 100;
                c.SendMove(cmd);
                since_key += 20;
                // Someone who stays in the way for long (a body on the
                // ground) is talked past.
                if (since_key >= 12000 && near && (!blocked || blocked_ms > 3000)) {
                    c.SendString("key1");
                    since_key = 0;
                }
                return HeardCount(c, line, from) > 0;
            },
            timeout_ms);
    }

    // Before the bar door: the door man greets, names the cover charge and,
    // after a yes, takes ten and lets him in; the unlocked door rises to the
    // use key.
    void PayMomoAndOpenTheDoor(TestClient& ann) {
        // More cash lies on the way: what he holds is counted at the door.
        const int cash = ann.LastFrame().ps.stats[STAT_CASH];

        ASSERT_TRUE(TalkUntil(ann, momo, "momo/welcome"))
            << "Momo greets; heard:" << LinesSince(ann, talk_from) << "\n" << server->Output();
        ASSERT_TRUE(TalkUntil(ann, momo, "momo/cover"))
            << "Momo names the price; heard:" << LinesSince(ann, talk_from) << "\n" << server->Output();
        ASSERT_TRUE(TalkUntil(ann, momo, "momo/goin"))
            << "Momo lets him in; cash " << ann.LastFrame().ps.stats[STAT_CASH] << ", health "
            << ann.LastFrame().ps.stats[STAT_HEALTH] << ", Momo #" << momo.number << " at " << momo.at[0] << " "
            << momo.at[1] << ", " << Around(ann) << "; heard:" << LinesSince(ann, talk_from) << "\n"
            << server->Output();
        ASSERT_TRUE(ann.PumpUntil(
            [&] {
                server->Pump(0);
                ann.SendMove(Still());
                return ann.LastFrame().ps.stats[STAT_CASH] == cash - 10;
            },
            kConnectMs))
            << "ten paid, cash " << ann.LastFrame().ps.stats[STAT_CASH];

        // The door, once unlocked, opens to the use key. The door man came up
        // to talk: the player goes round him to the door.
        ASSERT_TRUE(WalkTo(ann, kWestOfMomo, 20000, 48.0f)) << Around(ann);
        ASSERT_TRUE(WalkTo(ann, kWestOfDoor, 20000, 48.0f)) << Around(ann);
        ASSERT_TRUE(WalkTo(ann, kAtBarDoor, 20000)) << Around(ann);
        ASSERT_TRUE(UseDoorUntilItRises(ann, 0, 520)) << "the bar door rises\n" << server->Output();
    }

    // Presses the use key, looking at (x, y), until a door there rises.
    bool UseDoorUntilItRises(TestClient& c, float x, float y) {
        std::map<int, float> heights;
        for (const EntityState& e : c.LastFrame().entities) {
            heights[e.number] = e.origin[2];
        }
        bool opened = false;
        int since_use = 500;
        return c.PumpUntil(
            [&] {
                server->Pump(0);
                NoteHealth(c);
                c.SendMove(Facing(c, x, y));
                since_use += 20;
                if (since_use >= 500) {
                    c.SendString("+activate");
                    since_use = 0;
                } else if (since_use == 100) {
                    c.SendString("-activate");
                }
                for (const EntityState& e : c.LastFrame().entities) {
                    const auto was = heights.find(e.number);
                    opened = opened || (was != heights.end() && e.number != c.PlayerNumber() + 1 &&
                                        e.origin[2] > was->second + 16);
                }
                return opened;
            },
            30000);
    }

    // Walks toward `to` until the level named `level` is in play.
    bool WalkInto(TestClient& c, const float* to, const std::string& level) {
        return c.PumpUntil(
            [&] {
                server->Pump(0);
                NoteHealth(c);
                UserCommand cmd = Still();
                if (c.LevelName() != level && c.Spawned()) HeadToward(c, to[0], to[1], kWalkPace, cmd);
                c.SendMove(cmd);
                return c.LevelName() == level && c.FramesReceived() > 5;
            },
            40000);
    }

    // From before the open bar door through its entrance into the bar, and
    // out by the bar's south passage back onto the street before the door.
    void ThroughTheBarAndBack(TestClient& c) {
        ASSERT_TRUE(WalkTo(c, kInEntrance, 20000)) << Around(c);
        ASSERT_TRUE(WalkInto(c, kBarEnd, "The bar")) << Around(c) << "\n" << server->Output();
        ASSERT_TRUE(WalkInto(c, kPassageEnd, "Skidrow")) << Around(c) << "\n" << server->Output();
    }

    // Back from the bar, before its door with nothing in hand: he walks past
    // the door man, Lenny, Mona and Betty to the street's far side, alive.
    // He comes back at the spot before the door; the moves he sent on his
    // way out of the bar, which the server may still run after his arrival
    // as the ones it missed meanwhile, can carry him a few steps on.
    void WalkFromTheBarDoor(TestClient& c) {
        const Vector3 back = PlayerOrigin(c);
        EXPECT_LT(std::hypot(back[0] - 0.0f, back[1] - 440.0f), 160.0f) << Around(c);
        EXPECT_EQ(c.LastFrame().ps.weapon_model, 0) << "the bar gave back a weapon it had not put away";
        ASSERT_GT(c.LastFrame().ps.stats[STAT_HEALTH], 0);
        const size_t heard = c.Sounds().size();
        const auto state = [&] {
            return "health " + std::to_string(c.LastFrame().ps.stats[STAT_HEALTH]) + ", " + Around(c) +
                   "; heard:" + LinesSince(c, heard) + "\n" + server->Output();
        };
        for (const float* to : {kWestOfMomo, kBeforeBar, kSouthOfBar, kNearCash}) {
            ASSERT_TRUE(WalkTo(c, to, 40000, 48.0f)) << state();
            ASSERT_GT(c.LastFrame().ps.stats[STAT_HEALTH], 0) << state();
        }
    }

    // The entity numbers of the gang: the characters seen in the yard, from
    // the yard (the street does not see into it).
    std::set<int> Gang(const TestClient& c) const {
        std::set<int> gang;
        for (const EntityState& e : c.LastFrame().entities) {
            if (e.part_count >= 3 && e.number != c.PlayerNumber() + 1 && e.origin[0] > kYardWallX + 16) {
                gang.insert(e.number);
            }
        }
        return gang;
    }

    // The characters standing on the street (west of the yard's wall).
    std::map<int, Vector3> StreetPeople(const TestClient& c) const {
        std::map<int, Vector3> people;
        for (const EntityState& e : c.LastFrame().entities) {
            if (e.part_count >= 3 && e.number != c.PlayerNumber() + 1 && e.origin[0] < kYardWallX) {
                people[e.number] = e.origin;
            }
        }
        return people;
    }

    // The warnings heard since `from` that characters said to a player,
    // with who said them: those of the `speakers` (`theirs`), or those of
    // everyone else. A line between characters plays softly, with its
    // volume sent; one to a player at full volume, without.
    static bool IsWarning(const std::string& file) {
        for (const char* part : {"/warn/", "specific/weapon", "backoff", "pipedown", "outofface"}) {
            if (file.find(part) != std::string::npos) return true;
        }
        return false;
    }
    static std::string WarningsSince(const TestClient& c, size_t from, const std::set<int>& speakers, bool theirs) {
        std::string text;
        const auto& sounds = c.Sounds();
        for (size_t i = from; i < sounds.size(); ++i) {
            const TestSound& s = sounds[i];
            const int who = s.entity_channel >> 3;
            if (s.entity_channel < 0 || who == c.PlayerNumber() + 1) continue;
            const std::string& file = c.ConfigString(CONFIG_SOUNDS + s.index);
            if (IsWarning(file) && !(s.flags & kSoundVolumeSent) && (speakers.count(who) > 0) == theirs) {
                text += " #" + std::to_string(who) + " " + file;
            }
        }
        return text;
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

    // The name of the item the HUD last showed picked up.
    static std::string PickupName(const TestClient& c) {
        return c.ConfigString(c.LastFrame().ps.stats[STAT_PICKUP_NAME]);
    }

    // Whether the player holds the story item of `bit` (the HUD's key items).
    static bool Holds(const TestClient& c, int bit) { return (c.LastFrame().ps.stats[STAT_KEY_ITEMS] & bit) != 0; }

    // Walks toward (x, y) until `done`: the spot itself may be taken by
    // someone standing on it, so now and then he steps aside.
    template <class Done>
    bool WalkUntil(TestClient& c, const float* to, Done done, int timeout_ms = 40000) {
        int step = 0;
        return c.PumpUntil(
            [&] {
                if (done()) return true;
                const int16_t side = (++step / 20) % 4 == 3 ? ((step / 80) % 2 ? 200 : -200) : 0;
                Step(c, to[0], to[1], side, 4.0f);
                return done();
            },
            timeout_ms);
    }

    // Stands still until `done`, reading the server's output.
    template <class Done>
    bool StandUntil(TestClient& c, Done done, int timeout_ms = kConnectMs) {
        return ::StandUntil(
            *server, c, Still(),
            [&] {
                NoteHealth(c);
                return done();
            },
            timeout_ms);
    }

    // Puts the weapon away or brings it out with the holster key until
    // the view shows it `drawn` or not.
    bool Holster(TestClient& c, bool drawn) {
        int since = 3000;
        return c.PumpUntil(
            [&] {
                server->Pump(0);
                c.SendMove(Still());
                since += 20;
                if ((c.LastFrame().ps.weapon_model != 0) != drawn && since >= 3000) {
                    c.SendString("holster");
                    since = 0;
                }
                return (c.LastFrame().ps.weapon_model != 0) == drawn && since >= 1000;
            },
            kConnectMs);
    }

    // With the pistol out, in the yard: shoots at the nearest of the gang
    // in sight (one out of sight is gone after, to where he was last seen)
    // until every one of them has fallen, or the gang has fired at him and
    // `frames` server frames of the fight have passed. False when time runs
    // out or the player dies; `report` tells who still stands.
    bool FightTheGang(TestClient& c, const std::set<int>& gang, size_t from, int frames, std::string* report) {
        std::map<int, Vector3> standing;
        for (int number : gang) {
            const EntityState* e = c.Entity(number);
            standing[number] = e ? e->origin : Vector3{kInTheYard[0], kInTheYard[1], 24.0f};
        }
        const size_t flashes = c.CharacterFlashes().size();
        int until = -1;
        int turn = 0;
        const bool done = c.PumpUntil(
            [&] {
                server->Pump(0);
                NoteHealth(c);
                for (auto it = standing.begin(); it != standing.end();) {
                    it = FellSince(c, it->second, from) ? standing.erase(it) : std::next(it);
                }
                for (size_t i = flashes; i < c.CharacterFlashes().size() && until < 0; ++i) {
                    if (gang.count(c.CharacterFlashes()[i].first)) until = c.LastFrame().number + frames;
                }
                if (standing.empty() || (until >= 0 && c.LastFrame().number >= until)) return true;
                if (c.LastFrame().ps.stats[STAT_HEALTH] <= 0) return false;
                const Vector3 o = PlayerOrigin(c);
                int target = 0;
                float best = 1.0e9f;
                bool seen = false;
                for (auto& [number, at] : standing) {
                    const EntityState* e = c.Entity(number);
                    if (e) at = e->origin;
                    const float d = std::hypot(at[0] - o[0], at[1] - o[1]) - (e ? 1.0e6f : 0.0f);
                    if (d < best) {
                        best = d;
                        target = number;
                        seen = e != nullptr;
                    }
                }
                UserCommand cmd = Still();
                const Vector3 at = standing[target];
                if (seen) {
                    AimAt(c, at, cmd);
                    cmd.buttons = (++turn / 4) % 2 ? kAttackButton : 0;   // press and release
                } else {
                    HeadToward(c, at[0], at[1], kWalkPace, cmd);
                }
                c.SendMove(cmd);
                return false;
            },
            240000);
        if (report) {
            *report = std::to_string(gang.size() - standing.size()) + " of the gang fell; ammo " +
                      std::to_string(c.LastFrame().ps.stats[STAT_AMMO]) + ", clip " +
                      std::to_string(c.LastFrame().ps.stats[STAT_CLIP]) + "; standing:";
            for (const auto& [number, at] : standing) {
                *report += " #" + std::to_string(number) + " at " + std::to_string(at[0]) + " " + std::to_string(at[1]);
            }
        }
        return done && c.LastFrame().ps.stats[STAT_HEALTH] > 0;
    }

    ScratchBase base;
    ServerProcess* server = nullptr;
    int lowest_health = 1000;  // the lowest health seen on the way
    int lamont_number = 0;           // his entity
    float lamont_nearest = 1.0e9f;   // the player's nearest approach to him in his corner
    float lamont_where[2] = {0, 0};  // where the player stood then
    size_t talk_from = 0;   // where the last talk began in the sounds heard
    Talker momo{"momo/", {kMomo[0], kMomo[1]}};
    Talker lenny{"lenny/", {kLenny[0], kLenny[1]}};
};

// A dedicated co-operative server on the street, one player walking its
// story: the help indicator and the journal's new entry, the street's cash
// taken once (walking over the roll again gives nothing more), the door
// man's greeting, price and "go on in" for ten, the unlocked bar door rising
// to the use key and the player walking through into the bar's entrance.
TEST_F(SkidrowProgram, ACoopPlayerPaysMomoAndWalksIntoTheBar) {
    ServerProcess host(base.root, StoryServerArgs("sr1"));
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    TestClient ann("ann");
    ASSERT_TRUE(JoinStoryLevel(host, ann, "ann", Still(), kConnectMs));
    EXPECT_EQ(host.Output().find("Un-matched"), std::string::npos) << host.Output();

    // The help indicator flashes at the episode's first map, and the
    // journal opens at its new entry.
    EXPECT_GT(ann.LastFrame().ps.stats[STAT_HELP_FLASH], 0);
    ann.SendString("help");
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(Still());
            return ann.LastLayout().find("picnote \" new entry\"") != std::string::npos;
        },
        kConnectMs))
        << "journal: " << ann.LastLayout();
    ann.SendString("putaway");

    // The cash roll pays once: over it again, the cash stays.
    const int start_cash = ann.LastFrame().ps.stats[STAT_CASH];
    ASSERT_TRUE(WalkTo(ann, kCash)) << "to the cash";
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(Still());
            return ann.LastFrame().ps.stats[STAT_CASH] > start_cash;
        },
        kConnectMs))
        << "the cash roll is picked up";
    const int with_roll = ann.LastFrame().ps.stats[STAT_CASH];
    ASSERT_TRUE(WalkTo(ann, kNearCash));
    ASSERT_TRUE(WalkTo(ann, kCash));
    ASSERT_TRUE(WalkTo(ann, kNearCash));
    EXPECT_EQ(ann.LastFrame().ps.stats[STAT_CASH], with_roll) << "the roll paid again";

    ASSERT_TRUE(WalkTo(ann, kSouthOfBar)) << Around(ann);
    ASSERT_TRUE(WalkTo(ann, kBeforeBar)) << Around(ann);
    ASSERT_NO_FATAL_FAILURE(PayMomoAndOpenTheDoor(ann));

    // Through the open door into the bar's entrance.
    ASSERT_TRUE(WalkTo(ann, kInEntrance, 20000)) << Around(ann);
    EXPECT_GT(PlayerOrigin(ann)[1], 540.0f);
}

// The bar puts the player's weapon away while he is in it and gives back,
// as he leaves, only what it put away. A player who went in with his pipe
// put away (as every player starts) comes back out through the bar's south
// passage to the street's door with nothing in hand, and nobody on the
// street turns on him while he walks from the door past the door man,
// Lenny, Mona and Betty to the street's far side. The game saved at his
// arrival, loaded, puts him back at the door as he was, his cash and all,
// and the street lets him pass again.
TEST_F(SkidrowProgram, BackFromTheBarThePlayerWalksTheStreetUnharmed) {
    ServerProcess host(base.root, StoryServerArgs("sr1"));
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    auto ann = std::make_unique<TestClient>("ann");
    ASSERT_TRUE(ann->Connect(host.Port(), StoryUserinfo("ann"), kConnectMs)) << ann->Error() << "\n" << host.Output();
    ASSERT_TRUE(ann->PumpUntil(
        [&] {
            host.Pump(0);
            ann->SendMove(Still());
            return ann->FramesReceived() > 5;
        },
        kConnectMs));
    ASSERT_EQ(ann->LastFrame().ps.weapon_model, 0) << "the player starts with nothing in hand";
    // The cash roll pays the cover charge.
    const int start_cash = ann->LastFrame().ps.stats[STAT_CASH];
    ASSERT_TRUE(WalkTo(*ann, kCash)) << Around(*ann);
    ASSERT_TRUE(ann->PumpUntil(
        [&] {
            host.Pump(0);
            ann->SendMove(Still());
            return ann->LastFrame().ps.stats[STAT_CASH] > start_cash;
        },
        kConnectMs))
        << "the cash roll is picked up";
    ASSERT_TRUE(WalkTo(*ann, kSouthOfBar)) << Around(*ann);
    ASSERT_TRUE(WalkTo(*ann, kBeforeBar)) << Around(*ann);
    ASSERT_NO_FATAL_FAILURE(PayMomoAndOpenTheDoor(*ann));

    ASSERT_NO_FATAL_FAILURE(ThroughTheBarAndBack(*ann));
    const int cash = ann->LastFrame().ps.stats[STAT_CASH];
    ASSERT_NO_FATAL_FAILURE(WalkFromTheBarDoor(*ann));

    const size_t from = host.Output().size();
    host.Send("load save0\n");
    ASSERT_TRUE(host.WaitFor("Loading game...", 60, from)) << host.Output();
    // Sent back to sign on: on the channel it has, or anew when the server
    // dropped it.
    const int received = ann->FramesReceived();
    ASSERT_TRUE(ann->PumpUntil([&] { return ann->Disconnected() || ann->FramesReceived() < received; }, kConnectMs))
        << host.Output();
    if (ann->Disconnected()) {
        ann = std::make_unique<TestClient>("ann");
        ASSERT_TRUE(ann->Connect(host.Port(), StoryUserinfo("ann"), kConnectMs))
            << ann->Error() << "\n" << host.Output();
    }
    ASSERT_TRUE(ann->PumpUntil(
        [&] {
            host.Pump(0);
            ann->SendMove(Still());
            return ann->FramesReceived() > 5;
        },
        kConnectMs))
        << host.Output();
    EXPECT_EQ(ann->LastFrame().ps.stats[STAT_CASH], cash) << "the saved game keeps the player's cash";
    ASSERT_NO_FATAL_FAILURE(WalkFromTheBarDoor(*ann));
}

// The story's way on the street, walked as the story asks, with nothing in
// hand: from the start over the cash roll, past the dealer to Lenny's watch,
// up to Lenny, who takes the watch and gives the storeroom key, along the
// north wall into the storeroom and out, back to the door man, paid, into
// the bar and out again, and back to the start the way he came. The
// street's hard man keeps to his own corner away from that way: the player
// never comes within his reach there (200 units, where he counts the
// approaches that end in a fight), and he lives (a stray shot of the street's own
// quarrels may graze him, but nobody fights him).
TEST_F(SkidrowProgram, TheStoryWayToTheBarAndBackKeepsClearOfLamont) {
    ServerProcess host(base.root, StoryServerArgs("sr1"));
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    TestClient ann("ann");
    ASSERT_TRUE(JoinStoryLevel(host, ann, "ann", Still(), kConnectMs));
    ASSERT_EQ(ann.LastFrame().ps.weapon_model, 0) << "the player starts with nothing in hand";
    ASSERT_NO_FATAL_FAILURE(FindNamed(ann, "Lamont", &lamont_number));
    ASSERT_NO_FATAL_FAILURE(FindNamed(ann, "Lenny", &lenny.number));
    // The door man is followed wherever the street's comings and goings
    // take him before he first speaks.
    ASSERT_NO_FATAL_FAILURE(FindNamed(ann, "Momo", &momo.number));
    const int health = ann.LastFrame().ps.stats[STAT_HEALTH];
    lowest_health = health;
    const size_t heard = ann.Sounds().size();
    const auto state = [&] {
        return "health " + std::to_string(ann.LastFrame().ps.stats[STAT_HEALTH]) + " (lowest " +
               std::to_string(lowest_health) + "), Lamont came within " + std::to_string(lamont_nearest) + " at " +
               std::to_string(lamont_where[0]) + " " + std::to_string(lamont_where[1]) + ", " + Around(ann) +
               "; heard:" + LinesSince(ann, heard) + "\n" + host.Output();
    };
    const auto clear = [&] { return lowest_health > 0 && lamont_nearest >= kLamontReach; };

    constexpr float kPastMagicj[2] = {-300, -150};
    constexpr float kWatch[2] = {-200, 100};
    constexpr float kBeforeLenny[2] = {150, 350};
    constexpr float kBeforeStoreroom[2] = {-640, 470};
    constexpr float kInStoreroom[2] = {-640, 600};
    for (const float* to : {kCash, kPastMagicj, kWatch}) {
        ASSERT_TRUE(WalkTo(ann, to)) << state();
        ASSERT_TRUE(clear()) << state();
    }
    ASSERT_TRUE(WalkTo(ann, kBeforeLenny, 40000, 48.0f)) << state();
    ASSERT_TRUE(TalkUntil(ann, lenny, "lenny/key")) << "Lenny gives the key for the watch; " << state();
    ASSERT_TRUE(clear()) << state();
    ASSERT_TRUE(WalkTo(ann, kBeforeStoreroom, 40000, 48.0f)) << state();
    ASSERT_TRUE(WalkTo(ann, kBeforeStoreroom)) << state();
    ASSERT_TRUE(UseDoorUntilItRises(ann, kInStoreroom[0], kInStoreroom[1])) << "the storeroom opens; " << state();
    for (const float* to : {kInStoreroom, kBeforeStoreroom, kBeforeBar}) {
        ASSERT_TRUE(WalkTo(ann, to, 40000, 48.0f)) << state();
        ASSERT_TRUE(clear()) << state();
    }
    ASSERT_NO_FATAL_FAILURE(PayMomoAndOpenTheDoor(ann)) << state();
    ASSERT_TRUE(clear()) << state();
    ASSERT_NO_FATAL_FAILURE(ThroughTheBarAndBack(ann)) << state();
    ASSERT_TRUE(clear()) << state();
    for (const float* to : {kWestOfMomo, kWatch, kPastMagicj, kNearCash}) {
        ASSERT_TRUE(WalkTo(ann, to, 40000, 48.0f)) << state();
        ASSERT_TRUE(clear()) << state();
    }
}

// A player who walks into the bar with a pistol in hand finds it put away,
// and so it stays while he is there: pressing attack, again and again for
// longer than the warning the bar's people give a drawn weapon, fires
// nothing and brings nothing out; nobody warns him and nobody turns on him.
// Back on the street he has his pistol in hand again.
TEST_F(SkidrowProgram, InTheBarAttackNeitherFiresNorBringsOutThePistolPutAway) {
    ServerProcess host(base.root, StoryServerArgs("sr1"));
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    TestClient ann("ann");
    ASSERT_TRUE(JoinStoryLevel(host, ann, "ann", Still(), kConnectMs));
    ann.SendString("give pistol");
    ann.SendString("use pistol");
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(Still());
            return host.Output().find("Pistol ready") != std::string::npos;
        },
        kConnectMs))
        << "the pistol comes out\n" << host.Output();

    host.Send("gamemap bar_sr\n");
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(Still());
            return ann.LevelName() == "The bar" && ann.FramesReceived() > 5;
        },
        40000))
        << host.Output();
    ASSERT_EQ(ann.LastFrame().ps.weapon_model, 0) << "the bar puts the pistol away";
    // In the room, the barkeep before him and the two drinkers to his sides
    // all nearer than a drawn weapon is warned about.
    constexpr float kInTheRoom[2] = {0, -60};
    ASSERT_TRUE(WalkTo(ann, kInTheRoom, 20000)) << Around(ann);

    const size_t from = host.Output().size();
    const size_t flashes = ann.MuzzleFlashes().size();
    const int health = ann.LastFrame().ps.stats[STAT_HEALTH];
    // Eight seconds of the game's time: twice the warning's four.
    const int until = ann.LastFrame().number + 80;
    bool shown = false;
    int turn = 0;
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            UserCommand cmd = Facing(ann, 0, 220);
            cmd.buttons = (++turn / 4) % 2 ? kAttackButton : 0;   // press and release
            ann.SendMove(cmd);
            shown = shown || ann.LastFrame().ps.weapon_model != 0;
            return ann.LastFrame().number >= until;
        },
        120000))
        << host.Output();
    int fired = 0;
    for (size_t i = flashes; i < ann.MuzzleFlashes().size(); ++i) {
        fired += ann.MuzzleFlashes()[i].first == ann.PlayerNumber() + 1;
    }
    const std::string said = host.Output().substr(from);
    EXPECT_EQ(fired, 0) << "the pistol put away fired" << said;
    EXPECT_FALSE(shown) << "the pistol put away came out";
    EXPECT_EQ(said.find("Weapon not holstered"), std::string::npos) << said;
    EXPECT_EQ(ann.LastFrame().ps.stats[STAT_HEALTH], health) << said;

    // Out through the south passage: the street gives the pistol back.
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            UserCommand cmd = Still();
            if (ann.LevelName() != "Skidrow" && ann.Spawned()) {
                HeadToward(ann, kPassageEnd[0], kPassageEnd[1], kWalkPace, cmd);
            }
            ann.SendMove(cmd);
            return ann.LevelName() == "Skidrow" && ann.FramesReceived() > 5 && ann.LastFrame().ps.weapon_model != 0;
        },
        40000))
        << Around(ann) << "\n" << host.Output();
}

// The motorcycle parked on the street's east side: a player who brings a
// battery to it sees the parked bikes go and the bike ride away from the
// first one's place.
TEST_F(SkidrowProgram, WithABatteryThePlayerSeesTheBikeRideAway) {
    ServerProcess host(base.root, StoryServerArgs("sr1"));
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    TestClient ann("ann");
    ASSERT_TRUE(JoinStoryLevel(host, ann, "ann", Still(), kConnectMs));
    // The entity whose second part is `model`, or null.
    const auto with_part = [&](const std::string& model) -> const EntityState* {
        for (const EntityState& e : ann.LastFrame().entities) {
            if (e.part_count > 1 && ann.ConfigString(CONFIG_MODELS + e.parts[0].model_index) == model) {
                return &e;
            }
            if (e.part_count > 1 && ann.ConfigString(CONFIG_MODELS + e.parts[1].model_index) == model) {
                return &e;
            }
        }
        return nullptr;
    };
    constexpr float kSouthOfBikes[2] = {460, -400};
    constexpr float kBeforeBikes[2] = {460, 300};
    constexpr float kAtBike[2] = {460, 390};
    ASSERT_TRUE(WalkTo(ann, kSouthOfBar)) << Around(ann);
    ASSERT_TRUE(WalkTo(ann, kSouthOfBikes)) << Around(ann);
    ASSERT_TRUE(WalkTo(ann, kBeforeBikes)) << Around(ann);
    ASSERT_NE(with_part("models/props/moto/moto.mdx"), nullptr) << "the parked bikes are seen";
    EXPECT_EQ(with_part("models/props/ride/moto.mdx"), nullptr);

    ann.SendString("give Battery");
    // Up to the bike until it rides: its touch hands the view to the
    // cameras, which hold the player where they stand.
    int first_frame = -1;
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            UserCommand cmd = Still();
            if (first_frame < 0) HeadToward(ann, kAtBike[0], kAtBike[1], kWalkPace, cmd);
            ann.SendMove(cmd);
            const EntityState* ride = with_part("models/props/ride/moto.mdx");
            if (!ride) return false;
            if (first_frame < 0) first_frame = ride->frame;
            return ride->frame > first_frame + 5;
        },
        30000))
        << "the bike rides away\n" << host.Output();
    EXPECT_EQ(with_part("models/props/moto/moto.mdx"), nullptr) << "the parked bikes are gone";
}

// The gang's yard behind its wall: a player who walks in with his pistol
// put away and brings it out there is warned and shot at by the gang, and
// nobody on the street warns him nor comes after him into the yard (the
// street's own quarrels go on as they will).
TEST_F(SkidrowProgram, APistolDrawnInTheYardIsTheGangsBusinessAlone) {
    ServerProcess host(base.root, StoryServerArgs("sr1"));
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    TestClient ann("ann");
    ASSERT_TRUE(JoinStoryLevel(host, ann, "ann", Still(), kConnectMs));
    EXPECT_TRUE(Gang(ann).empty()) << "the yard is seen from the street";
    const std::map<int, Vector3> street = StreetPeople(ann);
    ann.SendString("immortal");
    ann.SendString("give pistol");
    ann.SendString("use pistol");
    ASSERT_TRUE(StandUntil(ann, [&] { return host.Output().find("Pistol ready") != std::string::npos; }))
        << host.Output();
    ASSERT_TRUE(Holster(ann, false)) << "the pistol is put away";

    const size_t heard = ann.Sounds().size();
    for (const float* to : {kSouthOfBar, kOnTheWayToTheYard, kBeforeThePassage, kPassageBend, kYardPassageEnd, kInTheYard}) {
        ASSERT_TRUE(WalkTo(ann, to, 40000, 32.0f)) << Around(ann);
    }
    const std::set<int> gang = Gang(ann);
    ASSERT_EQ(gang.size(), kGangSize) << Around(ann);
    const size_t flashes = ann.CharacterFlashes().size();
    ASSERT_TRUE(Holster(ann, true)) << "the pistol comes out";
    // Walked along the wall and back with the pistol out, he would be
    // watched and warned by the street's people near it (Jesus, Lamont)
    // if they saw him.
    for (const float* to : {kAlongTheYardWall, kInTheYard}) {
        ASSERT_TRUE(WalkTo(ann, to, 40000, 32.0f)) << Around(ann);
    }
    // The gang warns and opens fire; the fight goes on for ten seconds of
    // the game's time, the player holding his ground.
    bool shot_at = false;
    int until = -1;
    ASSERT_TRUE(StandUntil(
        ann,
        [&] {
            for (size_t i = flashes; i < ann.CharacterFlashes().size() && !shot_at; ++i) {
                shot_at = gang.count(ann.CharacterFlashes()[i].first) > 0;
            }
            if (shot_at && until < 0) until = ann.LastFrame().number + 100;
            return until >= 0 && ann.LastFrame().number >= until;
        },
        90000))
        << "the gang fires; warnings:" << WarningsSince(ann, heard, gang, true) << "\n" << host.Output();
    EXPECT_NE(WarningsSince(ann, heard, gang, true), "") << "the gang warns";
    EXPECT_EQ(WarningsSince(ann, heard, gang, false), "") << "the street warns";
    for (const auto& [number, was] : street) {
        const EntityState* e = ann.Entity(number);
        if (!e) continue;   // out of the player's sight behind the wall
        EXPECT_LT(e->origin[0], kYardWallX) << "#" << number << " came into the yard";
    }
}

// Skidrow from the start to its end, through the player's own keys: the
// watch picked up, Lenny talked round to his storeroom key, the storeroom
// opened with the use key and its coil taken, the coil traded for the pawn
// shop's pistol there, owned but not drawn on the street and brought out
// in the gang's yard, the gang fought (the player made unhurtable), the
// battery taken, Jesus's word on his battery, and the bike ridden away:
// the cameras show the ride and the next episode's first level loads.
TEST_F(SkidrowProgram, TheStreetIsPlayedToItsEndAndTheBikeRidesIntoPoisonville) {
    const fs::path next = fs::path(BV_OUT_DIR) / "main" / "navdata" / "pv_h.nav";
    ASSERT_TRUE(fs::exists(next)) << "the route file of pv_h is not built";
    fs::create_symlink(next, base.Main() / "navdata" / "pv_h.nav");
    ServerProcess host(base.root, StoryServerArgs("sr1", {"+set", "skill", "0"}));
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    TestClient ann("ann");
    ASSERT_TRUE(JoinStoryLevel(host, ann, "ann", Still(), kConnectMs));
    ASSERT_NO_FATAL_FAILURE(FindNamed(ann, "Lenny", &lenny.number));
    Talker jesus{"jesus/", {400, -200}};
    ASSERT_NO_FATAL_FAILURE(FindNamed(ann, "Jesus", &jesus.number));
    const size_t heard = ann.Sounds().size();
    const auto state = [&] {
        return "health " + std::to_string(ann.LastFrame().ps.stats[STAT_HEALTH]) + " (lowest " +
               std::to_string(lowest_health) + "), " + Around(ann) + "; heard:" + LinesSince(ann, heard) + "\n" +
               host.Output();
    };

    // The watch, and Lenny's key for it.
    constexpr float kPastMagicj[2] = {-300, -150};
    constexpr float kWatch[2] = {-200, 100};
    constexpr float kBeforeLenny[2] = {150, 350};
    for (const float* to : {kCash, kPastMagicj}) {
        ASSERT_TRUE(WalkTo(ann, to)) << state();
    }
    ASSERT_TRUE(WalkUntil(ann, kWatch, [&] { return Holds(ann, kWatchHeld); })) << state();
    ASSERT_TRUE(WalkTo(ann, kBeforeLenny, 40000, 48.0f)) << state();
    ASSERT_TRUE(TalkUntil(ann, lenny, "lenny/key")) << "Lenny gives the key for the watch; " << state();
    ASSERT_TRUE(StandUntil(ann, [&] { return !Holds(ann, kWatchHeld); })) << "Lenny takes the watch; " << state();

    // The storeroom: its door rises to the use key and stays up; inside
    // lies the coil.
    constexpr float kBeforeStoreroom[2] = {-640, 470};
    constexpr float kInStoreroom[2] = {-640, 600};
    ASSERT_TRUE(WalkTo(ann, kBeforeStoreroom, 40000, 48.0f)) << state();
    ASSERT_TRUE(WalkTo(ann, kBeforeStoreroom)) << state();
    float shut = 0;
    const int door = UseUntilADoorRises(host, ann, Still(), kInStoreroom[0], kInStoreroom[1], &shut);
    ASSERT_NE(door, 0) << "the storeroom opens; " << state();
    ASSERT_TRUE(WalkTo(ann, kInStoreroom)) << state();
    ASSERT_TRUE(WalkUntil(ann, kCoil, [&] { return Holds(ann, kCoilHeld); })) << state();
    constexpr float kStoreroomBullets[2] = {-600, 650};
    ASSERT_TRUE(WalkTo(ann, kStoreroomBullets)) << state();
    ASSERT_TRUE(WalkTo(ann, kBeforeStoreroom)) << state();
    ASSERT_NE(ann.Entity(door), nullptr);
    EXPECT_GT(ann.Entity(door)->origin[2], shut + 100) << "the storeroom door stays open behind the player";

    // The pawn shop: the dealer takes the coil for his pistol; the exit
    // row of his menu leads back to the street.
    constexpr float kPawnDoor[2] = {140, -470};
    constexpr float kPawnEnd[2] = {140, -630};
    for (const float* to : {kBeforeBar, kSouthOfBar, kPawnDoor}) {
        ASSERT_TRUE(WalkTo(ann, to, 40000, 48.0f)) << state();
    }
    ASSERT_TRUE(WalkTo(ann, kPawnDoor)) << state();
    ASSERT_TRUE(WalkInto(ann, kPawnEnd, "Skidrow pawn shop")) << state();
    const size_t in_shop = ann.Sounds().size();
    ASSERT_TRUE(StandUntil(ann, [&] { return HeardCount(ann, "pawnomatic/coil3", in_shop) > 0; }, 30000))
        << "the dealer trades; " << state();
    ASSERT_TRUE(StandUntil(ann, [&] { return PickupName(ann) == "Pistol"; }, 30000)) << PickupName(ann) << state();
    EXPECT_FALSE(Holds(ann, kCoilHeld)) << "the dealer took the coil";
    const auto press = [&](const std::string& word) {
        const int before = HeardCount(ann, "pawnomatic/menu.wav");
        int since = 1000;
        return StandUntil(
            ann,
            [&] {
                since += 20;
                if (since >= 700) {
                    ann.SendString(word);
                    since = 0;
                }
                return HeardCount(ann, "pawnomatic/menu.wav") > before;
            },
            30000);
    };
    for (int row = 1; row < 8; ++row) {
        ASSERT_TRUE(press("downarrow")) << "row " << row << "; " << state();
    }
    ASSERT_TRUE(press("invuse")) << state();
    ASSERT_TRUE(StandUntil(ann, [&] { return ann.LevelName() == "Skidrow" && ann.FramesReceived() > 5; }, 40000))
        << "out of the shop; " << state();

    // Back on the street nothing is in his hand and nothing shows in his
    // view: the dealer's pistol is owned, not drawn, and no one warns him
    // of a weapon while he stands at the shop's door for 20 s of the
    // game's time. A weapon comes out only in the gang's yard.
    const size_t on_street = ann.Sounds().size();
    const int stood = ann.LastFrame().number + 200;
    bool shown = false;
    ASSERT_TRUE(StandUntil(ann, [&] {
        shown = shown || ann.LastFrame().ps.weapon_model != 0;
        return ann.LastFrame().number >= stood;
    }, 40000)) << state();
    EXPECT_FALSE(shown) << "a weapon showed in his view on the street";
    EXPECT_EQ(WarningsSince(ann, on_street, {}, false), "") << "the street warns of a weapon he has not drawn";
    ASSERT_TRUE(Holster(ann, false)) << state();
    for (const float* to : {kOnTheWayToTheYard, kBeforeThePassage, kPassageBend, kYardPassageEnd, kInTheYard}) {
        ASSERT_TRUE(WalkTo(ann, to, 40000, 32.0f)) << state();
    }
    const std::set<int> gang = Gang(ann);
    ASSERT_EQ(gang.size(), kGangSize) << state();
    ann.SendString("immortal");
    ASSERT_TRUE(StandUntil(ann, [&] { return ann.AllPrints().find("Immortal ON") != std::string::npos; }))
        << ann.AllPrints();
    const size_t fight = ann.Sounds().size();
    // The dealer's pistol, chosen by its weapon key, comes out.
    int since_key = 3000;
    ASSERT_TRUE(StandUntil(ann, [&] {
        since_key += 20;
        const int model = ann.LastFrame().ps.weapon_model;
        if (model == 0 && since_key >= 3000) {
            ann.SendString("use pistol");
            since_key = 0;
        }
        return model != 0 && ann.ConfigString(CONFIG_MODELS + model).find("pistol") != std::string::npos;
    })) << "the pistol comes out; " << state();
    // The fight: the gang's shots and his own for thirty seconds of the
    // game's time (or until the gang has fallen).
    std::string fought;
    ASSERT_TRUE(FightTheGang(ann, gang, fight, 300, &fought)) << "the gang fights; " << fought << "; " << state();
    RecordProperty("yard_fight", fought);
    EXPECT_EQ(WarningsSince(ann, fight, gang, false), "") << "the street warns of the pistol in the yard";

    // The battery, the pistol away, and back past Jesus to the bike.
    constexpr float kYardNorth[2] = {900, 300};
    constexpr float kOnTheWayToTheBike[2] = {250, 100};
    constexpr float kBeforeTheBike[2] = {250, 300};
    constexpr float kAtTheBike[2] = {460, 400};
    ASSERT_TRUE(WalkTo(ann, kYardNorth, 40000, 32.0f)) << state();
    ASSERT_TRUE(WalkUntil(ann, kBattery, [&] { return Holds(ann, kBatteryHeld); })) << state();
    ASSERT_TRUE(Holster(ann, false)) << state();
    const size_t back = ann.Sounds().size();
    for (const float* to : {kYardPassageEnd, kPassageBend, kBeforeThePassage}) {
        ASSERT_TRUE(WalkTo(ann, to, 40000, 32.0f)) << state();
    }
    // Before Jesus, wherever the fight's noise took him and whichever way
    // he faces, until he has seen his battery.
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            Follow(ann, jesus);
            NoteHealth(ann);
            UserCommand cmd = Still();
            const Vector3 o = PlayerOrigin(ann);
            const EntityState* e = ann.Entity(jesus.number);
            const float yaw = e ? e->angles[1] * 3.14159265f / 180.0f : 0.0f;
            const float before[2] = {jesus.at[0] + 100.0f * std::cos(yaw), jesus.at[1] + 100.0f * std::sin(yaw)};
            if (std::hypot(before[0] - o[0], before[1] - o[1]) > 24.0f) {
                HeadToward(ann, before[0], before[1], kWalkPace, cmd);
            } else {
                FaceToward(ann, jesus.at[0], jesus.at[1], cmd);
            }
            ann.SendMove(cmd);
            return HeardCount(ann, "jesus/battery", back) > 0;
        },
        60000))
        << "Jesus sees his battery; Jesus #" << jesus.number << " at " << jesus.at[0] << " " << jesus.at[1] << "; "
        << state();
    for (const float* to : {kOnTheWayToTheBike, kBeforeTheBike}) {
        ASSERT_TRUE(WalkTo(ann, to, 40000, 32.0f)) << state();
    }

    // The ride: the cameras hold the view on the bike riding off, and the
    // next episode begins.
    bool held = false;
    int ride_frames = 0;
    int last_ride_frame = -1;
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            UserCommand cmd = Still();
            if (ann.LevelName() == "Skidrow" && !held) HeadToward(ann, kAtTheBike[0], kAtTheBike[1], kWalkPace, cmd);
            ann.SendMove(cmd);
            if (ann.LevelName() == "Skidrow") {
                held = held || ann.LastFrame().ps.stats[STAT_CINEMATIC] != 0;
                for (const EntityState& e : ann.LastFrame().entities) {
                    if (e.part_count > 1 &&
                        ann.ConfigString(CONFIG_MODELS + e.parts[1].model_index) == "models/props/ride/moto.mdx" &&
                        e.frame != last_ride_frame) {
                        last_ride_frame = e.frame;
                        ++ride_frames;
                    }
                }
            }
            return ann.LevelName() == "Louie's yard" && ann.FramesReceived() > 5;
        },
        90000))
        << "on to Poisonville; " << state();
    EXPECT_TRUE(held) << "the cameras held the view";
    EXPECT_GT(ride_frames, 50) << "the bike was seen riding away";
    EXPECT_EQ(ann.ConfigString(CONFIG_MODELS + 1), "maps/pv_h.bsp");
}

TEST_F(SkidrowProgram, TwoPlayersShareTheStreetInCoop) {
    ServerProcess host(base.root, {"+set", "coop", "1", "+set", "maxclients", "2", "+map", "sr1"});
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    TestClient ann("ann");
    TestClient bob("bob");
    ASSERT_TRUE(ann.Connect(host.Port(), StoryUserinfo("ann"), kConnectMs)) << ann.Error() << "\n" << host.Output();
    ASSERT_TRUE(bob.Connect(host.Port(), StoryUserinfo("bob"), kConnectMs)) << bob.Error() << "\n" << host.Output();
    ASSERT_TRUE(bob.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(Still());
            ann.Pump(0);
            bob.SendMove(Still());
            int people = 0;
            for (const EntityState& e : bob.LastFrame().entities) {
                people += e.part_count >= 3;
            }
            return people >= 20 && ann.Spawned();
        },
        kConnectMs))
        << "the story characters stand on the street\n" << host.Output();
    EXPECT_EQ(bob.LevelName(), "Skidrow");
}

TEST_F(SkidrowProgram, DeathmatchRefusesTheStreet) {
    // On a free port: the default one may be held by another server.
    const ProgramResult r = RunProgram(base.root, {"+set", "dedicated", "1", "+set", "hostport", std::to_string(FreeUdpPort()),
                                              "+set", "deathmatch", "1", "+map", "sr1", "+wait", "+quit"});
    EXPECT_NE(r.output.find("Cannot play this map in DEATHMATCH mode."), std::string::npos) << r.output;
}

}  // namespace
