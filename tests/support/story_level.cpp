/*
 * Gives story-level tests their set-up, sign-on and waiting steps. PrepareStoryLevel fills the
 * scratch folder before the server starts with StoryServerArgs, and JoinStoryLevel then signs the
 * client on. JoinStoryLevel, UseUntilADoorRises and StandUntil share one pattern: a step handed to
 * PumpUntil drains the server's output, sends a move and tests a condition. The draining matters
 * because a server whose output pipe is full would block on its next print.
 */
#include "support/story_level.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "shared/config_strings.h"

namespace fs = std::filesystem;

std::string StoryUserinfo(const std::string& name) {
    return "\\name\\" + name + "\\skin\\male_thug/001 001 001\\rate\\25000\\msg\\0";
}

// A heard sound carries only an index, so its file name is looked up in the config strings. `from`
// is a position in the list of sounds: note the list's size before an action to count only what
// came after it.
int HeardCount(const TestClient& c, const std::string& part, size_t from) {
    int n = 0;
    const auto& sounds = c.Sounds();
    for (size_t i = from; i < sounds.size(); ++i)
        n += c.ConfigString(CONFIG_SOUNDS + sounds[i].index).find(part) != std::string::npos;
    return n;
}

// Every line, the player's own too, is a file under actors/.
std::string LinesSince(const TestClient& c, size_t from) {
    std::string text;
    const auto& sounds = c.Sounds();
    for (size_t i = from; i < sounds.size(); ++i) {
        const std::string name = c.ConfigString(CONFIG_SOUNDS + sounds[i].index);
        if (name.find("actors/") != std::string::npos) text += " " + name;
    }
    return text;
}

std::vector<std::string> StoryServerArgs(const std::string& map, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"+set", "developer", "1", "+set", "coop", "1", "+set", "maxclients", "2"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"+map", map});
    return args;
}

void PrepareStoryLevel(const ScratchBase& base, const std::string& map) {
    ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    if (!map.empty()) {
        const fs::path nav = fs::path(BV_OUT_DIR) / "main" / "navdata" / (map + ".nav");
        ASSERT_TRUE(fs::exists(nav)) << "the route file of " << map << " is not built";
        fs::create_directories(base.Main() / "navdata");
        // create_symlink throws when the link already exists, so a scratch folder takes one call
        // for a given map.
        fs::create_symlink(nav, base.Main() / "navdata" / (map + ".nav"));
    }
    PlaceGameLibrary(base);
}

::testing::AssertionResult JoinStoryLevel(ServerProcess& host, TestClient& c, const std::string& name,
                                          const UserCommand& still, int timeout_ms) {
    if (!c.Connect(host.Port(), StoryUserinfo(name), timeout_ms))
        return ::testing::AssertionFailure() << c.Error() << "\n" << host.Output();
    const bool in = c.PumpUntil(
        [&] {
            host.Pump(0);
            c.SendMove(still);
            return c.FramesReceived() > 5;
        },
        timeout_ms);
    if (!in) return ::testing::AssertionFailure() << "no frames of the level arrived\n" << host.Output();
    return ::testing::AssertionSuccess();
}

const EntityState* CharacterAt(const TestClient& c, float x, float y) {
    const EntityState* nearest = nullptr;
    // The search radius doubles as the best distance so far: with characters 50 and then 30 units
    // away it goes from 64 to 50 to 30. One at exactly 64 is not taken.
    float best = 64;
    for (const EntityState& e : c.LastFrame().entities) {
        const float d = std::hypot(e.origin[0] - x, e.origin[1] - y);
        // Entity numbers run one ahead of player numbers: player 0 is entity 1.
        if (e.part_count >= 1 && e.number != c.PlayerNumber() + 1 && d < best) {
            nearest = &e;
            best = d;
        }
    }
    return nearest;
}

Walk StoryWalk(ServerProcess* server, const UserCommand& still, int timeout_ms, float near) {
    Walk w;
    w.near = near;
    w.timeout_ms = timeout_ms;
    w.start = still;
    w.each_step = [server] { server->Pump(0); };
    return w;
}

int UseUntilADoorRises(ServerProcess& host, TestClient& c, const UserCommand& still, float x, float y,
                       float* shut_height, int timeout_ms) {
    std::map<int, float> heights;
    for (const EntityState& e : c.LastFrame().entities) heights[e.number] = e.origin[2];
    int door = 0;
    // Starting at 500 makes the first step press the key. With 20 added a step, the release goes
    // out on the fifth step after the press, at 100, and the next press on the twenty-fifth, at
    // 500.
    int since_use = 500;
    c.PumpUntil(
        [&] {
            host.Pump(0);
            UserCommand cmd = still;
            FaceToward(c, x, y, cmd);
            c.SendMove(cmd);
            since_use += 20;
            if (since_use >= 500) {
                c.SendString("+activate");
                since_use = 0;
            } else if (since_use == 100) {
                c.SendString("-activate");
            }
            for (const EntityState& e : c.LastFrame().entities) {
                // Only an entity present in the starting frame can be the door, as one that
                // appears later has no height to compare with.
                const auto was = heights.find(e.number);
                if (was != heights.end() && e.number != c.PlayerNumber() + 1 && e.origin[2] > was->second + 100)
                    door = e.number;
            }
            return door != 0;
        },
        timeout_ms);
    if (door != 0) *shut_height = heights[door];
    return door;
}

bool StandUntil(ServerProcess& host, TestClient& c, const UserCommand& still, const std::function<bool()>& done,
                int timeout_ms) {
    return c.PumpUntil(
        [&] {
            host.Pump(0);
            c.SendMove(still);
            return done();
        },
        timeout_ms);
}

void TalkStep(TestClient& c, float x, float y, const UserCommand& still, int& since_key) {
    UserCommand cmd = still;
    FaceToward(c, x, y, cmd);
    const Vector3 o = PlayerOrigin(c);
    const bool near = std::hypot(x - o[0], y - o[1]) < 96.0f;
    if (!near) cmd.forward_move = 100;
    c.SendMove(cmd);
    // The count goes on while the player walks up, so a key that came due on the way is pressed on
    // the first step within 96 units.
    since_key += 20;
    if (since_key >= 8000 && near) {
        c.SendString("key1");
        since_key = 0;
    }
}
