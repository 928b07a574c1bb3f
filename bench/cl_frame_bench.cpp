// Client frame parsing: time to read one svc_frame of 256 entities into the
// frame ring and the entity records. "Full" is the frame a client gets after
// connecting (every entity from its baseline); "Delta" is a busy frame
// against the previous one (a fifth of the entities move or animate).
// Frames are written with the server's own writer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/client/client.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/zone.h"
#include "engine/server/server.h"
#include "engine/client/net/cl_parse.h"

namespace {

// Builds two server messages from 256 random entities and times the client's parser on them.
// Frames() does the building once and both benchmarks share the result; Parse feeds one message
// through a fresh read buffer. The parser works on the globals cls and cl, so each benchmark sets
// the connection state first and rewinds cl.parse_entities after each parse to make the iterations
// alike.
constexpr int kEntities = 256;
// Two frames take 512 slots, so frame 1 is still intact when frame 2 is written against it.
constexpr int kRing = 4096;

std::vector<EntityState> g_ring(kRing);
// Counts up without wrapping; only the slot index is reduced modulo kRing. Frame 1 starts at 0,
// frame 2 at 256.
int g_next = 0;

// The frame records only where its entities start and how many there are. The states live in
// g_ring, so the frame is good only until those slots are overwritten.
SentFrame MakeFrame(const PlayerState& ps, const std::vector<EntityState>& ents) {
    SentFrame f{};
    f.ps = ps;
    f.area_bytes = 4;
    f.first_entity = g_next;
    f.entity_count = static_cast<int>(ents.size());
    for (const EntityState& e : ents) g_ring[static_cast<size_t>(g_next++ % kRing)] = e;
    return f;
}

// Returns a copy because the static buffer is reused by the next call. The delta number and base
// must agree: -1 goes with a null base, 1 with frame 1.
std::vector<uint8_t> WriteFrame(int number, int delta, const SentFrame* base, const SentFrame& frame) {
    static uint8_t storage[65536];
    SizeBuffer buf;
    SZ_Setup(&buf, storage, sizeof(storage));
    Msg_WriteByte(&buf, svc_frame);
    Msg_WriteLong(&buf, number);
    Msg_WriteLong(&buf, delta);
    Msg_WriteByte(&buf, 0);
    Msg_WriteByte(&buf, frame.area_bytes);
    SZ_Append(&buf, frame.area_bits, frame.area_bytes);
    SV_WritePlayerState(base, &frame, &buf);
    SV_WritePacketEntities(base, &frame, &buf, 121);
    return std::vector<uint8_t>(buf.data, buf.data + buf.cur_size);
}

struct Setup {
    std::vector<uint8_t> full;    // frame 1 against nothing
    std::vector<uint8_t> delta;   // frame 2 against frame 1
};

Setup& Frames() {
    static Setup setup = [] {
        Z_Init();
        Cbuf_Create();
        // Frames refer to entities by ring position, so the server's ring must point at g_ring
        // before anything is written.
        svs.client_entities = g_ring.data();
        svs.num_client_entities = kRing;
        std::mt19937 rng(7);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        std::vector<EntityState> ents;
        for (int i = 0; i < kEntities; ++i) {
            EntityState e{};
            // Numbers rise in steps of three (1, 4, 7, up to 766), so the entities lie in the ring
            // in ascending order.
            e.number = 1 + i * 3;
            e.model_index = pick(1, 200);
            e.origin = {pick(-3000, 3000) * 1.0f, pick(-3000, 3000) * 1.0f, pick(-500, 500) * 1.0f};
            e.old_origin = e.origin;
            e.angles = {0, pick(-128, 127) * (360.0f / 256.0f), 0};
            e.frame = pick(0, 100);
            e.solid = pick(0, 0x7FFF);
            if (i % 4 == 0) {
                e.model_index = SEGMENTED_MODEL_INDEX;
                e.part_count = 3;
                for (int p = 0; p < 3; ++p) e.parts[p].model_index = pick(1, 200);
            }
            // The baseline equals the entity's state in frame 1 and is not touched by the changes
            // made for frame 2.
            sv.baselines[e.number] = e;
            ents.push_back(e);
        }
        PlayerState ps{};
        ps.move.origin[2] = 24 * 8;
        const SentFrame f1 = MakeFrame(ps, ents);
        for (EntityState& e : ents) {
            // Of the ten values, 0 moves, turns and animates an entity and 1 only animates it; 2
            // to 9 leave it standing.
            const int r = pick(0, 9);
            e.old_origin = e.origin;
            if (r == 0) {
                e.origin[0] += static_cast<float>(pick(-40, 40));
                e.angles[1] = pick(-128, 127) * (360.0f / 256.0f);
            }
            if (r <= 1) e.frame = pick(0, 100);
        }
        ps.move.origin[0] += 80;
        const SentFrame f2 = MakeFrame(ps, ents);
        Setup s;
        s.full = WriteFrame(1, -1, nullptr, f1);
        s.delta = WriteFrame(2, 1, &f1, f2);
        return s;
    }();
    return setup;
}

void Parse(const std::vector<uint8_t>& bytes) {
    static uint8_t storage[65536];
    memcpy(storage, bytes.data(), bytes.size());
    SizeBuffer msg;
    SZ_Setup(&msg, storage, sizeof(storage));
    // The message is copied in rather than written, so its length has to be set by hand before
    // reading.
    msg.cur_size = static_cast<int>(bytes.size());
    Msg_BeginReading(&msg);
    CL_ParseServerMessage(&msg);
}

void BM_ParseFullFrame(benchmark::State& state) {
    const Setup& s = Frames();
    cls.state = CONN_ACTIVE;
    cls.server_protocol = PROTOCOL_VERSION;
    for (auto _ : state) {
        Parse(s.full);
        cl.parse_entities = 0;
    }
    state.counters["bytes"] = static_cast<double>(s.full.size());
    state.counters["entities"] = cl.frame.entity_count;
}
BENCHMARK(BM_ParseFullFrame)->Unit(benchmark::kMicrosecond);

void BM_ParseDeltaFrame(benchmark::State& state) {
    const Setup& s = Frames();
    cls.state = CONN_ACTIVE;
    cls.server_protocol = PROTOCOL_VERSION;
    cl.parse_entities = 0;
    // Frame 2 names frame 1 as its base, so the client must have parsed frame 1 before the timed
    // loop.
    Parse(s.full);
    const int after_base = cl.parse_entities;
    for (auto _ : state) {
        Parse(s.delta);
        cl.parse_entities = after_base;   // the base stays in reach of the ring
    }
    state.counters["bytes"] = static_cast<double>(s.delta.size());
    state.counters["entities"] = cl.frame.entity_count;
    // Shows in the results whether the client accepted the last delta frame.
    state.counters["valid"] = cl.frame.valid;
}
BENCHMARK(BM_ParseDeltaFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
