// Entity-state delta encoding of one full server frame of 2048 entities.
//
// "Typical" is a busy level between two frames: 3% of the entities move
// (short moves, turning, animating), 10% only animate, one in a hundred
// fires an event, the rest stand still. "Baselines" sends every entity as new
// against an empty state, the worst case for a client that just connected.
// Counters: time_per_entity and bytes_per_entity.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/foundation/delta.h"

namespace {

// Times writing and reading entity deltas between two generated snapshots. MakeFrames builds them
// from a fixed seed, so each benchmark gets the same entities. The two write benchmarks refill one
// buffer per iteration, while the read benchmark writes its message once and parses it repeatedly.
// Report turns time and message size into figures per entity.
constexpr int kEntities = MAX_EDICTS;

// Both vectors are indexed by entity number, and the same index in each is the same entity at two
// moments.
struct Frames {
    std::vector<EntityState> before;
    std::vector<EntityState> after;
};

Frames MakeFrames() {
    std::mt19937 rng(42);
    auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    Frames f;
    f.before.resize(kEntities);
    for (int n = 0; n < kEntities; n++) {
        EntityState& s = f.before[n];
        s = EntityState{};
        // Slot 0 is never sent, as the loops start at 1; it just gets a nonzero number.
        s.number = n == 0 ? 1 : n;
        s.origin = {real(-3000, 3000), real(-3000, 3000), real(-500, 500)};
        s.angles = {0, real(0, 360), 0};
        s.old_origin = s.origin;
        s.frame = pick(0, 100);
        s.solid = pick(0, 0x7FFF);
        if (n % 4 == 0) {
            // A character: segmented model with three parts and two lights.
            s.model_index = SEGMENTED_MODEL_INDEX;
            s.part_count = 3;
            for (int i = 0; i < 3; i++) {
                s.parts[i].model_index = pick(1, 200);
                for (uint8_t& skin : s.parts[i].skins) skin = static_cast<uint8_t>(pick(0, 3));
            }
            s.light_flags = 0x400;
            s.lights.count = 2;
            s.lights.source[0] = pick(0, 511);
            s.lights.source[1] = pick(0, 511);
        } else {
            s.model_index = pick(1, 250);
        }
    }
    // Starting from a copy means that an entity not picked below has no differences at all.
    f.after = f.before;
    for (int n = 0; n < kEntities; n++) {
        EntityState& s = f.after[n];
        // Rolls 0 to 2 move an entity and 3 to 12 only advance its frame, so a roll of 7 animates
        // without moving.
        const int roll = pick(0, 99);
        if (roll < 3) {
            s.origin[0] += real(-12, 12);
            s.origin[1] += real(-12, 12);
            s.angles[1] += real(-20, 20);
            s.frame = pick(0, 300);
            s.lights.source[0] = pick(0, 511);
        } else if (roll < 13) {
            s.frame++;
        }
        // A separate draw, so an entity that stands still can fire an event as well.
        if (pick(0, 99) == 0) s.event = 2;
    }
    return f;
}

void Report(benchmark::State& state, int64_t bytes) {
    state.SetItemsProcessed(state.iterations() * kEntities);
    // The invariant rate multiplies by the iterations and divides by the time, and the inversion
    // turns that into seconds per entity. With 2048 entities, an iteration of 1.024 ms shows as
    // 500 ns.
    state.counters["time_per_entity"] = benchmark::Counter(
        static_cast<double>(kEntities),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_entity"] = static_cast<double>(bytes) / kEntities;
}

void BM_DeltaTypicalFrame(benchmark::State& state) {
    const Frames f = MakeFrames();
    static uint8_t storage[1 << 17];
    int64_t bytes = 0;
    for (auto _ : state) {
        // A fresh buffer each time starts writing at the beginning of the storage again, so
        // messages do not accumulate.
        SizeBuffer msg;
        SZ_Setup(&msg, storage, sizeof(storage));
        for (int n = 1; n < kEntities; n++) {
            // Every 20th frame of an entity sends full coordinates.
            Msg_WriteDeltaEntity(&f.before[n], &f.after[n], &msg, false, false, n % 20 != 0, 114);
        }
        benchmark::DoNotOptimize(storage[0]);
        // The input is the same in each iteration, so the last size stands for all of them.
        bytes = msg.cur_size;
    }
    Report(state, bytes);
}
BENCHMARK(BM_DeltaTypicalFrame);

void BM_DeltaBaselines(benchmark::State& state) {
    const Frames f = MakeFrames();
    const EntityState empty{};
    static uint8_t storage[1 << 17];
    int64_t bytes = 0;
    for (auto _ : state) {
        SizeBuffer msg;
        SZ_Setup(&msg, storage, sizeof(storage));
        for (int n = 1; n < kEntities; n++) {
            Msg_WriteDeltaEntity(&empty, &f.after[n], &msg, true, true, false, 114);
        }
        benchmark::DoNotOptimize(storage[0]);
        bytes = msg.cur_size;
    }
    Report(state, bytes);
}
BENCHMARK(BM_DeltaBaselines);

void BM_ReadTypicalFrame(benchmark::State& state) {
    const Frames f = MakeFrames();
    static uint8_t storage[1 << 17];
    SizeBuffer msg;
    SZ_Setup(&msg, storage, sizeof(storage));
    for (int n = 1; n < kEntities; n++) {
        // The first flag is true here, unlike in BM_DeltaTypicalFrame: the loop below reads one
        // record per entity, so unchanged ones must be in the message too.
        Msg_WriteDeltaEntity(&f.before[n], &f.after[n], &msg, true, false, n % 20 != 0, 114);
    }
    std::vector<EntityState> out(kEntities);
    for (auto _ : state) {
        // Rewinds to the start, so one written message serves all iterations.
        Msg_BeginReading(&msg);
        for (int n = 1; n < kEntities; n++) {
            uint32_t bits = 0;
            const int number = Msg_ReadEntityBits(&msg, &bits);
            // The base must be the state the entity was written against, because the message holds
            // only what differs from it.
            Msg_ReadDeltaEntity(&msg, &f.before[n], &out[n], number, bits);
        }
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, msg.cur_size);
}
BENCHMARK(BM_ReadTypicalFrame);

}  // namespace
