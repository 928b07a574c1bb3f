// The video layer: loading renderers with their fall-backs and version check,
// renderer restarts, the engine services handed to a renderer, and the window
// procedure fed by the headless window and input stand-in.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/engine/client/sound/cd_test_env.h"
#include "engine/client/client.h"
#include "engine/client/input/in_input.h"
#include "engine/client/input/keys.h"
#include "engine/client/screen/scr.h"
#include "engine/client/sound/snd_local.h"
#include "engine/client/video/vid.h"
#include "engine/client/video/video_testing.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/system.h"
#include "engine/foundation/foundation_testing.h"
#include "platform/sdl_joystick.h"
#include "platform/sdl_window.h"
#include "platform/snd_device.h"
#include "platform/sys.h"
#include "platform/platform_testing.h"
#include "renderer/ref_test_env.h"
#include "tests/engine/client/client_records.h"

namespace {

namespace fs = std::filesystem;
using reftest::ReadText;

struct KeyEvent {
    int key;
    int down;
    uint32_t time;
    bool operator==(const KeyEvent&) const = default;
};

// What reached the rest of the client from the video layer. Key events are
// seen through a binding on every key, whose "+" command carries the key
// number and time; the sound device's pause slot records activation.
struct HookRecord {
    std::vector<KeyEvent> keys;
    std::vector<int> sound_active;
    std::vector<float> screen_while_loading;   // cls.disable_screen as each load starts
};
HookRecord g_rec;

void RecordKey(int down) {
    g_rec.keys.push_back({atoi(Cmd_Arg(1)), down, uint32_t(strtoul(Cmd_Arg(2), nullptr, 10))});
}

// Console text, with the state of the screen at each renderer load.
void WatchConsole(const char* text) {
    if (strstr(text, "------- Loading ")) g_rec.screen_while_loading.push_back(cls.disable_screen);
    reftest::RecordConsole(text);
}

void InstallHooks() {
    g_rec = HookRecord{};
    Com_Seams().con_add_text = WatchConsole;
    // Bound keys run their "+" commands in the game, so every key reaches one.
    cls.state = CONN_ACTIVE;
    cls.key_dest = KEYDEST_GAME;
    Cmd_AddCommand("+vidrec", [] { RecordKey(1); });
    Cmd_AddCommand("-vidrec", [] { RecordKey(0); });
    for (int key = 1; key < KEY_COUNT; ++key) Key_SetBinding(key, "+vidrec");
}

// Runs the commands the key layer queued and gives the key events seen.
std::vector<KeyEvent> TakeKeys() {
    Cbuf_ExecuteAll();
    std::vector<KeyEvent> out;
    out.swap(g_rec.keys);
    return out;
}

// Starts the sound system on the null device, its pause slot recorded.
void StartSound() {
    S_Startup();
    ASSERT_EQ(snd.started, 1);
    SndDev_Current().pause = [](int paused) { g_rec.sound_active.push_back(paused ? 0 : 1); };
}

std::string g_error_box;
void RecordErrorBox(const char* title, const char* text) { g_error_box += std::string(title) + ": " + text; }

class VidTest : public reftest::EngineScratch {
protected:
    fs::path libs;      // the renderer folder the test controls
    fs::path log_file;

    void SetUp() override {
        EngineScratch::SetUp();
        clrecords::Reset();
        video.wheel_message = 0;   // registered again when a window is made
        libs = root / "libs";
        fs::create_directories(libs);
        log_file = root / "ref.log";
        setenv("REF_NULL_LOG", log_file.c_str(), 1);
        Vid_SetRendererDir(libs.c_str());
        Cvar_SetString("vid_ref", "null");
        InstallHooks();
        g_error_box.clear();
        Sys_SetErrorBox(RecordErrorBox);
        Sys_SetExitThrows(true);
    }
    void TearDown() override {
        S_StopSystem();
        Vid_Shutdown();
        // The null renderer's failure switches the cases set.
        unsetenv("REF_NULL_FAIL_INIT");
        unsetenv("REF_NULL_API_VERSION");
        EngineScratch::TearDown();
    }
    // Puts the null renderer into the renderer folder under a file name.
    void AddRenderer(const char* as) {
        fs::copy_file(fs::path(BV_OUT_DIR) / "ref_null.so", libs / as, fs::copy_options::overwrite_existing);
    }
    std::string Log() { return ReadText(log_file); }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(VidTest, FirstStartLoadsTheRendererTwiceToApplyTheChosenGamma) {
    AddRenderer("ref_null.so");
    Cvar_SetString("vid_ref", "null");
    StartSound();
    TakeConsole();
    snd.raw_end = 99;
    cl.force_view = 0;
    Vid_Startup();

    ASSERT_TRUE(video.renderer_loaded);
    EXPECT_EQ(ref.api_version, REF_API_VERSION);
    // Gamma was never chosen: the default driver's value, then a second load.
    EXPECT_STREQ(Cvar_String("vid_gamma"), "0.6");
    EXPECT_EQ(Log(), "Init\nShutdown\nInit\n");
    const std::string console = TakeConsole();
    EXPECT_EQ(Count(console, "------- Loading ref_null.so -------\n"), 2);
    EXPECT_EQ(Count(console, "------------------------------------\n"), 2);
    // The null renderer reports the size of gl_mode 0.
    EXPECT_EQ(video.width, 1280);
    EXPECT_EQ(video.height, 720);
    // The screen is off while the renderer loads, on again after; the view
    // is rebuilt and the sounds are stopped.
    EXPECT_EQ(g_rec.screen_while_loading, (std::vector<float>{1, 1}));
    EXPECT_EQ(cls.disable_screen, 0);
    EXPECT_EQ(cl.force_view, 1);
    EXPECT_EQ(snd.raw_end, 0);
}

TEST_F(VidTest, ChosenGammaLoadsOnce) {
    AddRenderer("ref_null.so");
    Cvar_SetString("vid_ref", "null");
    Cvar_SetString("vid_gamma", "1");
    Vid_Startup();
    EXPECT_TRUE(video.renderer_loaded);
    EXPECT_EQ(Log(), "Init\n");
}

TEST_F(VidTest, MissingRendererFallsBackToTheDefaultWithTheFirstDriver) {
    AddRenderer("ref_gl.so");
    Cvar_SetString("vid_ref", "nosuch");
    Vid_Startup();

    ASSERT_TRUE(video.renderer_loaded);
    EXPECT_STREQ(Cvar_String("vid_ref"), "gl");
    EXPECT_STREQ(Cvar_String("gl_driver"), "3dfxgl");
    EXPECT_STREQ(Cvar_String("gl_mode"), "0");
    EXPECT_STREQ(Cvar_String("vid_gamma"), "1.2");   // gamma of the first fall-back driver
    EXPECT_EQ(cls.key_dest, KEYDEST_CONSOLE);   // the console opened
    const std::string console = TakeConsole();
    EXPECT_NE(console.find("------- Loading ref_nosuch.so -------\nLoadLibrary(\"ref_nosuch.so\") failed\n"),
              std::string::npos);
    EXPECT_NE(console.find("------- Loading ref_gl.so -------\n"), std::string::npos);
}

TEST_F(VidTest, ThirdFailureStopsTheProgram) {
    Cvar_SetString("vid_ref", "gl");
    EXPECT_THROW(Vid_Startup(), SysExitRequest);
    EXPECT_NE(g_error_box.find("Hardware Device not found.\n\nAn OpenGL supported video card is required\nto run "
                               "Bramvel."),
              std::string::npos);
    EXPECT_EQ(Count(TakeConsole(), "LoadLibrary(\"ref_gl.so\") failed\n"), 3);
    EXPECT_STREQ(Cvar_String("gl_driver"), "opengl32");
    // The console opened at the first failure and the later ones left it open.
    EXPECT_EQ(cls.key_dest, KEYDEST_CONSOLE);
    EXPECT_FALSE(video.renderer_loaded);
}

TEST_F(VidTest, RendererThatFailsToStartIsShutDownAndTheFallBacksRun) {
    AddRenderer("ref_null.so");
    AddRenderer("ref_gl.so");
    setenv("REF_NULL_FAIL_INIT", "1", 1);
    Cvar_SetString("vid_ref", "null");
    EXPECT_THROW(Vid_Startup(), SysExitRequest);
    // Each failed start is followed by the renderer's shut-down; three tries.
    EXPECT_EQ(Log(), "Init\nShutdown\nInit\nShutdown\nInit\nShutdown\n");
    EXPECT_FALSE(video.renderer_loaded);
}

TEST_F(VidTest, RendererOfAnotherInterfaceVersionIsRefused) {
    AddRenderer("ref_null.so");
    setenv("REF_NULL_API_VERSION", "2", 1);
    Cvar_SetString("vid_ref", "null");
    EXPECT_THROW(Vid_Startup(), SysExitRequest);
    EXPECT_NE(g_error_box.find("ref_null.so has incompatible api_version"), std::string::npos);
    EXPECT_EQ(Log(), "");   // never started
    EXPECT_FALSE(video.renderer_loaded);
    // The table left behind is the harmless one.
    int w = -1, h = -1;
    ref.GetPicSize(&w, &h, "conback");
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST_F(VidTest, SoftwareAndUnplainNamesLoadTheDefaultRenderer) {
    AddRenderer("ref_gl.so");
    AddRenderer("ref_null.so");
    for (const char* name : {"soft", "SoFt", "../libs/ref_null", "null/..", "a b", "null.so"}) {
        SCOPED_TRACE(name);
        Vid_Shutdown();
        Cvar_SetString("vid_gamma", "1");
        Cvar_SetString("vid_ref", name);
        TakeConsole();
        Vid_Startup();
        EXPECT_TRUE(video.renderer_loaded);
        EXPECT_STREQ(Cvar_String("vid_ref"), "gl");
        const std::string console = TakeConsole();
        EXPECT_NE(console.find("------- Loading ref_gl.so -------"), std::string::npos);
        EXPECT_EQ(console.find("failed"), std::string::npos);
    }
}

TEST_F(VidTest, RestartReloadsTheRendererOnTheNextCheck) {
    AddRenderer("ref_null.so");
    Cvar_SetString("vid_ref", "null");
    Cvar_SetString("vid_gamma", "1");
    Vid_Startup();
    ASSERT_EQ(Log(), "Init\n");
    StartSound();
    snd.raw_end = 99;
    cl.force_view = 0;
    cl.refresh_prepared = 1;

    Cmd_ExecuteLine("vid_restart");
    EXPECT_EQ(Log(), "Init\n");   // nothing until the frame's check
    Vid_CheckChanges();
    EXPECT_EQ(Log(), "Init\nShutdown\nInit\n");
    EXPECT_TRUE(video.renderer_loaded);
    EXPECT_EQ(cl.force_view, 1);
    EXPECT_EQ(snd.raw_end, 0);
    EXPECT_EQ(cl.refresh_prepared, 0);
    // A check without a change does nothing.
    Vid_CheckChanges();
    EXPECT_EQ(Log(), "Init\nShutdown\nInit\n");
    // The loaded renderer's own log starts with its new table.
    auto test_log = reinterpret_cast<const char* (*)(int)>(Vid_RendererSymbol("RefNull_TestLog"));
    ASSERT_NE(test_log, nullptr);
    EXPECT_STREQ(test_log(1), "Init\n");
}

TEST_F(VidTest, EngineServicesForTheRenderer) {
    const RefImports ri = Vid_BuildImports();
    // Errors: the engine's levels pass through, anything else is fatal.
    try {
        ri.Error(ERROR_ABORT_GAME, "bad model %s", "x.mdx");
        ADD_FAILURE() << "no error raised";
    } catch (const ComError& e) {
        EXPECT_EQ(e.level, ERROR_ABORT_GAME);
        EXPECT_STREQ(e.what(), "bad model x.mdx");
    }
    EXPECT_THROW(ri.Error(7, "odd level"), SysExitRequest);

    // Prints: console, developer only, alert box, nothing.
    Cvar_SetString("developer", "0");
    TakeConsole();
    ri.Print(REF_PRINT_ALL, "plain %d\n", 1);
    ri.Print(REF_PRINT_DEVELOPER, "dev\n");
    ri.Print(3, "never\n");
    EXPECT_EQ(TakeConsole(), "plain 1\n");
    g_error_box.clear();
    ri.Print(REF_PRINT_ALERT, "careful\n");
    EXPECT_EQ(g_error_box, "PRINT_ALERT: careful\n");

    // Mode sizes: 3..9 as the video menu lists them; outside 0..9 nothing.
    const std::pair<int, std::pair<int, int>> modes[] = {
        {3, {640, 480}},   {4, {800, 600}},   {5, {960, 720}},    {6, {1024, 768}},
        {7, {1152, 864}},  {8, {1280, 960}},  {9, {1600, 1200}},
    };
    for (const auto& [mode, size] : modes) {
        int w = 0, h = 0;
        EXPECT_EQ(ri.GetModeSize(&w, &h, mode), 1);
        EXPECT_EQ(std::make_pair(w, h), size) << mode;
    }
    int w = 7, h = 7;
    EXPECT_EQ(ri.GetModeSize(&w, &h, -1), 0);
    EXPECT_EQ(ri.GetModeSize(&w, &h, 10), 0);
    EXPECT_EQ(w, 7);

    // Window size: kept for layout; nonsense sizes are ignored.
    ri.WindowResized(800, 600);
    ri.WindowResized(0, 600);
    ri.WindowResized(800, -5);
    EXPECT_EQ(video.width, 800);
    EXPECT_EQ(video.height, 600);

    // The video menu's variables, with the shadow setting held to 2.
    Cvar_SetString("gl_shadows", "5");
    ri.InitVideoMenu();
    EXPECT_STREQ(Cvar_String("gl_shadows"), "2");
    EXPECT_STREQ(Cvar_String("gl_maxtexsize"), "128");
    EXPECT_STREQ(Cvar_String("viewsize"), "110");
}

// ---- The window procedure through the message pump ---------------------------

class VidWindowTest : public VidTest {
protected:
    void SetUp() override {
        VidTest::SetUp();
        AddRenderer("ref_null.so");
        Cvar_SetString("vid_ref", "null");
        Cvar_SetString("vid_gamma", "1");
        Vid_Startup();
        ASSERT_TRUE(video.renderer_loaded);
        ASSERT_TRUE(SdlWin_Headless());
        In_Startup();
        StartSound();
        SdlWin_ClearEvents();
        TakeKeys();
        g_rec = HookRecord{};
    }
    static void PostKey(int scan, int extended, int down, int system = 0, uint32_t time = 5) {
        WinEvent e{};
        e.kind = WIN_EVENT_KEY;
        e.a = scan;
        e.b = extended;
        e.down = down;
        e.system = system;
        e.time = time;
        ASSERT_TRUE(SdlWin_PostEvent(e));
    }
    static void Post(WIN_EVENT_KIND kind, int a, int b = 0, uint32_t time = 5) {
        WinEvent e{};
        e.kind = kind;
        e.a = a;
        e.b = b;
        e.time = time;
        ASSERT_TRUE(SdlWin_PostEvent(e));
    }
};

TEST_F(VidWindowTest, ScanCodesBecomeKeyNumbers) {
    struct Case {
        int scan, extended, key;
    };
    const Case cases[] = {
        {1, 0, 27},    {2, 0, '1'},   {11, 0, '0'},  {14, 0, 127},  {15, 0, 9},    {16, 0, 'q'},  {28, 0, 13},
        {28, 1, 169},  {29, 0, 133},  {29, 1, 133},  {41, 0, '`'},  {42, 0, 134},  {53, 0, '/'},  {53, 1, 172},
        {54, 0, 134},  {55, 0, '*'},  {56, 0, 132},  {57, 0, 32},   {58, 0, 0},    {59, 0, 135},  {68, 0, 144},
        {69, 0, 255},  {71, 0, 160},  {71, 1, 151},  {72, 0, 161},  {72, 1, 128},  {73, 0, 162},  {73, 1, 150},
        {74, 0, 173},  {75, 0, 163},  {75, 1, 130},  {76, 0, 164},  {77, 0, 165},  {77, 1, 131},  {78, 0, 174},
        {79, 0, 166},  {79, 1, 152},  {80, 0, 167},  {80, 1, 129},  {81, 0, 168},  {81, 1, 149},  {82, 0, 170},
        {82, 1, 147},  {83, 0, 171},  {83, 1, 148},  {84, 0, 0},    {87, 0, 145},  {88, 0, 146},  {127, 0, 0},
    };
    for (const Case& c : cases) {
        const intptr_t lparam = intptr_t(c.scan) << 16 | (c.extended ? WIN_KEY_EXTENDED : 0);
        EXPECT_EQ(Vid_ScanToKey(lparam), c.key) << "scan " << c.scan << " extended " << c.extended;
    }
    EXPECT_EQ(Vid_ScanToKey(intptr_t(200) << 16), 0);   // beyond the table
}

TEST_F(VidWindowTest, KeysFromTheWindowSystemReachTheKeyLayer) {
    // The stand-in's scan codes, through the pump and the procedure.
    const std::pair<int, int> cases[] = {
        {SDL_SCANCODE_A, 'a'},         {SDL_SCANCODE_GRAVE, '`'},       {SDL_SCANCODE_RETURN, 13},
        {SDL_SCANCODE_KP_ENTER, 169},  {SDL_SCANCODE_KP_DIVIDE, 172},   {SDL_SCANCODE_HOME, 151},
        {SDL_SCANCODE_KP_7, 160},      {SDL_SCANCODE_UP, 128},          {SDL_SCANCODE_KP_8, 161},
        {SDL_SCANCODE_DELETE, 148},    {SDL_SCANCODE_KP_PERIOD, 171},   {SDL_SCANCODE_F12, 146},
        {SDL_SCANCODE_PAUSE, 255},     {SDL_SCANCODE_RCTRL, 133},       {SDL_SCANCODE_ESCAPE, 27},
        {SDL_SCANCODE_KP_MINUS, 173},  {SDL_SCANCODE_SPACE, 32},        {SDL_SCANCODE_BACKSPACE, 127},
    };
    for (const auto& [sdl, key] : cases) {
        int extended = 0;
        const int scan = SdlWin_ScanCode(sdl, &extended);
        ASSERT_NE(scan, 0) << sdl;
        // The key number of a press, whatever the key layer does with it.
        keys.waiting_key = -1;
        PostKey(scan, extended, 1, 0, 40);
        Sys_PumpMessages();
        EXPECT_EQ(keys.waiting_key, key) << "sdl scancode " << sdl;
        // Press and release with their times; the console and menu keys are
        // taken by the key layer itself and run no binding.
        if (key == '`' || key == K_ESCAPE) continue;
        TakeKeys();
        PostKey(scan, extended, 1, 0, 40);
        PostKey(scan, extended, 0, 0, 41);
        Sys_PumpMessages();
        EXPECT_EQ(TakeKeys(), (std::vector<KeyEvent>{{key, 1, 40}, {key, 0, 41}})) << "sdl scancode " << sdl;
    }
    int extended = 7;
    EXPECT_EQ(SdlWin_ScanCode(SDL_SCANCODE_LGUI, &extended), 0);   // no key number for it
}

TEST_F(VidWindowTest, AltEnterTogglesFullScreenAndIsNotAKey) {
    ASSERT_STREQ(Cvar_String("vid_fullscreen"), "0");
    PostKey(28, 0, 1, 1);
    Sys_PumpMessages();
    EXPECT_STREQ(Cvar_String("vid_fullscreen"), "1");
    PostKey(28, 1, 1, 1);   // the keypad's Enter too
    Sys_PumpMessages();
    EXPECT_STREQ(Cvar_String("vid_fullscreen"), "0");
    EXPECT_TRUE(TakeKeys().empty());
    // Other keys with Alt held, and the release of Enter, are ordinary keys.
    PostKey(30, 0, 1, 1, 9);
    PostKey(28, 0, 0, 1, 10);
    Sys_PumpMessages();
    EXPECT_EQ(TakeKeys(), (std::vector<KeyEvent>{{'a', 1, 9}, {13, 0, 10}}));
}

TEST_F(VidWindowTest, WheelNotchesBecomeKeyPresses) {
    Post(WIN_EVENT_WHEEL, 2, 0, 30);
    Post(WIN_EVENT_WHEEL, -1, 0, 31);
    Sys_PumpMessages();
    EXPECT_EQ(TakeKeys(), (std::vector<KeyEvent>{
                              {240, 1, 30}, {240, 0, 30}, {240, 1, 30}, {240, 0, 30}, {239, 1, 31}, {239, 0, 31}}));
    // The wheel message registered when the window is made.
    Vid_WindowProc(video.window, WIN_MSG_WHEEL_ROLL, uintptr_t(-120), 0);
    EXPECT_TRUE(TakeKeys().empty());
    Vid_WindowProc(video.window, WIN_MSG_CREATE, 0, 0);
    ASSERT_EQ(video.wheel_message, uint32_t(WIN_MSG_WHEEL_ROLL));
    Vid_WindowProc(video.window, video.wheel_message, uintptr_t(-120), 0);
    Vid_WindowProc(video.window, WIN_MSG_MOUSEWHEEL, uintptr_t(120) << 16, 0);
    const std::vector<KeyEvent> wheel = TakeKeys();
    ASSERT_EQ(wheel.size(), 4u);
    EXPECT_EQ(wheel[0].key, 239);
    EXPECT_EQ(wheel[2].key, 240);
}

TEST_F(VidWindowTest, ActivationReachesEveryDeviceAndTheRenderer) {
    auto test_log = reinterpret_cast<const char* (*)(int)>(Vid_RendererSymbol("RefNull_TestLog"));
    ASSERT_NE(test_log, nullptr);
    test_log(1);

    // A paused music track resumes on activation and pauses again on minimising.
    cdenv::Disc disc;
    disc.Track(1, cdenv::Wav(22050));
    ASSERT_EQ(CDAudio_Init(), 0);
    CDAudio_Play(1, 1);
    CDAudio_Pause();
    ASSERT_EQ(cdaudio.playing, 0);

    // A key held at the change is released (at time 0).
    keys.down['w'] = 1;
    Post(WIN_EVENT_ACTIVATE, 1, 0);
    Sys_PumpMessages();
    EXPECT_EQ(video.active, 1);
    EXPECT_EQ(video.minimised, 0);
    EXPECT_EQ(Vid_LoopRestMs(), 0);
    EXPECT_TRUE(video.alt_tab_captured);
    EXPECT_EQ(TakeKeys(), (std::vector<KeyEvent>{{'w', 0, 0}}));
    EXPECT_TRUE(in_mouse.app_active);
    EXPECT_EQ(cdaudio.playing, 1);
    EXPECT_EQ(g_rec.sound_active, std::vector<int>{1});

    // Minimised counts as inactive, whatever the active flag says.
    keys.down['w'] = 1;
    Post(WIN_EVENT_ACTIVATE, 1, 1);
    Sys_PumpMessages();
    EXPECT_EQ(video.active, 0);
    EXPECT_EQ(video.minimised, 1);
    EXPECT_EQ(Vid_LoopRestMs(), 1);   // the main loop rests 1 ms a pass
    EXPECT_FALSE(video.alt_tab_captured);
    EXPECT_FALSE(in_mouse.app_active);
    EXPECT_EQ(cdaudio.playing, 0);
    EXPECT_EQ(cdaudio.was_playing, 1);
    EXPECT_EQ(TakeKeys(), (std::vector<KeyEvent>{{'w', 0, 0}}));
    EXPECT_STREQ(test_log(1), "ActivateApp 1\nActivateApp 1\n");

    // With Alt-Tab allowed the system keys are never taken.
    Cvar_SetString("win_allowalttab", "1");
    Post(WIN_EVENT_ACTIVATE, 1, 0);
    Sys_PumpMessages();
    EXPECT_EQ(video.active, 1);
    EXPECT_FALSE(video.alt_tab_captured);
    // Turning it off again takes them at the next check.
    Cvar_SetString("win_allowalttab", "0");
    Vid_CheckChanges();
    EXPECT_TRUE(video.alt_tab_captured);
}

TEST_F(VidWindowTest, MovesUpdateThePositionUnlessFullScreen) {
    Post(WIN_EVENT_MOVE, 120, -30);
    Sys_PumpMessages();
    EXPECT_STREQ(Cvar_String("vid_xpos"), "120");
    EXPECT_STREQ(Cvar_String("vid_ypos"), "-30");
    EXPECT_EQ(Cvar_Find("vid_xpos")->modified, 0);   // not moved back by the next check
    EXPECT_FALSE(in_mouse.active);                   // inactive: the mouse is left alone

    // Active with the game in front: a move takes the mouse again (its
    // capture is set up anew).
    cl.refresh_prepared = 1;
    Post(WIN_EVENT_ACTIVATE, 1, 0);
    Sys_PumpMessages();
    ASSERT_TRUE(in_mouse.active);
    in_mouse.params_changed = false;
    Post(WIN_EVENT_MOVE, 10, 20);
    Sys_PumpMessages();
    EXPECT_TRUE(in_mouse.active);
    EXPECT_TRUE(in_mouse.params_changed);

    Cvar_SetString("vid_fullscreen", "1");
    Post(WIN_EVENT_MOVE, 0, 0);
    Sys_PumpMessages();
    EXPECT_STREQ(Cvar_String("vid_xpos"), "10");
}

TEST_F(VidWindowTest, ButtonsPaintAndTimes) {
    uint32_t now = 1000;
    Sys_SetClock(nullptr);
    Post(WIN_EVENT_MOUSE_BUTTONS, 1, 0, 50);
    Post(WIN_EVENT_MOUSE_BUTTONS, 3, 0, 51);
    Post(WIN_EVENT_MOUSE_BUTTONS, 2, 0, 52);
    Post(WIN_EVENT_PAINT, 0, 0, 53);
    scr_state.dirty = SCR_DIRTY_EMPTY;
    static uint32_t clock_value;
    clock_value = now;
    Sys_SetClock([] { return clock_value; });
    Sys_PumpMessages();
    Sys_SetClock(nullptr);
    // Button bits 1, 3, 2: the left pressed, the right pressed, the left released.
    EXPECT_EQ(TakeKeys(), (std::vector<KeyEvent>{{K_MOUSE1, 1, 50}, {K_MOUSE2, 1, 51}, {K_MOUSE1, 0, 52}}));
    // A paint marks the whole screen for drawing.
    EXPECT_EQ(scr_state.dirty.x1, 0);
    EXPECT_EQ(scr_state.dirty.y1, 0);
    EXPECT_EQ(scr_state.dirty.x2, video.width - 1);
    EXPECT_EQ(scr_state.dirty.y2, video.height - 1);
    EXPECT_EQ(video.message_time, 53u);
    EXPECT_EQ(video.frame_time, now);
}

TEST_F(VidWindowTest, ExtraButtonsTiltTypingAndSizingReachTheProcedure) {
    in_mouse.initialised = true;
    in_mouse.button_count = IN_MOUSE_BUTTONS;
    in_mouse.old_buttons = 0;
    WinEvent e{};
    e.kind = WIN_EVENT_MOUSE_BUTTONS;
    e.a = 8;
    e.changed = 8;
    e.down = 1;
    e.time = 60;
    ASSERT_TRUE(SdlWin_PostEvent(e));
    e.a = 8 | 16;
    e.changed = 16;
    e.time = 61;
    ASSERT_TRUE(SdlWin_PostEvent(e));
    // Tilt, characters and a user resize: the engine alone leaves them be
    // (no key, no crash).
    Post(WIN_EVENT_TILT, -2, 0, 62);
    Post(WIN_EVENT_CHAR, 'q', 0, 63);
    Post(WIN_EVENT_CHAR, 0, 0, 64);
    Post(WIN_EVENT_SIZING, 800, 600, 65);
    Sys_PumpMessages();
    EXPECT_EQ(TakeKeys(), (std::vector<KeyEvent>{{K_MOUSE4, 1, 60}, {K_MOUSE5, 1, 61}}));
    EXPECT_EQ(video.message_time, 65u);
    in_mouse.button_count = 3;
}

TEST_F(VidWindowTest, TheQueueHasAHardLimitAndQuitEndsTheProgram) {
    // Presses and releases of one key fill the queue; each one arrives.
    WinEvent e{};
    e.kind = WIN_EVENT_KEY;
    e.a = 30;
    for (int i = 0; i < WIN_EVENT_QUEUE; ++i) {
        e.down = i % 2 == 0;
        ASSERT_TRUE(SdlWin_PostEvent(e));
    }
    EXPECT_FALSE(SdlWin_PostEvent(e));
    Sys_PumpMessages();
    EXPECT_EQ(TakeKeys().size(), size_t(WIN_EVENT_QUEUE));

    Post(WIN_EVENT_QUIT, 0);
    EXPECT_THROW(Sys_PumpMessages(), SysExitRequest);
}

TEST(VidInputStandIn, JoystickValuesInTheClientsForm) {
    EXPECT_EQ(SdlJoy_AxisValue(-32768), 0u);
    EXPECT_EQ(SdlJoy_AxisValue(0), JOY_AXIS_CENTRE);
    EXPECT_EQ(SdlJoy_AxisValue(32767), 65535u);
    EXPECT_EQ(SdlJoy_AxisValue(-99999), 0u);
    const std::pair<int, uint32_t> hats[] = {
        {SDL_HAT_CENTERED, JOY_HAT_CENTRED}, {SDL_HAT_UP, 0},     {SDL_HAT_RIGHTUP, 4500}, {SDL_HAT_RIGHT, 9000},
        {SDL_HAT_DOWN, 18000},               {SDL_HAT_LEFT, 27000}, {SDL_HAT_LEFTUP, 31500},
    };
    for (const auto& [bits, position] : hats) EXPECT_EQ(SdlJoy_HatPosition(bits), position) << bits;

    // Headless: no device, unless a scripted one is put in.
    JoyInfo info{};
    JoyState state{};
    EXPECT_EQ(SdlJoy_Open(&info), JOY_NO_DEVICE);
    EXPECT_FALSE(SdlJoy_Read(&state));
    const JoyInfo scripted_info{6, 2, true};
    JoyState scripted{};
    scripted.axes[JOY_AXIS_X] = 65535;
    scripted.buttons = 0x21;
    scripted.hat = 9000;
    SdlJoy_SetScripted(&scripted_info, &scripted);
    ASSERT_EQ(SdlJoy_Open(&info), JOY_OPENED);
    EXPECT_EQ(info.button_count, 6);
    ASSERT_TRUE(SdlJoy_Read(&state));
    EXPECT_EQ(state.axes[JOY_AXIS_X], 65535u);
    EXPECT_EQ(state.buttons, 0x21u);
    SdlJoy_SetScripted(nullptr, nullptr);
    EXPECT_FALSE(SdlJoy_Read(&state));

    int dx = 1, dy = 1;
    SdlWin_PostMouseMotion(3, -4);
    SdlWin_PostMouseMotion(2, 1);
    SdlWin_TakeMouseDelta(&dx, &dy);
    EXPECT_EQ(dx, 5);
    EXPECT_EQ(dy, -3);
    SdlWin_TakeMouseDelta(&dx, &dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
}

}  // namespace

namespace {

// The renderer's image worker reads files through the engine's import. A
// file that comes up short there (its pack shrank after the game mounted it)
// is a failed load, as for a missing file, not the engine's fatal read error
// raised on a thread nothing catches; on the engine's own thread a whole
// file still loads.
TEST_F(VidTest, AFileThatComesUpShortOnTheImageWorkerIsAFailedLoad) {
    constexpr int kBody = 4000;
    std::string pack = "PACK";
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) pack.push_back(char((v >> (8 * i)) & 0xFF));
    };
    put32(12 + 2 * kBody);
    put32(2 * 64);
    pack.append(size_t(2 * kBody), 'x');
    for (const char* name : {"pics/whole.tga", "pics/short.tga"}) {
        std::string entry(56, '\0');
        entry.replace(0, strlen(name), name);
        pack += entry;
        put32(name[5] == 'w' ? 12 : 12 + kBody);
        put32(kBody);
    }
    reftest::WriteFile(Game() / "pak1.pak", reftest::Bytes(pack.begin(), pack.end()));
    FS_Init();
    const RefImports ri = Vid_BuildImports();
    fs::resize_file(Game() / "pak1.pak", 12 + kBody + 100);

    int length = 0;
    void* data = &length;
    std::thread([&] { length = ri.LoadFile("pics/short.tga", &data); }).join();
    EXPECT_EQ(length, -1);
    EXPECT_EQ(data, nullptr);
    std::thread([&] { length = ri.LoadFile("pics/whole.tga", &data); }).join();
    ASSERT_EQ(length, kBody);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(static_cast<const char*>(data)[kBody - 1], 'x');
    ri.FreeFile(data);
    EXPECT_EQ(ri.LoadFile("pics/whole.tga", &data), kBody);
    ri.FreeFile(data);
}

}  // namespace
