// The graph ring: net samples (drops, suppressed packets, round trip), the
// wrap of the ring, and the columns drawn with awkward heights and values.
#include <cmath>
#include <limits>

#include "engine/foundation/cvar.h"
#include "tests/engine/client/screen/scr_test_env.h"

namespace {

using scrtest::Lines;

class Graph : public scrtest::ClientScreen {
protected:
    const GraphSample& Latest(int back = 0) {
        return scr_graph.samples[(scr_graph.counter - 1 - uint32_t(back)) % SCR_GRAPH_SAMPLES];
    }
    // The newest sample's column, as the renderer was asked for it.
    std::string NewestColumn() {
        Scr_DrawGraph();
        const Lines log = TakeLog();
        return log.size() > 1 ? log[1] : "";
    }
};

TEST_F(Graph, NetGraphAddsDropsSuppressedPacketsAndTheRoundTrip) {
    struct Case {
        int round_trip_ms;
        float plotted;
    };
    const Case cases[] = {{0, 0}, {600, 20}, {899, 29}, {1200, 30}, {5000, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.round_trip_ms);
        cls.real_time = 100000;
        cls.channel.incoming_acknowledged = 70;   // command slot 70 mod 64 = 6
        cl.cmd_time[6] = cls.real_time - c.round_trip_ms;
        const uint32_t before = scr_graph.counter;
        Scr_FeedNetGraph();
        EXPECT_EQ(scr_graph.counter, before + 1);
        EXPECT_EQ(Latest().value, c.plotted);
        EXPECT_EQ(Latest().colour, GRAPH_COLOUR_PING);
    }

    cls.channel.dropped = 2;
    cl.suppress_count = 1;
    Scr_FeedNetGraph();
    EXPECT_EQ(Latest(3).colour, GRAPH_COLOUR_DROPPED);
    EXPECT_EQ(Latest(2).colour, GRAPH_COLOUR_DROPPED);
    EXPECT_EQ(Latest(1).colour, GRAPH_COLOUR_SUPPRESSED);
    EXPECT_EQ(Latest(1).value, 30);
    EXPECT_EQ(Latest(0).colour, GRAPH_COLOUR_PING);

    // The other graphs own the ring while they are on.
    const uint32_t before = scr_graph.counter;
    Cvar_SetString("debuggraph", "1");
    Scr_FeedNetGraph();
    EXPECT_EQ(scr_graph.counter, before);
}

TEST_F(Graph, RingWrapsAndAnAbsurdDropCountCostsOneRing) {
    for (int i = 0; i < SCR_GRAPH_SAMPLES + 5; ++i) Scr_AddGraphSample(float(i), 1);
    EXPECT_EQ(scr_graph.counter, uint32_t(SCR_GRAPH_SAMPLES + 5));
    EXPECT_EQ(scr_graph.samples[4].value, float(SCR_GRAPH_SAMPLES + 4));
    EXPECT_EQ(scr_graph.samples[5].value, 5.0f);

    // A peer reporting a billion dropped packets: the counter moves on as if
    // each was added, the ring holds drops, and the call returns at once.
    cls.channel.dropped = 1 << 30;
    const uint32_t before = scr_graph.counter;
    Scr_FeedNetGraph();
    EXPECT_EQ(scr_graph.counter, before + (1u << 30) + 1);
    for (int back = 1; back < SCR_GRAPH_SAMPLES; ++back) ASSERT_EQ(Latest(back).colour, GRAPH_COLOUR_DROPPED);
}

TEST_F(Graph, ColumnsRiseFromTheViewBottomWrappedIntoTheStrip) {
    Cvar_SetString("viewsize", "50");
    Scr_ComputeViewRect();   // 320 x 240 at (160, 120): bottom edge 360, newest column x 479
    Cvar_SetString("debuggraph", "1");
    struct Case {
        const char* height;
        float value;
        const char* strip;
        const char* column;
    };
    const Case cases[] = {
        {"32", 10, "FillRect 160 328 320 32 8", "FillRect 479 350 1 10 5"},
        {"32", 40, "FillRect 160 328 320 32 8", "FillRect 479 352 1 8 5"},
        {"32", -5, "FillRect 160 328 320 32 8", "FillRect 479 333 1 27 5"},   // wrapped, not below the strip
        {"32", -64, "FillRect 160 328 320 32 8", "FillRect 479 360 1 0 5"},
        // Heights that would divide by zero are clamped to one pixel.
        {"0", 10, "FillRect 160 359 320 1 8", "FillRect 479 360 1 0 5"},
        {"-7", 10, "FillRect 160 359 320 1 8", "FillRect 479 360 1 0 5"},
        {"abc", 10, "FillRect 160 359 320 1 8", "FillRect 479 360 1 0 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.height) + " " + std::to_string(c.value));
        Cvar_SetString("graphheight", c.height);
        Scr_AddGraphSample(c.value, 5);
        TakeLog();
        Scr_DrawGraph();
        const Lines log = TakeLog();
        ASSERT_EQ(log.size(), 321u);
        EXPECT_EQ(log[0], c.strip);
        EXPECT_EQ(log[1], c.column);
    }

    // Values that are not numbers, or too large for a column, draw an empty one.
    Cvar_SetString("graphheight", "32");
    Cvar_SetString("graphscale", "1e30");
    Scr_AddGraphSample(std::numeric_limits<float>::quiet_NaN(), 5);
    EXPECT_EQ(NewestColumn(), "FillRect 479 360 1 0 5");
    Scr_AddGraphSample(std::numeric_limits<float>::infinity(), 5);
    EXPECT_EQ(NewestColumn(), "FillRect 479 360 1 0 5");
}

}  // namespace
