// The sample graph: a ring of (value, colour) samples fed by the net graph,
// the frame-time graph and the game's debug samples, drawn as columns along
// the bottom of the view.
#include <algorithm>
#include <cmath>

#include "engine/client/client.h"
#include "engine/client/screen/scr.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/engine_patch_record.h"

namespace {

constexpr int kPingColumns = 30;   // the round trip is drawn in 30 ms steps, at most 30 of them
constexpr float kMaxGraphHeight = 65536;

// Adds `count` copies of one sample. Past a whole ring the older copies
// would all be overwritten, so only the counter moves for them: a peer that
// reports an absurd drop count costs no more than one ring's worth of work.
void AddSamples(int count, float value, int colour) {
    if (count <= 0) return;
    const int written = std::min(count, Scr_GraphSize());
    scr_graph.counter += uint32_t(count - written);
    for (int i = 0; i < written; ++i) Scr_AddGraphSample(value, colour);
}

}  // namespace

int Scr_GraphSize() {
    static_assert(SCR_GRAPH_CAPACITY == PATCH_GRAPH_CAPACITY, "the ring holds the library's size");
    const int size = engine_patch_record.screen.graph_samples;
    // Any size in range keeps the index inside the ring.
    return size >= 1 && size <= SCR_GRAPH_CAPACITY ? size : SCR_GRAPH_SAMPLES;
}

void Scr_StoreGraphSample(float value, int colour) {
    scr_graph.samples[scr_graph.counter % uint32_t(Scr_GraphSize())] = {value, colour};
    ++scr_graph.counter;
}

// The library enlarges the ring through its limit and feeds it through the
// store below; a sample needs nothing else.
void Scr_AddGraphSample(float value, int colour) { Scr_StoreGraphSample(value, colour); }

void Scr_FeedNetGraph() {
    if (!scr_state.initialized) return;
    if (engine_patch_record.screen.feed_net_graph && engine_patch_record.screen.feed_net_graph()) return;
    if (scr_vars.debuggraph->value != 0 || scr_vars.timegraph->value != 0) return;
    AddSamples(cls.channel.dropped, 30, GRAPH_COLOUR_DROPPED);
    AddSamples(cl.suppress_count, 30, GRAPH_COLOUR_SUPPRESSED);
    const int sent = cl.cmd_time[cls.channel.incoming_acknowledged & CMD_MASK];
    int ping = (cls.real_time - sent) / 30;
    if (ping > kPingColumns) ping = kPingColumns;
    Scr_AddGraphSample(float(ping), GRAPH_COLOUR_PING);
}

void Scr_DrawGraph() {
    if (engine_patch_record.screen.draw_graph && engine_patch_record.screen.draw_graph()) return;
    // A height below one pixel (or no number at all) would divide by zero.
    const float height_value = scr_vars.graphheight->value;
    const int height = height_value >= 1 ? int(std::min(height_value, kMaxGraphHeight)) : 1;
    const ScreenRect& v = scr_state.view_rect;
    const int bottom = v.y + v.height;
    ref.FillRect(v.x, bottom - height, v.width, height, GRAPH_COLOUR_BACK);

    const float scale = scr_vars.graphscale->value;
    const float shift = scr_vars.graphshift->value;
    for (int a = 0; a < v.width; ++a) {
        const GraphSample& s = scr_graph.samples[(scr_graph.counter - 1 - uint32_t(a)) % uint32_t(Scr_GraphSize())];
        float value = s.value * scale + shift;
        if (!std::isfinite(value)) value = 0;
        // Wrapped into 0 .. height - 1, negative values included.
        value = std::fmod(value, float(height));
        if (value < 0) value += float(height);
        const int h = int(value) % height;
        ref.FillRect(v.x + v.width - 1 - a, bottom - h, 1, h, s.colour);
    }
}
