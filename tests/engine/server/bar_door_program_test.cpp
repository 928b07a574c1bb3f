// A co-operative server on the bar door test room with the real game
// library: a test client picks up the cash at its start, the locked bar
// door only rattles at the use key, and "help" shows the journal read from
// the sample game's journal.txt; talked to, the door man takes his cover
// charge and the door opens.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shared/config_strings.h"
#include "support/movement.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

const fs::path kLibrary = fs::path(BV_OUT_DIR) / "playrules.so";
constexpr int kTimeoutMs = 60000;
// The light level the client reports: the room is lit, so the door man sees
// the player.
constexpr uint8_t kRoomLight = 150;

// One standing move looking along `yaw` (degrees).
void Look(TestClient& c, float yaw, uint8_t buttons = 0) {
    UserCommand cmd = StillMove(kRoomLight);
    cmd.buttons = buttons;
    cmd.angles[1] = MoveAngle(c, 1, yaw);
    c.SendMove(cmd);
    c.Pump(50);
}

// The sound files the client was told to play, in order.
std::vector<std::string> SoundsHeard(const TestClient& c) {
    std::vector<std::string> names;
    for (const TestSound& s : c.Sounds()) {
        names.push_back(c.ConfigString(CONFIG_SOUNDS + s.index));
    }
    return names;
}

// The first sound from `from` on whose file name starts with `prefix`; -1
// when none.
int HeardFrom(const TestClient& c, size_t from, const std::string& prefix) {
    const std::vector<std::string> names = SoundsHeard(c);
    for (size_t i = from; i < names.size(); ++i) {
        if (names[i].rfind(prefix, 0) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool Heard(const TestClient& c, const std::string& name) {
    for (const std::string& s : SoundsHeard(c)) {
        if (s == name) {
            return true;
        }
    }
    return false;
}

// The door's brush entity has its origin at 0 until it moves: risen, it
// stands above the floor at x, y = 0.
bool DoorRisen(const TestClient& c) {
    for (const EntityState& e : c.LastFrame().entities) {
        if (e.origin[0] == 0.0f && e.origin[1] == 0.0f && e.origin[2] > 40.0f) {
            return true;
        }
    }
    return false;
}

TEST(BarDoorProgram, TheLockedBarDoorRattlesAndTheJournalShowsTheGamesTexts) {
    ScratchBase base;
    ASSERT_TRUE(fs::exists(kLibrary)) << "the game library is not built: " << kLibrary;
    ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    fs::create_symlink(kLibrary, base.root / "playrules.so");
    ServerProcess server(base.root, {"+set", "coop", "1", "+set", "maxclients", "2", "+map", "bar_test"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server.Port(), TestUserinfo("ann"), kTimeoutMs)) << ann.Error() << "\n" << server.Output();
    ASSERT_TRUE(ann.PumpUntil([&] { return ann.Spawned(); }, kTimeoutMs)) << server.Output();
    // The cash roll under the start spot.
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            Look(ann, 0.0f);
            return ann.LastFrame().ps.stats[16] >= 10;
        },
        kTimeoutMs))
        << "cash " << ann.LastFrame().ps.stats[16];

    // The door is locked: the use key only rattles it.
    Look(ann, 90.0f);
    ann.SendString("+activate");
    for (int i = 0; i < 20; ++i) {
        Look(ann, 90.0f);
    }
    EXPECT_FALSE(DoorRisen(ann));
    EXPECT_TRUE(ann.PumpUntil(
        [&] {
            Look(ann, 90.0f);
            return Heard(ann, "world/doors/dr_locked.wav");
        },
        kTimeoutMs));

    // The journal: the opening entry, read from the game's journal.txt.
    ann.SendString("help");
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            Look(ann, 90.0f);
            return !ann.Layouts().empty();
        },
        kTimeoutMs));
    const std::string& layout = ann.Layouts().back();
    EXPECT_EQ(layout.find("picnote \" new entry\""), 0u) << layout;
    EXPECT_NE(layout.find("I came to in an alley in\n"), std::string::npos) << layout;
}

namespace {

// The bar test level on a co-operative server, with ann in it standing on
// the cash roll until its ten are hers.
struct BarLevel {
    ScratchBase base;
    std::unique_ptr<ServerProcess> server;
    TestClient ann{"ann"};
};

void StartBarLevel(BarLevel& bar) {
    ASSERT_TRUE(fs::exists(kLibrary)) << "the game library is not built: " << kLibrary;
    ASSERT_TRUE(fs::exists(bar.base.Main() / "pak0.pak")) << "the sample game is not built";
    fs::create_symlink(kLibrary, bar.base.root / "playrules.so");
    bar.server = std::make_unique<ServerProcess>(
        bar.base.root, std::vector<std::string>{"+set", "coop", "1", "+set", "maxclients", "2", "+map", "bar_test"});
    ServerProcess& server = *bar.server;
    TestClient& ann = bar.ann;
    ASSERT_TRUE(server.Ready()) << server.Output();
    ASSERT_TRUE(ann.Connect(server.Port(), TestUserinfo("ann"), kTimeoutMs)) << ann.Error() << "\n" << server.Output();
    ASSERT_TRUE(ann.PumpUntil([&] { return ann.Spawned(); }, kTimeoutMs)) << server.Output();
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            Look(ann, 0.0f);
            return ann.LastFrame().ps.stats[16] >= 10;
        },
        kTimeoutMs));
}

}  // namespace

// The talk key on the door man in the running game: he greets, names the
// cover charge, takes the ten of the player's yes, and the door he kept
// locked rises to the use key.
TEST(BarDoorProgram, TheDoorManTakesTheCoverChargeAndTheDoorOpens) {
    BarLevel bar;
    StartBarLevel(bar);
    if (::testing::Test::HasFatalFailure()) return;
    ServerProcess& server = *bar.server;
    TestClient& ann = bar.ann;

    // Standing on the roll pays it once: the ten he holds are the roll's.
    EXPECT_EQ(ann.LastFrame().ps.stats[16], 10);
    // Facing him, the talk key is pressed now and then until each line of
    // his is heard in turn.
    int since_key = 12000;
    for (const char* line : {"actors/male/momo/welcome.wav", "actors/male/momo/goin.wav"}) {
        ASSERT_TRUE(ann.PumpUntil(
            [&] {
                server.Pump(0);
                Look(ann, 0.0f);
                since_key += 50;
                if (since_key >= 12000) {
                    ann.SendString("key1");
                    since_key = 0;
                }
                return Heard(ann, line);
            },
            3 * kTimeoutMs))
            << line << "\n" << server.Output();
        since_key = 12000;
    }
    bool priced = false;
    for (const std::string& s : SoundsHeard(ann)) {
        priced = priced || s.find("actors/male/momo/cover") == 0;
    }
    EXPECT_TRUE(priced) << "he names the charge before he takes it";
    EXPECT_TRUE(ann.PumpUntil(
        [&] {
            Look(ann, 0.0f);
            return ann.LastFrame().ps.stats[16] == 0;
        },
        kTimeoutMs))
        << "the ten are paid, cash " << ann.LastFrame().ps.stats[16];
    // Unlocked, the door rises to the use key.
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            Look(ann, 90.0f);
            ann.SendString("+activate");
            Look(ann, 90.0f);
            ann.SendString("-activate");
            return DoorRisen(ann);
        },
        kTimeoutMs));
}

// A direct answer comes quickly: once greeted, the player's talk key is
// answered with the cover charge within 2.5 s of the player's own line
// (server frames are 0.1 s). Both lines are timed by the server frame whose
// packet carried them, not by when the test read them (a loaded machine
// hands the test several frames at once); the bounds allow a frame either
// way of 1.6 to 2.4 s, the server's frame step.
TEST(BarDoorProgram, TheDoorManAnswersTheTalkKeyWithinTwoAndAHalfSeconds) {
    BarLevel bar;
    StartBarLevel(bar);
    if (::testing::Test::HasFatalFailure()) return;
    ServerProcess& server = *bar.server;
    TestClient& ann = bar.ann;

    // The welcome, spoken up by himself or drawn out by the key. The key is
    // spaced by server frames: a loaded machine hands the test many frames
    // at once, and the server's frames are the game's time.
    int key_frame = -1000;
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            server.Pump(0);
            Look(ann, 0.0f);
            if (ann.LastFrame().number >= key_frame + 12) {
                ann.SendString("key1");
                key_frame = ann.LastFrame().number;
            }
            return Heard(ann, "actors/male/momo/welcome.wav");
        },
        kTimeoutMs))
        << "no welcome while the key is pressed every 1.2 s\n" << server.Output();
    // Past the spacing of plain talk, one press; the frame of the player's
    // own line against the frame of the door man's answer.
    const int quiet_until = ann.LastFrame().number + 20;
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            Look(ann, 0.0f);
            return ann.LastFrame().number >= quiet_until;
        },
        kTimeoutMs));
    const size_t before = ann.Sounds().size();
    int said_at = -1;
    key_frame = -1000;
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            server.Pump(0);
            Look(ann, 0.0f);
            if (ann.LastFrame().number >= key_frame + 15 && HeardFrom(ann, before, "actors/player/") < 0) {
                ann.SendString("key1");
                key_frame = ann.LastFrame().number;
            }
            if (const int said = HeardFrom(ann, before, "actors/player/"); said_at < 0 && said >= 0) {
                said_at = ann.Sounds()[static_cast<size_t>(said)].frame;
            }
            return said_at >= 0;
        },
        kTimeoutMs))
        << "the player's line\n" << server.Output();
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            server.Pump(0);
            Look(ann, 0.0f);
            return HeardFrom(ann, before, "actors/male/momo/cover") >= 0 ||
                   ann.LastFrame().number > said_at + 200;
        },
        3 * kTimeoutMs))
        << server.Output();
    const int answer = HeardFrom(ann, before, "actors/male/momo/cover");
    ASSERT_GE(answer, 0) << "no answer within 20 s";
    const int answered_at = ann.Sounds()[static_cast<size_t>(answer)].frame;
    EXPECT_LE(answered_at - said_at, 25) << "the answer came " << (answered_at - said_at) << " frames after the key";
    EXPECT_GE(answered_at - said_at, 15) << "the answer waits for the player's line to end";
}

}  // namespace
