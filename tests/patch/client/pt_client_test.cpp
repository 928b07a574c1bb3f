// The client hooks of a bound engine: what the set-up fills, the history
// read back, kept without duplicates and written or removed with the
// configuration, and the window messages the library takes over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/client/client.h"
#include "engine/client/input/keys.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/cvar.h"
#include "shared/patch_layout.h"
#include "patch/core/patch_engine.h"
#include "patch/wiring/patch_setup.h"
#include "patch/client/pt_client.h"
#include "patch/net/pt_net.h"
#include "support/command_layers.h"
#include "engine/client/cl_main.h"
#include "engine/client/keys/key_dispatch.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::pair<int, int>> g_keys;
void RecordKey(int key, int down, uint32_t) { g_keys.push_back({key, down}); }
std::string g_title;
void RecordTitle(const char* title) { g_title = title; }
std::string g_printed;
void RecordPrint(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_printed += text;
}
std::string g_commands;
void RecordCommand(const char* text) { g_commands += text; }
std::vector<int> g_raw_calls;
bool g_raw_available = true;
bool SetRaw(bool on) {
    g_raw_calls.push_back(on ? 1 : 0);
    return g_raw_available || !on;
}

class PtClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartCommandLayers();
        saved_ = engine_patch_record;
        CL_InstallPatchRecord();
        engine_patch_record.fingerprint = Patch_EngineFingerprint();
        folder_ = fs::temp_directory_path() / ("bramvel_ptclient_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "main");
        Cvar_SetForced("basedir", folder_.c_str());
        old_cwd_ = fs::current_path();
        fs::current_path(folder_);   // the history file lives in the working folder
        keys = KeyState{};
        for (auto& line : keys.lines) line[0] = ']';
        g_keys.clear();
        g_title.clear();
    }
    void TearDown() override {
        engine_patch_record = saved_;
        fs::current_path(old_cwd_);
        fs::remove_all(folder_);
    }
    static std::string History() {
        std::ifstream in("conhist.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void Enter(const char* text) {
        snprintf(keys.lines[keys.edit_line] + 1, KEY_LINE_SIZE - 1, "%s", text);
        keys.edit_line = (keys.edit_line + 1) & (KEY_LINES - 1);
        keys.lines[keys.edit_line][1] = 0;
        engine_patch_record.client.command_entered();
    }
    PatchRecord saved_{};
    fs::path folder_, old_cwd_;
};

TEST_F(PtClientTest, HistoryComesBackIsKeptOnceAndFollowsConHistory) {
    std::ofstream("conhist.txt") << "b\na\n";
    ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
    const PatchClientSlots& c = engine_patch_record.client;
    EXPECT_NE(c.frame_gate, nullptr);
    EXPECT_NE(c.loop_wait, nullptr);
    EXPECT_EQ(c.mouse_buttons, 5);
    EXPECT_STREQ(keys.lines[(keys.edit_line - 1) & 31], "]b");
    EXPECT_STREQ(keys.lines[(keys.edit_line - 2) & 31], "]a");
    EXPECT_STREQ(Cvar_String("con_history"), "1");

    Enter("a");
    Enter("c");
    c.config_write();
    EXPECT_EQ(History(), "c\na\nb\n");

    Cvar_SetForced("con_history", "0");
    c.config_write();
    EXPECT_FALSE(fs::exists("conhist.txt"));
    EXPECT_FALSE(fs::exists("conhist.txt.tmp"));
}

TEST_F(PtClientTest, NoHistoryFileLeavesTheRingAndTheSettingAlone) {
    ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
    for (const auto& line : keys.lines) EXPECT_STREQ(line, "]");
    EXPECT_STREQ(Cvar_String("con_history"), "0");
    Enter("a");
    engine_patch_record.client.config_write();
    EXPECT_FALSE(fs::exists("conhist.txt"));
}

TEST_F(PtClientTest, TiltBecomesWheelKeysAndAUserResizeTitlesTheWindow) {
    ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
    engine_patch_record.services.Key_HandleEvent = RecordKey;
    engine_patch_record.services.Vid_SetTitle = RecordTitle;
    const auto message = engine_patch_record.client.window_message;
    const auto high = [](int v) { return uintptr_t(uint32_t(uint16_t(int16_t(v))) << 16); };
    const auto size = [](int w, int h) { return intptr_t(uint32_t(uint16_t(w)) | (uint32_t(uint16_t(h)) << 16)); };

    EXPECT_EQ(message(nullptr, WIN_MSG_MOUSEHWHEEL, high(-120), 0), 1);
    EXPECT_EQ(message(nullptr, WIN_MSG_MOUSEHWHEEL, high(240), 0), 1);
    EXPECT_EQ(g_keys, (std::vector<std::pair<int, int>>{{241, 1}, {241, 0}, {242, 1}, {242, 0}}));

    // Sizes set by the program keep the title; once the user drags the frame
    // the title shows the size, and later sizes follow.
    EXPECT_EQ(message(nullptr, WIN_MSG_SIZE, 0, size(1024, 768)), 0);
    EXPECT_EQ(g_title, "");
    EXPECT_EQ(message(nullptr, WIN_MSG_SIZING, 0, size(800, 600)), 1);
    EXPECT_EQ(g_title, "Bramvel - 800 x 600");
    EXPECT_EQ(message(nullptr, WIN_MSG_SIZE, 0, size(900, 700)), 0);
    EXPECT_EQ(g_title, "Bramvel - 900 x 700");
    // Everything else stays the engine's.
    EXPECT_EQ(message(nullptr, WIN_MSG_KEYDOWN, 0, 0), 0);
}

void* g_minimum_window = nullptr;
std::string g_minimum;
void RecordMinimum(int width, int height) {
    g_minimum_window = video.window;
    g_minimum = std::to_string(width) + "x" + std::to_string(height);
}

// Through the engine's window procedure: at the window's creation the
// library sets its smallest size on that window (the engine knows it by
// then).
TEST_F(PtClientTest, TheNewWindowGetsTheSmallestSize) {
    ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
    engine_patch_record.services.Vid_SetMinimumSize = RecordMinimum;
    int window = 0;
    g_minimum_window = nullptr;
    Vid_WindowProc(&window, WIN_MSG_CREATE, 0, 0);
    EXPECT_EQ(g_minimum, "640x480");
    EXPECT_EQ(g_minimum_window, &window);
    Vid_WindowProc(&window, WIN_MSG_DESTROY, 0, 0);
}

int g_silenced = 0;
void CountSilence() { ++g_silenced; }

// Through the engine's window procedure: the player's first drag of the
// window frame, and the first move of the window, each silence the sound
// output once (it would ring on while the window is held).
TEST_F(PtClientTest, TheFirstDragAndTheFirstMoveSilenceTheSoundOnce) {
    ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
    const auto saved = engine_patch_record.sound.services.silence_output;
    engine_patch_record.sound.services.silence_output = CountSilence;
    engine_patch_record.services.Vid_SetTitle = RecordTitle;
    g_silenced = 0;
    const auto size = [](int w, int h) { return intptr_t(uint32_t(uint16_t(w)) | (uint32_t(uint16_t(h)) << 16)); };
    Vid_WindowProc(nullptr, WIN_MSG_SIZING, 0, size(800, 600));
    Vid_WindowProc(nullptr, WIN_MSG_SIZING, 0, size(820, 600));
    EXPECT_EQ(g_silenced, 1);
    Vid_WindowProc(nullptr, WIN_MSG_MOVE, 0, size(10, 20));
    Vid_WindowProc(nullptr, WIN_MSG_MOVE, 0, size(30, 20));
    EXPECT_EQ(g_silenced, 2);
    // Once per frame: after the frame's video check the next drag and the
    // next move each silence it again.
    engine_patch_record.video.check_changes();
    Vid_WindowProc(nullptr, WIN_MSG_SIZING, 0, size(840, 600));
    Vid_WindowProc(nullptr, WIN_MSG_MOVE, 0, size(40, 20));
    EXPECT_EQ(g_silenced, 4);
    engine_patch_record.sound.services.silence_output = saved;
}

// in_mouse 2 asks the platform for raw motion at the next client frame;
// a platform without it is reported once and in_mouse falls back to 1.
TEST_F(PtClientTest, InMouseTwoSwitchesRawMotionOrFallsBackOnce) {
    struct Case {
        const char* name;
        bool available;
        bool service;                 // the platform offers the switch at all
        std::vector<const char*> modes;   // in_mouse set before each frame (null: left as it is)
        std::vector<int> calls;       // what the platform was asked
        const char* printed;
        float in_mouse_after;
    };
    const Case cases[] = {
        {"raw on, then off", true, true, {"2", "2", "1", "0"}, {1, 0}, "", 0},
        {"plain modes never ask", true, true, {"1", "0", "1"}, {}, "", 1},
        {"refused", false, true, {"2", nullptr, nullptr}, {1}, "Raw mouse input failed\n", 1},
        {"no platform switch", true, false, {"2", "1", "2"}, {}, "Raw mouse input failed\nRaw mouse input failed\n", 1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
        PatchServices& s = engine_patch_record.services;
        s.CL_NetworkFrame = [](int) {};
        s.Sys_Sleep = [](int) {};
        s.Sys_SetPriorityClass = [](int, int*) { return true; };
        s.Com_Print = RecordPrint;
        s.In_SetRawMouse = c.service ? SetRaw : nullptr;
        g_raw_available = c.available;
        g_raw_calls.clear();
        g_printed.clear();
        cls.state = CONN_DISCONNECTED;
        for (const char* mode : c.modes) {
            if (mode) Cvar_SetForced("in_mouse", mode);
            int acc = 0;
            engine_patch_record.client.frame_gate(&acc);
        }
        EXPECT_EQ(g_raw_calls, c.calls) << c.name;
        EXPECT_EQ(g_printed, c.printed) << c.name;
        EXPECT_EQ(Cvar_Value("in_mouse"), c.in_mouse_after) << c.name;
        Cvar_SetForced("in_mouse", "1");
        int acc = 0;
        engine_patch_record.client.frame_gate(&acc);
    }
}

// A changed cl_updaterate reaches a server that offers more than 10 updates
// a second, once, at the next rendered frame; the "fps" line's own answer
// already carries the value of its time.
TEST_F(PtClientTest, AChangedUpdateRateIsSentOnceToAServerThatOffersMore) {
    struct Case {
        const char* name;
        const char* server_line;   // null: a server that sends none
        const char* answer;        // the reply to the "fps" line
        const char* after_change;  // what the next frames send
    };
    const Case cases[] = {
        {"server offers 30", "\x7Fp fps 30", "cmd \x7Fp upd 10\n", "cmd \x7Fp upd 20\n"},
        {"server offers 10", "\x7Fp fps 10", "cmd \x7Fp upd 10\n", ""},
        {"plain server", nullptr, "", ""},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Patch_SetupRecord(&engine_patch_record, Patch_EngineFingerprint()), PATCH_BINDING_BOUND);
        PatchServices& s = engine_patch_record.services;
        s.CL_NetworkFrame = [](int) {};
        s.Sys_Sleep = [](int) {};
        s.Sys_SetPriorityClass = [](int, int*) { return true; };
        PatchNetServices net = engine_patch_record.net.services;
        net.add_command_text = RecordCommand;
        Patch_NetBind(net);
        g_commands.clear();
        cls.state = CONN_ACTIVE;
        cls.key_dest = KEYDEST_GAME;
        char suffix[16];
        Patch_ConnectSuffix(suffix, sizeof suffix);
        Cvar_SetForced("rate", "25000");
        if (c.server_line) {
            EXPECT_EQ(Patch_ServerLine(c.server_line), 1) << c.name;
        }
        EXPECT_EQ(g_commands, c.answer) << c.name;
        g_commands.clear();
        Cvar_SetForced("cl_updaterate", "20");
        for (int frame = 0; frame < 3; ++frame) {
            int acc = 1000;   // a rendered frame
            engine_patch_record.client.frame_gate(&acc);
        }
        EXPECT_EQ(g_commands, c.after_change) << c.name;
        Cvar_SetForced("cl_updaterate", "0");
        cls.state = CONN_DISCONNECTED;
    }
}

}  // namespace
