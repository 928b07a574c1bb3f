// Poisonville's yard played by the real program and game library: on a
// dedicated co-operative server a player picks up the yard's cash, talks to
// the bar's door man until he greets, names the cover charge and, after a
// yes, takes ten; the bar door then opens to the use key, the passage
// behind it leads into the bar, and the bar's way out leads back to the
// yard before the door, which stays open.
// Yolanda, paid ten through the talk keys once a specialist is hired, walks
// to her spot west of the guards' turf and dances there; the guards come to
// her and stay, and the player crosses their turf unharmed. The player who
// follows her sees the captions of her song and of the first guard's word
// to her, and talked to at her spot she answers and dances on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "game/base/player_stats.h"
#include "support/movement.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/story_level.h"
#include "support/test_client.h"

namespace {

constexpr int kConnectMs = 20000;
constexpr uint8_t kYardLight = 150;

// Places in the yard (content/maps/pv_h.map) and the bar (bar_pv.map).
constexpr float kCash[2] = {-820, -520};
constexpr float kWestOfYolanda[2] = {-700, 150};
constexpr float kEastOfYolanda[2] = {400, 150};
constexpr float kBeforeBar[2] = {624, 560};
constexpr float kAtBarDoor[2] = {624, 700};
constexpr float kPassageEnd[2] = {624, 960};
constexpr float kMomo[2] = {744, 672};
constexpr float kBarWayOut[2] = {0, -520};
constexpr float kBarStart[2] = {0, -300};
constexpr float kLouie[2] = {-600, 500};
constexpr float kFingers[2] = {-400, 500};
constexpr float kYolanda[2] = {0, -150};
constexpr float kNearYolanda[2] = {-60, -40};
constexpr float kAfraid[2] = {120, -520};     // her spot, west of the turf
constexpr float kAboveAfraid[2] = {120, -330};
// Server frames (10 a second) watched after a talk: she would have turned
// to the player and walked well off by then.
constexpr int kAfterTalkFrames = 50;
constexpr float kFirstGuard[2] = {650, -560};
constexpr float kSecondGuard[2] = {450, -660};
// The guards' turf is the yard south of y -300 and east of x 200; the way
// across it passes close to where the first guard stands watch.
constexpr float kAboveTurf[2] = {760, -200};
constexpr float kAcrossTurf[2] = {760, -720};
// The first guard stands with her once this near her spot, and the second
// with him once this near him (they stop short of their goals and then
// only face them).
constexpr float kGuardNear = 200.0f;
constexpr float kFollowerNear = 256.0f;
// The player follows her this near, from the west of the turf.
constexpr float kFollowNear = 150.0f;
// Her dance's frames (her job walk).
constexpr int kDanceFirst = 355;
constexpr int kDanceLast = 361;
// The captions of her song as she starts, and of the first guard's word.
constexpr const char* kSongCaption = "<Yolanda> Hey, boys! Look what I'm shakin'!";
constexpr const char* kCueCaption = "<Moose> What do you say, sugar?";

std::string Where(const TestClient& c) {
    const Vector3 o = PlayerOrigin(c);
    return "player at " + std::to_string(o[0]) + " " + std::to_string(o[1]) + " on '" + c.LevelName() + "'";
}

float Apart(const EntityState* e, const float spot[2]) {
    return e ? std::hypot(e->origin[0] - spot[0], e->origin[1] - spot[1]) : 1e9f;
}

// The first guard with her at her spot; the second gone after him, off
// his own post toward her.
bool GuardsWithHer(const TestClient& c, int first, int second) {
    const EntityState* one = c.Entity(first);
    const EntityState* two = c.Entity(second);
    const float post = std::hypot(kSecondGuard[0] - kAfraid[0], kSecondGuard[1] - kAfraid[1]);
    return one && two && Apart(one, kAfraid) < kGuardNear && Apart(two, kAfraid) < post - 64.0f &&
           std::hypot(one->origin[0] - two->origin[0], one->origin[1] - two->origin[1]) < kFollowerNear;
}

std::string At(const TestClient& c, const char* who, int number) {
    const EntityState* e = c.Entity(number);
    if (!e) return std::string(" ") + who + " unseen;";
    return std::string(" ") + who + " at " + std::to_string(e->origin[0]) + " " + std::to_string(e->origin[1]) + ";";
}

class PoisonvilleProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(PrepareStoryLevel(base, "pv_h")); }

    // A walk that reads the server's output on the way.
    Walk Walking(int timeout_ms = 40000, float near = 16.0f) {
        return StoryWalk(server, StillMove(kYardLight), timeout_ms, near);
    }

    // Talks to the door man until a line whose file holds `line` is heard
    // (since `from`, by default from now). He answers a talk key 1.6 to
    // 2.4 s after the player's line; the key is pressed again only after
    // 8 s, well after each answer. The player keeps close to him, facing
    // him, so the key is his.
    bool TalkUntil(TestClient& c, const std::string& line, size_t from = SIZE_MAX, int timeout_ms = 90000) {
        if (from == SIZE_MAX) from = c.Sounds().size();
        talk_from = from;
        int since_key = 8000;
        return c.PumpUntil(
            [&] {
                server->Pump(0);
                TalkStep(c, kMomo[0], kMomo[1], StillMove(kYardLight), since_key);
                return HeardCount(c, line, from) > 0;
            },
            timeout_ms);
    }

    // Walks toward (x, y) until the level changes under the player (true),
    // or he stands there, or the time is up (false).
    bool WalkOut(TestClient& c, float x, float y) {
        const int spawns = c.SpawnCount();
        const Walk w = Walking();
        for (int t = 0; t < 20000; t += 50) {
            if (c.SpawnCount() != spawns) return true;
            if (!StepToward(c, x, y, w)) break;
        }
        return c.PumpUntil([&] { return c.SpawnCount() != spawns; }, 20000);
    }

    // Stands still until the client has begun a level whose name is `name`.
    bool Arrive(TestClient& c, int spawn_count, const std::string& name) {
        return c.PumpUntil(
            [&] {
                server->Pump(0);
                c.SendMove(StillMove(kYardLight));
                return c.SpawnCount() != spawn_count && c.Spawned() && c.LevelName() == name &&
                       c.FramesReceived() > 5;
            },
            60000);
    }

    // Talks to the character numbered `who` with the talk key `key` until
    // `done`: close to him and looking at him, the key again each 4 s (an
    // answer comes within 2.4 s); someone in the line is stepped round.
    bool TalkTo(TestClient& c, int who, const char* key, const std::function<bool()>& done,
                int timeout_ms = 90000) {
        int since_key = 4000;
        return c.PumpUntil(
            [&] {
                server->Pump(0);
                const EntityState* e = c.Entity(who);
                UserCommand cmd = StillMove(kYardLight);
                since_key += 20;
                if (e) {
                    const float x = e->origin[0];
                    const float y = e->origin[1];
                    if (HeadToward(c, x, y, kWalkPace, cmd) < 96.0f) {
                        cmd.forward_move = 0;
                        if (SomeoneBetween(c, who, x, y)) {
                            cmd.side_move = 200;
                        } else if (since_key >= 4000 && LooksToward(c, x, y)) {
                            c.SendString(key);
                            since_key = 0;
                        }
                    }
                }
                c.SendMove(cmd);
                return done();
            },
            timeout_ms);
    }

    // Whether the view the server last reported turns toward (x, y) within
    // 3 degrees.
    static bool LooksToward(const TestClient& c, float x, float y) {
        const Vector3 o = PlayerOrigin(c);
        const float yaw = std::atan2(y - o[1], x - o[0]) * 57.29578f;
        return std::fabs(std::remainder(c.LastFrame().ps.view_angles[1] - yaw, 360.0f)) < 3.0f;
    }

    // Whether a body other than the player's and `target`'s stands in the
    // player's line to (x, y): the talk key would reach it.
    static bool SomeoneBetween(const TestClient& c, int target, float x, float y) {
        const Vector3 o = PlayerOrigin(c);
        const float dx = x - o[0];
        const float dy = y - o[1];
        const float length = std::hypot(dx, dy);
        for (const EntityState& e : c.LastFrame().entities) {
            if (e.number == c.PlayerNumber() + 1 || e.number == target || e.part_count < 3 || length < 1.0f)
                continue;
            const float ex = e.origin[0] - o[0];
            const float ey = e.origin[1] - o[1];
            const float along = (ex * dx + ey * dy) / length;
            if (along > 0.0f && along < length && std::fabs(ex * dy - ey * dx) / length < 32.0f) return true;
        }
        return false;
    }

    // The number of the character standing at (x, y) now.
    static int CharacterNumber(const TestClient& c, const float spot[2]) {
        const EntityState* e = CharacterAt(c, spot[0], spot[1]);
        return e ? e->number : 0;
    }

    ScratchBase base;
    ServerProcess* server = nullptr;
    size_t talk_from = 0;   // where the last talk began in the sounds heard
};

TEST_F(PoisonvilleProgram, ACoopPlayerPaysMomoWalksIntoTheBarAndBackOut) {
    ServerProcess host(base.root, StoryServerArgs("pv_h"));
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    TestClient ann("ann");
    ASSERT_TRUE(JoinStoryLevel(host, ann, "ann", StillMove(kYardLight), kConnectMs));
    ASSERT_EQ(ann.LevelName(), "Louie's yard");

    // The yard's cash pays the cover charge.
    const int start_cash = ann.LastFrame().ps.stats[STAT_CASH];
    ASSERT_TRUE(WalkTo(ann, kCash[0], kCash[1], Walking())) << Where(ann);
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(StillMove(kYardLight));
            return ann.LastFrame().ps.stats[STAT_CASH] > start_cash;
        },
        kConnectMs))
        << "the cash roll is picked up";
    const int cash = ann.LastFrame().ps.stats[STAT_CASH];
    ASSERT_GE(cash, 10);

    // North past Louie's men, east above the guards' turf, to the door man.
    // He may greet the player on sight, before the player reaches him: his
    // lines count from before the walk up.
    const size_t walk_from = ann.Sounds().size();
    ASSERT_TRUE(WalkTo(ann, kWestOfYolanda[0], kWestOfYolanda[1], Walking())) << Where(ann);
    ASSERT_TRUE(WalkTo(ann, kEastOfYolanda[0], kEastOfYolanda[1], Walking())) << Where(ann);
    ASSERT_TRUE(WalkTo(ann, kBeforeBar[0], kBeforeBar[1], Walking())) << Where(ann);

    for (const char* line : {"momo/welcome_swank", "momo/cover"}) {
        ASSERT_TRUE(TalkUntil(ann, line, walk_from))
            << "heard:" << LinesSince(ann, talk_from) << "\n" << host.Output();
    }
    ASSERT_TRUE(TalkUntil(ann, "momo/goin", walk_from))
        << "cash " << ann.LastFrame().ps.stats[STAT_CASH] << ", " << Where(ann)
        << "; heard:" << LinesSince(ann, talk_from) << "\n" << host.Output();
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(StillMove(kYardLight));
            return ann.LastFrame().ps.stats[STAT_CASH] == cash - 10;
        },
        kConnectMs))
        << "ten paid, cash " << ann.LastFrame().ps.stats[STAT_CASH];

    // The unlocked door rises to the use key.
    ASSERT_TRUE(WalkTo(ann, kAtBarDoor[0], kAtBarDoor[1], Walking(20000))) << Where(ann);
    float shut_height = 0;
    const int door = UseUntilADoorRises(host, ann, StillMove(kYardLight), kAtBarDoor[0], 800, &shut_height);
    ASSERT_NE(door, 0) << "the bar door rises\n" << host.Output();

    // Through the door and the passage into the bar.
    int spawns = ann.SpawnCount();
    ASSERT_TRUE(WalkOut(ann, kPassageEnd[0], kPassageEnd[1])) << "the passage's end leads nowhere; " << Where(ann);
    ASSERT_TRUE(Arrive(ann, spawns, "The bar")) << Where(ann) << "\n" << host.Output();
    // He stands where the bar's story players begin, inside the way in.
    const Vector3 in_bar = PlayerOrigin(ann);
    EXPECT_NEAR(in_bar[0], kBarStart[0], 8.0f) << Where(ann);
    EXPECT_NEAR(in_bar[1], kBarStart[1], 8.0f) << Where(ann);

    // Out of the bar by its way out: back in the yard, before the bar door.
    spawns = ann.SpawnCount();
    ASSERT_TRUE(WalkOut(ann, kBarWayOut[0], kBarWayOut[1])) << "the bar's way out leads nowhere; " << Where(ann);
    ASSERT_TRUE(Arrive(ann, spawns, "Louie's yard")) << Where(ann) << "\n" << host.Output();
    const Vector3 back = PlayerOrigin(ann);
    EXPECT_NEAR(back[0], 624.0f, 48.0f) << Where(ann);
    EXPECT_NEAR(back[1], 680.0f, 48.0f) << Where(ann);
    // The yard is as he left it: the door stands open, and he walks on.
    const EntityState* open = ann.Entity(door);
    ASSERT_NE(open, nullptr) << "the bar door is not seen";
    EXPECT_GT(open->origin[2], shut_height + 100) << "the bar door shut behind him";
    EXPECT_EQ(ann.LastFrame().ps.stats[STAT_CASH], cash - 10);
    ASSERT_TRUE(WalkTo(ann, kBeforeBar[0], kBeforeBar[1], Walking(20000))) << Where(ann);
}

TEST_F(PoisonvilleProgram, PaidYolandaDrawsBothGuardsToHerSpotAndThePlayerCrossesTheirTurf) {
    ServerProcess host(base.root, StoryServerArgs("pv_h", {"+set", "cl_captions", "1"}));
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    TestClient ann("ann");
    ASSERT_TRUE(JoinStoryLevel(host, ann, "ann", StillMove(kYardLight), kConnectMs));
    ASSERT_EQ(ann.LevelName(), "Louie's yard");
    const int louie = CharacterNumber(ann, kLouie);
    const int fingers = CharacterNumber(ann, kFingers);
    const int yolanda = CharacterNumber(ann, kYolanda);
    const int first = CharacterNumber(ann, kFirstGuard);
    const int second = CharacterNumber(ann, kSecondGuard);
    ASSERT_TRUE(louie && fingers && yolanda && first && second) << host.Output();
    auto state = [&] {
        return Where(ann) + ";" + At(ann, "Yolanda", yolanda) + At(ann, "first guard", first) +
               At(ann, "second guard", second) + " heard:" + LinesSince(ann, talk_from) + "\n" + host.Output();
    };

    // Her ten come from the cash roll beside the start.
    ASSERT_TRUE(WalkTo(ann, kCash[0], kCash[1], Walking())) << Where(ann);
    ASSERT_TRUE(StandUntil(host, ann, StillMove(kYardLight), [&] { return ann.LastFrame().ps.stats[STAT_CASH] >= 10; },
                           kConnectMs))
        << "the cash roll is picked up; " << state();

    // Louie's word, then Fingers hired and told to stay where he is: she
    // offers her help only once a specialist is hired.
    ASSERT_TRUE(WalkTo(ann, kWestOfYolanda[0], kWestOfYolanda[1], Walking())) << Where(ann);
    talk_from = ann.Sounds().size();
    ASSERT_TRUE(TalkTo(ann, louie, "key1", [&] { return HeardCount(ann, "louie/didntkill", talk_from) > 0; }))
        << state();
    ASSERT_TRUE(TalkTo(ann, fingers, "key1", [&] { return HeardCount(ann, "hiredguy/fingers1", talk_from) > 0; }))
        << state();
    ASSERT_TRUE(TalkTo(ann, fingers, "key1", [&] { return ann.LastFrame().ps.stats[STAT_FOLLOWER1_HEALTH] > 0; }))
        << state();
    ASSERT_TRUE(TalkTo(ann, fingers, "key3", [&] { return HeardCount(ann, "player/male/hold", talk_from) > 0; }))
        << state();

    // Ten for Yolanda: her offer, the player's yes, and she is off.
    ASSERT_TRUE(WalkTo(ann, kNearYolanda[0], kNearYolanda[1], Walking())) << Where(ann);
    const int cash = ann.LastFrame().ps.stats[STAT_CASH];
    ASSERT_TRUE(TalkTo(ann, yolanda, "key1", [&] { return HeardCount(ann, "yolanda/distract1", talk_from) > 0; }))
        << state();
    ASSERT_TRUE(TalkTo(ann, yolanda, "key1", [&] { return HeardCount(ann, "yolanda/herego", talk_from) > 0; }))
        << state();
    EXPECT_EQ(ann.LastFrame().ps.stats[STAT_CASH], cash - 10);

    // She reaches her spot and starts her dance; the guards leave their
    // turf for her, the first to her spot, the second after him, while she
    // stays on it. The player follows her, keeping west of the turf.
    const int paid = ann.LastFrame().number;
    int arrived = 0;
    float strayed = 0;
    const bool drawn = ann.PumpUntil(
        [&] {
            host.Pump(0);
            UserCommand cmd = StillMove(kYardLight);
            if (const EntityState* her = ann.Entity(yolanda)) {
                const float x = std::min(her->origin[0], 100.0f);
                if (HeadToward(ann, x, her->origin[1], kWalkPace, cmd) < kFollowNear) cmd.forward_move = 0;
            }
            ann.SendMove(cmd);
            const float from_spot = Apart(ann.Entity(yolanda), kAfraid);
            if (!arrived && from_spot < 48.0f) arrived = ann.LastFrame().number;
            if (arrived) strayed = std::max(strayed, from_spot);
            return arrived && GuardsWithHer(ann, first, second);
        },
        90000);
    EXPECT_GT(HeardCount(ann, "yolanda/shakin", talk_from), 0) << state();
    EXPECT_NE(host.Output().find(kSongCaption), std::string::npos) << "her song has no caption; " << state();
    EXPECT_NE(host.Output().find(kCueCaption), std::string::npos) << "the guard's word has no caption; " << state();
    ASSERT_TRUE(arrived) << "she never reached her spot; " << state();
    ASSERT_TRUE(drawn) << "the guards stayed on their turf; " << state();
    EXPECT_LT(strayed, 64.0f) << "she left her spot while they came; " << state();
    EXPECT_GT(arrived, paid);

    // The player goes up to her and talks to her: she answers, and dances
    // on on her spot.
    ASSERT_TRUE(WalkTo(ann, kAboveAfraid[0], kAboveAfraid[1], Walking())) << state();
    const size_t talk = ann.Sounds().size();
    talk_from = talk;
    int out_of_dance = -1;
    const auto dancing = [&] {
        const EntityState* her = ann.Entity(yolanda);
        if (her && (her->frame < kDanceFirst || her->frame > kDanceLast)) out_of_dance = her->frame;
    };
    const bool answered = TalkTo(ann, yolanda, "key1", [&] {
        dancing();
        return HeardCount(ann, "female/yolanda/", talk) > 0;
    }, 60000);
    EXPECT_TRUE(answered) << "she does not answer at her spot; " << state();
    const int talked = ann.LastFrame().number;
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(StillMove(kYardLight));
            strayed = std::max(strayed, Apart(ann.Entity(yolanda), kAfraid));
            dancing();
            return ann.LastFrame().number >= talked + kAfterTalkFrames;
        },
        3 * kAfterTalkFrames * 100 + 30000));
    EXPECT_LT(strayed, 64.0f) << "a talk turned her away; " << state();
    EXPECT_EQ(out_of_dance, -1) << "a talk stopped her dance; " << state();

    // With the guards at her spot the player walks round to the east and
    // across their turf and back, unharmed, while they stay with her.
    ASSERT_TRUE(WalkTo(ann, kEastOfYolanda[0], kEastOfYolanda[1], Walking())) << state();
    const int health = ann.LastFrame().ps.stats[STAT_HEALTH];
    for (const auto* to : {kAboveTurf, kAcrossTurf, kAboveTurf}) {
        ASSERT_TRUE(WalkTo(ann, to[0], to[1], Walking())) << state();
        EXPECT_EQ(ann.LastFrame().ps.stats[STAT_HEALTH], health) << state();
    }
    EXPECT_TRUE(GuardsWithHer(ann, first, second)) << state();
    EXPECT_LT(Apart(ann.Entity(yolanda), kAfraid), 64.0f) << state();
}

}  // namespace
