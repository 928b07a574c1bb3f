// The beams the library hands the renderer: from its table of fired beams,
// those alive at the client's time with their ages, never more than the
// renderer has room for; a start time from another clock is not alive.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "patch/render/pt_beam.h"

namespace {

SmoothBeam Fired(int time, float red) {
    SmoothBeam b{};
    b.start_time = time;
    b.colour[0] = red;
    b.colour[1] = 1;
    b.start = {1, 2, 3};
    b.end = {400, 2, 3};
    b.normal = {-1, 0, 0};
    return b;
}

TEST(PtBeam, OnlyBeamsOfTheLast800MsAreHandedOn) {
    struct Case {
        int start_time;
        int now;
        int age;   // -1: not handed on
    } const cases[] = {
        {1000, 1000, 0},
        {1000, 1799, 799},
        {1000, 1800, -1},        // 800 ms old: gone
        {0, 500, -1},            // a free entry
        {1000, 999, -1},         // fired after now (the clock went back)
        {INT_MIN + 1, INT_MAX, -1},   // a start far away does not wrap to a small age
        {INT_MAX, INT_MIN, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start_time) + " at " + std::to_string(c.now));
        const SmoothBeam table[1] = {Fired(c.start_time, 0.5f)};
        RefBeam out[REF_MAX_BEAMS]{};
        const int n = Patch_BeamCollect(table, 1, c.now, out, REF_MAX_BEAMS);
        if (c.age < 0) {
            EXPECT_EQ(n, 0);
            continue;
        }
        ASSERT_EQ(n, 1);
        EXPECT_EQ(out[0].age, c.age);
        EXPECT_EQ(out[0].colour[0], 0.5f);
        EXPECT_EQ(out[0].colour[1], 1.0f);
        EXPECT_EQ(out[0].end[0], 400.0f);
        EXPECT_EQ(out[0].normal[0], -1.0f);
    }
}

// A full table of live beams into less room: the first ones in table
// order, never a write past the room given.
TEST(PtBeam, NeverWritesPastTheRoomGiven) {
    std::vector<SmoothBeam> table;
    for (int i = 0; i < SMOOTH_BEAMS; ++i) table.push_back(Fired(2000 + i, float(i) / 100));
    table[3].start_time = 0;
    std::vector<RefBeam> out(6);
    out[5].age = -7;   // a guard past the room of 5
    EXPECT_EQ(Patch_BeamCollect(table.data(), SMOOTH_BEAMS, 2100, out.data(), 5), 5);
    EXPECT_EQ(out[5].age, -7);
    const int expected_age[5] = {100, 99, 98, 96, 95};   // entry 3 is free
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[size_t(i)].age, expected_age[i]) << i;
    EXPECT_EQ(Patch_BeamCollect(table.data(), SMOOTH_BEAMS, 2100, out.data(), 0), 0);
    EXPECT_EQ(Patch_BeamCollect(nullptr, SMOOTH_BEAMS, 2100, out.data(), 5), 0);
}

}  // namespace
