// The light-flare pass: which flares become hidden, which are drawn and with
// which renderer effect numbers, the sun's lens ghosts and sky sampling, and
// the flare lights handed to the scene.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "engine/client/client.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/client/view/view_testing.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/zone.h"

namespace {

// Drives View_RunFlares with a scripted world and checks what comes out. A test places flares in
// cl.flares, may queue trace answers, then runs the pass, which calls back into the fakes for
// tracing, visibility and effect spawning. Results are read from the recorded effects, the
// recorded trace starts, view_scene's flare lights and bit 0 of each flare's style, which carries
// over between runs as the hidden mark. All recordings are globals, so SetUp empties them, and
// tests that run the pass again clear what they count afresh.
struct Effect {
    int kind, flags;
    // For the sun's ghosts, direction carries a colour rather than a heading, as the ghost table
    // below shows.
    Vector3 origin, direction;
    float life, alpha_start, alpha_end, growth, w0, w1, h0, h1;
};
std::vector<Effect> g_effects;

// The unnamed int is dropped, so no test can check it; everything else is stored in call order,
// which the sun test relies on when it indexes the effects.
void FakeSpawn(int kind, int flags, const Vector3& o, const Vector3& d, int, float life, float a0, float a1,
               float growth, float w0, float w1, float h0, float h1) {
    g_effects.push_back({kind, flags, o, d, life, a0, a1, growth, w0, w1, h0, h1});
}

// Traces answer from a script, then "nothing hit".
std::deque<TraceResult> g_traces;
// One entry per trace, scripted or not, so its size is also the number of traces made.
std::vector<Vector3> g_trace_starts;
int g_visible = 1;
SurfaceInfo g_sky{"sky", 4, 0};
SurfaceInfo g_wall{"wall", 0, 0};

// Answers are used up in call order whatever ray is asked for, so a script must match the order in
// which the pass traces. With the script empty the ray runs its full length, fraction 1, which
// leaves a flare unobstructed.
TraceResult FakeTrace(const Vector3& start, const Vector3&, const Vector3&, const Vector3& end) {
    g_trace_starts.push_back(start);
    if (!g_traces.empty()) {
        TraceResult t = g_traces.front();
        g_traces.pop_front();
        return t;
    }
    TraceResult t{};
    t.fraction = 1;
    t.end = end;
    t.surface = &g_wall;
    return t;
}

// Value initialisation leaves start_solid at zero, so a test that wants a solid start has to set
// it afterwards.
TraceResult Hit(float fraction, SurfaceInfo* surface, int contents = 0, Vector3 end = {0, 0, 0}) {
    TraceResult t{};
    t.fraction = fraction;
    t.surface = surface;
    t.contents = contents;
    t.end = end;
    return t;
}

class ViewFlaresTest : public ::testing::Test {
protected:
    void SetUp() override {
        Z_Init();
        Cbuf_Create();
        Cmd_RegisterBuiltins();
        Cvar_RegisterCommands();
        View_Init();
        View_ResetHooks();
        // The fakes go in after the hooks are reset, so that the reset cannot undo them.
        View_Hooks().trace = FakeTrace;
        View_Hooks().in_pvs = [](const Vector3&, const Vector3&) { return g_visible; };
        ref.SpawnParticleEffect = FakeSpawn;
        // Zeroing cl also zeroes flare_count and every style, so the first flare lands in slot 0
        // and is not marked hidden.
        memset(&cl, 0, sizeof(cl));
        // With the eye at the origin looking along +x, a flare at {100, 0, 0} is straight ahead
        // and exactly 100 units away. Left is +y.
        cl_view.def.view_origin = {0, 0, 0};
        cl_view.forward = {1, 0, 0};
        cl_view.right = {0, -1, 0};
        cl_view.up = {0, 0, 1};
        g_effects.clear();
        g_traces.clear();
        g_trace_starts.clear();
        g_visible = 1;
    }
    // Appends a flare and returns a reference into cl.flares, so a test can read the style the
    // pass wrote back. For kind 1, the sun, origin is a direction and not a position.
    LightFlare& Flare(int kind, Vector3 origin, float size, uint8_t flags = 0) {
        LightFlare& f = cl.flares[cl.flare_count++];
        f.style = flags;
        f.kind = uint8_t(kind);
        f.values[0] = origin[0];
        f.values[1] = origin[1];
        f.values[2] = origin[2];
        f.values[3] = size;
        return f;
    }
};

TEST_F(ViewFlaresTest, VisibleFlareIsDrawnWithItsKindsEffect) {
    LightFlare& f = Flare(2, {100, 0, 0}, 10, 1);   // hidden last frame
    View_RunFlares();
    EXPECT_EQ(f.style, 0);
    ASSERT_EQ(view_scene.flare_count, 1);
    EXPECT_EQ(view_scene.flares[0].origin, (Vector3{100, 0, 0}));
    EXPECT_EQ(view_scene.flares[0].intensity, 64);
    EXPECT_EQ(view_scene.flares[0].red, 1);

    ASSERT_EQ(g_effects.size(), 1u);
    const Effect& e = g_effects[0];
    EXPECT_EQ(e.kind, 17);
    EXPECT_EQ(e.flags, 12);
    EXPECT_EQ(e.origin, (Vector3{100, 0, 0}));
    EXPECT_EQ(e.direction, (Vector3{0, 0, 0}));
    EXPECT_FLOAT_EQ(e.life, 0.01f);
    // alpha = (100 / 256)^2; size = 10 x 0.5 x 100 / 384.
    EXPECT_FLOAT_EQ(e.alpha_start, 0.152587890625f);
    EXPECT_FLOAT_EQ(e.alpha_end, 0.152587890625f);
    EXPECT_FLOAT_EQ(e.w0, 5 * 100.0f / 384);
    EXPECT_FLOAT_EQ(e.h1, 5 * 100.0f / 384);
}

TEST_F(ViewFlaresTest, FixedSizeAndNearAlphaLimits) {
    Flare(3, {1000, 0, 0}, 7, 2);   // fixed size, far: alpha 1 limited to 0.8
    View_RunFlares();
    ASSERT_EQ(g_effects.size(), 1u);
    EXPECT_EQ(g_effects[0].kind, 18);
    EXPECT_FLOAT_EQ(g_effects[0].alpha_start, 0.8f);
    // Style bit 2 keeps the size at 7; the distance scaling of the previous test would have given
    // another value.
    EXPECT_FLOAT_EQ(g_effects[0].w0, 7);
}

TEST_F(ViewFlaresTest, FarBehindOrUnseenFlaresBecomeHiddenAndAreNotDrawn) {
    const struct {
        const char* name;
        Vector3 origin;
        int visible;
        int flare_lights;
    } cases[] = {
        {"beyond 2000 units", {2001, 0, 0}, 1, 0},
        {"behind the viewer", {-100, 0, 0}, 1, 1},   // still lights the scene
        {"outside the visible set", {100, 0, 0}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Slot 0 is reused for each case, and Flare rewrites its style to 0, so a hidden mark left
        // by the previous case cannot satisfy the check.
        cl.flare_count = 0;
        g_effects.clear();
        g_visible = c.visible;
        LightFlare& f = Flare(0, c.origin, 10);
        View_RunFlares();
        EXPECT_EQ(f.style & 1, 1);
        EXPECT_TRUE(g_effects.empty());
        EXPECT_EQ(view_scene.flare_count, c.flare_lights);
    }
}

TEST_F(ViewFlaresTest, NewlyOccludedFlareFadesOnceThenStaysHidden) {
    LightFlare& f = Flare(4, {100, 0, 0}, 10);
    g_traces.push_back(Hit(0.5f, &g_wall));
    View_RunFlares();
    EXPECT_EQ(f.style & 1, 1);
    ASSERT_EQ(g_effects.size(), 1u);
    EXPECT_EQ(g_effects[0].kind, 20);
    EXPECT_FLOAT_EQ(g_effects[0].life, 0.1f);
    EXPECT_FLOAT_EQ(g_effects[0].alpha_end, 0);

    // Needs its own queued hit, since an empty script would answer "clear" and the flare would be
    // drawn again. The count stays at 1 because the flare was already hidden, so no second fade is
    // spawned.
    g_traces.push_back(Hit(0.5f, &g_wall));
    View_RunFlares();
    EXPECT_EQ(g_effects.size(), 1u);

    // A trace starting in solid is occluded as well.
    f.style = 0;
    // Fraction 1 alone would mean a clear path, so only start_solid can cause the occlusion here.
    TraceResult solid = Hit(1, &g_wall);
    solid.start_solid = 1;
    g_traces.push_back(solid);
    View_RunFlares();
    EXPECT_EQ(g_effects.size(), 2u);
    EXPECT_EQ(f.style & 1, 1);
}

TEST_F(ViewFlaresTest, TracesRestartPastSeeThroughContents) {
    LightFlare& f = Flare(5, {100, 0, 0}, 10, 1);
    // Glass, then a ladder brush, then clear.
    g_traces.push_back(Hit(0.2f, &g_wall, 0x80, {20, 0, 0}));
    g_traces.push_back(Hit(0.3f, &g_wall, 0x20000000, {40, 0, 0}));
    View_RunFlares();
    ASSERT_EQ(g_trace_starts.size(), 3u);
    // Each restart begins 6 units beyond the last hit along the ray: 20 + 6 = 26, then 40 + 6 =
    // 46.
    EXPECT_EQ(g_trace_starts[1], (Vector3{26, 0, 0}));
    EXPECT_EQ(g_trace_starts[2], (Vector3{46, 0, 0}));
    // The third trace found the script empty and ran clear, so the hidden bit is removed and the
    // normal 0.01 life is used.
    EXPECT_EQ(f.style & 1, 0);
    ASSERT_EQ(g_effects.size(), 1u);
    EXPECT_EQ(g_effects[0].kind, 19);
    EXPECT_FLOAT_EQ(g_effects[0].life, 0.01f);

    // A restart that lands in solid stops there: occluded.
    g_effects.clear();
    g_trace_starts.clear();
    g_traces.push_back(Hit(0.2f, &g_wall, 0x80, {20, 0, 0}));
    // The see-through bit is set here too, but bit 1 wins: a further restart would have recorded a
    // third start.
    g_traces.push_back(Hit(0.1f, &g_wall, 0x80 | 1, {30, 0, 0}));
    View_RunFlares();
    EXPECT_EQ(g_trace_starts.size(), 2u);
    EXPECT_EQ(f.style & 1, 1);
    ASSERT_EQ(g_effects.size(), 1u);
    // The first run cleared the hidden bit, so this occlusion counts as new and gets the 0.1 fade.
    EXPECT_FLOAT_EQ(g_effects[0].life, 0.1f);
}

TEST_F(ViewFlaresTest, SunBehindTheViewerIsSkippedWithItsFlagsUntouched) {
    LightFlare& f = Flare(1, {-1, 0, 0}, 10, 1);
    View_RunFlares();
    EXPECT_EQ(f.style, 1);
    EXPECT_TRUE(g_effects.empty());
    EXPECT_TRUE(g_trace_starts.empty());
    EXPECT_EQ(view_scene.flare_count, 0);   // the sun never adds a flare light
}

TEST_F(ViewFlaresTest, SunDrawsFourGhostsAndItsFlareScaledBySkySamples) {
    Flare(1, {1, 0, 0}, 2);
    // The sun trace stops on a wall: 25 sampling rays, 10 of which reach sky.
    g_traces.push_back(Hit(0.5f, &g_wall));
    // These follow the sun trace's answer in the queue, so sampling ray i receives answer i.
    for (int i = 0; i < 25; ++i) g_traces.push_back(Hit(0.5f, i < 10 ? &g_sky : &g_wall));
    View_RunFlares();
    EXPECT_EQ(g_trace_starts.size(), 26u);
    // The first sampling ray starts 8 units to the left of the eye.
    EXPECT_EQ(g_trace_starts[1], (Vector3{0, 8, 0}));

    ASSERT_EQ(g_effects.size(), 5u);
    // Dead ahead, dot is 1: 0.2 x 10 / 25 = 0.08, and the size below is 0.5 x 2 x 10 = 10.
    const float intensity = 0.2f * 10 / 25;   // min(1, 1.2 - dot) x sky / total
    const float size = 1 * 0.5f * 2 * 10;
    const struct {
        int kind;
        float x, alpha, size;
        Vector3 colour;
    } ghosts[] = {
        {15, 480, intensity * 0.3f, size * 0.2f, {0.3f, 1, 0.6f}},
        {14, 400, intensity * 0.2f, size * 0.2f, {0.6f, 0.8f, 1}},
        {13, 240, intensity * 0.1f, size * 0.4f, {0.8f, 1, 0.5f}},
        {11, 80, intensity * 2, size, {1, 1, 1}},
    };
    // Ghosts come before the main flare and lie on the view axis because the sun is dead ahead.
    // Their distances are fractions of the main flare's 640, such as 480 = 0.75 x 640.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_effects[i].kind, ghosts[i].kind);
        EXPECT_FLOAT_EQ(g_effects[i].origin[0], ghosts[i].x);
        EXPECT_EQ(g_effects[i].direction, ghosts[i].colour);
        EXPECT_FLOAT_EQ(g_effects[i].alpha_start, ghosts[i].alpha);
        EXPECT_FLOAT_EQ(g_effects[i].w0, ghosts[i].size);
    }
    const Effect& main = g_effects[4];
    EXPECT_EQ(main.kind, 10);
    EXPECT_EQ(main.origin, (Vector3{640, 0, 0}));
    EXPECT_FLOAT_EQ(main.alpha_start, intensity);
    EXPECT_FLOAT_EQ(main.w0, size);
}

TEST_F(ViewFlaresTest, SunStoppedBySkyIsFullyVisibleAndGrowsNearTheEdge) {
    // Direction 60 degrees off the view: dot = 0.5 ... then 0.2 (< 0.3 grows).
    Flare(1, {0.2f, 0.9797959f, 0}, 1);
    g_traces.push_back(Hit(0.5f, &g_sky));
    View_RunFlares();
    ASSERT_EQ(g_effects.size(), 5u);
    EXPECT_EQ(g_trace_starts.size(), 1u);   // no sampling
    const float dot = 0.2f;
    const float intensity = 1;               // min(1, 1.2 - 0.2)
    const float base = ((1 - dot) + 1) * 0.5f * 1 * 10;
    const float k = (0.3f - dot) * 3.3333f;
    EXPECT_FLOAT_EQ(g_effects[4].alpha_start, intensity);
    // base is 1.8 x 0.5 x 10 = 9 and k is about 0.333, so the growth factor is about 1.556 and the
    // width about 14.
    EXPECT_NEAR(g_effects[4].w0, base * (1 + 5 * intensity * k * k), 1e-4f);
}

TEST_F(ViewFlaresTest, PassIsOffWhilePausedOrSwitchedOff) {
    for (const char* name : {"paused", "r_sfx_pause"}) {
        SCOPED_TRACE(name);
        Cvar_SetString(name, "1");
        // A stale count shows that the pass empties the scene's flare list even when it draws
        // nothing.
        view_scene.flare_count = 5;
        Flare(0, {100, 0, 0}, 10);
        View_RunFlares();
        EXPECT_EQ(view_scene.flare_count, 0);
        EXPECT_TRUE(g_effects.empty());
        // Switched back so that the next round tests its own variable alone.
        Cvar_SetString(name, "0");
        cl.flare_count = 0;
    }
    Cvar_SetString("r_lightflares", "0");
    Flare(0, {100, 0, 0}, 10);
    View_RunFlares();
    EXPECT_TRUE(g_effects.empty());
}

TEST_F(ViewFlaresTest, UnknownKindsAndCountsBeyondTheTableAreIgnored) {
    Flare(9, {100, 0, 0}, 10);
    // SetUp zeroed the other slots, so they read as kind 0 flares of size 0 at the eye, and these
    // must spawn nothing either.
    cl.flare_count = 100000;   // never read past the table
    View_RunFlares();
    EXPECT_TRUE(g_effects.empty());
}

}  // namespace
