// The name under the crosshair in the program: a dedicated deathmatch server
// with two players, the program (null renderer, its call log) and a test
// client, "bob", who walks up and stands in front of the program's player.
// With the library the program names him in its own colour (1, 0.5, 0.5)
// and the engine's grey "( bob )" label is gone; without the library, or
// with a library built for another engine, the engine's label names him and
// the library's never appears. Each run ends as soon as its name is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/movement.h"
#include "support/layout.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutMs = 90000;
// How far in front of the program's player bob stands: well inside the
// library's cone (cosine above 1 - 4 / (distance - 20)) and the engine's.
constexpr float kAhead = 72.0f;

float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

void StepToward(TestClient& c, const Vector3& target, int16_t speed) {
    UserCommand cmd = StillMove();
    cmd.msec = 25;
    FaceToward(c, target[0], target[1], cmd);
    cmd.forward_move = speed;
    c.SendMove(cmd);
}

// The other player's figure in bob's last frame, or null.
const EntityState* OtherPlayer(const TestClient& c) {
    for (const EntityState& e : c.LastFrame().entities)
        if (e.model_index == SEGMENTED_MODEL_INDEX && e.number != c.PlayerNumber() + 1 && e.solid != 0) return &e;
    return nullptr;
}

// The next point on bob's way to the target. The two rooms of the sample
// level meet only at the doorway round (0, 0), so a walk into the other room
// goes through it; in the east room a walk to its far half keeps south of
// the pit and north of the pillar (x 224..288 by y -32..32) by first going
// to x 160.
Vector3 Waypoint(const Vector3& from, const Vector3& target) {
    if ((from[0] < 0) != (target[0] < 0)) {
        const float side = from[0] < 0 ? -1.0f : 1.0f;
        if (std::fabs(from[1]) > 20 || std::fabs(from[0]) > 80) return {48 * side, 0, 24};
        return {-80 * side, 0, 24};
    }
    if (target[0] > 200 && from[0] > 0 && from[0] < 150) return {160, std::clamp(target[1], -100.0f, 100.0f), 24};
    return target;
}

// A name drawn letter by letter with the scaled character call in a colour:
// the letters' codes at one height, 10 pixels apart.
bool DrawnName(const std::string& log, const std::string& name, const std::string& colour) {
    std::istringstream in(log);
    std::string line;
    size_t matched = 0;
    int last_x = 0, last_y = 0;
    while (std::getline(in, line)) {
        if (line.rfind("DrawCharScaled ", 0) != 0) continue;
        std::istringstream f(line.substr(15));
        int x = 0, y = 0, c = 0;
        f >> x >> y >> c;
        std::string rest;
        std::getline(f, rest);
        const bool fits = c == static_cast<unsigned char>(name[matched]) && rest.rfind(" " + colour + " ", 0) == 0 &&
                          (matched == 0 || (y == last_y && x == last_x + 10));
        if (fits) {
            last_x = x;
            last_y = y;
            if (++matched == name.size()) return true;
        } else {
            matched = c == static_cast<unsigned char>(name[0]) && rest.rfind(" " + colour + " ", 0) == 0 ? 1 : 0;
            last_x = x;
            last_y = y;
        }
    }
    return false;
}

struct NameRun {
    KeyRun run;
    std::string server;
    std::string trace;   // where bob got to
};

// Plays the match; the program presses F5 (quit) once `ready` is in its
// renderer's log.
NameRun PlayMatch(PatchMode mode, const std::string& ready) {
    NameRun out;
    ScratchBase base;
    PlaceProgram(base.root, mode);
    const fs::path library = fs::path(BV_OUT_DIR) / "playrules.so";
    EXPECT_TRUE(fs::exists(library)) << "the game library is not built: " << library;
    EXPECT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    const fs::path server_root = base.root / "server";
    fs::create_directories(server_root / "main");
    fs::create_symlink(base.Main() / "pak0.pak", server_root / "main" / "pak0.pak");
    fs::create_symlink(library, server_root / "playrules.so");
    PlaceProgram(server_root, PatchMode::Without);
    ServerProcess server(server_root, {"+set", "deathmatch", "1", "+set", "maxclients", "2", "+map", "sample"});
    if (!server.Ready()) {
        ADD_FAILURE() << "the server did not start\n" << server.Output();
        return out;
    }

    TestClient bob("bob");
    if (!bob.Connect(server.Port(), TestUserinfo("bob"), kTimeoutMs)) {
        ADD_FAILURE() << bob.Error() << "\n" << server.Output();
        return out;
    }
    std::atomic<bool> done{false};
    std::thread program([&] {
        out.run = RunWithKeys(base, "until ref.log RenderScene \nuntil ref.log " + ready + "\npress F5\n",
                              {"+set", "clientport", "-1", "+bind", "F5", "quit", "+connect",
                               "127.0.0.1:" + std::to_string(server.Port())},
                              120);
        done = true;
    });

    // Bob walks to the spot in front of the other player as soon as he sees
    // him (the other player never moves), and stays there facing him; until
    // then he goes through the doorway to look into the other room.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    Vector3 spot{}, other_origin{};
    bool seen = false, placed = false;
    while (!done && std::chrono::steady_clock::now() < end) {
        if (const EntityState* other = OtherPlayer(bob)) {
            const float yaw = other->angles[1] * 3.14159265f / 180.0f;
            other_origin = other->origin;
            spot = {other->origin[0] + kAhead * std::cos(yaw), other->origin[1] + kAhead * std::sin(yaw), 24};
            seen = true;
        }
        const Vector3 here = PlayerOrigin(bob);
        if (seen) {
            const bool there = Flat(here, spot) < 6;
            placed = placed || there;
            StepToward(bob, there ? other_origin : Waypoint(here, spot), there ? 0 : 200);
        } else {
            const Vector3 other_room{here[0] > 0 ? -250.0f : 160.0f, 0, 24};
            StepToward(bob, Waypoint(here, other_room), Flat(here, other_room) < 16 ? 0 : 200);
        }
        bob.Pump(25);
        server.Pump();
    }
    program.join();
    std::ostringstream trace;
    trace << "bob at " << PlayerOrigin(bob)[0] << " " << PlayerOrigin(bob)[1] << (seen ? ", saw the other player" : ", never saw the other player")
          << ", spot " << spot[0] << " " << spot[1] << (placed ? " (reached)" : " (not reached)");
    out.trace = trace.str();
    server.Pump();
    out.server = server.Output();
    return out;
}

TEST(NamesProgram, ThePlayerInFrontIsNamedInTheLibrarysColourOnlyWithTheLibrary) {
    // The library's name: "bob" in (1, 0.5, 0.5); the engine's: "( bob )" in
    // grey, its letters 10 pixels apart too.
    const std::string library_name = "bob", engine_label = "( bob )";
    struct Case {
        const char* what;
        PatchMode mode;
        bool library;
    };
    const Case cases[] = {
        {"library", PatchMode::With, true},
        {"no library", PatchMode::Without, false},
        {"library of another engine", PatchMode::OtherBuild, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The run waits for the first letter in its colour.
        const NameRun r = PlayMatch(c.mode, c.library ? "98 1 0.5 0.5 " : "40 0.5 0.5 0.5 ");
        const std::string& log = r.run.log;
        const std::string context = r.trace + "\n" + r.run.result.output.substr(0, 4000);
        EXPECT_EQ(r.run.result.status, 0) << context;
        EXPECT_EQ(DrawnName(log, library_name, "1 0.5 0.5"), c.library) << context;
        EXPECT_EQ(DrawnName(log, engine_label, "0.5 0.5 0.5"), !c.library) << context;
    }
}

}  // namespace
