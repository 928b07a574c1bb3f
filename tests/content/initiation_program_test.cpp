// The Jokers' initiation in Radiocity (content/maps/rc1.map), played by the
// real program and game library on a dedicated co-operative server on the
// easiest skill, the player hurt like any player. With only the pipe he
// crosses the initiation line towards the tunnels, is told that shooting is
// out, and fights the three Tunnel Freaks, turning to each and swinging
// through his keys: the gang hears no shot, and Butch takes him in for
// nothing, Patrick with him. A pipe's blow on a wall is no shot either; one
// pistol shot past the line is heard, and Butch then names his price: with
// the hall's cash the player pays five hundred and is in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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
constexpr int kEventMs = 20000;
constexpr uint8_t kHallLight = 150;
constexpr uint8_t kAttackButton = 1;

// Places in the hall: past the initiation line (x 256..288, the tunnels to
// the east), by the south wall past it, the cash roll and the way to it
// clear of the Jokers, and Butch and Patrick.
constexpr float kPastTheLine[2] = {400, 0};
constexpr float kBySouthWall[2] = {400, -624};
constexpr float kTowardTheCash[2] = {-250, -150};
constexpr float kCash[2] = {-200, -500};
constexpr float kButch[2] = {100, -300};
constexpr float kPatrick[2] = {100, 300};
constexpr float kBeforeButch[2] = {0, -200};
constexpr int kJoinPrice = 500;
// The Tunnel Freaks where they wait.
constexpr float kFreaks[3][2] = {{800, -300}, {800, 0}, {800, 300}};

// The pipe reaches 48 units from the eye: the player swings once the
// Freak stands this near (origin to origin, level).
constexpr float kSwingRange = 56.0f;
// The fight is over within a minute of the game (server frames; it takes
// some ten seconds).
constexpr int kFightFrames = 600;
// The gang looks for shots every server frame: a shot is heard within a
// few; a blow that is no shot stays unheard this long.
constexpr int kHearingFrames = 30;
// The talk key is pressed every 4 s; a character whose middle lies this near
// the line to the one spoken to stands in the view's way (a character is 32
// units wide, and the view's line has some play).
constexpr int kTalkEveryMs = 4000;
constexpr float kInTheWay = 28.0f;

UserCommand Still() { return StillMove(kHallLight); }

// Where the characters and the player stand (for failure messages).
std::string Positions(const TestClient& c) {
    std::string text;
    for (const EntityState& e : c.LastFrame().entities) {
        if (e.part_count >= 1) {
            text += " " + std::to_string(e.number) + "@(" + std::to_string(static_cast<int>(e.origin[0])) + "," +
                    std::to_string(static_cast<int>(e.origin[1])) + ")";
        }
    }
    return text;
}

// Whether the character `number` cried out in death since the sound `from`.
bool DiedSince(const TestClient& c, int number, size_t from) {
    const auto& sounds = c.Sounds();
    for (size_t i = from; i < sounds.size(); ++i) {
        if (sounds[i].entity_channel >= 0 && (sounds[i].entity_channel >> 3) == number &&
            c.ConfigString(CONFIG_SOUNDS + sounds[i].index).find("death") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Every sound since `from` (for failure messages).
std::string SoundsSince(const TestClient& c, size_t from) {
    std::string text;
    for (size_t i = from; i < c.Sounds().size(); ++i) text += " " + c.ConfigString(CONFIG_SOUNDS + c.Sounds()[i].index);
    return text;
}

int Health(const TestClient& c) { return c.LastFrame().ps.stats[STAT_HEALTH]; }

// Both leaders follow the player (the HUD shows two followers).
bool BothFollow(const TestClient& c) {
    return c.LastFrame().ps.stats[STAT_FOLLOWER1_HEALTH] > 0 && c.LastFrame().ps.stats[STAT_FOLLOWER2_HEALTH] > 0;
}

class InitiationProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(PrepareStoryLevel(base, "rc1")); }

    Walk Walking() { return StoryWalk(server, Still()); }

    bool WaitFor(TestClient& c, const std::function<bool()>& done, int timeout_ms = kEventMs) {
        return StandUntil(*server, c, Still(), done, timeout_ms);
    }

    // Stands still for `frames` server frames.
    bool StandFrames(TestClient& c, int frames) {
        const int until = c.LastFrame().number + frames;
        return WaitFor(c, [&] { return c.LastFrame().number >= until; }, 3 * frames * 100 + kEventMs);
    }

    // Draws the weapon `name` by its key's command and waits until it is
    // held up.
    bool Draw(TestClient& c, const std::string& name) {
        const int model = c.LastFrame().ps.weapon_model;
        c.SendString("use " + name);
        return WaitFor(c, [&] { return c.LastFrame().ps.weapon_model != 0 && c.LastFrame().ps.weapon_model != model; });
    }

    // Faces Butch and presses the talk key every 4 s until `done`. The key
    // speaks to whoever the view meets first: while another Joker stands in
    // the line to Butch, the player steps aside from him instead.
    bool AskButchUntil(TestClient& c, const std::function<bool()>& done, int timeout_ms = 40000) {
        int since_key = kTalkEveryMs;
        return c.PumpUntil(
            [&] {
                server->Pump(0);
                UserCommand cmd = Still();
                bool clear = false;
                if (const EntityState* butch = c.Entity(butch_number)) {
                    AimAt(c, {butch->origin[0], butch->origin[1], butch->origin[2] + 16.0f}, cmd);
                    const float side = SideOfTheOneInTheWay(c, *butch);
                    clear = side == 0.0f;
                    // Away from him: right (positive) when he stands to the left.
                    if (!clear) cmd.side_move = static_cast<int16_t>(side > 0.0f ? 200 : -200);
                }
                c.SendMove(cmd);
                since_key += 20;
                if (clear && since_key >= kTalkEveryMs) {
                    c.SendString("key1");
                    since_key = 0;
                }
                return done();
            },
            timeout_ms);
    }

    // Whether a character other than `butch` stands in the line from the
    // player to him, nearer than he is: 0 when none does, else positive when
    // the nearest such stands to the line's left, negative to its right.
    static float SideOfTheOneInTheWay(const TestClient& c, const EntityState& butch) {
        const Vector3 o = PlayerOrigin(c);
        const float dx = butch.origin[0] - o[0], dy = butch.origin[1] - o[1];
        const float length = std::hypot(dx, dy);
        if (length < 1.0f) return 0.0f;
        float nearest = length, side = 0.0f;
        for (const EntityState& e : c.LastFrame().entities) {
            if (e.part_count < 1 || e.number == butch.number) continue;
            const float ex = e.origin[0] - o[0], ey = e.origin[1] - o[1];
            const float along = (ex * dx + ey * dy) / length;
            const float across = (dx * ey - dy * ex) / length;   // left of the line: positive
            if (along < 1.0f || along >= nearest || std::abs(across) > kInTheWay) continue;
            nearest = along;
            side = across >= 0.0f ? 1.0f : -1.0f;
        }
        return side;
    }

    // With the pipe in hand: goes for the nearest Freak still standing and,
    // once he is in reach, turns to his chest and swings (the attack key
    // pressed and released; the pipe swings no faster than it allows),
    // until all of them have died. False when the player dies or the fight
    // outlasts kFightFrames; `report` tells who still stands.
    bool FightWithThePipe(TestClient& c, std::string* report) {
        std::map<int, Vector3> standing = freaks;
        const size_t from = c.Sounds().size();
        const int until = c.LastFrame().number + kFightFrames;
        const int pipe = c.LastFrame().ps.weapon_model;
        int turn = 0;
        const bool done = c.PumpUntil(
            [&] {
                server->Pump(0);
                lowest_health = std::min(lowest_health, Health(c));
                if (Health(c) > 0 && c.LastFrame().ps.weapon_model != pipe) other_weapon = true;
                for (auto it = standing.begin(); it != standing.end();) {
                    it = DiedSince(c, it->first, from) ? standing.erase(it) : std::next(it);
                }
                if (standing.empty() || Health(c) <= 0 || c.LastFrame().number >= until) return true;
                const Vector3 o = PlayerOrigin(c);
                int target = 0;
                float best = 1.0e9f;
                for (auto& [number, at] : standing) {
                    if (const EntityState* e = c.Entity(number)) at = e->origin;
                    const float d = std::hypot(at[0] - o[0], at[1] - o[1]);
                    if (d < best) {
                        best = d;
                        target = number;
                    }
                }
                const Vector3 at = standing[target];
                UserCommand cmd = Still();
                if (best > kSwingRange) {
                    HeadToward(c, at[0], at[1], kWalkPace, cmd);
                }
                AimAt(c, {at[0], at[1], at[2] + 12.0f}, cmd);
                if (best <= kSwingRange + 32.0f) {
                    cmd.buttons = (++turn / 4) % 2 ? kAttackButton : 0;
                }
                c.SendMove(cmd);
                return false;
            },
            3 * kFightFrames * 100);
        *report = std::to_string(freaks.size() - standing.size()) + " of 3 Freaks died; health " +
                  std::to_string(Health(c)) + " (lowest " + std::to_string(lowest_health) + "); standing:";
        for (const auto& [number, at] : standing) {
            *report += " #" + std::to_string(number) + " at " + std::to_string(static_cast<int>(at[0])) + " " +
                       std::to_string(static_cast<int>(at[1]));
        }
        if (other_weapon) *report += "; another weapon came to hand";
        return done && standing.empty() && Health(c) > 0 && !other_weapon;
    }

    // Joins the level `host` runs; finds the leaders and the Freaks.
    void Start(ServerProcess& host, TestClient& c) {
        server = &host;
        ASSERT_TRUE(host.Ready()) << host.Output();
        ASSERT_TRUE(JoinStoryLevel(host, c, c.Name(), Still(), kConnectMs));
        ASSERT_TRUE(WaitFor(c, [&] {
            return CharacterAt(c, kButch[0], kButch[1]) && CharacterAt(c, kPatrick[0], kPatrick[1]) &&
                   CharacterAt(c, kFreaks[0][0], kFreaks[0][1]) && CharacterAt(c, kFreaks[1][0], kFreaks[1][1]) &&
                   CharacterAt(c, kFreaks[2][0], kFreaks[2][1]);
        })) << "the leaders and the Freaks are seen;" << Positions(c);
        butch_number = CharacterAt(c, kButch[0], kButch[1])->number;
        for (const auto& spot : kFreaks) {
            const EntityState* freak = CharacterAt(c, spot[0], spot[1]);
            freaks[freak->number] = freak->origin;
        }
        ASSERT_EQ(freaks.size(), 3u) << Positions(c);
    }

    // Across the line: told once that shooting is out.
    void CrossTheLine(TestClient& c) {
        ASSERT_TRUE(WalkTo(c, kPastTheLine[0], kPastTheLine[1], Walking()));
        ASSERT_TRUE(WaitFor(c, [&] { return HeardCount(c, "butch/noshooting") > 0; }))
            << "heard:" << LinesSince(c) << "\n" << server->Output();
    }

    bool Heard() const { return server->Output().find("Hey! We heard that") != std::string::npos; }

    ScratchBase base;
    ServerProcess* server = nullptr;
    int butch_number = -1;
    std::map<int, Vector3> freaks;
    int lowest_health = 1000;
    bool other_weapon = false;   // the fight put something else than the pipe in hand
};

TEST_F(InitiationProgram, ThreeFreaksKilledWithThePipeAndBothLeadersJoinForNothing) {
    ServerProcess host(base.root, StoryServerArgs("rc1", {"+set", "skill", "0"}));
    TestClient ann("ann");
    ASSERT_NO_FATAL_FAILURE(Start(host, ann));
    const int cash = ann.LastFrame().ps.stats[STAT_CASH];
    ASSERT_TRUE(Draw(ann, "pipe")) << "the pipe the player starts with";
    ASSERT_NO_FATAL_FAILURE(CrossTheLine(ann));

    std::string fought;
    const int start = ann.LastFrame().number;
    const bool won = FightWithThePipe(ann, &fought);
    fought += "; " + std::to_string(ann.LastFrame().number - start) + " frames";
    RecordProperty("pipe_fight", fought);
    ASSERT_TRUE(won) << fought << "\nheard:" << LinesSince(ann) << "\n" << host.Output();
    EXPECT_FALSE(Heard()) << "the pipe is no gun\n" << host.Output();
    EXPECT_EQ(HeardCount(ann, "hearshooting"), 0) << LinesSince(ann);

    // Back to Butch, the pipe put away: his welcome, and both leaders follow.
    ann.SendString("holster");
    ASSERT_TRUE(WalkTo(ann, kBeforeButch[0], kBeforeButch[1], Walking()))
        << PlayerOrigin(ann)[0] << " " << PlayerOrigin(ann)[1] << Positions(ann);
    ASSERT_TRUE(AskButchUntil(ann, [&] { return HeardCount(ann, "butch/nice") > 0; }))
        << "heard:" << LinesSince(ann) << "\n" << host.Output();
    EXPECT_TRUE(WaitFor(ann, [&] { return BothFollow(ann); })) << "Butch and Patrick follow";
    EXPECT_EQ(HeardCount(ann, "butch/special2") + HeardCount(ann, "butch/gun"), 0) << LinesSince(ann);
    EXPECT_EQ(ann.LastFrame().ps.stats[STAT_CASH], cash) << "joined for nothing";
}

TEST_F(InitiationProgram, APipeBlowIsNoShotButOnePistolShotCostsFiveHundred) {
    ServerProcess host(base.root, StoryServerArgs("rc1", {"+set", "skill", "0", "+set", "cheats", "1"}));
    TestClient ann("ann");
    ASSERT_NO_FATAL_FAILURE(Start(host, ann));
    ASSERT_TRUE(Draw(ann, "pipe"));
    ASSERT_NO_FATAL_FAILURE(CrossTheLine(ann));

    // A blow on the south wall past the line: unheard.
    ASSERT_TRUE(WalkTo(ann, kBySouthWall[0], kBySouthWall[1], Walking()));
    const size_t before_blow = ann.Sounds().size();
    int turn = 0;
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            UserCommand swing = Still();
            FaceToward(ann, kBySouthWall[0], -700.0f, swing);
            swing.buttons = (++turn / 4) % 2 ? kAttackButton : 0;
            ann.SendMove(swing);
            return HeardCount(ann, "melee/pipehit", before_blow) > 0;
        },
        kEventMs))
        << "the pipe hits the wall; at " << PlayerOrigin(ann)[0] << " " << PlayerOrigin(ann)[1] << ", weapon "
        << ann.LastFrame().ps.weapon_model << ", sounds:" << SoundsSince(ann, before_blow) << "\n" << host.Output();
    ASSERT_TRUE(StandFrames(ann, kHearingFrames));
    EXPECT_FALSE(Heard()) << "a pipe's blow is no shot\n" << host.Output();
    EXPECT_EQ(HeardCount(ann, "hearshooting"), 0) << LinesSince(ann);

    // One pistol shot into the ceiling: attack held until its flash comes back.
    ann.SendString("give pistol");
    ann.SendString("give bullets");
    ASSERT_TRUE(Draw(ann, "pistol"));
    const size_t flashes = ann.MuzzleFlashes().size();
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            UserCommand fire = Still();
            fire.angles[0] = MoveAngle(ann, 0, -80.0f);
            fire.buttons = kAttackButton;
            ann.SendMove(fire);
            return ann.MuzzleFlashes().size() > flashes;
        },
        kEventMs))
        << host.Output();
    EXPECT_TRUE(WaitFor(ann, [&] { return Heard() && HeardCount(ann, "butch/hearshooting") > 0; }))
        << "the gang hears the shot; heard:" << LinesSince(ann) << "\n" << host.Output();
    ann.SendString("holster");

    // The hall's cash, then Butch: his gun line, his price, and the pay.
    const int start_cash = ann.LastFrame().ps.stats[STAT_CASH];
    ASSERT_TRUE(WalkTo(ann, kTowardTheCash[0], kTowardTheCash[1], Walking()));
    ASSERT_TRUE(WalkTo(ann, kCash[0], kCash[1], Walking()));
    ASSERT_TRUE(WaitFor(ann, [&] { return ann.LastFrame().ps.stats[STAT_CASH] > start_cash; }))
        << "the cash roll is picked up";
    const int cash = ann.LastFrame().ps.stats[STAT_CASH];
    ASSERT_GE(cash, kJoinPrice);
    ASSERT_TRUE(WalkTo(ann, kTowardTheCash[0], kTowardTheCash[1], Walking()));
    ASSERT_TRUE(WalkTo(ann, kBeforeButch[0], kBeforeButch[1], Walking()))
        << PlayerOrigin(ann)[0] << " " << PlayerOrigin(ann)[1] << "\n" << host.Output();

    ASSERT_TRUE(AskButchUntil(ann, [&] { return HeardCount(ann, "butch/gun") > 0; }))
        << "heard:" << LinesSince(ann) << "\nat" << Positions(ann) << " ann " << PlayerOrigin(ann)[0] << " "
        << PlayerOrigin(ann)[1] << "\n" << host.Output();
    ASSERT_TRUE(AskButchUntil(ann, [&] { return HeardCount(ann, "butch/special2") > 0; }))
        << "heard:" << LinesSince(ann) << "\n" << host.Output();
    EXPECT_EQ(HeardCount(ann, "butch/nice"), 0) << "no free welcome after a shot";
    ASSERT_TRUE(AskButchUntil(ann, [&] { return ann.LastFrame().ps.stats[STAT_CASH] == cash - kJoinPrice; }))
        << "five hundred paid; cash " << ann.LastFrame().ps.stats[STAT_CASH] << "\nheard:" << LinesSince(ann)
        << "\n" << host.Output();
    EXPECT_TRUE(WaitFor(ann, [&] { return BothFollow(ann); })) << "Butch and Patrick follow";
}

}  // namespace
