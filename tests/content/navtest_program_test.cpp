// The route test level played by the real program and game library: a
// walker east of the crate steps its frames once per server frame, walks
// round the crate's north end to the player without setting foot in the lava
// trench south of it, and a second character at the bottom of the deep pool
// drowns once its breath runs out; a player walking the course with route
// dropping on leaves the nodes of the crate, the vent, the ledge and the pit,
// saves them, and the next start loads them. With the level's route file
// the walker follows its nodes, nav_showpath tells the route's length and
// nav_rebuild grows the routes back; a level change saves dropped nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/movement.h"
#include "support/program.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace fs = std::filesystem;

namespace {

constexpr int kConnectMs = 20000;

// Places in the level (content/maps/navtest.map).
struct Area {
    float x0, y0, x1, y1;
    bool Holds(float x, float y) const { return x > x0 && x < x1 && y > y0 && y < y1; }
};
constexpr float kPlayerStart[2] = {-704, 0};
constexpr float kWalkerStart[2] = {-160, 0};
// The walker sets out for its goal as the level starts: it is the character
// within this of its start when the client first sees it (the diver is
// farther).
constexpr float kWalkerFound = 240;
constexpr float kDiverStart[2] = {-416, 480};
constexpr Area kCrate = {-480, -96, -420, 96};
constexpr Area kLavaTrench = {-500, -320, -400, -112};

// The thug's looping moves: the stand, the walk and the run.
struct Loop {
    int first, last;
};
constexpr Loop kLoops[] = {{0, 41}, {679, 688}, {695, 700}};

const Loop* LoopOf(int frame) {
    for (const Loop& loop : kLoops) {
        if (frame >= loop.first && frame <= loop.last) return &loop;
    }
    return nullptr;
}

// One step of a looping move from `from` to `to` (both in the same loop):
// +1 for the next frame, 2 for the wrap from the last frame to the first,
// 0 when it is no such step.
int LoopStep(int from, int to) {
    const Loop* loop = LoopOf(from);
    if (!loop || LoopOf(to) != loop) return -1;   // another move
    if (to == from + 1) return 1;
    if (from == loop->last && to == loop->first) return 2;
    return 0;
}

std::string Userinfo(const std::string& name) {
    return "\\name\\" + name + "\\skin\\male_thug/001 001 001\\rate\\25000\\msg\\0";
}

// The character (an entity drawn from model parts, not a player) nearest
// to (x, y) in the last frame, or null.
const EntityState* CharacterNear(const TestClient& c, float x, float y, float within) {
    const EntityState* best = nullptr;
    float best_distance = within;
    for (const EntityState& e : c.LastFrame().entities) {
        if (e.part_count < 3 || e.number == c.PlayerNumber() + 1) continue;
        const float d = std::hypot(e.origin[0] - x, e.origin[1] - y);
        if (d < best_distance) {
            best = &e;
            best_distance = d;
        }
    }
    return best;
}

const EntityState* EntityNumbered(const TestClient& c, int number) {
    for (const EntityState& e : c.LastFrame().entities) {
        if (e.number == number) return &e;
    }
    return nullptr;
}

// The top of an entity's box from its packed solid (a character's box top
// falls to 0 when it dies).
int BoxTop(const EntityState& e) { return ((e.solid >> 10) & 63) * 8 - 32; }

int Count(const std::string& text, const std::string& word, size_t from = 0) {
    int n = 0;
    for (size_t at = text.find(word, from); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
    return n;
}

class NavtestProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(BV_OUT_DIR) / "bramvel")) << "the program is not built";
        ASSERT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
        PlaceGameLibrary(base);
    }

    // A dedicated server on the level in co-operative play, so that no
    // deathmatch rule stops the characters or the route dropping.
    std::vector<std::string> ServerArgs(std::vector<std::string> extra) const {
        std::vector<std::string> args = {"+set", "coop", "1", "+set", "maxclients", "2"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"+map", "navtest"});
        return args;
    }

    // A walk that stops within `near` of its spot; up: jump (positive) or
    // crouch (negative) on the way.
    static Walk Going(float near, int16_t up, int timeout_ms = 20000) {
        UserCommand start = StillMove();
        start.up_move = up;
        return Walk{.near = near, .timeout_ms = timeout_ms, .start = start};
    }

    // One move toward (x, y); false once within `near`.
    static bool Step(TestClient& c, float x, float y, float near, int16_t up) {
        return StepToward(c, x, y, Going(near, up));
    }

    static bool WalkTo(TestClient& c, float x, float y, int16_t up = 0, float near = 8.0f, int timeout_ms = 20000) {
        return ::WalkTo(c, x, y, Going(near, up, timeout_ms));
    }

    static void Wait(TestClient& c, int ms) {
        for (int t = 0; t < ms; t += 50) {
            c.SendMove(StillMove());
            c.Pump(50);
        }
    }

    // The level's route file as the build wrote it, placed in the scratch
    // game folder; its node count.
    int PlaceRouteFile() const {
        const fs::path built = fs::path(BV_OUT_DIR) / "main" / "navdata" / "navtest.nav";
        if (!fs::exists(built)) return -1;
        fs::create_directories(base.Main() / "navdata");
        fs::copy_file(built, base.Main() / "navdata" / "navtest.nav", fs::copy_options::overwrite_existing);
        std::ifstream in(built, std::ios::binary);
        char head[6] = {};
        in.read(head, 6);
        return in ? (uint8_t(head[4]) | uint8_t(head[5]) << 8) : -1;
    }

    static std::string LoadedLine(int nodes) {
        return std::to_string(nodes) + " nodes loaded, " + std::to_string((nodes * 2928 + 4) / 1024) + "k used";
    }

    // The number after the last "Path distance = " the client was told since
    // print number `from`, or -1.
    static int LastPathDistance(const TestClient& c, size_t from) {
        int distance = -1;
        for (size_t i = from; i < c.Prints().size(); ++i) {
            const size_t at = c.Prints()[i].find("Path distance = ");
            if (at != std::string::npos) distance = std::atoi(c.Prints()[i].c_str() + at + 16);
        }
        return distance;
    }

    ScratchBase base;
};

// The renderer's log of a local game: the characters' parts are drawn with
// frames that go one step at a time through their looping moves and wrap
// from the last frame to the first (read until a stand has wrapped: the
// walker sets out for its goal as the level starts).
TEST_F(NavtestProgram, TheWalkersFramesStepAndWrapInTheRenderersLog) {
    const std::string keys =
        "until ref.log RenderScene \n"
        "until ref.log models/actors/thug/legs.mdx frame 0 old 41\n"
        "press Escape\nframes 5\npress Up\npress Return\nframes 5\ntype y\n";
    const KeyRun r = RunWithKeys(base, keys, {"+map", "navtest"}, 150);
    EXPECT_EQ(r.result.status, 0) << r.result.output;
    ASSERT_NE(r.log.find("BeginLevelLoad navtest"), std::string::npos) << r.result.output;
    for (const char* part : {"head", "body", "legs"}) {
        const std::string model = std::string("models/actors/thug/") + part + ".mdx";
        EXPECT_NE(r.log.find("LoadModel " + model + " ok"), std::string::npos) << model;
    }
    int steps = 0, wraps = 0, bad = 0;
    std::istringstream lines(r.log);
    std::string line;
    const std::string legs = " models/actors/thug/legs.mdx frame ";
    while (std::getline(lines, line)) {
        const size_t at = line.find(legs);
        if (line.compare(0, 7, "Entity ") != 0 || at == std::string::npos) continue;
        int frame = -1, old = -1;
        if (std::sscanf(line.c_str() + at + legs.size(), "%d old %d", &frame, &old) != 2 || frame == old) continue;
        const int step = LoopStep(old, frame);
        if (step == 1) ++steps;
        if (step == 2) ++wraps;
        if (step == 0 && bad++ < 5) ADD_FAILURE() << "a jump within a looping move: " << line;
    }
    EXPECT_GT(steps, 9) << "the walk's frames are drawn";
    EXPECT_GT(wraps, 0) << "the walk wraps from its last frame to its first";
}

// Watched from a client standing at the player start: the walker steps one
// frame per server frame (0.1 s), goes round the crate's north end, keeps
// out of the lava trench and comes to its goal at the player start. `args` start the server;
// `first_line` (when given) is what it prints before the level plays.
void WatchTheWalkerComeToThePlayer(const ScratchBase& base, const std::vector<std::string>& args,
                                   const std::string& first_line = "") {
    ServerProcess server(base.root, args);
    ASSERT_TRUE(server.Ready()) << server.Output();
    if (!first_line.empty()) {
        ASSERT_TRUE(server.WaitFor(first_line, 30)) << first_line << "\n" << server.Output();
    }
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server.Port(), Userinfo("ann"), kConnectMs)) << ann.Error() << "\n" << server.Output();
    ASSERT_TRUE(ann.PumpUntil([&] { return CharacterNear(ann, kWalkerStart[0], kWalkerStart[1], kWalkerFound) != nullptr; },
                              kConnectMs))
        << "the walker stands east of the crate\n" << server.Output();
    const int walker = CharacterNear(ann, kWalkerStart[0], kWalkerStart[1], kWalkerFound)->number;

    int last_number = -1, last_frame = -1;
    int steps = 0, wraps = 0, frames_seen = 0;
    bool went_north = false, reached = false;
    Vector3 where{};
    for (int t = 0; t < 120000 && !reached; t += 20) {
        ann.SendMove(StillMove());
        ann.Pump(20);
        const TestFrame& frame = ann.LastFrame();
        if (frame.number == last_number) continue;
        const EntityState* e = EntityNumbered(ann, walker);
        ASSERT_NE(e, nullptr) << "the walker left the level at " << where[0] << " " << where[1];
        where = e->origin;
        ++frames_seen;
        if (last_number >= 0 && frame.number == last_number + 1) {
            const int step = LoopStep(last_frame, e->frame);
            if (step == 1) ++steps;
            if (step == 2) ++wraps;
            EXPECT_NE(step, 0) << "frame " << last_frame << " then " << e->frame << " one server frame later";
        }
        last_number = frame.number;
        last_frame = e->frame;
        ASSERT_FALSE(kLavaTrench.Holds(where[0], where[1]) || where[2] < 0)
            << "the walker went into the lava trench at " << where[0] << " " << where[1] << " " << where[2];
        ASSERT_FALSE(kCrate.Holds(where[0], where[1])) << "the walker stood on the crate";
        if (where[0] > kCrate.x0 - 16 && where[0] < kCrate.x1 + 16 && where[1] > kCrate.y1) went_north = true;
        // Its goal is the corner at the player start: it stops within reach
        // of it (140 units).
        reached = std::hypot(where[0] - kPlayerStart[0], where[1] - kPlayerStart[1]) < 160;
    }
    EXPECT_TRUE(reached) << "the walker stopped at " << where[0] << " " << where[1] << " after " << frames_seen
                         << " frames";
    EXPECT_TRUE(went_north) << "the walker passed the crate at its north end";
    EXPECT_GT(steps, 20);
    EXPECT_GT(wraps, 1);
}

TEST_F(NavtestProgram, TheWalkerGoesRoundTheCrateToThePlayerAndKeepsOutOfTheLava) {
    WatchTheWalkerComeToThePlayer(base, ServerArgs({"+set", "developer", "1"}));
}

// The same with the level's route file loaded: the walker follows the
// route nodes (round the crate's north end) on the dedicated server.
TEST_F(NavtestProgram, WithTheRouteFileTheWalkerFollowsTheNodesToThePlayer) {
    const int nodes = PlaceRouteFile();
    ASSERT_GT(nodes, 0) << "the level's route file is not built";
    WatchTheWalkerComeToThePlayer(base, ServerArgs({"+set", "developer", "1", "+set", "nav_debug", "1"}),
                                  LoadedLine(nodes));
}

// The diver at the bottom of the deep pool keeps its breath for 12 s, then
// drowns: its box top falls to the floor.
TEST_F(NavtestProgram, TheDiverDrownsOnlyAfterTwelveSecondsUnderWater) {
    ServerProcess server(base.root, ServerArgs({}));
    ASSERT_TRUE(server.Ready()) << server.Output();
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server.Port(), Userinfo("ann"), kConnectMs)) << ann.Error() << "\n" << server.Output();
    ASSERT_TRUE(
        ann.PumpUntil([&] { return CharacterNear(ann, kDiverStart[0], kDiverStart[1], 64) != nullptr; }, kConnectMs))
        << "the diver is in the pool\n" << server.Output();
    const EntityState* first = CharacterNear(ann, kDiverStart[0], kDiverStart[1], 64);
    const int diver = first->number;
    EXPECT_LT(first->origin[2], -120.0f) << "the diver stands on the pool's bottom";
    const int start_frame = ann.LastFrame().number;

    // Server frames come ten a second from the level's start.
    int died_at = -1;
    for (int t = 0; t < 90000 && died_at < 0; t += 20) {
        ann.SendMove(StillMove());
        ann.Pump(20);
        const EntityState* e = EntityNumbered(ann, diver);
        if (!e || BoxTop(*e) <= 0) died_at = ann.LastFrame().number;
    }
    ASSERT_GE(died_at, 0) << "the diver is still alive after 90 s, from server frame " << start_frame;
    EXPECT_GE(died_at, 120) << "the diver drowned before its 12 s of breath ran out";
}

// Route dropping on a dedicated server: a player walks over the crate,
// through the vent, off the ledge and into the pit; then saves the nodes,
// and the next start of the level loads them.
TEST_F(NavtestProgram, WalkingTheCourseDropsNodesThatSaveAndLoad) {
    std::string out;
    int nodes = 0;
    {
        ServerProcess server(base.root,
                             ServerArgs({"+set", "nav_dynamic", "1", "+set", "nav_debug", "1", "+set", "developer", "1"}));
        ASSERT_TRUE(server.Ready()) << server.Output();
        TestClient ann("ann");
        ASSERT_TRUE(ann.Connect(server.Port(), Userinfo("ann"), kConnectMs)) << ann.Error() << "\n"
                                                                            << server.Output();
        // The route builder runs with the player's moves.
        ASSERT_TRUE(ann.PumpUntil(
            [&] {
                ann.SendMove(StillMove());
                server.Pump();
                return server.Output().find("node #") != std::string::npos;
            },
            30000))
            << "the first node where the player stands\n" << server.Output();

        // Onto the crate: run at it from the west and jump at its edge.
        ASSERT_TRUE(WalkTo(ann, -660, 0));
        size_t mark = server.Output().size();
        for (int t = 0; t < 5000 && PlayerOrigin(ann)[2] < 60; t += 50) {
            Step(ann, -440, 0, 1, PlayerOrigin(ann)[0] > -565 ? 200 : 0);
        }
        ASSERT_GT(PlayerOrigin(ann)[2], 60) << "the player jumped onto the crate: " << PlayerOrigin(ann)[0];
        ASSERT_TRUE(WalkTo(ann, -450, 0)) << "the player walks on the crate";
        ASSERT_TRUE(server.WaitFor("LAND ", 20, mark)) << server.Output().substr(mark);
        Wait(ann, 500);
        server.Pump();
        out = server.Output().substr(mark);
        EXPECT_GE(Count(out, "JUMP "), 2) << "a jump node and its return\n" << out;
        EXPECT_GE(Count(out, "LAND "), 2) << "a landing node and its return\n" << out;

        // Off the crate, across the hall round the walker that follows the
        // player, and through the vent, crouched.
        for (const auto& [x, y] : {std::pair{-360.0f, 220.0f}, {-120.0f, 220.0f}, {-100.0f, 0.0f}, {20.0f, 0.0f}}) {
            ASSERT_TRUE(WalkTo(ann, x, y, 0, 12)) << "toward " << x << " " << y << ", stopped at "
                                                  << PlayerOrigin(ann)[0] << " " << PlayerOrigin(ann)[1];
        }
        mark = server.Output().size();
        ASSERT_TRUE(WalkTo(ann, 300, 0, -200)) << "the player crept through the vent, stopped at "
                                               << PlayerOrigin(ann)[0] << " " << PlayerOrigin(ann)[1] << " "
                                               << PlayerOrigin(ann)[2];
        Wait(ann, 300);
        ASSERT_TRUE(WalkTo(ann, 310, 0)) << "and stood up";
        Wait(ann, 300);
        server.Pump();
        EXPECT_NE(server.Output().find("(ducking)", mark), std::string::npos) << server.Output().substr(mark);

        // Up the ramp, along the platform and off the ledge: nodes, and no
        // jump back up.
        ASSERT_TRUE(WalkTo(ann, 800, 0));
        ASSERT_GT(PlayerOrigin(ann)[2], 110) << "the player is on the platform";
        mark = server.Output().size();
        ASSERT_TRUE(WalkTo(ann, 930, 0));
        Wait(ann, 800);
        ASSERT_LT(PlayerOrigin(ann)[2], 40) << "the player dropped off the ledge";
        server.Pump();
        out = server.Output().substr(mark);
        EXPECT_GE(Count(out, "node #"), 2) << out;
        EXPECT_LE(Count(out, "JUMP "), 1) << "no return pair up a 100-unit ledge\n" << out;

        // Into the pit: a fall of 600 makes no jump nodes.
        mark = server.Output().size();
        ASSERT_TRUE(WalkTo(ann, 1120, 0, 0, 8, 10000) || PlayerOrigin(ann)[2] < -500);
        // The fall goes on only while the client sends its moves.
        for (int t = 0; t < 10000 && PlayerOrigin(ann)[2] >= -500; t += 50) Wait(ann, 50);
        ASSERT_LT(PlayerOrigin(ann)[2], -500) << "the player fell in: " << PlayerOrigin(ann)[0] << " " << PlayerOrigin(ann)[1] << " "
            << PlayerOrigin(ann)[2];
        Wait(ann, 1000);
        server.Pump();
        out = server.Output().substr(mark);
        EXPECT_EQ(Count(out, "JUMP "), 0) << out;
        EXPECT_EQ(Count(out, "LAND "), 0) << out;

        ann.SendString("nav_save");
        Wait(ann, 200);
        ASSERT_TRUE(server.WaitFor("Saved nodes.", 30)) << server.Output();
        server.Send("quit");
        server.Wait(30);
    }
    // The file: version and count, then per node 68 bytes and half a byte
    // per route entry.
    const fs::path file = base.Main() / "navdata" / "navtest.nav";
    ASSERT_TRUE(fs::exists(file));
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 6u);
    nodes = uint8_t(bytes[4]) | uint8_t(bytes[5]) << 8;
    EXPECT_GE(nodes, 6);
    EXPECT_EQ(bytes.size(), size_t(6 + nodes * (68 + (nodes + 1) / 2)));

    ServerProcess again(base.root, ServerArgs({"+set", "nav_debug", "1", "+set", "developer", "1"}));
    ASSERT_TRUE(again.Ready()) << again.Output();
    const std::string loaded =
        std::to_string(nodes) + " nodes loaded, " + std::to_string((nodes * 2928 + 4) / 1024) + "k used";
    EXPECT_TRUE(again.WaitFor(loaded, 30)) << loaded << "\n" << again.Output();
}

// With the level's route file: nav_showpath switches the route display on and
// marks where the player stands; from the far side of the crate every frame
// tells her the route's length. nav_rebuild cuts every route back to the
// node's neighbours and, with route building on, the optimiser grows them
// again to the same length. A second nav_showpath switches the display off
// and frees the marker: no more lengths come.
TEST_F(NavtestProgram, ShowPathTellsTheRouteLengthAndARebuildGrowsItBack) {
    const int nodes = PlaceRouteFile();
    ASSERT_GT(nodes, 0) << "the level's route file is not built";
    ServerProcess server(base.root,
                         ServerArgs({"+set", "cheats", "1", "+set", "nav_debug", "1", "+set", "developer", "1"}));
    ASSERT_TRUE(server.Ready()) << server.Output();
    ASSERT_TRUE(server.WaitFor(LoadedLine(nodes), 30)) << server.Output();
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server.Port(), Userinfo("ann"), kConnectMs)) << ann.Error() << "\n" << server.Output();
    ASSERT_TRUE(ann.PumpUntil([&] { return ann.Spawned(); }, kConnectMs)) << server.Output();
    Wait(ann, 300);

    ann.SendString("nav_showpath");
    Wait(ann, 300);
    for (const auto& [x, y] : {std::pair{-640.0f, 128.0f}, {-450.0f, 176.0f}, {-340.0f, 176.0f}}) {
        ASSERT_TRUE(WalkTo(ann, x, y, 0, 12)) << "toward " << x << " " << y << ", stopped at "
                                              << PlayerOrigin(ann)[0] << " " << PlayerOrigin(ann)[1];
    }
    Wait(ann, 300);

    // The length the frames tell from now on (the prints travel with the
    // moves).
    const auto ask = [&](int timeout_ms) {
        int distance = -1;
        for (int t = 0; t < timeout_ms && distance < 0; t += 500) {
            const size_t mark = ann.Prints().size();
            Wait(ann, 500);
            distance = LastPathDistance(ann, mark);
        }
        return distance;
    };
    const int before = ask(20000);
    ASSERT_GT(before, 0) << ann.AllPrints() << "\n" << server.Output();
    // At least the straight way back to the start, round the crate's corner.
    const Vector3 here = PlayerOrigin(ann);
    EXPECT_GE(before, static_cast<int>(std::hypot(here[0] - kPlayerStart[0], here[1] - kPlayerStart[1])));

    // The optimiser runs with the player's moves while route building is on;
    // she stands still, so no node is added.
    server.Send("set nav_dynamic 1\n");
    ann.SendString("nav_rebuild");
    Wait(ann, 300);
    // Answers may come longer (or none) while the routes grow back; once
    // grown the way is about as long as before (the nearest node to a
    // standing player, and so the length, can differ by a step).
    int after = -1;
    const auto grown = [&] { return after > 0 && std::abs(after - before) <= before / 10; };
    for (int t = 0; t < 60000 && !grown(); t += 1000) after = ask(1000);
    EXPECT_TRUE(grown()) << "before " << before << ", after " << after << "\n"
                         << ann.AllPrints() << "\n" << server.Output();

    ann.SendString("nav_showpath");
    Wait(ann, 1000);
    const size_t off = ann.Prints().size();
    Wait(ann, 1500);
    EXPECT_EQ(LastPathDistance(ann, off), -1) << "the display is off";
}

// A level change while nodes are dropped saves the changed set before the
// level goes, into <game>/navdata/<map>.nav, and the next level loads it.
TEST_F(NavtestProgram, ALevelChangeSavesTheDroppedNodes) {
    ServerProcess server(base.root,
                         ServerArgs({"+set", "nav_dynamic", "1", "+set", "nav_debug", "1", "+set", "developer", "1"}));
    ASSERT_TRUE(server.Ready()) << server.Output();
    TestClient ann("ann");
    ASSERT_TRUE(ann.Connect(server.Port(), Userinfo("ann"), kConnectMs)) << ann.Error() << "\n" << server.Output();
    ASSERT_TRUE(ann.PumpUntil(
        [&] {
            ann.SendMove(StillMove());
            server.Pump();
            return server.Output().find("node #") != std::string::npos;
        },
        30000))
        << "the first node where the player stands\n" << server.Output();
    ASSERT_TRUE(WalkTo(ann, -640, 128, 0, 12));
    ASSERT_TRUE(WalkTo(ann, -450, 176, 0, 12));
    Wait(ann, 300);

    const fs::path file = base.Main() / "navdata" / "navtest.nav";
    EXPECT_FALSE(fs::exists(file)) << "nothing saved before the level changes";
    server.Pump();
    const size_t mark = server.Output().size();
    server.Send("map navtest\n");
    ASSERT_TRUE(server.WaitFor("Saved nodes.", 30, mark)) << server.Output().substr(mark);
    ASSERT_TRUE(fs::exists(file));
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 6u);
    const int nodes = uint8_t(bytes[4]) | uint8_t(bytes[5]) << 8;
    EXPECT_GE(nodes, 2);
    EXPECT_EQ(bytes.size(), size_t(6 + nodes * (68 + (nodes + 1) / 2)));
    EXPECT_TRUE(server.WaitFor(LoadedLine(nodes), 30, mark)) << server.Output().substr(mark);
    EXPECT_LT(server.Output().find("Saved nodes.", mark), server.Output().find(LoadedLine(nodes), mark))
        << "saved before the next level loads";
    server.Send("quit\n");
    server.Wait(30);
}

}  // namespace
