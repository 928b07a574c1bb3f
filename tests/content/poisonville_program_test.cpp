// Poisonville's yard played by the real program and game library: on a
// dedicated co-operative server a player picks up the yard's cash, talks to
// the bar's door man until he greets, names the cover charge and, after a
// yes, takes ten; the bar door then opens to the use key, the passage
// behind it leads into the bar, and the bar's way out leads back to the
// yard before the door, which stays open.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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

std::string Where(const TestClient& c) {
    const Vector3 o = PlayerOrigin(c);
    return "player at " + std::to_string(o[0]) + " " + std::to_string(o[1]) + " on '" + c.LevelName() + "'";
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
        return c.PumpUntil([&] { return c.SpawnCount() != spawns; }, 2000);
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

}  // namespace
