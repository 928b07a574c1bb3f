// The library's demo rules bound to the engine in this process and entered
// through the engine's own callers: the window procedure's wheel messages
// and the client frame's gate.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/client/cl_main.h"
#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/net/cl_patch_net.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/seams.h"
#include "engine/patch_layout.h"
#include "patch/patch_setup.h"
#include "patch/pt_demo_control.h"
#include "support/command_layers.h"

namespace fs = std::filesystem;

namespace {

std::string g_console;
// Printed text goes to the engine's console (the library reads its newest
// line back) and is kept for the test.
void ConsoleAndRecord(const char* text) {
    Con_AddText(text);
    g_console += text;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

int g_now = 0;
int Now() { return g_now; }

class PacingBoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartCommandLayers();
        saved_ = engine_patch_record;
        folder_ = fs::temp_directory_path() / ("bramvel_ptpacing_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "main");
        Cvar_SetForced("basedir", folder_.c_str());
        old_cwd_ = fs::current_path();
        fs::current_path(folder_);
        Com_RegisterHostVariables();
        CL_RegisterVariables();
        Com_Seams().con_add_text = ConsoleAndRecord;
        g_console.clear();
        cls.state = CONN_DISCONNECTED;
        cls.key_dest = KEYDEST_GAME;
    }
    void TearDown() override {
        Patch_SetupRecord(nullptr, 0);
        engine_patch_record = saved_;
        cls.state = CONN_DISCONNECTED;
        fs::current_path(old_cwd_);
        fs::remove_all(folder_);
    }
    // Binds the library (bound) or leaves the engine's own record.
    void Bind(bool bound) {
        engine_patch_record = saved_;
        CL_InstallPatchRecord();
        CL_InstallNetServices();
        engine_patch_record.fingerprint = Patch_EngineFingerprint();
        if (bound) {
            ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
        }
    }
    PatchRecord saved_{};
    fs::path folder_, old_cwd_;
};

// ---- Demo rewinds ------------------------------------------------------------------

// The local server plays a demo; each block it reads is counted by the
// library as the engine's demo reader reports it.
long g_demo_position = 0;
long DemoTell(long* length) {
    if (length) *length = 100000;
    return g_demo_position;
}
int DemoSeek(long position) {
    g_demo_position = position;
    return 1;
}
void ReadOneBlock() {
    engine_patch_record.client.demo_block_read(g_demo_position, 100);
    g_demo_position += 100;
}

// Renders one frame through the library's gate at the given time.
void RenderAt(int now) {
    g_now = now;
    int acc = 1000;
    engine_patch_record.client.frame_gate(&acc);
}

// One notch of the wheel toward the player, then the frame that applies it.
void WheelBackAt(int now) {
    Vid_WindowProc(nullptr, WIN_MSG_WHEEL_ROLL, uintptr_t(intptr_t(-1)), 0);
    RenderAt(now);
}

// A rewind tells the player so in the console, but two rewinds in a row
// leave one line: the second finds the newest console line already saying it.
// Anything printed between them makes the next rewind say it again.
TEST_F(PacingBoundTest, RewindsInARowSayItOnce) {
    Bind(true);
    PatchServices& s = engine_patch_record.services;
    s.Sys_ElapsedMs = Now;
    s.Sys_Sleep = [](int) {};
    s.Sys_SetPriorityClass = [](int, int*) { return true; };
    s.CL_NetworkFrame = [](int) {};
    s.CL_ReceivePackets = [] {};
    s.SV_DemoTell = DemoTell;
    s.SV_DemoSeek = DemoSeek;
    s.SV_SendClientMessages = ReadOneBlock;
    video.width = 640;
    con_state.row_width = -1;
    Con_FitToScreen();
    con_state.initialized = 1;
    Pt_DemoReset();
    g_demo_position = 0;

    // The level's first block, then 40 blocks of play (4 s at 100 ms).
    cls.state = CONN_CONNECTED;
    ReadOneBlock();
    cls.state = CONN_ACTIVE;
    for (int i = 0; i < 40; ++i) ReadOneBlock();
    ASSERT_EQ(Pt_Demo().frame_counter, 40);

    // Back from speed 1: half speed, paused, then one second back.
    WheelBackAt(1000);
    WheelBackAt(1300);
    EXPECT_EQ(Pt_Demo().speed, 0.0f);
    WheelBackAt(1600);
    EXPECT_EQ(Pt_Demo().frame_counter, 30);
    WheelBackAt(1900);
    EXPECT_EQ(Pt_Demo().frame_counter, 20);
    EXPECT_EQ(Count(g_console, "--- rewind ---"), 1) << g_console;

    Com_Print("between the rewinds\n");
    WheelBackAt(2200);
    EXPECT_EQ(Pt_Demo().frame_counter, 10);
    EXPECT_EQ(Count(g_console, "--- rewind ---"), 2) << g_console;
    EXPECT_EQ(g_console.substr(g_console.size() - 15), "--- rewind ---\n") << g_console;
    Pt_DemoReset();
}

}  // namespace
