// The library's reverb: the room estimate worked by hand for the rooms of a
// small level (k = mean trace fraction; mix -15 - 33k dB, time 200 + 2800k
// ms), its smoothing, its reset when switched off and on, the fallback when
// it cannot start, the decay of an impulse (60 dB within the time, by
// backward integration), parameters clamped, output saturating, and the
// low-pass under water.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "shared/patch_layout.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"
#include "patch/core/patch_variables.h"
#include "patch/sound/pt_reverb.h"
#include "patch/sound/sound_testing.h"
#include "support/command_layers.h"

namespace {

// An axis-aligned room around the listener: the distance to each wall in the
// order +x, -x, +y, -y, +z, -z, and the surface flags of each.
struct Room {
    float wall[6];
    int flags[6];
    bool solid;
};

Room g_room{};
int g_frame = 1;
bool g_water = false;
float g_origin[3] = {};
int g_traces = 0;

float RoomTrace(const float* start, const float* end, int mask, int* flags, int* start_solid) {
    ++g_traces;
    *start_solid = g_room.solid;
    *flags = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const float d = end[axis] - start[axis];
        if (d == 0) continue;
        const int face = axis * 2 + (d < 0 ? 1 : 0);
        // A surface marked 0x1000 is seen through by the second trace (mask 1).
        if ((g_room.flags[face] & 0x1000) && mask == 1) return 1;
        *flags = g_room.flags[face];
        const float f = g_room.wall[face] / std::fabs(d);
        return f < 1 ? f : 1;
    }
    return 1;
}
int Active() { return 1; }
int FrameNumber() { return g_frame; }
void View(float* o) { memcpy(o, g_origin, sizeof g_origin); }
int Water() { return g_water ? 1 : 0; }
int g_engine_reverbs = 0;
void EngineReverb() { ++g_engine_reverbs; }

class PtReverbTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartCommandLayers();
        saved_ = engine_patch_record;
        engine_patch_record.fingerprint = Patch_EngineFingerprint();
        ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
        PatchSoundServices& s = engine_patch_record.sound.services;
        s.client_active = Active;
        s.trace = RoomTrace;
        s.frame_number = FrameNumber;
        s.view_origin = View;
        s.underwater = Water;
        s.engine_reverb = EngineReverb;
        Patch_ReverbReset();
        g_frame = 1;
        g_water = false;
        memset(g_origin, 0, sizeof g_origin);
        Set("s_reverb", "2");
    }
    void TearDown() override { engine_patch_record = saved_; }

    static void Set(const char* name, const char* value) {
        engine_patch_record.services.Cvar_SetString(name, value);
    }
    // One client frame at `x` in the room.
    static ReverbParams Frame(const Room& room, float x = 0) {
        g_room = room;
        g_origin[0] = x;
        ++g_frame;
        engine_patch_record.sound.hooks.reverb_update();
        return Patch_ReverbParams();
    }

    PatchRecord saved_{};
};

// The rooms of the reverb level, measured from the listener's eye (wall
// distances in units; 1200 and beyond count as open).
TEST_F(PtReverbTest, RoomsWorkedByHand) {
    struct Case {
        const char* name;
        Room room;
        float mix_db, time_ms;
    };
    const int sky = 4, water_floor = 0x200000;
    const Case cases[] = {
        // Hall 1200 x 1200, ceiling 300 above, floor 60 below:
        // k = (0.5 x 4 + 0.25 + 0.05) / 6 = 0.38333.
        {"hall", {{600, 600, 600, 600, 300, 60}, {}, false}, -15 - 33 * 0.38333f, 200 + 2800 * 0.38333f},
        // Closet 96 x 96, 64 up, 60 down: k = (0.04 x 4 + 0.05333 + 0.05) / 6 = 0.04389.
        {"closet", {{48, 48, 48, 48, 64, 60}, {}, false}, -15 - 33 * 0.043889f, 200 + 2800 * 0.043889f},
        // Pool: the floor below is water-marked: 3 dB less.
        {"pool", {{600, 600, 300, 300, 240, 60}, {0, 0, 0, 0, 0, water_floor}, false},
         -15 - 33 * (1.75f / 6) - 3, 200 + 2800 * (1.75f / 6)},
        // Yard under the sky: up counts 1 and so does down; the time follows
        // the four walls alone: k = (0.25 x 4 + 2) / 6 = 0.5, time 200 + 2800 x 0.25.
        {"yard", {{300, 300, 300, 300, 100, 60}, {0, 0, 0, 0, sky, 0}, false}, -15 - 33 * 0.5f, 200 + 2800 * 0.25f},
        // A see-through ceiling (0x1000) is traced again and found open:
        // k = (0.5 x 4 + 1 + 1) / 6, the time from the walls alone.
        {"grate", {{600, 600, 600, 600, 300, 60}, {0, 0, 0, 0, 0x1000, 0}, false}, -15 - 33 * (4.0f / 6),
         200 + 2800 * 0.5f},
        // In solid: silence and the shortest time.
        {"solid", {{0, 0, 0, 0, 0, 0}, {}, true}, -96, 0.001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Patch_ReverbReset();   // no smoothing from the previous room
        const ReverbParams p = Frame(c.room);
        EXPECT_NEAR(p.mix_db, c.mix_db, 0.01);
        EXPECT_NEAR(p.time_ms, c.time_ms, 0.1);
        EXPECT_EQ(p.gain_db, 0);
        EXPECT_NEAR(p.hf_ratio, 0.001, 1e-6);
    }
}

// Moving within a room changes nothing until 32 units across or 48 up; a
// new room is smoothed (2 x old + new) / 3; a jump of more than 256 units
// starts afresh; switching to 0 and back to 2 resets the smoothing.
TEST_F(PtReverbTest, SmoothingMovesAndSwitching) {
    const Room hall{{600, 600, 600, 600, 300, 60}, {}, false};
    const Room closet{{48, 48, 48, 48, 64, 60}, {}, false};
    const float hall_mix = Frame(hall).mix_db;
    const float closet_mix = Patch_ReverbRoom(std::array<float, 6>{0.04f, 0.04f, 0.04f, 0.04f, 64 / 1200.0f, 0.05f}.data(), 0).mix_db;
    g_traces = 0;
    EXPECT_EQ(Frame(closet, 20).mix_db, hall_mix);   // moved 20 units: not looked at again
    EXPECT_EQ(g_traces, 0);
    EXPECT_NEAR(Frame(closet, 100).mix_db, (2 * hall_mix + closet_mix) / 3, 1e-3);
    EXPECT_NEAR(Frame(closet, 400).mix_db, closet_mix, 1e-3);   // 300 units at once: afresh
    const float settled = Frame(hall, 440).mix_db;
    EXPECT_NEAR(settled, (2 * closet_mix + hall_mix) / 3, 1e-3);

    Set("s_reverb", "0");
    Frame(hall, 440);
    Set("s_reverb", "2");
    EXPECT_NEAR(Frame(hall, 440).mix_db, hall_mix, 1e-3);   // no history after 2 -> 0 -> 2

    // 1 runs the engine's own estimate instead.
    Set("s_reverb", "1");
    g_engine_reverbs = 0;
    Frame(hall);
    EXPECT_EQ(g_engine_reverbs, 1);
}

TEST_F(PtReverbTest, AStartFailureFallsBackToTheOriginal) {
    Patch_ReverbFailNextStart();
    Frame(Room{{600, 600, 600, 600, 300, 60}, {}, false});
    EXPECT_EQ(Patch_Var(PATCH_VAR_S_REVERB)->value, 1);
}

// An impulse's reverb tail falls by 60 dB within the time asked (Schroeder's
// backward integration of its energy), and not much sooner.
TEST(PtReverbDecay, ImpulseDecaysWithinTheTime) {
    for (const float time_ms : {400.0f, 1500.0f, 2800.0f}) {
        SCOPED_TRACE(time_ms);
        Patch_ReverbFlush();
        Patch_ReverbSetParams({0, 0, time_ms, 0.5f});
        const int frames = int(time_ms / 1000 * PT_REVERB_RATE * 1.5f);
        std::vector<float> buffer(size_t(frames) * 2, 0.0f);
        buffer[0] = buffer[1] = 1;
        Patch_ReverbProcess(buffer.data(), int(buffer.size()));
        std::vector<double> energy(size_t(frames) + 1, 0);
        for (int i = frames - 1; i >= 0; --i) {
            const double wet = i == 0 ? 0 : buffer[size_t(i) * 2];
            energy[size_t(i)] = energy[size_t(i) + 1] + wet * wet;
        }
        ASSERT_GT(energy[0], 0);
        int at60 = -1;
        for (int i = 0; i < frames; ++i)
            if (10 * std::log10(energy[size_t(i)] / energy[0]) <= -60) {
                at60 = i;
                break;
            }
        ASSERT_GE(at60, 0);
        const float ms = at60 * 1000.0f / PT_REVERB_RATE;
        EXPECT_LE(ms, time_ms * 1.02f);
        EXPECT_GE(ms, time_ms * 0.5f);
    }
}

TEST(PtReverbLimits, ParametersClampAndOutputSaturates) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const ReverbParams p = Patch_ReverbClamp({nan, inf, -inf, nan});
    EXPECT_EQ(p.gain_db, -96);
    EXPECT_EQ(p.mix_db, 0);
    EXPECT_EQ(p.time_ms, 0.001f);
    EXPECT_EQ(p.hf_ratio, 0.001f);
    const ReverbParams q = Patch_ReverbClamp({12, -500, 1e9f, 7});
    EXPECT_EQ(q.gain_db, 0);
    EXPECT_EQ(q.mix_db, -96);
    EXPECT_EQ(q.time_ms, 3000);
    EXPECT_EQ(q.hf_ratio, 0.999f);

    struct Case {
        float y;
        int32_t out;
    };
    const Case cases[] = {{nan, 0},   {inf, INT32_MAX}, {-inf, INT32_MIN}, {1, 8388608},
                          {-0.5f, -4194304}, {1e12f, INT32_MAX}, {-1e12f, INT32_MIN}};
    for (const Case& c : cases) EXPECT_EQ(Patch_ReverbToInt(c.y), c.out) << c.y;

    // A processed buffer of NaN and huge values stays finite.
    Patch_ReverbFlush();
    Patch_ReverbSetParams({0, 0, 3000, 0.9f});
    float values[8] = {nan, inf, -inf, 1e30f, 0, 0, 0, 0};
    Patch_ReverbProcess(values, 8);
    for (const float v : values) EXPECT_TRUE(std::isfinite(v));
}

// Under water the output is low-pass filtered (factor 0.1): a step rises
// over several samples instead of at once.
TEST_F(PtReverbTest, UnderWaterTheOutputIsFiltered) {
    const Room pool{{600, 600, 300, 300, 240, 60}, {}, false};
    for (const bool water : {false, true}) {
        SCOPED_TRACE(water);
        Patch_ReverbReset();
        g_water = water;
        Frame(pool);
        int sums[16];
        for (int& s : sums) s = 1 << 22;   // half of full scale
        engine_patch_record.sound.hooks.apply_reverb(sums, 8);
        if (water) {
            EXPECT_NEAR(sums[0], (1 << 22) * 0.1, 2);
            EXPECT_NEAR(sums[2], (1 << 22) * 0.19, 2);
        } else {
            EXPECT_NEAR(sums[0], 1 << 22, 2);
        }
    }
}

}  // namespace
