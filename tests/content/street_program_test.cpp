// The street level played by the real program and game library: it loads
// with every AI map entity in place and nothing to complain about; on a
// dedicated server a player who walks into the west gang's turf hears a
// warning and, four seconds later, is shot at and hurt; in co-operative
// play with two players only the one who walked in is attacked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "game/base/player_stats.h"
#include "shared/config_strings.h"
#include "support/movement.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

constexpr int kConnectMs = 20000;

// Where the west gang (cast group 2) stands (content/maps/street.map).
constexpr float kWestGang[][2] = {{-1200, -96}, {-1200, 96}, {-1000, 0}, {-1300, 300}, {-900, -400}, {-1400, -300}};
// Into the west turf: along the south side past the bins, then up to a
// spot inside the turf some 300 units from the nearest member.
constexpr float kWayIn[2] = {-500, -400};
constexpr float kIntoWestTurf[2] = {-720, -100};
// A spot as deep in the turf on its north side: the shots at a player there
// that miss him fly north-east, away from the start (x -96..96, y -400),
// where the shots at kIntoWestTurf that miss fly on to.
constexpr float kIntoWestTurfNorth[2] = {-720, 100};

std::string Userinfo(const std::string& name) {
    return "\\name\\" + name + "\\skin\\male_thug/001 001 001\\rate\\25000\\msg\\0";
}

int Health(const TestClient& c) { return c.LastFrame().ps.stats[STAT_HEALTH]; }

// The light level a client reports standing in the lit street (a player in
// the dark, below 5, is never seen).
constexpr uint8_t kStreetLight = 150;

UserCommand Still() { return StillMove(kStreetLight); }

// The entity numbers of the characters standing near the given places.
std::set<int> CharactersAt(const TestClient& c, const float (*places)[2], size_t count) {
    std::set<int> found;
    for (const EntityState& e : c.LastFrame().entities) {
        if (e.part_count < 3 || e.number == c.PlayerNumber() + 1) continue;
        for (size_t i = 0; i < count; ++i) {
            if (std::hypot(e.origin[0] - places[i][0], e.origin[1] - places[i][1]) < 48) found.insert(e.number);
        }
    }
    return found;
}

// A warning said by one of these characters: a sound from one of them
// whose file lies among the warning lines.
bool HeardWarningFrom(const TestClient& c, const std::set<int>& speakers, size_t from = 0) {
    const auto& sounds = c.Sounds();
    for (size_t i = from; i < sounds.size(); ++i) {
        const TestSound& s = sounds[i];
        if (s.entity_channel < 0 || !speakers.count(s.entity_channel >> 3)) continue;
        const std::string& name = c.ConfigString(CONFIG_SOUNDS + s.index);
        if (name.find("/warn/") != std::string::npos) return true;
    }
    return false;
}

bool FlashFrom(const TestClient& c, const std::set<int>& shooters) {
    for (const auto& [entity, kind] : c.CharacterFlashes()) {
        if (shooters.count(entity)) return true;
    }
    return false;
}

class StreetProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        const fs::path nav = fs::path(BV_OUT_DIR) / "main" / "navdata" / "street.nav";
        ASSERT_TRUE(fs::exists(nav)) << "the street's route file is not built";
        fs::create_directories(base.Main() / "navdata");
        fs::create_symlink(nav, base.Main() / "navdata" / "street.nav");
        PlaceGameLibrary(base);
    }

    std::vector<std::string> ServerArgs(std::vector<std::string> extra) const {
        std::vector<std::string> args = {"+set", "developer", "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"+map", "street"});
        return args;
    }

    // One step toward (x, y). The server's output is read on the way: a
    // server whose console pipe fills up stops running.
    bool Step(TestClient& c, float x, float y) {
        if (server) server->Pump(0);
        if (!StepToward(c, x, y, Walk{.start = Still()})) return false;
        NoteWarning(c);
        return true;
    }

    // The frame in which the first warning from `warners` was heard: it may
    // come while the player is still walking in.
    void NoteWarning(const TestClient& c) {
        if (warners && warned_at < 0 && HeardWarningFrom(c, *warners)) warned_at = c.LastFrame().number;
    }

    bool WalkTo(TestClient& c, float x, float y, int timeout_ms = 30000) {
        for (int t = 0; t < timeout_ms; t += 50) {
            if (!Step(c, x, y)) return true;
        }
        return false;
    }

    ScratchBase base;
    ServerProcess* server = nullptr;
    const std::set<int>* warners = nullptr;
    int warned_at = -1;
};

// The renderer's log of a local game on the street: the level loads with
// its people drawn, and no AI map entity complains about its keys.
TEST_F(StreetProgram, TheStreetLoadsWithItsPeopleAndQuietMapEntities) {
    const std::string keys =
        "until ref.log RenderScene \n"
        "until ref.log models/actors/thug/legs.mdx\n"
        "press Escape\nframes 5\npress Up\npress Return\nframes 5\ntype y\n";
    const KeyRun r = RunWithKeys(base, keys, {"+set", "developer", "1", "+set", "cl_captions", "1", "+map", "street"},
                                 150);
    EXPECT_EQ(r.result.status, 0) << r.result.output;
    ASSERT_NE(r.log.find("BeginLevelLoad street"), std::string::npos) << r.result.output;
    for (const char* complaint : {"invalid pathtarget", "invalid target", "without a valid cast_group",
                                  "without a 'moral'", "without a brush model", "in solid at", "above ground at",
                                  "can't find target"}) {
        EXPECT_EQ(r.result.output.find(complaint), std::string::npos) << complaint << "\n" << r.result.output;
    }
}

// A player who walks into the west turf is warned (often before he has
// stopped walking); stays, and four seconds after the first warning he heard
// the gang shoots and he is hurt.
TEST_F(StreetProgram, AStrangerOnTheTurfIsWarnedThenShotAfterFourSeconds) {
    ServerProcess host(base.root, ServerArgs({"+set", "coop", "1", "+set", "maxclients", "2"}));
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(host.Port(), Userinfo("ann"), kConnectMs)) << ann.Error() << "\n" << host.Output();
    std::set<int> gang;
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(Still());
            gang = CharactersAt(ann, kWestGang, std::size(kWestGang));
            return gang.size() >= 4;
        },
        kConnectMs))
        << "the west gang stands in its turf\n" << host.Output();
    const int full_health = Health(ann);
    ASSERT_GT(full_health, 0);
    EXPECT_FALSE(FlashFrom(ann, gang)) << "nobody shoots a player outside the turf";
    ASSERT_FALSE(HeardWarningFrom(ann, gang));
    warners = &gang;

    ASSERT_TRUE(WalkTo(ann, kWayIn[0], kWayIn[1]));
    ASSERT_TRUE(WalkTo(ann, kIntoWestTurf[0], kIntoWestTurf[1])) << "stopped at " << PlayerOrigin(ann)[0] << " "
                                                                << PlayerOrigin(ann)[1];
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(Still());
            NoteWarning(ann);
            return warned_at >= 0;
        },
        30000))
        << "a member warns the stranger\n" << host.Output();
    EXPECT_FALSE(FlashFrom(ann, gang)) << "the warning comes before the shots";

    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(Still());
            return FlashFrom(ann, gang);
        },
        60000))
        << "the gang shoots once the warning is ignored\n" << host.Output();
    // Server frames come ten a second; the first flash is seen in the frame
    // that carries it or a little later, the warning likewise.
    EXPECT_GE(ann.LastFrame().number - warned_at, 35) << "the shots come about 4 s after the warning";
    EXPECT_TRUE(ann.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(Still());
            return Health(ann) < full_health;
        },
        60000))
        << "and they hurt\n" << host.Output();
}

// Co-operative play with two players: the sweep watches both; the one who
// walks into the turf is attacked, the one who keeps out of it is not (and
// stands where no shot that misses the other flies on to).
TEST_F(StreetProgram, InCoopOnlyThePlayerOnTheTurfIsAttacked) {
    ServerProcess host(base.root, ServerArgs({"+set", "coop", "1", "+set", "maxclients", "2"}));
    ASSERT_TRUE(host.Ready()) << host.Output();
    server = &host;
    TestClient ann("ann");
    TestClient bob("bob");
    ASSERT_TRUE(ann.Connect(host.Port(), Userinfo("ann"), kConnectMs)) << ann.Error() << "\n" << host.Output();
    ASSERT_TRUE(bob.Connect(host.Port(), Userinfo("bob"), kConnectMs)) << bob.Error() << "\n" << host.Output();
    std::set<int> gang;
    ASSERT_TRUE(bob.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(Still());
            ann.Pump(0);
            bob.SendMove(Still());
            gang = CharactersAt(bob, kWestGang, std::size(kWestGang));
            return gang.size() >= 4;
        },
        kConnectMs))
        << host.Output();
    const int ann_health = Health(ann);
    const int bob_health = Health(bob);

    // Bob walks into the west turf (ann stands still at the start, out of
    // the line of fire).
    for (const float* to : {kWayIn, kIntoWestTurfNorth}) {
        for (int t = 0; t < 30000; t += 50) {
            ann.SendMove(Still());
            ann.Pump(0);
            if (!Step(bob, to[0], to[1])) break;
        }
    }
    ASSERT_LT(std::hypot(PlayerOrigin(bob)[0] - kIntoWestTurfNorth[0], PlayerOrigin(bob)[1] - kIntoWestTurfNorth[1]),
              32.0f);
    ASSERT_TRUE(bob.PumpUntil(
        [&] {
            host.Pump(0);
            ann.SendMove(Still());
            ann.Pump(0);
            bob.SendMove(Still());
            return Health(bob) < bob_health;
        },
        60000))
        << "bob is warned and then shot\n" << host.Output();
    EXPECT_TRUE(HeardWarningFrom(bob, gang)) << "bob was warned first";
    EXPECT_EQ(Health(ann), ann_health) << "ann, off the turf, is left alone";
}

}  // namespace
