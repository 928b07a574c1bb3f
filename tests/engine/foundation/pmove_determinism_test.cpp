// The server and the client's prediction must reach bit-identical states from
// the same start and the same commands: a long scripted command stream is run
// several times on real maps and every step is compared bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/pmove.h"
#include "engine/foundation/foundation_testing.h"
#include "support/pm_fixture.h"

namespace {

struct Script {
    std::vector<UserCommand> commands;
    std::vector<int> types;   // movement type per command
};

// A fixed pseudo-random walk: segments of 10..70 commands with one set of
// moves each, the view turning a little every command, command lengths of
// 0..50 ms, and now and then a segment in another movement type.
Script MakeScript(uint32_t seed, int count) {
    uint32_t r = seed;
    auto next = [&r](int n) {
        r = r * 1664525u + 1013904223u;
        return static_cast<int>((r >> 8) % static_cast<uint32_t>(n));
    };
    static constexpr int moves[] = {-400, -200, 0, 0, 200, 400, 400};
    static constexpr int other_types[] = {PMT_JETPACK,       PMT_TEST_CAR, PMT_TEST_BIKE, PMT_NOCLIP,
                                          PMT_TEST_THRUSTER, PMT_VEHICLE,  PMT_CORPSE,    PMT_GIBBED};
    Script script;
    float yaw = 0;
    float pitch = 0;
    while (static_cast<int>(script.commands.size()) < count) {
        const int length = 10 + next(60);
        const int forward = moves[next(7)];
        const int side = moves[next(7)];
        const int up = next(4) == 0 ? (next(2) ? 400 : -400) : 0;
        const float turn = static_cast<float>(next(41) - 20) * 0.25f;
        const int type = next(6) == 0 ? other_types[next(8)] : static_cast<int>(PMT_WALK);
        for (int i = 0; i < length; i++) {
            yaw += turn;
            pitch = static_cast<float>(next(121) - 60);
            const int msec = next(10) == 0 ? 0 : 1 + next(50);
            script.commands.push_back(PmFixture_Command(msec, forward, side, up, pitch, yaw));
            script.types.push_back(type);
        }
    }
    script.commands.resize(static_cast<size_t>(count));
    script.types.resize(static_cast<size_t>(count));
    return script;
}

// Everything a move hands back, as bit patterns.
std::vector<uint32_t> Capture(const PlayerMove& pm) {
    std::vector<uint32_t> out;
    const PlayerMoveState& s = pm.state;
    out.push_back(static_cast<uint32_t>(s.move_type));
    for (int i = 0; i < 3; i++) {
        out.push_back(static_cast<uint16_t>(s.origin[i]));
        out.push_back(static_cast<uint16_t>(s.velocity[i]));
        out.push_back(static_cast<uint16_t>(s.angle_offsets[i]));
    }
    out.push_back(s.move_flags);
    out.push_back(s.move_timer);
    out.push_back(static_cast<uint16_t>(s.gravity));
    for (int i = 0; i < 3; i++) {
        out.push_back(std::bit_cast<uint32_t>(pm.view_angles[i]));
        out.push_back(std::bit_cast<uint32_t>(pm.box_min[i]));
        out.push_back(std::bit_cast<uint32_t>(pm.box_max[i]));
        // The tilt is written only by the bike's and the thruster's moves.
        const bool tilts = s.move_type == PMT_TEST_BIKE || s.move_type == PMT_TEST_THRUSTER;
        out.push_back(tilts ? std::bit_cast<uint32_t>(pm_ground_tilt[i]) : 0u);
    }
    out.push_back(std::bit_cast<uint32_t>(pm.view_height));
    out.push_back(pm.ground != nullptr);
    out.push_back(static_cast<uint32_t>(pm.water_kind));
    out.push_back(static_cast<uint32_t>(pm.water_depth));
    out.push_back(static_cast<uint32_t>(pm.footstep_kind));
    out.push_back(static_cast<uint32_t>(pm.steep_hit));
    out.push_back(static_cast<uint32_t>(pm.touch_count));
    return out;
}

struct Player {
    PlayerMoveState start;
    PlayerMoveState state;
    int last_type;
};

// One command for one player; the type comes from the script, and a change
// of type asks for a free start position, as the game does when it changed
// the state outside the movement code. A player left stuck in solid (noclip
// flew out of the map, or a small box grew into the floor) starts over at
// the start, as a respawn would.
PlayerMove Step(Player& p, const UserCommand& cmd, int type) {
    PlayerMove pm = PmFixture_Record(p.state, cmd);
    pm.state.move_type = type;
    pm.state.gravity = 800;
    pm.snap_on_entry = type != p.last_type;
    Pm_PlayerMove(&pm);
    p.state = pm.state;
    p.last_type = type;
    const Vector3 origin = PmFixture_Origin(p.state);
    if (type != PMT_NOCLIP && PmFixture_Trace(origin, pm.box_min, pm.box_max, origin).all_solid) {
        p.state = p.start;
        p.last_type = -1;
    }
    return pm;
}

std::vector<std::vector<uint32_t>> RunScript(const Script& script, const PlayerMoveState& start,
                                             const Script* other = nullptr, const PlayerMoveState* other_start = nullptr) {
    Pm_ResetSteering();
    Player a{start, start, start.move_type};
    Player b{other_start ? *other_start : start, other_start ? *other_start : start, PMT_WALK};
    std::vector<std::vector<uint32_t>> steps;
    for (size_t i = 0; i < script.commands.size(); i++) {
        if (other) {
            // Another player's move in between must not disturb this one.
            Step(b, other->commands[i], other->types[i]);
        }
        steps.push_back(Capture(Step(a, script.commands[i], script.types[i])));
    }
    return steps;
}

struct MapStart {
    const char* map;
    float x, y, z;
};

class PmoveDeterminism : public ::testing::TestWithParam<MapStart> {};

TEST_P(PmoveDeterminism, SameCommandsSameStatesAtEveryStep) {
    const MapStart& m = GetParam();
    std::string error;
    ASSERT_TRUE(PmFixture_LoadMap(m.map, &error)) << error;
    const Script script = MakeScript(12345, 4000);
    const Script other = MakeScript(777, 4000);
    const PlayerMoveState start = PmFixture_StateAt(m.x, m.y, m.z);

    const auto first = RunScript(script, start);
    const auto second = RunScript(script, start);
    const auto interleaved = RunScript(script, start, &other, &start);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); i++) {
        ASSERT_EQ(first[i], second[i]) << "step " << i;
        ASSERT_EQ(first[i], interleaved[i]) << "step " << i << " with another player in between";
    }

    // The stream really went places: many distinct positions, ground and air.
    std::set<std::vector<uint32_t>> origins;
    int grounded = 0;
    for (const auto& step : first) {
        origins.insert({step[1], step[4], step[7]});
        grounded += (step[10] & MOVE_GROUNDED) != 0;
    }
    EXPECT_GT(origins.size(), 1000u);
    EXPECT_GT(grounded, 400);
    EXPECT_LT(grounded, 3900);
}

INSTANTIATE_TEST_SUITE_P(Maps, PmoveDeterminism,
                         ::testing::Values(MapStart{"stairs", -128, 0, 24.125f},
                                           MapStart{"liquids", 400, 0, 24.125f},
                                           MapStart{"slopes", -128, 0, 24.125f},
                                           MapStart{"bench2000", 128, 168, 24.125f}),
                         [](const ::testing::TestParamInfo<MapStart>& row) { return std::string(row.param.map); });

}  // namespace
