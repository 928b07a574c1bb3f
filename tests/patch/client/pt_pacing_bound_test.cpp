// The library's window and demo rules bound to the engine in this process
// and entered through the engine's own callers: the window procedure's
// activation and wheel messages and the client frame's gate. Without the
// library the engine keeps its own behaviour.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/client/cl_main.h"
#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/net/cl_patch_net.h"
#include "engine/client/sound/snd.h"
#include "engine/client/sound/snd_local.h"
#include "engine/client/sound/sound_testing.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/seams.h"
#include "shared/patch_layout.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"
#include "patch/client/pt_demo_control.h"
#include "platform/snd_device.h"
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
    // The window gaining or losing the focus, as the window stand-in posts it.
    static void Focus(int active) { Vid_WindowProc(nullptr, WIN_MSG_ACTIVATE, uintptr_t(active), 0); }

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
    Patch_DemoReset();
    g_demo_position = 0;

    // The level's first block, then 40 blocks of play (4 s at 100 ms).
    cls.state = CONN_CONNECTED;
    ReadOneBlock();
    cls.state = CONN_ACTIVE;
    for (int i = 0; i < 40; ++i) ReadOneBlock();
    ASSERT_EQ(Patch_Demo().frame_counter, 40);

    // Back from speed 1: half speed, paused, then one second back.
    WheelBackAt(1000);
    WheelBackAt(1300);
    EXPECT_EQ(Patch_Demo().speed, 0.0f);
    WheelBackAt(1600);
    EXPECT_EQ(Patch_Demo().frame_counter, 30);
    WheelBackAt(1900);
    EXPECT_EQ(Patch_Demo().frame_counter, 20);
    EXPECT_EQ(Count(g_console, "--- rewind ---"), 1) << g_console;

    Com_Print("between the rewinds\n");
    WheelBackAt(2200);
    EXPECT_EQ(Patch_Demo().frame_counter, 10);
    EXPECT_EQ(Count(g_console, "--- rewind ---"), 2) << g_console;
    EXPECT_EQ(g_console.substr(g_console.size() - 15), "--- rewind ---\n") << g_console;
    Patch_DemoReset();
}

// ---- Focus: sound ------------------------------------------------------------------

std::vector<int> g_pauses;
void (*g_device_pause)(int) = nullptr;
void RecordPause(int paused) {
    g_pauses.push_back(paused);
    g_device_pause(paused);
}

// A window that loses the focus: the engine stops its sound output; with
// the library it keeps playing unless s_focus asks for silence. Back in
// front, the sound plays either way.
TEST_F(PacingBoundTest, LosingTheFocusSilencesTheSoundOnlyWithSFocus) {
    setenv("BRAMVEL_SOUND", "null", 1);
    Cvar_FindOrCreate("vid_ref", "null", 0);
    Cvar_SetForced("s_initsound", "1");
    Snd_ResetOutputFlags();
    S_Startup();
    ASSERT_EQ(Snd_OutputOpen(), 1) << g_console;
    g_device_pause = SndDev_Current().pause;
    SndDev_Current().pause = RecordPause;

    struct Case {
        const char* name;
        bool bound;
        const char* s_focus;
        int paused_when_inactive;
    };
    const Case cases[] = {
        {"engine", false, "0", 1},
        {"library, s_focus 1", true, "1", 1},
        {"library, s_focus 0", true, "0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bind(c.bound);
        engine_patch_record.services.Sys_SetPriorityClass = [](int, int*) { return true; };
        Cvar_SetForced("s_focus", c.s_focus);
        g_pauses.clear();
        Focus(0);
        ASSERT_EQ(g_pauses.size(), 1u);
        EXPECT_EQ(g_pauses.back(), c.paused_when_inactive);
        Focus(1);
        ASSERT_EQ(g_pauses.size(), 2u);
        EXPECT_EQ(g_pauses.back(), 0);
    }
    SndDev_Current().pause = g_device_pause;
    S_StopSystem();
}

// ---- Focus: process priority -------------------------------------------------------

// Takes from this process the right to raise its own priority (root's
// capability and the resource limit alike), so that a raise is refused
// wherever the test runs.
bool DropTheRightToRaisePriority() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    data[0].effective &= ~(1u << CAP_SYS_NICE);
    data[0].permitted &= ~(1u << CAP_SYS_NICE);
    data[0].inheritable &= ~(1u << CAP_SYS_NICE);
    if (syscall(SYS_capset, &header, data) != 0) return false;
    const rlimit none{0, 0};
    return setrlimit(RLIMIT_NICE, &none) == 0;
}

int Nice() {
    errno = 0;
    return getpriority(PRIO_PROCESS, 0);
}

struct PriorityStep {
    const char* win_priority;   // set before the window gains the focus again
    int nice;                   // the process's nice value afterwards
    const char* stored;         // win_priority as it reads afterwards
};

// Runs the steps in a child process (a lowered priority cannot be taken
// back) and returns the nice values and win_priority texts it saw, one
// "nice text" pair a line; the first line is the child's nice at the start.
std::string RunPrioritySteps(const std::vector<PriorityStep>& steps) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        std::string seen = DropTheRightToRaisePriority() ? "" : "rights not dropped\n";
        seen += std::to_string(Nice()) + "\n";
        for (const PriorityStep& step : steps) {
            Cvar_SetForced("win_priority", step.win_priority);
            Vid_WindowProc(nullptr, WIN_MSG_ACTIVATE, 0, 0);
            Vid_WindowProc(nullptr, WIN_MSG_ACTIVATE, 1, 0);
            seen += std::to_string(Nice()) + " " + Cvar_Find("win_priority")->text + "\n";
        }
        if (write(pipe_ends[1], seen.data(), seen.size()) != ssize_t(seen.size())) _exit(2);
        _exit(0);
    }
    close(pipe_ends[1]);
    std::string seen;
    char buffer[256];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, size_t(n));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) seen += "child failed\n";
    return seen;
}

// The window gaining the focus puts the process in the priority class of
// win_priority (clamped to -2..2: idle, below normal, normal, above normal,
// high), read back as the system's nice value. Lowering needs no rights; a
// raise the system refuses leaves the priority where it was. Without the
// library the priority never changes.
TEST_F(PacingBoundTest, GainingTheFocusAppliesTheWindowPriority) {
    const std::vector<PriorityStep> steps = {
        {"-1", 10, "-1"},   // below normal
        {"2", 10, "2"},     // a raise: refused, the priority stays
        {"-7", 19, "-2"},   // idle, and the value clamped
        {"0", 19, "0"},     // back to normal is a raise too
    };
    const int before = Nice();
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound" : "unbound");
        Bind(bound);
        Cvar_FindOrCreate("win_priority", "0", 0);
        const std::string seen = RunPrioritySteps(steps);
        // The child starts at this process's nice value; nothing lowers it
        // there without the library, and nothing can raise it above it.
        const int start = before;
        std::string want = std::to_string(start) + "\n";
        for (const PriorityStep& step : steps)
            want += std::to_string(bound ? std::max(start, step.nice) : start) + " " +
                    (bound ? step.stored : step.win_priority) + "\n";
        EXPECT_EQ(seen, want);
    }
    EXPECT_EQ(Nice(), before) << "the test process itself kept its priority";
}

}  // namespace
