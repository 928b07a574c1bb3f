// Entity smoothing, effects and flame streams of the library: timed records
// that equal the engine's interpolation at 10 updates a second and blend
// over 100 ms above it, animation frames and stair steps, the view weapon's
// alpha, bright team skins, coloured beams and their lights, puffs in
// liquids, and the flame stream's expiry, freeze, shooter and eye height.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/client/client.h"
#include "engine/client/effects/cl_fx.h"
#include "engine/client/entities/cl_ents.h"
#include "engine/client/view/view.h"
#include "engine/foundation/delta.h"
#include "engine/foundation/msg.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "shared/patch_layout.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"
#include "patch/client/pt_demo_control.h"
#include "patch/screen/pt_flame.h"
#include "patch/screen/screen_testing.h"
#include "patch/net/pt_net.h"
#include "patch/screen/pt_smooth.h"
#include "patch/screen/pt_view.h"
#include "support/command_layers.h"
#include "engine/client/entities/cl_predict.h"
#include "engine/client/entities/cl_frame.h"
#include "engine/client/cl_main.h"

namespace {

// ---- Rules ----

TEST(PtSmoothRules, RecordsAt100MsEqualTheEngineInterpolation) {
    // A value that changes every frame at 10 updates a second: at every
    // client time between two frames the record gives the engine's lerp.
    const float values[] = {0, 4, 10, 10, -6, 22};
    TimedValue v{};
    for (int f = 1; f < 6; ++f) {
        const int server_time = 1000 + f * 100;
        if (f == 1) Smooth_Update(&v, values[0], server_time - 100, false);
        Smooth_Update(&v, values[f], server_time, false);
        for (const int back : {100, 75, 50, 10, 0}) {
            const int client_time = server_time - back;
            const float lerp = 1 - float(back) / 100;
            const float engine = values[f - 1] + lerp * (values[f] - values[f - 1]);
            EXPECT_NEAR(Smooth_Value(v, client_time, 100), engine, 1e-4f) << "frame " << f << " back " << back;
        }
    }
}

TEST(PtSmoothRules, At20UpdatesASecondValuesBlendOver100Ms) {
    // The game changes the value at 10 a second; frames come every 50 ms.
    TimedValue v{};
    Smooth_Update(&v, 0, 1000, false);
    Smooth_Update(&v, 10, 1100, false);    // the change
    Smooth_Update(&v, 10, 1150, false);    // the next frame: nothing new
    struct Case {
        int client_time;
        float want;
    };
    const Case cases[] = {{1050, 0}, {1075, 2.5f}, {1100, 5}, {1125, 7.5f}, {1150, 10}, {1300, 10}};
    for (const Case& c : cases) EXPECT_NEAR(Smooth_Value(v, c.client_time, 50), c.want, 1e-4f) << c.client_time;
    // A change less than 96 ms after the last one waits; status 31 resets.
    Smooth_Update(&v, 20, 1150, false);
    EXPECT_EQ(v.new_value, 10);
    Smooth_Update(&v, 20, 1200, false);
    EXPECT_EQ(v.new_value, 20);
    Smooth_Update(&v, 30, 1250, true);
    EXPECT_EQ(v.old_value, 30);
    EXPECT_EQ(v.new_value, 30);
}

TEST(PtSmoothRules, AGrowingKickIsFeltAtOnce) {
    TimedValue v{};
    Smooth_UpdateKick(&v, 0, 1000, 1000, 50, false);
    Smooth_UpdateKick(&v, 2, 1100, 1100, 50, false);
    // 50 ms later: a growth of 1 degree or more is taken at once, starting
    // from where the blend is (0 + 2 x 0.5 at client time 1100).
    Smooth_UpdateKick(&v, 5, 1150, 1100, 50, false);
    EXPECT_EQ(v.new_value, 5);
    EXPECT_NEAR(v.old_value, 1, 1e-4f);
    EXPECT_EQ(v.time, 1150);
    // A smaller change waits.
    Smooth_UpdateKick(&v, 5.5f, 1200, 1150, 50, false);
    EXPECT_EQ(v.new_value, 5);
}

TEST(PtSmoothRules, AnimationFramesBlendOver100Ms) {
    // 20 updates a second: the entity changes from frame 3 to 4 in the frame
    // at server time 2000; it is drawn from 3 to 4 over the next 100 ms.
    EntityLerpRecord r{};
    int frame = 0, old = 0;
    float back = 0;
    Smooth_AnimFrame(&r, 3, 3, 1950, 1950, 50, &frame, &old, &back);
    struct Case {
        int client_time, server_time;
        float back;
    };
    const Case cases[] = {{1950, 2000, 1}, {2000, 2000, 0.5f}, {2025, 2050, 0.25f}, {2050, 2050, 0}};
    for (const Case& c : cases) {
        Smooth_AnimFrame(&r, 4, 3, c.client_time, c.server_time, 50, &frame, &old, &back);
        EXPECT_EQ(frame, 4);
        EXPECT_EQ(old, 3);
        EXPECT_NEAR(back, c.back, 1e-4f) << c.client_time;
    }
    // After 100 ms unchanged the record restarts from the frame itself.
    Smooth_AnimFrame(&r, 4, 4, 2100, 2150, 50, &frame, &old, &back);
    EXPECT_EQ(old, 4);
}

TEST(PtSmoothRules, StairStepsLowerTheDrawnHeightFor100Ms) {
    EntityLerpRecord r{};
    r.step_time = 1000;
    r.step_offset = 16;
    struct Case {
        int client_time;
        bool applies;
        float height;
    };
    const Case cases[] = {{1000, true, 84}, {1050, true, 92}, {1099, true, 99.84f}, {1100, false, 0}};
    for (const Case& c : cases) {
        float z = 0;
        EXPECT_EQ(Smooth_StepHeight(&r, 100, c.client_time, &z), c.applies) << c.client_time;
        if (c.applies) {
            EXPECT_NEAR(z, c.height, 1e-3f) << c.client_time;
        }
    }
    EXPECT_EQ(r.step_time, 0) << "an expired step is cleared";
}

TEST(PtSmoothRules, ColourCodesAndBeamLights) {
    struct Case {
        int code;
        float r, g, b;
    };
    const Case cases[] = {{290, 2 / 9.0f, 1, 0}, {922, 1, 2 / 9.0f, 2 / 9.0f}, {0, 0, 0, 0}, {1500, 1, 2 / 9.0f, 2 / 9.0f}};
    for (const Case& c : cases) {
        float rgb[3];
        Smooth_CodeColour(c.code, rgb);
        EXPECT_NEAR(rgb[0], c.r, 1e-4f) << c.code;
        EXPECT_NEAR(rgb[1], c.g, 1e-4f) << c.code;
        EXPECT_NEAR(rgb[2], c.b, 1e-4f) << c.code;
    }
    EXPECT_FLOAT_EQ(Smooth_BeamRadius(0), 80);
    EXPECT_FLOAT_EQ(Smooth_BeamRadius(59), 80);
    EXPECT_NEAR(Smooth_BeamRadius(150), (1.225f - 1.125f * 0.5f) * 80, 1e-3f);
}

TEST(PtFlameRules, EyeHeightExpiryAndWater) {
    EXPECT_EQ(Flame_EyeHeight(0x1C00 | 0x2 | (2 << 5)), 15);   // top code 7: crouching
    EXPECT_EQ(Flame_EyeHeight(0x2000 | 0x2 | (3 << 5)), 25);
    EXPECT_EQ(Flame_EyeHeight(0), 25);
    EXPECT_FALSE(Flame_Expired(0, 100000));
    EXPECT_FALSE(Flame_Expired(1000, 1500));
    EXPECT_TRUE(Flame_Expired(1000, 1501));
    EXPECT_EQ(Flame_WaterFactor(0x8), 0.05f);
    EXPECT_EQ(Flame_WaterFactor(0x20), 0.05f);
    EXPECT_EQ(Flame_WaterFactor(0x1), 0.5f);
}

TEST(PtFlameRules, TheMarkAndHissWaitWhileFiringAndStopAfter) {
    struct Case {
        int last, now;
        bool firing, due;
    };
    const Case cases[] = {
        {-1, 5000, true, true},      // never started
        {5000, 5099, true, false},   // within 100 ms
        {5000, 5100, true, true},
        {5000, 4990, true, true},    // the clock went back (a rewind)
        {-1, 5000, false, false},    // released: no new start
        {5000, 5400, false, false},
        {5000, 4990, false, true},   // only a clock that went back restarts it
    };
    for (const Case& c : cases)
        EXPECT_EQ(Flame_MarkDue(c.last, c.now, c.firing), c.due) << c.last << " " << c.now << " " << c.firing;
}

TEST(PtFlameRules, ReachFractions) {
    struct Case {
        float traced;
        bool own_predicted, wet;
        float want;
    };
    const Case cases[] = {
        {0.5f, false, false, 0.475f}, {0.01f, false, false, 0}, {1, false, false, 0.975f},
        {0.2f, true, false, 1},       {0.9f, true, true, 0},    {0.9f, false, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Flame_ReachFraction(c.traced, c.own_predicted, c.wet), c.want)
            << c.traced << " " << c.own_predicted << " " << c.wet;
}

// ---- Bound to the engine ----

struct Light {
    Vector3 at;
    float radius, r, g, b;
};
std::vector<Light> g_lights;
std::vector<int> g_freed;
int g_streams = 0, g_shooter_seen = -99;
int g_contents = 0;

void AddLight(const Vector3* at, float radius, float r, float g, float b) {
    g_lights.push_back({*at, radius, r, g, b});
}
void FreeStream(int number) { g_freed.push_back(number); }
void Stream(RefEntity*, const EntityState*, int) {
    ++g_streams;
    g_shooter_seen = cl.player_number;
}
int Contents(const Vector3*) { return g_contents; }
TraceResult Trace(const Vector3*, const Vector3* end, const Vector3*, const Vector3*, int) {
    TraceResult tr{};
    tr.fraction = 1;
    tr.end = *end;
    return tr;
}
void NoClip(const Vector3*, const Vector3*, const Vector3*, const Vector3*, TraceResult*) {}

class PtSmoothBound : public ::testing::Test {
protected:
    void SetUp() override {
        StartCommandLayers();
        saved_ = engine_patch_record;
        CL_InstallPatchRecord();
        engine_patch_record.fingerprint = Patch_EngineFingerprint();
        ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
        PatchViewServices& s = engine_patch_record.view.services;
        s.add_light = AddLight;
        s.free_flame_stream = FreeStream;
        s.add_flame_stream = Stream;
        s.point_contents = Contents;
        s.trace_world = Trace;
        s.clip_to_entities = NoClip;
        g_lights.clear();
        g_freed.clear();
        g_streams = 0;
        g_contents = 0;
        cl = ClientLevelState{};
        cl.time = 5000;
        cl.frame.server_time = 5000;
        Patch_ResetTempEntities();
        Patch_Demo().effects_freeze = 0;
        Patch_Demo().free_look = false;
    }
    void TearDown() override { engine_patch_record = saved_; }
    PatchRecord saved_{};
};

TEST_F(PtSmoothBound, ABeamAfterFlashKind2LightsInItsColour) {
    const PatchViewHooks& h = engine_patch_record.view.hooks;
    struct Case {
        int entity, kind, want_code;
    };
    // Kind 2 from entity 291 sets 290; entity numbers past 1000 and other
    // kinds leave the pending code alone.
    const Case cases[] = {{291, 2, 290}, {1500, 2, 922}, {291, 1, 922}, {1, 2, 0}};
    for (const Case& c : cases) {
        Patch_PendingBeamCode() = 922;
        h.muzzle_flash3(c.entity, c.kind);
        EXPECT_EQ(Patch_PendingBeamCode(), c.want_code) << c.entity << " kind " << c.kind;
    }
    Patch_PendingBeamCode() = 922;
    h.muzzle_flash3(291, 2);
    const Vector3 start{0, 0, 0}, end{100, 0, 0}, dir{1, 0, 0};
    h.beam(&start, &end, &dir);
    h.lights_done();
    ASSERT_EQ(g_lights.size(), 1u);
    EXPECT_NEAR(g_lights[0].r, 0.222f, 1e-3f);
    EXPECT_EQ(g_lights[0].g, 1);
    EXPECT_EQ(g_lights[0].b, 0);
    EXPECT_EQ(g_lights[0].radius, 80);
    EXPECT_EQ(Patch_PendingBeamCode(), 922) << "back to the default after the light pass";
    // The light fades and is gone at 280 ms.
    cl.time = 5000 + 279;
    g_lights.clear();
    h.lights_done();
    ASSERT_EQ(g_lights.size(), 1u);
    EXPECT_LT(g_lights[0].radius, 80);
    cl.time = 5000 + 280;
    g_lights.clear();
    h.lights_done();
    EXPECT_TRUE(g_lights.empty());
}

TEST_F(PtSmoothBound, GunAlphaHidesOrFadesTheViewWeapon) {
    struct Case {
        const char* alpha;
        int kept;
        float want_alpha;
        bool translucent;
    };
    const Case cases[] = {{"1", 1, 0, false}, {"0.5", 1, 0.5f, true}, {"0", 0, 0, false}, {"-1", 0, 0, false}};
    for (const Case& c : cases) {
        Cvar_SetForced("cl_gunalpha", c.alpha);
        RefEntity gun{};
        gun.flags = ERF_WEAPON_VIEW;
        EXPECT_EQ(engine_patch_record.view.hooks.scene_entity(&gun), c.kept) << c.alpha;
        EXPECT_FLOAT_EQ(gun.alpha, c.want_alpha) << c.alpha;
        EXPECT_EQ((gun.flags & ERF_TRANSLUCENT) != 0, c.translucent) << c.alpha;
    }
    // Demo free look drops the weapon whatever the alpha.
    Cvar_SetForced("cl_gunalpha", "1");
    Patch_Demo().free_look = true;
    RefEntity gun{};
    gun.flags = ERF_WEAPON_VIEW;
    EXPECT_EQ(engine_patch_record.view.hooks.scene_entity(&gun), 0);
}

TEST_F(PtSmoothBound, BrightTeamSkinsInTeamGamesOnly) {
    struct Case {
        const char* layout;
        const char* bright;
        int want_flags;
    };
    const Case cases[] = {
        {"xv 0 teams 1 2", "1", 0x8},
        {"xv 0 teams 1 2", "2", 0x20008},
        {"xv 0 teams 1 2", "0", 0},
        {"xv 0 frags", "1", 0},
    };
    for (const Case& c : cases) {
        Str_Copy(cl.config_strings[CONFIG_STATUS_BAR], c.layout, CONFIGSTRING_SIZE);
        Cvar_SetForced("r_brightteam", c.bright);
        Patch_SmoothFrameStart();
        EntityState player{};
        player.number = 1;
        player.model_index = SEGMENTED_MODEL_INDEX;
        RefEntity e{};
        engine_patch_record.view.hooks.entity_smooth(&e, &player);
        engine_patch_record.view.hooks.scene_entity(&e);
        EXPECT_EQ(e.flags, c.want_flags) << c.layout << " / " << c.bright;
    }
}

// A renderer whose models are all of the fourth kind with frames 0..3, each
// box reaching 40 units above the origin.
RefPatchRecord g_close_record{};
RefExports g_close_ref{};

TEST_F(PtSmoothBound, PlayersCloseToTheViewAreSeeThrough) {
    g_close_record = RefPatchRecord{};
    g_close_record.size = sizeof(RefPatchRecord);
    g_close_record.magic = REF_PATCH_MAGIC;
    g_close_record.version = REF_PATCH_VERSION;
    g_close_record.fingerprint = RefPatch_LayoutHash();
    g_close_record.screen.set_2d_size = [](int, int) {};
    g_close_record.screen.model_kind = [](const RefModel* m) { return m ? int(REF_MODEL_MDX) : 0; };
    g_close_record.screen.model_frame_box = [](const RefModel*, int frame, float* mins, float* maxs) {
        if (frame < 0 || frame > 3) return 0;
        for (int k = 0; k < 3; ++k) mins[k] = maxs[k] = 0;
        maxs[2] = 40;
        return 1;
    };
    g_close_ref = RefExports{};
    g_close_ref.Init = [](void*, WindowProc) { return 0; };
    engine_patch_record.services.Vid_RendererSymbol = [](const char*) -> void* { return &g_close_record; };
    engine_patch_record.state.ref = &g_close_ref;
    ASSERT_EQ(engine_patch_record.operations.Vid_InitRenderer(nullptr, nullptr), 0);
    PatchViewServices& sv = engine_patch_record.view.services;
    sv.view->view_origin = {0, 0, 0};

    struct Case {
        const char* what;
        bool own_in_frame;
        int move_flags, move_type;
        Vector3 at;
        int frame;
        float want_alpha;   // 0: drawn as it is
    };
    // The box top is the origin + 40 - 12 = 28 above the origin.
    const Case cases[] = {
        {"20 across, level", false, 0, 0, {20, 0, -28}, 0, 0.5f},
        {"30 across, level", false, 0, 0, {30, 0, -28}, 0, 900.0f / 1024},
        {"40 across", false, 0, 0, {40, 0, -28}, 0, 0},
        {"20 across, 28 below", false, 0, 0, {20, 0, 0}, 0, 0},
        {"no such frame", false, 0, 0, {20, 0, -28}, 5, 0},
        {"own entity seen", true, 0, 0, {20, 0, -28}, 0, 0},
        {"own entity seen, passing through", true, 0x80, 2, {20, 0, -28}, 0, 0.5f},
        {"own entity seen, driven", true, 0x80, 7, {20, 0, -28}, 0, 0},
    };
    RefModel* model = reinterpret_cast<RefModel*>(&g_close_record);   // any handle: the renderer answers
    for (const Case& c : cases) {
        cl.frame.server_frame = 100;
        cl.player_number = 0;
        sv.entities[1].server_frame_seen = c.own_in_frame ? 100 : 99;
        cl.frame.player_state.move.move_flags = uint8_t(c.move_flags);
        cl.frame.player_state.move.move_type = c.move_type;
        Patch_SmoothFrameStart();
        EntityState player{};
        player.number = 2;
        player.model_index = SEGMENTED_MODEL_INDEX;
        RefEntity e{};
        e.model = model;
        e.origin = c.at;
        e.frame = c.frame;
        engine_patch_record.view.hooks.entity_smooth(&e, &player);
        e.origin = c.at;
        e.frame = c.frame;
        engine_patch_record.view.hooks.scene_entity(&e);
        EXPECT_FLOAT_EQ(e.alpha, c.want_alpha) << c.what;
        EXPECT_EQ((e.flags & 0x20) != 0, c.want_alpha > 0) << c.what;
    }
}

TEST_F(PtSmoothBound, PuffsInLiquidsShrink) {
    const Vector3 at{0, 0, 0};
    for (const int contents : {0, 8, 16, 32, 1}) {
        g_contents = contents;
        float n[8] = {0.8f, 0.2f, 1, 0, 10, 40, 10, 40};
        engine_patch_record.view.hooks.puff(&at, n);
        const bool liquid = (contents & 0x38) != 0;
        EXPECT_NEAR(n[0], liquid ? 0.04f : 0.8f, 1e-5f) << contents;
        EXPECT_EQ(n[5], liquid ? 10 : 40) << contents;
        EXPECT_EQ(n[7], liquid ? 10 : 40) << contents;
        EXPECT_EQ(n[4], 10);
    }
}

TEST_F(PtSmoothBound, FlameStreamsExpireSkipTheShooterAndFreeze) {
    const PatchViewHooks& h = engine_patch_record.view.hooks;
    cl.player_number = 0;
    EntityState shooter{};
    shooter.number = 5;
    RefEntity ent{};
    h.flame_stream(&ent, &shooter, 0);
    EXPECT_EQ(g_streams, 1);
    EXPECT_EQ(g_shooter_seen, 4) << "the shooter's number - 1 while its stream runs";
    EXPECT_EQ(cl.player_number, 0) << "restored";
    EXPECT_TRUE(g_freed.empty());
    // 600 ms without firing: the old nodes go before the fresh stream.
    cl.time += 600;
    h.flame_stream(&ent, &shooter, 0);
    EXPECT_EQ(g_freed, std::vector<int>{5});
    // Frozen effects: no update, and no expiry however long the freeze.
    Patch_Demo().effects_freeze = 1;
    cl.time += 5000;
    h.flame_stream(&ent, &shooter, 0);
    EXPECT_EQ(g_streams, 2);
    EXPECT_EQ(g_freed.size(), 1u);
}

int g_burning = 0;
void Burning(RefEntity*, const EntityState*, const Vector3*) { ++g_burning; }

// Burning flames stamp the entity's flame update as its stream does, so an
// entity that burns while it does not fire keeps its stream's nodes; only
// 500 ms without either drops them. The stamp is taken while the effects are
// frozen too (only the stream waits out a freeze).
TEST_F(PtSmoothBound, BurningKeepsAStreamInUse) {
    const PatchViewHooks& h = engine_patch_record.view.hooks;
    engine_patch_record.view.services.add_burning_flames = Burning;
    g_burning = 0;
    EntityState s{};
    s.number = 5;
    RefEntity ent{};
    const Vector3 at{0, 0, 20};
    h.flame_stream(&ent, &s, 0);
    for (int i = 1; i <= 6; ++i) {
        cl.time += 100;
        h.burning_flames(&ent, &s, &at);
    }
    EXPECT_EQ(g_burning, 6);
    EXPECT_EQ(Patch_LerpRecord(5)->flame_time, cl.time);
    cl.time += 100;   // 700 ms after the last stream update, 100 after the flames
    h.flame_stream(&ent, &s, 0);
    EXPECT_TRUE(g_freed.empty()) << "burning kept the stream in use";
    cl.time += 501;
    h.flame_stream(&ent, &s, 0);
    EXPECT_EQ(g_freed, std::vector<int>{5});

    Patch_Demo().effects_freeze = 1;
    cl.time += 50;
    h.burning_flames(&ent, &s, &at);
    EXPECT_EQ(g_burning, 7);
    EXPECT_EQ(Patch_LerpRecord(5)->flame_time, cl.time);
    // Entity numbers outside the records run the engine's flames unstamped.
    EntityState bad{};
    bad.number = -3;
    h.burning_flames(&ent, &bad, &at);
    EXPECT_EQ(g_burning, 8);
}

TEST_F(PtSmoothBound, ACrouchingShooterStreamStarts10UnitsLower) {
    const PatchViewHooks& h = engine_patch_record.view.hooks;
    constexpr int kStanding = 0x2000 | 0x2, kCrouching = 0x1C00 | 0x2;
    EntityState s{};
    s.number = 6;
    float lerp = 1;
    engine_patch_record.view.services.lerp_fraction = &lerp;
    struct Case {
        int before, now;
        float lerp, height;
    };
    const Case cases[] = {
        {kStanding, kStanding, 1, 30.5f},
        {kCrouching, kCrouching, 1, 20.5f},
        {kStanding, kCrouching, 0.5f, 25.5f},   // blending over the frame
        {kStanding, kCrouching, 0, 30.5f},
    };
    for (const Case& c : cases) {
        cl_entities[6].previous.solid = c.before;
        s.solid = c.now;
        lerp = c.lerp;
        EXPECT_FLOAT_EQ(h.flame_height(&s), c.height) << c.lerp;
    }
}

TEST_F(PtSmoothBound, At20UpdatesEntityFramesBlend) {
    ASSERT_EQ(Patch_ServerLine("\x7Fp upd 20 1"), 1);
    cl_entities[7].current.origin = {0, 0, 0};
    EntityState s{};
    s.number = 7;
    RefEntity e{};
    e.frame = 2;
    e.old_frame = 1;
    e.back_lerp = 0;
    cl.time = 4980;
    engine_patch_record.view.hooks.entity_smooth(&e, &s);
    // Changed in the frame before the latest (server time - 50): blending.
    EXPECT_EQ(e.frame, 2);
    EXPECT_EQ(e.old_frame, 1);
    EXPECT_NEAR(e.back_lerp, 0.7f, 1e-4f);
}

TEST_F(PtSmoothBound, TheViewWeaponBlendsItsFramesOver100Ms) {
    const PatchViewHooks& h = engine_patch_record.view.hooks;
    ASSERT_EQ(Patch_ServerLine("\x7Fp upd 20 1"), 1);
    PlayerState ps{};
    ps.weapon_model = 3;
    struct Step {
        const char* what;
        int model, frame, stat31, server_time, client_time;
        int engine_old;   // what the engine drew from
        int want_frame, want_old;
        float want_back;
    };
    // The game steps the weapon at 10 frames a second; frames come every
    // 50 ms. The engine would blend 5 -> 6 over the 50 ms after the change
    // and then draw 6 -> 6; the record blends 5 -> 6 over 100 ms.
    const Step steps[] = {
        {"first sight", 3, 5, 0, 5000, 4950, 5, 5, 5, 1},
        {"the change", 3, 6, 0, 5050, 5025, 5, 6, 5, 0.75f},
        {"next frame, same frame", 3, 6, 0, 5100, 5075, 6, 6, 5, 0.25f},
        {"blend done", 3, 6, 0, 5100, 5100, 6, 6, 5, 0},
        {"a new weapon starts from its frame", 4, 9, 0, 5150, 5125, 6, 9, 9, 0.75f},
        {"frame 0 keeps the engine's frames", 4, 0, 0, 5200, 5175, 0, 0, 0, 0.5f},
        {"a reset keeps the engine's frames", 4, 7, 1, 5250, 5225, 3, 7, 3, 0.5f},
    };
    for (const Step& st : steps) {
        ps.weapon_model = st.model;
        ps.weapon_frame = st.frame;
        ps.stats[31] = int16_t(st.stat31);
        cl.frame.server_time = st.server_time;
        cl.time = st.client_time;
        RefEntity gun{};
        gun.frame = st.frame;
        gun.old_frame = st.engine_old;
        gun.back_lerp = 0.5f;
        h.view_weapon(&gun, &ps);
        EXPECT_EQ(gun.frame, st.want_frame) << st.what;
        EXPECT_EQ(gun.old_frame, st.want_old) << st.what;
        EXPECT_NEAR(gun.back_lerp, st.want_back, 1e-4f) << st.what;
    }
    EXPECT_EQ(Patch_LerpRecord(0)->change_time, 0) << "a reset clears the record's time";

    // At 10 updates a second the engine's frames stay.
    ASSERT_EQ(Patch_ServerLine("\x7Fp upd 10 1"), 1);
    ps.stats[31] = 0;
    ps.weapon_frame = 8;
    RefEntity gun{};
    gun.frame = 8;
    gun.old_frame = 7;
    gun.back_lerp = 0.3f;
    h.view_weapon(&gun, &ps);
    EXPECT_EQ(gun.old_frame, 7);
    EXPECT_FLOAT_EQ(gun.back_lerp, 0.3f);
}

TEST_F(PtSmoothBound, TheEnginesViewWeaponTakesTheBlendedFrames) {
    // The engine builds the view weapon from the frame's player states and
    // hands it to the library before it is drawn, part by part.
    View_Init();
    View_ClearScene();
    ASSERT_EQ(Patch_ServerLine("\x7Fp upd 20 1"), 1);
    static int model_handle;
    cl.model_draw[2] = reinterpret_cast<RefModel*>(&model_handle);
    PlayerState ops{}, ps{};
    ops.fov = ps.fov = 90;
    ops.weapon_model = ps.weapon_model = 2;
    ops.weapon_parts[0].model_index = ps.weapon_parts[0].model_index = 2;
    ops.weapon_frame = ps.weapon_frame = 5;
    cl.frame.server_time = 5000;
    cl.time = 4960;
    CL_AddViewWeapon(ps, ops);
    // The game's next frame, 100 ms on: 5 -> 6; the frame after holds 6.
    ps.weapon_frame = 6;
    cl.frame.server_time = 5100;
    cl.time = 5060;
    CL_AddViewWeapon(ps, ops);
    ops.weapon_frame = 6;
    cl.frame.server_time = 5150;
    cl.time = 5110;
    CL_AddViewWeapon(ps, ops);
    ASSERT_EQ(view_scene.entity_count, 3);
    const RefEntity& held = view_scene.entities[2];
    EXPECT_NE(held.flags & ERF_WEAPON_VIEW, 0);
    // The engine alone would draw 6 -> 6 here; blended, 6 is reached at 5150.
    EXPECT_EQ(held.frame, 6);
    EXPECT_EQ(held.old_frame, 5);
    EXPECT_NEAR(held.back_lerp, 1 - (5110 - 5050) * 0.01f, 1e-4f);
    cl.model_draw[2] = nullptr;
}

TEST_F(PtSmoothBound, TheChaseViewRestartsTheViewRecords) {
    const PatchViewHooks& h = engine_patch_record.view.hooks;
    ASSERT_EQ(Patch_ServerLine("\x7Fp upd 20 1"), 1);
    PlayerState& ps = cl.frame.player_state;
    ps.fov = 90;
    cl.frame.server_time = 5000;
    cl.time = 4960;
    Vector3 offset{}, kick{};
    float fov = 0;
    h.view_values(&offset, &kick, &fov);
    // The game zooms: first person blends the change over 100 ms.
    ps.fov = 40;
    cl.frame.server_time = 5100;
    cl.time = 5060;
    h.view_values(&offset, &kick, &fov);
    EXPECT_NEAR(fov, 90 - 50 * 0.1f, 1e-3f);
    // The chase view marks the frame; the records take the value at once,
    // and the player state is left as the server sent it (the engine reads
    // status value 31 as "do not interpolate").
    h.chase_view(&ps);
    EXPECT_EQ(ps.stats[31], 0);
    EXPECT_TRUE(Patch_ViewReset(ps));
    h.view_values(&offset, &kick, &fov);
    EXPECT_EQ(fov, 40);
    // The next frame's preparation clears the mark: blending resumes.
    Patch_SmoothFrameStart();
    EXPECT_FALSE(Patch_ViewReset(ps));
    ps.fov = 90;
    cl.frame.server_time = 5200;
    cl.time = 5160;
    h.view_values(&offset, &kick, &fov);
    EXPECT_NEAR(fov, 40 + 50 * 0.1f, 1e-3f);
}

int g_solid_below_z = 0;   // Contents: solid below this height
int SolidBelow(const Vector3* at) { return (*at)[2] < float(g_solid_below_z) ? CONTENTS_SOLID : 0; }

TEST_F(PtSmoothBound, ASmokingEntityMovedIntoSolidIsRaised) {
    engine_patch_record.view.services.point_contents = SolidBelow;
    g_solid_below_z = 10;
    cl.frame.server_frame = 300;
    struct Case {
        const char* what;
        int effects;
        float from_z, to_z;
        float want_z;
        bool seen_before;
    };
    const Case cases[] = {
        {"smoking, moved into solid", 0x20, 40, 5, 5.5f, true},
        {"smoking, moved in the open", 0x20, 40, 30, 30, false},
        {"smoking, in solid, not moved", 0x20, 5, 5, 5, false},
        {"not smoking, moved into solid", 0x10, 40, 5, 5, false},
    };
    for (const Case& c : cases) {
        // Read into the frame's entity ring, as the frame reader does.
        EntityState from{};
        EntityState& to = cl.parse_ring[40];
        to = EntityState{};
        from.origin = {0, 0, c.from_z};
        to.origin = {0, 0, c.to_z};
        to.effects = c.effects;
        cl_entities[9].server_frame_seen = 12;
        engine_patch_record.view.hooks.entity_delta(&from, &to, 9);
        EXPECT_FLOAT_EQ(to.origin[2], c.want_z) << c.what;
        EXPECT_EQ(cl_entities[9].server_frame_seen, c.seen_before ? 299 : 12) << c.what;
    }
    // A baseline (read into a state of its own) is raised but leaves the
    // entity's frames be.
    ClientEntity& ce = cl_entities[9];
    ce.server_frame_seen = 12;
    EntityState baseline{};
    baseline.effects = 0x20;
    baseline.origin = {0, 0, 5};
    const EntityState from{};
    engine_patch_record.view.hooks.entity_delta(&from, &baseline, 9);
    EXPECT_FLOAT_EQ(baseline.origin[2], 5.5f);
    EXPECT_EQ(ce.server_frame_seen, 12);

    // Through the engine's delta reader: the hook sees what was read.
    EntityState before{}, after{};
    before.number = after.number = 9;
    before.origin = {0, 0, 40};
    after.origin = {0, 0, 4};
    after.effects = 0x20;
    uint8_t storage[256];
    SizeBuffer msg{};
    SZ_Setup(&msg, storage, sizeof storage);
    Msg_WriteDeltaEntity(&before, &after, &msg, true, false, false, 100);
    Msg_BeginReading(&msg);
    uint32_t bits = 0;
    ASSERT_EQ(CL_ReadEntityBits(&msg, &bits), 9);
    EntityState read{};
    CL_ReadEntityDelta(&msg, &before, &read, 9, bits);
    EXPECT_FLOAT_EQ(read.origin[2], 4.5f);
}

TEST_F(PtSmoothBound, FlashLightsOutliveTheirFrameAndDimOnSharedServers) {
    // The engine's flash reader with the library bound: the light lasts
    // 11 ms past the client time; with several clients on the server the
    // light is dimmed as for a remote server.
    Com_WriteServerState(2);
    struct Case {
        const char* clients;   // configstring 30
        bool dimmed;
    };
    const Case cases[] = {{"1", false}, {"", false}, {"4", true}, {"junk", false}};
    for (const Case& c : cases) {
        Str_Copy(cl.config_strings[CONFIG_MAX_CLIENTS], c.clients, CONFIGSTRING_SIZE);
        for (const int message : {1, 2}) {
            CL_ClearAllEffects();
            uint8_t storage[16];
            SizeBuffer msg{};
            SZ_Setup(&msg, storage, sizeof storage);
            Msg_WriteShort(&msg, 7);
            Msg_WriteByte(&msg, 12);   // a flash kind without sounds
            Msg_BeginReading(&msg);
            if (message == 1)
                CL_ParseMuzzleFlash(&msg);
            else
                CL_ParseMuzzleFlash2(&msg);
            const DynamicLight* light = nullptr;
            for (const DynamicLight& dl : cl_lights.lights)
                if (dl.key == 7 && dl.radius != 0) light = &dl;
            ASSERT_NE(light, nullptr) << c.clients << " message " << message;
            EXPECT_EQ(light->die_time, float(cl.time + 11)) << c.clients << " message " << message;
            if (message == 1) {
                const bool small = light->radius < 500 * 0.3f + 32;
                EXPECT_EQ(small, c.dimmed) << c.clients << ": radius " << light->radius;
            }
        }
    }
    EXPECT_EQ(engine_patch_record.view.hooks.flash_local(0), 0) << "no server of our own";
    Com_WriteServerState(0);
}

TEST(PtSmoothUnbound, FlashLightsKeepTheEngineRules) {
    // No library: the light dies with its frame, and a server of our own
    // draws it in full whatever its client count.
    StartCommandLayers();
    CL_ClearAllEffects();
    cl = ClientLevelState{};
    cl.time = 5000;
    Str_Copy(cl.config_strings[CONFIG_MAX_CLIENTS], "4", CONFIGSTRING_SIZE);
    Com_WriteServerState(2);
    uint8_t storage[16];
    SizeBuffer msg{};
    SZ_Setup(&msg, storage, sizeof storage);
    Msg_WriteShort(&msg, 7);
    Msg_WriteByte(&msg, 12);
    Msg_BeginReading(&msg);
    CL_ParseMuzzleFlash(&msg);
    const DynamicLight* light = nullptr;
    for (const DynamicLight& dl : cl_lights.lights)
        if (dl.key == 7 && dl.radius != 0) light = &dl;
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->die_time, 5000.0f);
    EXPECT_GE(light->radius, 500);
    Com_WriteServerState(0);
}

// A world with a wall across x = 200 and liquid below z = -100; the
// frame's entities are boxes around their origins, 16 units each way.
int WorldContents(const Vector3* at) { return (*at)[2] < -100 ? 0x8 : 0; }
TraceResult WallTrace(const Vector3* start, const Vector3* end, const Vector3*, const Vector3*, int) {
    TraceResult tr{};
    tr.fraction = 1;
    tr.end = *end;
    const float sx = (*start)[0], ex = (*end)[0];
    if (sx < 200 && ex >= 200) {
        tr.fraction = (200 - sx) / (ex - sx);
        for (int i = 0; i < 3; ++i) tr.end[i] = (*start)[i] + tr.fraction * ((*end)[i] - (*start)[i]);
        tr.contents = CONTENTS_SOLID;
        tr.plane.normal = {-1, 0, 0};
    }
    if (WorldContents(start) & 0x8) tr.contents |= 0x8;
    return tr;
}
std::vector<int> g_clip_skipped;   // player numbers the clip ran with
TraceResult g_reach;               // the reach a stream run took
void BoxClip(const Vector3* start, const Vector3*, const Vector3*, const Vector3* end, TraceResult* tr) {
    g_clip_skipped.push_back(cl.player_number);
    for (int i = 0; i < cl.frame.entity_count; ++i) {
        const EntityState& s = cl.parse_ring[(cl.frame.first_entity + i) & (MAX_PARSE_ENTITIES - 1)];
        if (s.solid == 0 || s.number == cl.player_number + 1) continue;
        const float sx = (*start)[0], ex = (*end)[0], near = s.origin[0] - 16;
        if (sx >= near || ex < near) continue;
        const float f = (near - sx) / (ex - sx);
        if (f >= tr->fraction) continue;
        tr->fraction = f;
        for (int k = 0; k < 3; ++k) tr->end[k] = (*start)[k] + f * ((*end)[k] - (*start)[k]);
        tr->entity = CL_TraceMarker(s.number);
        tr->contents = CONTENTS_SOLID;
    }
}

TEST_F(PtSmoothBound, TheOwnStreamPassesMarkedEntitiesAndStopsAtTheWall) {
    PatchViewServices& sv = engine_patch_record.view.services;
    sv.trace_world = WallTrace;
    sv.clip_to_entities = BoxClip;
    sv.point_contents = WorldContents;
    g_clip_skipped.clear();
    // The viewer is entity 1; entity 3 (marked 0x200) stands at x 100 and
    // entity 4 (plain) at x 150 unless a case moves it away.
    cl.player_number = 0;
    cl.frame.first_entity = 0;
    cl.frame.entity_count = 3;
    const int solid_box = 2 | (2 << 5) | (4 << 10);
    auto place = [](int index, int number, float x, int render_flags, int solid) {
        EntityState& s = cl.parse_ring[index];
        s = EntityState{};
        s.number = number;
        s.origin = {x, 0, 0};
        s.render_flags = render_flags;
        s.solid = solid;
    };
    sv.view->view_origin = {0, 0, 2};
    const Vector3 mins{-2, -2, -4}, maxs{2, 2, 4};
    const Vector3 start{24, 0, 2}, end{744, 0, 2};
    const int mask_before = engine_patch_record.view.clip_mask;
    EntityState own{};
    own.number = 1;
    own.light_flags = ELF_FLAME_STREAM;

    struct Case {
        const char* what;
        bool plain_in_the_way;
        int move_flags;
        float want_end_x, want_fraction;
    };
    const Case cases[] = {
        {"predicted: passes the marked one, ends at the wall, full reach", false, 0, 200, 1},
        {"not predicted: a little short of the wall", false, MOVE_NOT_PREDICTED, 200, (200.0f - 7) / (744 - 7) - 0.025f},
        {"a plain entity stops it", true, MOVE_NOT_PREDICTED, 150 - 16, (134.0f - 7) / (744 - 7) - 0.025f},
    };
    for (const Case& c : cases) {
        place(0, 1, 0, 0, solid_box);
        place(1, 3, 100, 0x200, solid_box);
        place(2, 4, c.plain_in_the_way ? 150 : 5000, 0, solid_box);
        cl.frame.player_state.move.move_flags = uint8_t(c.move_flags);
        // The stream's own call takes the prediction flag.
        RefEntity ent{};
        engine_patch_record.view.hooks.flame_stream(&ent, &own, 1);
        TraceResult tr{};
        engine_patch_record.view.hooks.flame_reach(&tr, &start, &end, &mins, &maxs, &own, 1);
        EXPECT_NEAR(Patch_FlameAim().end[0], c.want_end_x, 1e-3f) << c.what;
        EXPECT_NEAR(tr.end[2], 0, 1e-3f) << c.what << ": from the eye, 2 lower";
        EXPECT_NEAR(tr.fraction, c.want_fraction, 1e-4f) << c.what;
        EXPECT_EQ(cl.parse_ring[1].solid, solid_box) << c.what << ": the marked entity's solid is back";
        EXPECT_EQ(engine_patch_record.view.clip_mask, mask_before) << c.what;
    }
    // The flare's own-view flag follows the prediction flag.
    EXPECT_EQ(engine_patch_record.view.hooks.flame_flare_flags(1), 0) << "last case was not predicted";
    cl.frame.player_state.move.move_flags = 0;
    RefEntity ent{};
    engine_patch_record.view.hooks.flame_stream(&ent, &own, 1);
    EXPECT_EQ(engine_patch_record.view.hooks.flame_flare_flags(1), 0x10);
    EXPECT_EQ(engine_patch_record.view.hooks.flame_flare_flags(0), 0);

    // Under water the own stream reaches nowhere, predicted or not.
    sv.view->view_origin = {0, 0, -150};
    const Vector3 wet_start{24, 0, -150}, wet_end{744, 0, -150};
    TraceResult tr{};
    engine_patch_record.view.hooks.flame_reach(&tr, &wet_start, &wet_end, &mins, &maxs, &own, 1);
    EXPECT_EQ(tr.fraction, 0);
    EXPECT_NE(tr.contents & 0x8, 0);

    // Another player's stream, run as the engine runs it: from the
    // shooter's own x and y, never into itself.
    place(0, 1, 0, 0, solid_box);
    place(1, 3, 100, 0, solid_box);
    place(2, 4, 5000, 0, solid_box);
    g_clip_skipped.clear();
    EntityState shooter{};
    shooter.number = 3;
    shooter.light_flags = ELF_FLAME_STREAM;
    RefEntity shooter_ent{};
    shooter_ent.origin = {100, 0, 0};
    sv.add_flame_stream = [](RefEntity*, const EntityState* state, int local) {
        const Vector3 s_start{124, 0, 30}, s_end{844, 0, 30};
        const Vector3 box_min{-2, -2, -4}, box_max{2, 2, 4};
        engine_patch_record.view.hooks.flame_reach(&g_reach, &s_start, &s_end, &box_min, &box_max, state, local);
    };
    engine_patch_record.view.hooks.flame_stream(&shooter_ent, &shooter, 0);
    tr = g_reach;
    EXPECT_NEAR(Patch_FlameAim().end[0], 200, 1e-3f) << "the shooter's own box is not hit";
    EXPECT_NEAR(tr.fraction, (200.0f - 107) / (844 - 107) - 0.025f, 1e-4f);
    ASSERT_FALSE(g_clip_skipped.empty());
    EXPECT_EQ(g_clip_skipped[0], 2);
    EXPECT_EQ(cl.player_number, 0);
}

TEST_F(PtSmoothBound, TheMarkRuleFollowsTheShootersTrigger) {
    EntityState s{};
    struct Case {
        int light_flags, last, now, due;
    };
    const Case cases[] = {{ELF_FLAME_STREAM, 5000, 5050, 0}, {ELF_FLAME_STREAM, 5000, 5100, 1}, {0, 5000, 5100, 0},
                          {0, 5000, 4000, 1}};
    for (const Case& c : cases) {
        s.light_flags = c.light_flags;
        EXPECT_EQ(engine_patch_record.view.hooks.flame_mark_due(c.last, c.now, &s), c.due)
            << c.light_flags << " " << c.last << " " << c.now;
    }
}

}  // namespace
