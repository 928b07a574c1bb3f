// Player movement: time per 16 ms command through the real trace, on the
// stairs map and on the generated 2000-brush map, with the traces and
// contents queries each command makes.
//
// The maps are read from fixtures/maps/ of the build this program belongs to
// (built by the fixture maps target).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/cm.h"
#include "engine/foundation/common.h"
#include "engine/foundation/pmove.h"

namespace {

constexpr int kMask = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_PLAYERCLIP | CONTENTS_MONSTER;
constexpr int kScriptLength = 4096;

long trace_count;
long contents_count;
char world_marker;

TraceResult BenchTrace(const Vector3& start, const Vector3& mins, const Vector3& maxs, const Vector3& end) {
    trace_count++;
    TraceResult tr = CM_TraceBox(start, end, mins, maxs, 0, kMask);
    if (tr.fraction < 1.0f) {
        tr.entity = reinterpret_cast<Edict*>(&world_marker);
    }
    return tr;
}

int BenchContents(const Vector3& point) {
    contents_count++;
    return CM_ContentsAtPoint(point, 0);
}

void LoadMap(const char* name) {
    const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "fixtures" /
                      "maps" / (std::string(name) + ".bsp");
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        fprintf(stderr, "pmove_bench: cannot read %s (build the fixture maps first)\n", path.c_str());
        std::exit(1);
    }
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    unsigned checksum;
    CMod_LoadFromBuffer(name, image.data(), static_cast<int>(image.size()), &checksum);
}

// Running forward all the time, turning by a few degrees per command for a
// while and then another way, with a jump now and then and some strafing:
// the player keeps meeting walls, steps, crates and corners.
std::vector<UserCommand> MakeScript() {
    uint32_t r = 2024;
    auto next = [&r](int n) {
        r = r * 1664525u + 1013904223u;
        return static_cast<int>((r >> 8) % static_cast<uint32_t>(n));
    };
    std::vector<UserCommand> script;
    float yaw = 0;
    while (static_cast<int>(script.size()) < kScriptLength) {
        const float turn = static_cast<float>(next(21) - 10) * 0.5f;
        const int side = next(3) == 0 ? (next(2) ? 200 : -200) : 0;
        const int length = 20 + next(60);
        for (int i = 0; i < length; i++) {
            yaw += turn;
            UserCommand cmd{};
            cmd.msec = 16;
            cmd.forward_move = 400;
            cmd.side_move = static_cast<int16_t>(side);
            cmd.up_move = static_cast<int16_t>(next(40) == 0 ? 400 : 0);
            cmd.angles[YAW] = static_cast<int16_t>(static_cast<int32_t>(std::lround(yaw * 65536.0f / 360.0f)) & 0xffff);
            script.push_back(cmd);
        }
    }
    script.resize(kScriptLength);
    return script;
}

void RunMap(benchmark::State& state, const char* map, float x, float y) {
    LoadMap(map);
    const std::vector<UserCommand> script = MakeScript();
    PlayerMoveState start{};
    start.move_type = PMT_WALK;
    start.origin[0] = static_cast<int16_t>(x * 8);
    start.origin[1] = static_cast<int16_t>(y * 8);
    start.origin[2] = 193;   // standing on a floor at z 0
    start.gravity = 800;

    PlayerMoveState s = start;
    size_t next = 0;
    trace_count = 0;
    contents_count = 0;
    long commands = 0;
    long moved = 0;   // eighths, |dx| + |dy| per command: shows the player is not stuck
    for (auto _ : state) {
        PlayerMove pm{};
        pm.state = s;
        pm.command = script[next];
        pm.trace_fn = BenchTrace;
        pm.contents_fn = BenchContents;
        Pm_PlayerMove(&pm);
        moved += std::abs(pm.state.origin[0] - s.origin[0]) + std::abs(pm.state.origin[1] - s.origin[1]);
        s = pm.state;
        benchmark::DoNotOptimize(s);
        commands++;
        if (++next == script.size()) {
            next = 0;
            s = start;
        }
    }
    state.counters["traces/cmd"] = static_cast<double>(trace_count) / static_cast<double>(commands);
    state.counters["contents/cmd"] = static_cast<double>(contents_count) / static_cast<double>(commands);
    state.counters["units/cmd"] = static_cast<double>(moved) / 8.0 / static_cast<double>(commands);
}

void BM_PlayerMoveStairs(benchmark::State& state) {
    RunMap(state, "stairs", -128, 0);
}
BENCHMARK(BM_PlayerMoveStairs)->Unit(benchmark::kMicrosecond);

void BM_PlayerMoveBench2000(benchmark::State& state) {
    RunMap(state, "bench2000", 128, 168);
}
BENCHMARK(BM_PlayerMoveBench2000)->Unit(benchmark::kMicrosecond);

}  // namespace
