// The bars' door men in the docks, Steeltown's mill and Radiocity, played by
// the real program and game library: on a dedicated co-operative server a
// player with the cover charge in his pocket walks up to the door man, talks
// to him until he greets and names the price, answers yes and is let in; the
// door, unlocked, rises to the use key, and the player walks past the door
// man into the bar. The door stays open while he looks round the bar, longer
// than any door's usual pause, and he walks back out the way he came.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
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
constexpr uint8_t kLight = 150;
// Server frames (10 a second) the player stays in the bar: longer than a
// door's usual pause (3 s) and its way down.
constexpr int kStayFrames = 80;

struct BarDoorCase {
    const char* map;
    const char* level;       // the level's name as the client shows it
    float way[2][2];         // from the start toward the door man
    float momo[2];           // where the door man stands
    float before_door[2];    // where the player uses the door
    float door[2];           // the door's middle, looked at while using it
    float in_bar[2];         // inside the bar
};

// Places in content/maps/sy_h.map, steel3.map and rc1.map.
const BarDoorCase kCases[] = {
    {"sy_h", "The docks", {{-400, 200}, {40, 580}}, {128, 700}, {0, 700}, {0, 752}, {0, 960}},
    {"steel3", "Steeltown mill", {{-400, -190}, {-800, -380}}, {-800, -480}, {-968, -590}, {-968, -632}, {-968, -780}},
    {"rc1", "Radiocity", {{-400, -190}, {-800, -380}}, {-800, -480}, {-968, -590}, {-968, -632}, {-968, -780}},
};

// A case shows as its level's name.
void PrintTo(const BarDoorCase& c, std::ostream* os) { *os << c.map; }

std::string Where(const TestClient& c) {
    const Vector3 o = PlayerOrigin(c);
    return "player at " + std::to_string(o[0]) + " " + std::to_string(o[1]);
}

class BarDoorProgram : public ::testing::TestWithParam<BarDoorCase> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(PrepareStoryLevel(base, GetParam().map)); }

    Walk Walking(int timeout_ms = 40000, float near = 16.0f) {
        return StoryWalk(server, StillMove(kLight), timeout_ms, near);
    }

    // The door man's place now: once he has spoken, the entity that spoke
    // his line; until then, the body nearest to where he stands.
    void FollowMomo(const TestClient& c) {
        const auto& sounds = c.Sounds();
        for (; momo_heard < sounds.size(); ++momo_heard) {
            const TestSound& s = sounds[momo_heard];
            if (s.entity_channel >= 0 && c.ConfigString(CONFIG_SOUNDS + s.index).find("momo/") != std::string::npos)
                momo_number = s.entity_channel >> 3;
        }
        float best = 160.0f;
        for (const EntityState& e : c.LastFrame().entities) {
            const float d = std::hypot(e.origin[0] - momo[0], e.origin[1] - momo[1]);
            const bool him = momo_number ? e.number == momo_number
                                         : e.part_count >= 3 && e.number != c.PlayerNumber() + 1 && d < best;
            if (!him) continue;
            if (!momo_number) best = d;
            momo[0] = e.origin[0];
            momo[1] = e.origin[1];
        }
    }

    // Talks to the door man until a line whose file holds `line` is heard
    // (since `from`, by default from now): close to him and facing him, the
    // talk key again each 8 s (he answers within 2.4 s).
    bool TalkUntil(TestClient& c, const std::string& line, size_t from = SIZE_MAX, int timeout_ms = 90000) {
        if (from == SIZE_MAX) from = c.Sounds().size();
        talk_from = from;
        int since_key = 8000;
        return c.PumpUntil(
            [&] {
                server->Pump(0);
                FollowMomo(c);
                TalkStep(c, momo[0], momo[1], StillMove(kLight), since_key);
                return HeardCount(c, line, from) > 0;
            },
            timeout_ms);
    }

    ScratchBase base;
    ServerProcess* server = nullptr;
    size_t talk_from = 0;
    float momo[2] = {0, 0};
    int momo_number = 0;
    size_t momo_heard = 0;
};

TEST_P(BarDoorProgram, ThePaidDoorManLetsThePlayerInAndTheDoorStaysOpen) {
    const BarDoorCase& k = GetParam();
    momo[0] = k.momo[0];
    momo[1] = k.momo[1];
    ServerProcess host(base.root, StoryServerArgs(k.map));
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    TestClient ann("ann");
    ASSERT_TRUE(JoinStoryLevel(host, ann, "ann", StillMove(kLight), kConnectMs));
    ASSERT_EQ(ann.LevelName(), k.level);

    // The cash he brings from the levels before.
    ann.SendString("give cash 40");
    ASSERT_TRUE(StandUntil(host, ann, StillMove(kLight), [&] { return ann.LastFrame().ps.stats[STAT_CASH] >= 40; },
                           kConnectMs))
        << host.Output();
    const int cash = ann.LastFrame().ps.stats[STAT_CASH];

    // He may greet the player on sight, before the player reaches him.
    const size_t walk_from = ann.Sounds().size();
    for (const auto& to : k.way) ASSERT_TRUE(WalkTo(ann, to[0], to[1], Walking(40000, 32.0f))) << Where(ann);
    for (const char* line : {"momo/welcome", "momo/cover"}) {
        ASSERT_TRUE(TalkUntil(ann, line, walk_from)) << "heard:" << LinesSince(ann, talk_from) << "\n" << host.Output();
    }
    ASSERT_TRUE(TalkUntil(ann, "momo/goin", walk_from))
        << "cash " << ann.LastFrame().ps.stats[STAT_CASH] << ", " << Where(ann)
        << "; heard:" << LinesSince(ann, talk_from) << "\n" << host.Output();
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(StillMove(kLight));
            return ann.LastFrame().ps.stats[STAT_CASH] == cash - 10;
        },
        kConnectMs))
        << "ten paid, cash " << ann.LastFrame().ps.stats[STAT_CASH];

    // To the door past the door man, who stands beside it; the door rises
    // to the use key.
    ASSERT_TRUE(WalkTo(ann, k.before_door[0], k.before_door[1], Walking(20000))) << Where(ann);
    float shut_height = 0;
    const int door = UseUntilADoorRises(host, ann, StillMove(kLight), k.door[0], k.door[1], &shut_height);
    ASSERT_NE(door, 0) << "the bar door rises\n" << host.Output();

    // Into the bar, where he looks round for a while: the door stays up.
    ASSERT_TRUE(WalkTo(ann, k.in_bar[0], k.in_bar[1], Walking(20000))) << Where(ann);
    const int arrived = ann.LastFrame().number;
    bool shut = false;
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(StillMove(kLight));
            const EntityState* e = ann.Entity(door);
            shut = shut || (e && e->origin[2] < shut_height + 100);
            return ann.LastFrame().number >= arrived + kStayFrames;
        },
        60000));
    EXPECT_FALSE(shut) << "the bar door came down behind the player";

    // And back out to the door man's side of the door.
    ASSERT_TRUE(WalkTo(ann, k.before_door[0], k.before_door[1], Walking(20000))) << Where(ann);
    EXPECT_EQ(ann.LastFrame().ps.stats[STAT_CASH], cash - 10);
}

INSTANTIATE_TEST_SUITE_P(Bars, BarDoorProgram, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BarDoorCase>& c) {
                             return std::string(c.param.map);
                         });

}  // namespace
