// Building and encoding client frames: one hall where every entity is in
// sight, half of the entities moving each tick, every client acknowledging
// each frame (so frames are deltas against the previous one).
//   BM_FrameForOneClient/N   one client, N visible entities: microseconds to
//                            build and encode its frame, bytes per frame.
//   BM_TickForClients/C/N    C clients, N visible entities: time per tick to
//                            build and encode every client's frame and hand
//                            it to its channel, bytes per client frame.
// A stand-in game library keeps the entities; the map is generated and
// compiled with bvmapc at start.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/server_start.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/net.h"
#include "engine/foundation/zone.h"
#include "engine/server/server.h"

struct Edict {
    EdictHeader head;
    float voice_pitch;
};
struct GameClient {
    GameClientHeader head;
};

namespace {

namespace fs = std::filesystem;

constexpr int kMaxClients = 32;
constexpr int kHall = 2048;

std::vector<Edict> g_edicts(MAX_EDICTS);
std::vector<GameClient> g_clients(kMaxClients);
GameExports g_exports;
int g_entities = 0;

std::string MapSource() {
    const std::string h = std::to_string(kHall), w = std::to_string(kHall + 16);
    std::string text = "entity {\n  \"classname\" \"worldspawn\"\n";
    text += "  room hall ( -" + h + " -" + h + " 0 ) ( " + h + " " + h + " 256 )\n";
    text += "  box ( -" + w + " -" + w + " -16 ) ( " + w + " " + w + " 0 )\n";
    text += "  box ( -" + w + " -" + w + " 256 ) ( " + w + " " + w + " 272 )\n";
    text += "  box ( -" + w + " -" + w + " 0 ) ( -" + h + " " + w + " 256 )\n";
    text += "  box ( " + h + " -" + w + " 0 ) ( " + w + " " + w + " 256 )\n";
    text += "  box ( -" + h + " -" + w + " 0 ) ( " + h + " -" + h + " 256 )\n";
    text += "  box ( -" + h + " " + h + " 0 ) ( " + h + " " + w + " 256 )\n}\n";
    text += "entity {\n  \"classname\" \"info_player_start\"\n  \"origin\" \"0 0 24\"\n}\n";
    return text;
}

void InitGame() {
    g_exports.edicts = g_edicts.data();
    g_exports.edict_size = sizeof(Edict);
    g_exports.max_edicts = MAX_EDICTS;
    g_exports.num_edicts = kMaxClients + 1;
}
void Nothing() {}
void SpawnEntities(const char*, const char*, const char*) {}
int32_t g_bounds_count = 0;
ObjectBoundsSet* g_bounds[MAX_OBJECT_BOUNDS];
int32_t* BoundsCount() { return &g_bounds_count; }
ObjectBoundsSet** BoundsTable() { return g_bounds; }

GameExports* GetApi(EngineServices*) {
    g_exports = GameExports{};
    g_exports.api_version = GAME_API_VERSION;
    g_exports.init_game = InitGame;
    g_exports.shutdown_game = Nothing;
    g_exports.spawn_map_entities = SpawnEntities;
    g_exports.run_frame = Nothing;
    g_exports.object_bounds_count = BoundsCount;
    g_exports.object_bounds_table = BoundsTable;
    g_exports.client_disconnect = [](Edict*) {};
    return &g_exports;
}

bool Setup() {
    static int ready = -1;
    if (ready >= 0) return ready == 1;
    ready = 0;
    const fs::path scratch = BenchServer_Scratch("sv_frame_bench");
    if (!BenchServer_CompileMap(scratch, "hall", MapSource())) return false;
    BenchServer_Start(scratch, GetApi);
    Cvar_SetForced("deathmatch", "1");
    Cvar_SetForced("maxclients", std::to_string(kMaxClients).c_str());
    ready = BenchServer_StartLevel("hall") ? 1 : 0;
    return ready == 1;
}

// Entities spread over the hall, each a segmented model like a character.
void PlaceEntities(int count) {
    for (int n = kMaxClients + 1; n < MAX_EDICTS; ++n) {
        EdictHeader& h = g_edicts[static_cast<size_t>(n)].head;
        if (h.in_use) SV_UnlinkEntity(&g_edicts[static_cast<size_t>(n)]);
        h = EdictHeader{};
    }
    for (int i = 0; i < count; ++i) {
        const int n = kMaxClients + 1 + i;
        Edict* e = &g_edicts[static_cast<size_t>(n)];
        EdictHeader& h = e->head;
        h.s.number = n;
        h.in_use = 1;
        h.s.origin = {static_cast<float>(-1900 + (i % 40) * 95), static_cast<float>(-1900 + (i / 40) * 95), 24};
        h.s.angles = {0, static_cast<float>(i % 360), 0};
        h.s.model_index = i % 2 ? 5 : SEGMENTED_MODEL_INDEX;
        h.s.part_count = i % 2 ? 0 : 4;
        for (int p = 0; p < h.s.part_count; ++p) h.s.parts[p].model_index = 10 + p;
        h.s.frame = i % 30;
        h.mins = {-16, -16, -24};
        h.maxs = {16, 16, 48};
        h.solid = SOLID_BBOX;
        SV_LinkEntity(e);
        sv.baselines[n] = h.s;
    }
    g_entities = count;
    g_exports.num_edicts = kMaxClients + 1 + count;
}

// Half of the entities take a step and animate.
void MoveHalf(int tick) {
    for (int i = 0; i < g_entities; i += 2) {
        Edict* e = &g_edicts[static_cast<size_t>(kMaxClients + 1 + i)];
        e->head.s.origin[0] += (tick % 2) ? 3.0f : -3.0f;
        e->head.s.angles[1] = static_cast<float>((i + tick * 7) % 360);
        e->head.s.frame = (e->head.s.frame + 1) % 30;
        SV_LinkEntity(e);
    }
}

void SpawnClients(int count) {
    for (int i = 0; i < kMaxClients; ++i) {
        ClientSlot* slot = &svs.clients[i];
        Edict* ent = slot->edict;
        if (i >= count) {
            slot->state = SLOT_FREE;
            continue;
        }
        NetAddress loopback{};
        loopback.kind = NETADR_LOOPBACK;
        Netchan_Open(NETSRC_SERVER, &slot->channel, loopback, i);
        SZ_Setup(&slot->datagram, slot->datagram_buffer, MAX_MSGLEN);
        slot->state = SLOT_SPAWNED;
        slot->version = 120;
        slot->rate = 15000;
        slot->last_frame = -1;
        ent->head.in_use = 1;
        ent->head.client = &g_clients[static_cast<size_t>(i)];
        PlayerState& ps = g_clients[static_cast<size_t>(i)].head.ps;
        ps = PlayerState{};
        ps.move.origin[0] = static_cast<int16_t>((-1000 + i * 60) * 8);
        ps.move.origin[2] = 24 * 8;
        ps.view_offset = {0, 0, 22};
        ps.fov = 90;
        ps.stats[1] = 100;
    }
}

// Builds and encodes one client's frame into a buffer large enough for any
// frame (a frame above 1400 bytes does not fit a packet; its size is what
// the figure reports).
int EncodeFor(ClientSlot* slot, SizeBuffer* msg) {
    SZ_Reset(msg);
    SV_BuildFrameForClient(slot);
    SV_WriteFrameToClient(slot, msg);
    return msg->cur_size;
}

void BM_FrameForOneClient(benchmark::State& state) {
    if (!Setup()) {
        state.SkipWithError("setup failed (is bvmapc built?)");
        return;
    }
    PlaceEntities(static_cast<int>(state.range(0)));
    SpawnClients(1);
    static uint8_t storage[1 << 16];
    SizeBuffer msg;
    SZ_Setup(&msg, storage, sizeof(storage));
    ClientSlot* slot = &svs.clients[0];
    int64_t bytes = 0, frames = 0, visible = 0;
    int tick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MoveHalf(++tick);
        sv.frame_num++;
        state.ResumeTiming();
        bytes += EncodeFor(slot, &msg);
        ++frames;
        visible += slot->frames[sv.frame_num & UPDATE_MASK].entity_count;
        slot->last_frame = sv.frame_num;   // acknowledged at once
    }
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
    state.counters["visible"] = static_cast<double>(visible) / static_cast<double>(frames);
}
BENCHMARK(BM_FrameForOneClient)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_TickForClients(benchmark::State& state) {
    if (!Setup()) {
        state.SkipWithError("setup failed (is bvmapc built?)");
        return;
    }
    const int clients = static_cast<int>(state.range(0));
    PlaceEntities(static_cast<int>(state.range(1)));
    SpawnClients(clients);
    static uint8_t storage[1 << 16];
    SizeBuffer msg;
    SZ_Setup(&msg, storage, sizeof(storage));
    int64_t bytes = 0, frames = 0, oversize = 0;
    int tick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MoveHalf(++tick);
        sv.frame_num++;
        state.ResumeTiming();
        for (int i = 0; i < clients; ++i) {
            ClientSlot* slot = &svs.clients[i];
            const int size = EncodeFor(slot, &msg);
            bytes += size;
            ++frames;
            if (size > MAX_MSGLEN) ++oversize;
            // What fits a packet goes to the channel, as the send step does.
            Netchan_Send(&slot->channel, size <= MAX_MSGLEN - 16 ? size : 0, msg.data);
            slot->last_frame = sv.frame_num;
        }
        // Nobody reads the loopback queue; it only keeps its last packets.
        state.PauseTiming();
        uint8_t drain[MAX_MSGLEN];
        SizeBuffer d;
        SZ_Setup(&d, drain, sizeof(drain));
        NetAddress from{};
        while (NET_GetPacket(NETSRC_CLIENT, &from, &d)) {
        }
        state.ResumeTiming();
    }
    state.counters["bytes_per_client_frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
    state.counters["frames_over_1400"] = static_cast<double>(oversize) / static_cast<double>(frames);
}
BENCHMARK(BM_TickForClients)->Args({32, 1000})->Args({32, 200})->Unit(benchmark::kMillisecond);

}  // namespace
