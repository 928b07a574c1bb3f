// Client movement prediction: one prediction pass with the sequence 63
// commands ahead of the acknowledged one (62 commands of 16 ms run; the most
// the command ring allows), in the box room of the fixture maps with 64 solid
// posts of the current frame that every trace clips against.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/client/client.h"
#include "engine/client/input/keys.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/netchan.h"
#include "engine/foundation/zone.h"
#include "engine/client/entities/cl_predict.h"
#include "engine/client/cl_main.h"

namespace {

constexpr int kUnacknowledged = 63;
constexpr int kPosts = 64;

void LoadMap(const char* name) {
    const auto path = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "fixtures" /
                      "maps" / (std::string(name) + ".bsp");
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        fprintf(stderr, "cl_predict_bench: cannot read %s (build the fixture maps first)\n", path.c_str());
        std::exit(1);
    }
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    unsigned checksum;
    CMod_LoadFromBuffer(name, image.data(), static_cast<int>(image.size()), &checksum);
}

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    Z_Init();
    Cbuf_Create();
    Com_RegisterHostVariables();
    Netchan_RegisterVariables();
    Key_Setup();
    CL_RegisterVariables();
    LoadMap("box_room");

    cls.state = CONN_ACTIVE;
    cl.frame.valid = 1;
    PlayerMoveState& m = cl.frame.player_state.move;
    m.origin[0] = -84 * 8;
    m.origin[1] = -84 * 8;
    m.origin[2] = 24 * 8;
    m.gravity = 800;
    m.move_flags = MOVE_GROUNDED;
    // Posts of 16 x 16 x 48 on a 56-unit grid over the room and beyond its
    // walls; the player starts between four of them and runs along the
    // diagonal, strafing now and then into them.
    const int post_solid = 1 | (3 << 5) | (7 << 10);
    for (int i = 0; i < kPosts; ++i) {
        EntityState& e = cl.parse_ring[i];
        e = EntityState{};
        e.number = 10 + i;
        e.solid = post_solid;
        e.origin = {-112.0f + 56.0f * static_cast<float>(i % 8), -112.0f + 56.0f * static_cast<float>(i / 8), 24};
    }
    cl.frame.first_entity = 0;
    cl.frame.entity_count = kPosts;

    cls.channel.incoming_acknowledged = 1000;
    cls.channel.outgoing_sequence = 1000 + kUnacknowledged;
    for (int s = 1001; s < cls.channel.outgoing_sequence; ++s) {
        UserCommand& c = cl.cmds[s & CMD_MASK];
        c = UserCommand{};
        c.msec = 16;
        c.forward_move = 300;
        c.side_move = static_cast<int16_t>((s % 5 == 0) ? 150 : 0);
        c.angles[YAW] = static_cast<int16_t>((45 + (s % 7) * 3) * 65536 / 360);
    }
}

void BM_PredictAmongSolidEntities(benchmark::State& state) {
    Setup();
    for (auto _ : state) {
        CL_PredictPlayerMove();
        benchmark::DoNotOptimize(cl.predicted_origin);
    }
    state.counters["commands"] = kUnacknowledged - 1;
    state.counters["entities"] = kPosts;
    state.counters["end_x"] = cl.predicted_origin[0];
    state.counters["end_y"] = cl.predicted_origin[1];
}
BENCHMARK(BM_PredictAmongSolidEntities)->Unit(benchmark::kMillisecond);

void BM_PredictWorldOnly(benchmark::State& state) {
    Setup();
    const int count = cl.frame.entity_count;
    cl.frame.entity_count = 0;
    for (auto _ : state) {
        CL_PredictPlayerMove();
        benchmark::DoNotOptimize(cl.predicted_origin);
    }
    cl.frame.entity_count = count;
}
BENCHMARK(BM_PredictWorldOnly)->Unit(benchmark::kMillisecond);

}  // namespace
