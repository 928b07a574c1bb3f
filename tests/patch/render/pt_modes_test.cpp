// The library's video modes: captions, the list built from a stand-in
// display (duplicates, order, the 31st mode), the start-up selection from
// vid_size, the renderer's mode sizes, the per-frame check against a
// stand-in window (sizes refused, a window resized, full screen with and
// without a restart) and the size written to the configuration.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/client/video/vid.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/client/client.h"
#include "patch/core/patch_variables.h"
#include "patch/core/core_testing.h"
#include "patch/core/patch_engine.h"
#include "patch/render/pt_hires.h"
#include "patch/render/pt_modes.h"
#include "patch/render/render_testing.h"
#include "patch/render/pt_renderer.h"
#include "patch/screen/pt_crosshair.h"
#include "support/command_layers.h"

namespace {

// The stand-in display and window.
struct FakeDisplay {
    std::vector<int> widths, heights;
    int desktop_w = 0, desktop_h = 0;
    bool has_window = true;
    int video_w = 1024, video_h = 768;
    std::vector<std::string> window_calls;   // "kind WxH"
    std::vector<std::string> resized;
};
FakeDisplay* g_display = nullptr;

int FakeModes(int* widths, int* heights, int capacity, int* desktop_w, int* desktop_h) {
    *desktop_w = g_display->desktop_w;
    *desktop_h = g_display->desktop_h;
    int n = 0;
    for (; n < int(g_display->widths.size()) && n < capacity; ++n) {
        widths[n] = g_display->widths[size_t(n)];
        heights[n] = g_display->heights[size_t(n)];
    }
    return n;
}

int FakeSetWindow(int kind, int width, int height, int, int, int* out_w, int* out_h) {
    if (kind == PATCH_WINDOW_DESKTOP) {
        width = g_display->desktop_w;
        height = g_display->desktop_h;
    }
    g_display->window_calls.push_back(std::to_string(kind) + " " + std::to_string(width) + "x" +
                                      std::to_string(height));
    *out_w = width;
    *out_h = height;
    return 1;
}

void FakeResized(int width, int height) {
    g_display->video_w = width;
    g_display->video_h = height;
    g_display->resized.push_back(std::to_string(width) + "x" + std::to_string(height));
}

int FakeHasWindow() { return g_display->has_window ? 1 : 0; }

class VideoModes : public ::testing::Test {
protected:
    void SetUp() override {
        StartCommandLayers();
        g_display = &display_;
        engine_ = engine_patch_record;
        engine_.video.Vid_DisplayModes = FakeModes;
        engine_.video.Vid_SetWindowMode = FakeSetWindow;
        engine_.video.Vid_WindowResized = FakeResized;
        engine_.video.video_width = &display_.video_w;
        engine_.video.video_height = &display_.video_h;
        engine_.video.Vid_HasWindow = FakeHasWindow;
        for (const char* name : {"vid_size", "gl_mode", "vid_ref", "gl_driver", "gl_multisample"})
            Cvar_FindOrCreate(name, "", 0);
        Cvar_SetString("vid_fullscreen", "0");
        Cvar_SetString("vid_nativefs", "1");
        Cvar_SetString("gl_multisample", "1");
        Cvar_SetString("vid_ref", "gl");
        Patch_UseEngine(&engine_);
        Patch_Vid_ModesBind();
        Patch_Vid_Bind();
    }
    void TearDown() override {
        Patch_UseEngine(nullptr);
        Patch_Vid_ModesBind();
        g_display = nullptr;
    }

    // The list as "WxH" texts.
    static std::vector<std::string> Sizes() {
        int count = 0;
        const VideoMode* modes = Patch_Vid_Modes(&count);
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i)
            out.push_back(std::to_string(modes[i].width) + "x" + std::to_string(modes[i].height));
        return out;
    }
    // A renderer with a window started at the current size.
    void Started() {
        Patch_Vid_StartModes();
        Patch_Vid_RendererStarted();
        for (const char* name : {"vid_size", "gl_mode", "vid_fullscreen", "vid_nativefs", "vid_ref"})
            Cvar_Find(name)->modified = 0;
        TakeCaptured();
    }
    static bool RefModified() { return Cvar_Find("vid_ref")->modified != 0; }

    FakeDisplay display_;
    PatchRecord engine_{};
};

TEST_F(VideoModes, CaptionsNameTheNearestRatioWithinTwentyCharacters) {
    const struct {
        int w, h;
        const char* caption;
    } cases[] = {
        {1024, 768, "1024 x 768 - 4:3"},     {640, 480, "640 x 480 - 4:3"},
        {1920, 1080, "1920 x 1080 - 16:9"},  {1366, 768, "1366 x 768 - 16:9"},
        {1280, 800, "1280 x 800 - 16:10"},   {1280, 1024, "1280 x 1024 - 5:4"},
        {12345, 10000, "12345 x 10000 - 11:9"},
        {16384, 10240, "16384 x 10240 - 16:1"},   // 21 characters, cut to 20
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        VideoMode mode{};
        std::memset(mode.caption, 'Z', sizeof mode.caption);
        Patch_Vid_FormatMode(&mode, c.w, c.h);
        EXPECT_STREQ(mode.caption, c.caption);
        EXPECT_EQ(mode.width, c.w);
        EXPECT_EQ(mode.height, c.h);
    }
}

TEST_F(VideoModes, ListHoldsEachDisplaySizeOnceInOrderUpToThirty) {
    // Duplicates, a size below 480, absurd answers and the desktop among them.
    const std::vector<int> w = {800, 1024, 1024, 1920, 320, 1280, 0, 40000};
    const std::vector<int> h = {600, 768, 768, 1080, 240, 720, 600, 600};
    Patch_Vid_BuildModes(w.data(), h.data(), int(w.size()), 1600, 900);
    EXPECT_EQ(Sizes(), (std::vector<std::string>{"640x480", "800x600", "1024x768", "1280x720", "1600x900",
                                                 "1920x1080"}));
    EXPECT_EQ(Patch_Vid_DefaultMode(), 2);
    const char* const* captions = Patch_Vid_ModeCaptions();
    EXPECT_STREQ(captions[3], "1280 x 720 - 16:9");
    EXPECT_EQ(captions[6], nullptr);

    // Forty distinct sizes offered in reverse: thirty are kept, in order,
    // and the ones past the thirtieth added are not.
    std::vector<int> many_w, many_h;
    for (int i = 40; i >= 1; --i) {
        many_w.push_back(640 + 16 * i);
        many_h.push_back(480);
    }
    Patch_Vid_BuildModes(many_w.data(), many_h.data(), int(many_w.size()), 0, 0);
    const std::vector<std::string> sizes = Sizes();
    ASSERT_EQ(sizes.size(), size_t(PT_MODE_CAPACITY));
    EXPECT_EQ(sizes[0], "640x480");
    EXPECT_EQ(sizes[1], "848x480");   // the 28 largest offered came first
    EXPECT_EQ(sizes[29], "1280x480");
    EXPECT_EQ(Patch_Vid_Modes(nullptr)[2].width, 864);
    Patch_Vid_AddMode(700, 480);   // full: ignored
    EXPECT_EQ(Sizes(), sizes);
    EXPECT_EQ(Patch_Vid_FindMode(700, 480), PT_MODE_CAPACITY);   // only as the spare
    EXPECT_STREQ(Patch_Vid_ModeCaptions()[PT_MODE_CAPACITY], "700 x 480 - 13:9");
}

TEST_F(VideoModes, StartUpSelectsFromVidSizeClampedAndHeadlessHasTwoModes) {
    // No display: the two fixed sizes only, and an empty vid_size picks 1024x768.
    Patch_Vid_StartModes();
    EXPECT_EQ(Sizes(), (std::vector<std::string>{"640x480", "1024x768"}));
    EXPECT_STREQ(Cvar_Find("gl_mode")->text, "1");

    display_.widths = {1920, 1280};
    display_.heights = {1080, 1024};
    display_.desktop_w = 1920;
    display_.desktop_h = 1080;
    const struct {
        const char* vid_size;
        const char* gl_mode;
        const char* chosen;   // the size of that mode
    } cases[] = {
        {"", "1", "1024x768"},
        {"1920x1080", "3", "1920x1080"},
        {"800x480", "4", "800x480"},            // not offered: the spare entry
        {"100x100", "0", "640x480"},            // a hand-edited config below the minimum
        {"99999999999x20000", "4", "16384x16384"},
        {"garbage", "1", "1024x768"},           // no "x": the default
        {"x768", "1", "1024x768"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vid_size);
        Patch_UseEngine(&engine_);
        Patch_Vid_ModesBind();
        Cvar_SetString("vid_size", c.vid_size);
        Cvar_SetString("gl_mode", "");   // no engine mode set
        Patch_Vid_StartModes();
        EXPECT_EQ(Sizes(), (std::vector<std::string>{"640x480", "1024x768", "1280x1024", "1920x1080"}));
        EXPECT_STREQ(Cvar_Find("gl_mode")->text, c.gl_mode);
        int w = 0, h = 0;
        ASSERT_EQ(Patch_Vid_GetModeInfo(&w, &h, atoi(c.gl_mode)), 1);
        EXPECT_EQ(std::to_string(w) + "x" + std::to_string(h), c.chosen);
    }
}

// A gl_mode set the engine's way (a configuration or command line written
// without the library) keeps its size until vid_size holds one.
TEST_F(VideoModes, AnEngineGlModeKeepsItsSizeUntilVidSizeIsSet) {
    for (int i = 0; i < VID_MODE_COUNT; ++i) {
        int w = 0, h = 0;
        ASSERT_EQ(Patch_Vid_EngineModeSize(std::to_string(i).c_str(), &w, &h), 1);
        EXPECT_EQ(w, vid_fixed_modes[i].width) << i;
        EXPECT_EQ(h, vid_fixed_modes[i].height) << i;
    }
    int w = 0, h = 0;
    for (const char* not_engine : {"", "10", "-1", "3 (640x480)", "a"})
        EXPECT_EQ(Patch_Vid_EngineModeSize(not_engine, &w, &h), 0) << not_engine;

    const struct {
        const char* vid_size;
        const char* gl_mode;
        const char* chosen;
    } cases[] = {
        {"", "3", "640x480"},
        {"", "5", "960x720"},          // not offered: the spare entry
        {"1024x768", "3", "1024x768"},  // vid_size decides once it is there
        {"", "", "1024x768"},
        {"", "12", "1024x768"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.vid_size) + " / " + c.gl_mode);
        Patch_UseEngine(&engine_);
        Patch_Vid_ModesBind();
        Cvar_SetString("vid_size", c.vid_size);
        Cvar_SetString("gl_mode", c.gl_mode);
        Patch_Vid_StartModes();
        ASSERT_EQ(Patch_Vid_GetModeInfo(&w, &h, atoi(Cvar_Find("gl_mode")->text)), 1);
        EXPECT_EQ(std::to_string(w) + "x" + std::to_string(h), c.chosen);
    }
}

TEST_F(VideoModes, ModeInfoChecksTheIndexAndShowsTheSizeChosen) {
    display_.desktop_w = 1920;
    display_.desktop_h = 1200;
    Patch_Vid_StartModes();   // 640x480, 1024x768, 1920x1200
    int w = -1, h = -1;
    for (int bad : {-1, 4, 3}) EXPECT_EQ(Patch_Vid_GetModeInfo(&w, &h, bad), 0) << bad;   // 3: spare unused
    EXPECT_EQ(w, -1);

    Cvar_Find("vid_size")->modified = 1;
    ASSERT_EQ(Patch_Vid_GetModeInfo(&w, &h, 0), 1);
    EXPECT_EQ(w, 640);
    EXPECT_STREQ(Cvar_Find("vid_size")->text, "640x480");
    EXPECT_STREQ(Cvar_Find("gl_mode")->text, "0 (640x480)");
    EXPECT_EQ(Cvar_Find("vid_size")->modified, 0);
    EXPECT_EQ(Cvar_Find("gl_mode")->modified, 0);

    // A native full screen is the desktop's size, except with the 3dfx driver.
    Cvar_SetString("vid_fullscreen", "1");
    ASSERT_EQ(Patch_Vid_GetModeInfo(&w, &h, 0), 1);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1200);
    EXPECT_STREQ(Cvar_Find("gl_mode")->text, "0 (1920x1200)");
    Cvar_SetString("gl_driver", "3dfxgl");
    ASSERT_EQ(Patch_Vid_GetModeInfo(&w, &h, 0), 1);
    EXPECT_EQ(w, 640);
}

TEST_F(VideoModes, VidSizeWhilePlayingIsCheckedAndResizesTheWindow) {
    Started();
    const struct {
        const char* typed;
        const char* printed;
        const char* vid_size_after;
    } refused[] = {
        {"630x480", PT_MODE_TOO_SMALL, "1024x768"},
        {"800", PT_MODE_TOO_SMALL, "1024x768"},
        {"20000x480", PT_MODE_TOO_LARGE, "1024x768"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed);
        Cvar_SetString("vid_size", c.typed);
        Patch_Vid_CheckModeChange();
        EXPECT_EQ(TakeCaptured(), c.printed);
        EXPECT_STREQ(Cvar_Find("vid_size")->text, c.vid_size_after);
        EXPECT_TRUE(display_.window_calls.empty());
        EXPECT_FALSE(RefModified());
    }

    // A size of its own: the spare entry, the window resized in place.
    Cvar_SetString("vid_size", "800x480");
    Patch_Vid_CheckModeChange();
    EXPECT_EQ(TakeCaptured(), "");
    EXPECT_EQ(display_.window_calls, std::vector<std::string>{"1 800x480"});
    EXPECT_EQ(display_.resized, std::vector<std::string>{"800x480"});
    EXPECT_STREQ(Cvar_Find("gl_mode")->text, "2 (800x480)");
    EXPECT_STREQ(Cvar_Find("vid_size")->text, "800x480");
    EXPECT_FALSE(RefModified());

    // A mode that is not there: the message, and gl_mode names the current size.
    Cvar_SetString("gl_mode", "17");
    Patch_Vid_CheckModeChange();
    EXPECT_EQ(TakeCaptured(), "Modo no v{lido\n");
    EXPECT_STREQ(Cvar_Find("gl_mode")->text, "2 (800x480)");
    EXPECT_EQ(display_.window_calls.size(), 1u);

    // The player dragged the window: its size becomes vid_size, nothing else.
    Patch_Vid_NoteClientSize(900, 700);
    Patch_Vid_CheckModeChange();
    EXPECT_STREQ(Cvar_Find("vid_size")->text, "900x700");

    // Only a listed mode shown in place becomes the mode a gl_mode naming
    // none comes back to at the next renderer start.
    EXPECT_EQ(Patch_Vid_LastValidMode(), -1);
    Cvar_SetString("vid_size", "640x480");
    Patch_Vid_CheckModeChange();
    EXPECT_EQ(display_.resized.back(), "640x480");
    EXPECT_EQ(Patch_Vid_LastValidMode(), 0);
}

TEST_F(VideoModes, FullScreenIsBorderlessInPlaceOrARestartWithoutNativeFs) {
    display_.desktop_w = 1920;
    display_.desktop_h = 1080;
    Started();
    Cvar_SetString("vid_fullscreen", "1");
    Patch_Vid_CheckModeChange();
    EXPECT_FALSE(RefModified());
    EXPECT_EQ(display_.window_calls, std::vector<std::string>{"2 1920x1080"});
    EXPECT_EQ(display_.video_w, 1920);
    EXPECT_EQ(Cvar_Find("vid_fullscreen")->modified, 0);

    // Back to a window of the chosen mode.
    Cvar_SetString("vid_fullscreen", "0");
    Patch_Vid_CheckModeChange();
    EXPECT_EQ(display_.window_calls.back(), "1 1024x768");
    EXPECT_EQ(display_.video_w, 1024);

    // A real full screen needs a new renderer, once: the renderer that
    // started with it is not restarted again by the same request.
    Cvar_SetString("vid_nativefs", "0");
    Cvar_SetString("vid_fullscreen", "1");
    Patch_Vid_CheckModeChange();
    EXPECT_TRUE(RefModified());
    Patch_Vid_RendererStarted();
    Cvar_Find("vid_ref")->modified = 0;
    Cvar_Find("vid_fullscreen")->modified = 1;   // the engine's restart marks it
    Patch_Vid_CheckModeChange();
    EXPECT_FALSE(RefModified());

    // A new sample count asks for a new window too.
    Cvar_SetString("gl_multisample", "4");
    Patch_Vid_CheckModeChange();
    EXPECT_TRUE(RefModified());
}

TEST_F(VideoModes, WithoutAWindowASizeChangeRestartsTheRendererOnce) {
    display_.has_window = false;
    Started();
    Cvar_SetString("vid_size", "800x600");
    Patch_Vid_CheckModeChange();
    EXPECT_TRUE(RefModified());
    EXPECT_TRUE(display_.window_calls.empty());
    // The new renderer reports the size; the check is then quiet.
    display_.video_w = 800;
    display_.video_h = 600;
    Cvar_Find("vid_ref")->modified = 0;
    Patch_Vid_RendererStarted();
    Cvar_Find("vid_fullscreen")->modified = 1;
    Patch_Vid_CheckModeChange();
    EXPECT_FALSE(RefModified());

    // A renderer that keeps a size of its own (the null renderer's fixed
    // size) is not restarted again and again for the mode it was given.
    display_.video_w = 1280;
    display_.video_h = 720;
    Patch_Vid_RendererStarted();
    for (int frame = 0; frame < 3; ++frame) {
        Cvar_Find("vid_fullscreen")->modified = 1;
        Patch_Vid_CheckModeChange();
        EXPECT_FALSE(RefModified()) << frame;
    }
}

TEST_F(VideoModes, ConfigurationGetsTheWindowSizeOfTheChosenMode) {
    display_.desktop_w = 1920;
    display_.desktop_h = 1080;
    Started();
    char out[64];
    Cvar_SetString("gl_mode", "0");
    EXPECT_EQ(Patch_Vid_WriteModeSize("vid_size", "1920x1080", out, sizeof out), 1);
    EXPECT_STREQ(out, "640x480");
    EXPECT_EQ(Patch_Vid_WriteModeSize("vid_ref", "gl", out, sizeof out), 0);
    for (const char* bad : {"-1", "3", "40"}) {
        Cvar_SetString("gl_mode", bad);
        EXPECT_EQ(Patch_Vid_WriteModeSize("vid_size", "1920x1080", out, sizeof out), 0) << bad;
    }

    // Through the engine's writer: only the vid_size line changes.
    Cvar_FindOrCreate("vid_size", "", CVAR_ARCHIVE);
    Cvar_SetWithFlags("vid_size", "1920x1080", CVAR_ARCHIVE);
    Cvar_FindOrCreate("name", "player", CVAR_ARCHIVE);
    Cvar_SetString("gl_mode", "1 (1024x768)");
    char path[] = "/tmp/pt_modes_cfgXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const auto saved = engine_patch_record.video.archived_text;
    engine_patch_record.video.archived_text = Patch_Vid_WriteModeSize;
    FILE* file = std::fopen(path, "a");
    ASSERT_NE(file, nullptr);
    const bool written = Cvar_WriteArchived(file);
    std::fclose(file);
    EXPECT_TRUE(written);
    engine_patch_record.video.archived_text = saved;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path);
    EXPECT_NE(text.str().find("set vid_size \"1024x768\"\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("set name \"player\"\n"), std::string::npos) << text.str();
}

}  // namespace

namespace {

std::vector<std::string> g_titles;
void FakeTitle(const char* title) { g_titles.push_back(title); }
float g_anisotropy_set = 0;
float FakeSetAnisotropy(float level) {
    g_anisotropy_set = level;
    return level > 8 ? 8 : level;   // a driver whose limit is 8
}
int g_model_reloads = 0;
void FakeModelReload() { ++g_model_reloads; }
ClientLevelState g_level{};

// The per-frame check after the renderer started: the title the window
// procedure changed goes back to the program's name (only with a window); a
// changed gl_anisotropy reaches the renderer and is brought to its limit; a
// changed r_dewobble loads the models again and has the level registered
// again. Nothing happens without a change.
TEST_F(VideoModes, TheFrameCheckPutsTheTitleBackAppliesAnisotropyAndReloadsModels) {
    RefPatchRecord renderer{};
    renderer.rules.set_anisotropy = FakeSetAnisotropy;
    renderer.services.model_reload = FakeModelReload;
    engine_.services.Vid_SetTitle = FakeTitle;
    engine_.state.cl = &g_level;
    Patch_UseEngine(&engine_);
    Patch_Hires_Bind();
    Patch_Hires_Install(&renderer);
    for (const char* name : {"gl_anisotropy", "r_dewobble"}) Cvar_FindOrCreate(name, "1", 0);
    Started();
    Cvar_Find("gl_anisotropy")->modified = 0;
    Cvar_Find("r_dewobble")->modified = 0;
    g_titles.clear();
    g_anisotropy_set = 0;
    g_model_reloads = 0;
    g_level.refresh_prepared = 1;

    Patch_Vid_CheckModeChange();
    EXPECT_TRUE(g_titles.empty());
    EXPECT_EQ(g_anisotropy_set, 0);
    EXPECT_EQ(g_model_reloads, 0);
    EXPECT_EQ(g_level.refresh_prepared, 1);

    display_.has_window = false;
    Patch_Vid_NoteTitle();
    Patch_Vid_CheckModeChange();
    EXPECT_TRUE(g_titles.empty()) << "no window to name";
    display_.has_window = true;
    Patch_Vid_CheckModeChange();
    EXPECT_EQ(g_titles, std::vector<std::string>{"Bramvel"});
    Patch_Vid_CheckModeChange();
    EXPECT_EQ(g_titles.size(), 1u);

    Cvar_SetString("gl_anisotropy", "16");
    Patch_Vid_CheckModeChange();
    EXPECT_EQ(g_anisotropy_set, 16);
    EXPECT_STREQ(Cvar_String("gl_anisotropy"), "8");
    EXPECT_EQ(Cvar_Find("gl_anisotropy")->modified, 0);

    Cvar_SetString("r_dewobble", "0");
    Patch_Vid_CheckModeChange();
    EXPECT_EQ(g_model_reloads, 1);
    EXPECT_EQ(g_level.refresh_prepared, 0);
    EXPECT_EQ(Cvar_Find("r_dewobble")->modified, 0);
    Patch_Vid_CheckModeChange();
    EXPECT_EQ(g_model_reloads, 1);
    Patch_UseEngine(nullptr);
    Patch_Hires_Bind();
}

// The frame check rescales the HUD itself, before the screen is drawn: when
// `hudsize` changes, and when a new size is shown in place.
TEST_F(VideoModes, TheFrameCheckRescalesTheHudForANewHudSizeOrWindowSize) {
    Patch_RegisterVariables();
    engine_.screen.video_width = &display_.video_w;
    engine_.screen.video_height = &display_.video_h;
    Patch_UseEngine(&engine_);
    Cvar_SetString("hudsize", "5");
    Started();
    Patch_Hud_ComputeScale();
    EXPECT_EQ(Patch_Hud_Scale().height, 684);   // 768 - 168 x 0.5
    struct Case {
        const char* variable;
        const char* value;
        int height;
    };
    const Case cases[] = {
        {"hudsize", "10", 600},
        {"vid_size", "1280x960", 600},
        {"hudsize", "5", 780},   // 960 - 360 x 0.5
        {"vid_size", "800x600", 600},
        {"hudsize", "0", 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + " " + c.value);
        Cvar_SetString(c.variable, c.value);
        Patch_Vid_CheckModeChange();
        EXPECT_EQ(Patch_Hud_Scale().height, c.height);
        EXPECT_EQ(Cvar_Find("hudsize")->modified, 0);
    }
    EXPECT_EQ(Patch_Hud_Scale().hud_scale, 0) << "hudsize 0 scales nothing";
    Patch_UseEngine(nullptr);
    Patch_ForgetVariables();
}

}  // namespace
