// The input seam of a bound engine: the engine's mouse read with and without
// the library's motion hook, and the attack button's state that lets the
// frame gate send a shot before the render it would wait for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <vector>

#include "engine/client/input/in_input.h"
#include "shared/patch_layout.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"
#include "platform/sdl_window.h"
#include "tests/engine/client/cl_test_env.h"
#include "engine/client/cl_main.h"

namespace fs = std::filesystem;

namespace {

std::vector<int> g_network;   // the milliseconds of each network frame run
void NetworkFrame(int msec) { g_network.push_back(msec); }

class InputBinding : public ::testing::Test {
protected:
    void SetUp() override {
        clenv::Start();
        folder_ = fs::temp_directory_path() / ("bramvel_inputbind_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "main");
        Cvar_SetForced("basedir", folder_.c_str());
        old_cwd_ = fs::current_path();
        fs::current_path(folder_);
        saved_ = engine_patch_record;
        CL_InstallPatchRecord();
        engine_patch_record.fingerprint = Patch_EngineFingerprint();
        ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
        PatchServices& s = engine_patch_record.services;
        s.CL_NetworkFrame = NetworkFrame;
        s.Sys_Sleep = [](int) {};
        s.Sys_SetPriorityClass = [](int, int*) { return true; };
        g_network.clear();
    }
    void TearDown() override {
        In_Shutdown();
        engine_patch_record = saved_;
        fs::current_path(old_cwd_);
        fs::remove_all(folder_);
    }
    PatchRecord saved_{};
    fs::path folder_, old_cwd_;
};

// Slow motion: less than a count a frame, or a count every other frame
// averaged into halves. The library keeps every part of it; the engine's own
// read turns only by whole units (and gathers the platform's fractions into
// whole counts before it sees them).
TEST_F(InputBinding, SlowMouseMotionIsNotLost) {
    struct Case {
        const char* name;
        bool library;
        const char* interpolate;
        const char* sensitivity;
        std::vector<float> motion;   // posted before each move command
        float yaw_units;             // total turn in mouse units (x m_yaw)
    };
    const Case cases[] = {
        {"library, a quarter count a frame", true, "0", "1", {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, 2},
        {"library, a count every other frame, averaged", true, "1", "1", {1, 0, 1, 0, 1, 0}, 3},
        {"library, a low sensitivity", true, "0", "0.3", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 3},
        {"library, motion waiting before the capture is dropped", true, "0", "1", {}, 0},
        {"engine, quarter counts add up to whole ones", false, "0", "1", {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, 2},
        {"engine, averaged halves round to nothing", false, "1", "1", {1, 0, 1, 0, 1, 0}, 0},
        {"engine, a low sensitivity rounds to nothing", false, "0", "0.3", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0},
    };
    const auto hook = engine_patch_record.client.mouse_motion;
    ASSERT_NE(hook, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine_patch_record.client.mouse_motion = c.library ? hook : nullptr;
        Cvar_SetForced("in_mouse", "1");
        Cvar_SetForced("m_interpolate", c.interpolate);
        Cvar_SetForced("sensitivity", c.sensitivity);
        Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint());   // no motion to average with
        engine_patch_record.services.CL_NetworkFrame = NetworkFrame;
        engine_patch_record.client.mouse_motion = c.library ? hook : nullptr;
        In_Startup();
        cls.state = CONN_ACTIVE;
        cls.key_dest = KEYDEST_GAME;
        cl.refresh_prepared = 1;
        video.active = 1;
        SdlWin_PostMouseMotion(7.5f, 0);   // from before the capture
        In_UpdateMouseCapture();
        ASSERT_TRUE(in_mouse.active);
        cl.view_angles = {0, 0, 0};
        for (float m : c.motion) {
            SdlWin_PostMouseMotion(m, 0);
            UserCommand cmd{};
            In_AddMovement(&cmd);
        }
        UserCommand cmd{};
        In_AddMovement(&cmd);   // one more read: nothing new arrives
        EXPECT_NEAR(cl.view_angles[YAW], -0.022f * c.yaw_units, 1e-4f);
        In_Shutdown();
    }
}

// A shot pressed between renders goes out in a network frame at once, once
// per render period; a held button, the synchronous gate and a sign-on do
// not call for it, nor an engine that does not say what the button does.
TEST_F(InputBinding, AttackPressedRunsANetworkFrameBeforeTheRender) {
    struct Step {
        int attack_state;   // 1 held, 2 pressed since the last command
        int acc;            // ms gathered since the last render
    };
    struct Case {
        const char* name;
        const char* cl_async;
        CONNECTION_STATE conn;
        bool engine_tells;
        std::vector<Step> steps;
        std::vector<int> network;
    };
    const Case cases[] = {
        {"pressed", "1", CONN_ACTIVE, true, {{3, 3}}, {3}},
        {"pressed again in the same render period", "1", CONN_ACTIVE, true, {{3, 2}, {1, 3}, {3, 5}}, {2}},
        {"held from an earlier frame", "1", CONN_ACTIVE, true, {{1, 3}, {1, 4}}, {}},
        {"released", "1", CONN_ACTIVE, true, {{0, 3}}, {}},
        {"synchronous gate", "0", CONN_ACTIVE, true, {{3, 3}}, {}},
        {"signing on", "1", CONN_CONNECTED, true, {{3, 3}}, {0}},
        {"engine without the button's state", "1", CONN_ACTIVE, false, {{3, 3}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
        engine_patch_record.services.CL_NetworkFrame = NetworkFrame;
        Cvar_SetForced("cl_async", c.cl_async);
        Cvar_SetForced("r_maxfps", "120");
        Cvar_SetForced("cl_maxfps", "90");
        cls.state = c.conn;
        cls.key_dest = KEYDEST_GAME;
        in_attack.state = 0;
        engine_patch_record.state.attack_state = c.engine_tells ? &in_attack.state : nullptr;
        // A render starts the period afresh.
        int acc = 1000;
        engine_patch_record.client.frame_gate(&acc);
        g_network.clear();
        for (const Step& step : c.steps) {
            in_attack.state = step.attack_state;
            acc = step.acc;
            EXPECT_EQ(engine_patch_record.client.frame_gate(&acc), INT_MAX);
            if (c.conn == CONN_CONNECTED) break;
        }
        EXPECT_EQ(g_network, c.network);
    }
    in_attack.state = 0;
    engine_patch_record.state.attack_state = &in_attack.state;
}

}  // namespace
