// A co-op game of the machines hall saved on a dedicated server while a
// player rides the hoist up in the middle of its accelerated climb, then
// loaded: the level goes on exactly as it went on after the save. Every
// moving brush, the clock's digits and the rider are compared frame by frame
// against the frames the client saw after the save, and the timer's pending
// alarm comes on at the same frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/movement.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

constexpr int kConnectMs = 20000;
constexpr int kEventMs = 60000;
constexpr int kMaxClients = 2;

// The hoist's origin goes from z 5 to 133 at this x and y
// (content/maps/machines.map); the player waits west of it.
constexpr float kPadX = 321;
constexpr float kPadY = -127;
constexpr float kPadLowZ = 5;
constexpr float kPadHighZ = 133;
constexpr float kWaitSpot[2] = {262, -127};
constexpr float kWayEast[2][2] = {{-250, -80}, {200, -127}};
// The alarm light the timer switches (its next switch after the first one
// draws a new random delay, which a saved game does not keep).
constexpr float kAlarm[3] = {0, 368, 200};

std::string Userinfo(const std::string& name) {
    return "\\name\\" + name + "\\skin\\male_thug/001 001 001\\rate\\25000\\msg\\0";
}

const EntityState* Pad(const TestFrame& f) {
    for (const EntityState& e : f.entities) {
        if (e.origin[0] == kPadX && e.origin[1] == kPadY && e.origin[2] > kPadLowZ - 1 &&
            e.origin[2] < kPadHighZ + 1) {
            return &e;
        }
    }
    return nullptr;
}

std::string Seen(const TestFrame& f) {
    std::string text;
    for (const EntityState& e : f.entities) {
        text += " #" + std::to_string(e.number) + "(" + std::to_string(e.origin[0]) + " " +
                std::to_string(e.origin[1]) + " " + std::to_string(e.origin[2]) + ")";
    }
    return text;
}

bool IsAlarm(const EntityState& e) {
    return e.origin[0] == kAlarm[0] && e.origin[1] == kAlarm[1] && e.origin[2] == kAlarm[2];
}

// What a frame shows of the level: every entity but the players, and where
// the rider's body is (the rider sends no moves while riding, so only the
// pad moves it, and the view's own position is not brought up to date).
struct Shot {
    int number = 0;
    std::map<int, EntityState> world;
    Vector3 rider{};
};

Shot TakeShot(const TestClient& c) {
    const TestFrame& f = c.LastFrame();
    Shot s;
    s.number = f.number;
    for (const EntityState& e : f.entities) {
        if (e.number > kMaxClients) s.world[e.number] = e;
        if (e.number == c.PlayerNumber() + 1) s.rider = e.origin;
    }
    return s;
}

Vector3 RiderBody(const TestClient& c) {
    const EntityState* body = c.Entity(c.PlayerNumber() + 1);
    return body ? body->origin : Vector3{};
}

bool SameLook(const EntityState& a, const EntityState& b) {
    return a.origin == b.origin && a.angles == b.angles && a.model_index == b.model_index && a.frame == b.frame &&
           a.skin == b.skin && a.effects == b.effects && a.render_flags == b.render_flags && a.solid == b.solid;
}

std::string Describe(const EntityState& e) {
    std::ostringstream out;
    out << "#" << e.number << " at (" << e.origin[0] << " " << e.origin[1] << " " << e.origin[2] << ") angles ("
        << e.angles[0] << " " << e.angles[1] << " " << e.angles[2] << ") model " << e.model_index << " frame "
        << e.frame << " effects " << e.effects;
    return out.str();
}

// The first difference between two shots, "" when they agree; the alarm
// light is left out when `with_alarm` is false.
std::string Difference(const Shot& want, const Shot& got, bool with_alarm) {
    if (want.rider != got.rider) {
        std::ostringstream out;
        out << "rider at (" << got.rider[0] << " " << got.rider[1] << " " << got.rider[2] << "), want ("
            << want.rider[0] << " " << want.rider[1] << " " << want.rider[2] << ")";
        return out.str();
    }
    for (const auto& [number, w] : want.world) {
        if (!with_alarm && IsAlarm(w)) continue;
        const auto g = got.world.find(number);
        if (g == got.world.end()) return "missing " + Describe(w);
        if (!SameLook(w, g->second)) return Describe(g->second) + ", want " + Describe(w);
    }
    for (const auto& [number, g] : got.world) {
        if (!want.world.count(number) && !(!with_alarm && IsAlarm(g))) return "extra " + Describe(g);
    }
    return "";
}

const EntityState* AlarmOf(const Shot& s) {
    for (const auto& [number, e] : s.world) {
        if (IsAlarm(e)) return &e;
    }
    return nullptr;
}

class MachinesSaveProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        PlaceGameLibrary(base);
    }

    // Toward (x, y) until within 6 units of it.
    static bool WalkTo(TestClient& c, float x, float y) {
        return ::WalkTo(c, x, y, Walk{.near = 6.0f, .pace = {3.0f, 40.0f, 300.0f}, .timeout_ms = kEventMs});
    }

    ScratchBase base;
};

TEST_F(MachinesSaveProgram, ARideSavedMidLegGoesOnFrameForFrameAfterTheLoad) {
    ServerProcess server(base.root, {"+set", "developer", "1", "+set", "coop", "1", "+set", "maxclients",
                                     std::to_string(kMaxClients), "+map", "machines"});
    ASSERT_TRUE(server.Ready()) << server.Output();
    auto rider = std::make_unique<TestClient>("rider");
    ASSERT_TRUE(rider->Connect(server.Port(), Userinfo("rider"), kConnectMs)) << rider->Error() << "\n"
                                                                              << server.Output();

    // Walk east beside the hoist, wait for it to come down and step on.
    for (const auto& spot : kWayEast) {
        ASSERT_TRUE(WalkTo(*rider, spot[0], spot[1]))
            << "stopped at " << PlayerOrigin(*rider)[0] << " " << PlayerOrigin(*rider)[1];
    }
    ASSERT_TRUE(WalkTo(*rider, kWaitSpot[0], kWaitSpot[1]))
        << "stopped at " << PlayerOrigin(*rider)[0] << " " << PlayerOrigin(*rider)[1];
    float last_z = kPadHighZ;
    int last_seen = -1;
    ASSERT_TRUE(rider->PumpUntil(
        [&] {
            rider->SendMove(StillMove());
            const TestFrame& f = rider->LastFrame();
            const EntityState* pad = Pad(f);
            if (!pad || f.number == last_seen) return false;
            last_seen = f.number;
            const bool resting = pad->origin[2] < kPadLowZ + 0.5f && last_z < kPadLowZ + 0.5f;
            last_z = pad->origin[2];
            return resting;
        },
        kEventMs))
        << "the hoist comes down; seen:" << Seen(rider->LastFrame()) << "\n"
        << server.Output();
    ASSERT_TRUE(WalkTo(*rider, kPadX, kPadY));
    // Half a second standing, so that the rider's last move leaves them on
    // the hoist.
    for (int t = 0; t < 500; t += 50) {
        rider->SendMove(StillMove());
        rider->Pump(50);
    }
    const Vector3 on_pad = RiderBody(*rider);
    ASSERT_GT(on_pad[2], 24 + 4) << "the rider stands on the hoist at " << on_pad[0] << " " << on_pad[2];
    ASSERT_LT(Pad(rider->LastFrame())->origin[2], kPadLowZ + 0.5f) << "the hoist has not left yet";

    // From here the rider sends nothing: the hoist alone lifts them (and
    // leaves them standing in the air when it goes down), so both runs see
    // the same pushes whenever moves would have come.
    ASSERT_TRUE(rider->PumpUntil(
        [&] {
            const EntityState* pad = Pad(rider->LastFrame());
            return pad && pad->origin[2] > kPadLowZ + 8;
        },
        kEventMs))
        << "the hoist sets out\n"
        << server.Output();
    ASSERT_GT(RiderBody(*rider)[2], on_pad[2] + 4) << "the rider is lifted";
    ASSERT_LT(Pad(rider->LastFrame())->origin[2], kPadHighZ - 16) << "the hoist is mid-climb";

    // Save, and keep the frames of the game going on unsaved.
    std::map<int, Shot> unsaved;
    int last_number = -1;
    const auto keep = [&](TestClient& c, std::map<int, Shot>& shots) {
        const TestFrame& f = c.LastFrame();
        if (f.valid && f.number != last_number) {
            last_number = f.number;
            shots[f.number] = TakeShot(c);
        }
    };
    keep(*rider, unsaved);
    const int save_sent = last_number;
    size_t from = server.Output().size();
    server.Send("save midride\n");
    ASSERT_TRUE(rider->PumpUntil(
        [&] {
            keep(*rider, unsaved);
            server.Pump(0);
            return server.Output().find("Game saved to midride.", from) != std::string::npos;
        },
        kEventMs))
        << server.Output();
    // Ten seconds of level after the save: more than the load and sign-on
    // take.
    const int saved_at = last_number;
    ASSERT_TRUE(rider->PumpUntil(
        [&] {
            keep(*rider, unsaved);
            return last_number >= saved_at + 100;
        },
        kEventMs));

    from = server.Output().size();
    server.Send("load midride\n");
    ASSERT_TRUE(server.WaitFor("Loading game...", 60, from)) << server.Output();
    // The rider is sent back to sign on: on the channel it has, or anew
    // when the server dropped it.
    const int received = rider->FramesReceived();
    ASSERT_TRUE(rider->PumpUntil([&] { return rider->Disconnected() || rider->FramesReceived() < received; },
                                 kEventMs))
        << server.Output();
    if (rider->Disconnected()) {
        rider = std::make_unique<TestClient>("rider");
        ASSERT_TRUE(rider->Connect(server.Port(), Userinfo("rider"), kConnectMs)) << rider->Error() << "\n"
                                                                                  << server.Output();
    } else {
        ASSERT_TRUE(rider->PumpUntil([&] { return rider->Spawned(); }, kConnectMs)) << server.Output();
    }
    std::vector<Shot> loaded;
    last_number = -1;
    ASSERT_TRUE(rider->PumpUntil(
        [&] {
            const TestFrame& f = rider->LastFrame();
            if (f.valid && f.number != last_number) {
                last_number = f.number;
                loaded.push_back(TakeShot(*rider));
            }
            return loaded.size() >= 30;
        },
        kEventMs))
        << server.Output();

    // The loaded game's first frame is one of the unsaved game's after the
    // save; from there each frame matches the one as many frames on.
    int match = -1;
    for (const auto& [number, shot] : unsaved) {
        if (number > save_sent && Difference(shot, loaded.front(), false).empty()) {
            match = number;
            break;
        }
    }
    if (match < 0) {
        // The nearest unsaved frame by its pad, to show what went wrong.
        std::string why = "no pad in the loaded frame";
        if (const auto* pad = [&]() -> const EntityState* {
                for (const auto& [n, e] : loaded.front().world)
                    if (e.origin[0] == kPadX && e.origin[1] == kPadY) return &e;
                return nullptr;
            }()) {
            for (const auto& [number, shot] : unsaved) {
                const auto p = shot.world.find(pad->number);
                if (p != shot.world.end() && p->second.origin == pad->origin) {
                    why = "frame " + std::to_string(number) + ": " + Difference(shot, loaded.front(), false);
                    break;
                }
            }
        }
        FAIL() << "the loaded level matches no frame of the unsaved one; " << why;
    }
    // The timer's first alarm after the save was set before it; the ones
    // after draw their random delays afresh. (The save is made a frame or
    // two after it was sent: an alarm in between is the saved game's
    // first.)
    int first_alarm = -1;
    const EntityState* alarm_before = nullptr;
    for (const auto& [number, shot] : unsaved) {
        const EntityState* alarm = AlarmOf(shot);
        if (number > save_sent && alarm && alarm_before && !SameLook(*alarm, *alarm_before)) {
            first_alarm = number;
            break;
        }
        alarm_before = alarm;
    }
    ASSERT_GT(first_alarm, 0) << "the timer sounds the alarm after the save";
    int compared = 0;
    for (const Shot& shot : loaded) {
        const int number = match + (shot.number - loaded.front().number);
        const auto want = unsaved.find(number);
        if (want == unsaved.end()) continue;   // a frame the first client missed
        const std::string difference = Difference(want->second, shot, number <= first_alarm);
        ASSERT_TRUE(difference.empty()) << (number - saved_at) << " frames after the save: " << difference;
        ++compared;
    }
    EXPECT_GE(compared, 20);
    // The rider came up with the hoist and stays over it.
    const Shot& last = loaded.back();
    const EntityState* pad = nullptr;
    for (const auto& [n, e] : last.world) {
        if (e.origin[0] == kPadX && e.origin[1] == kPadY) pad = &e;
    }
    ASSERT_NE(pad, nullptr);
    EXPECT_GE(last.rider[2] - pad->origin[2], on_pad[2] - kPadLowZ - 0.5f);
    EXPECT_GT(last.rider[2], on_pad[2] + 64) << "lifted";
    EXPECT_EQ(server.Output().find("ERROR"), std::string::npos) << server.Output();
}

}  // namespace
