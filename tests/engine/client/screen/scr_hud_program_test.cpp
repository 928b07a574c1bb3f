// The status bar in the running program: "map sample" with the null renderer
// draws the game's status bar (configstring 7) every frame, health at its
// place scaled to the screen, and "scr_hud 0" hides it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/layout.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lines of `log` that start with `prefix`, counted between two marker lines
// ("" = the start or the end of the log).
int CountBetween(const std::string& log, const std::string& prefix, const std::string& from, const std::string& to) {
    size_t begin = from.empty() ? 0 : log.find(from);
    size_t end = to.empty() ? log.size() : log.find(to);
    if (begin == std::string::npos || end == std::string::npos || end < begin) return -1;
    int n = 0;
    std::istringstream in(log.substr(begin, end - begin));
    for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
    return n;
}

struct HudRun {
    ProgramResult result;
    std::string log;
};

// Plays the sample level at the given screen size; the sky commands leave
// marker lines in the renderer's log around the frames with `scr_hud 0`.
HudRun PlaySample(int width, int height) {
    ScratchBase base;
    HudRun run;
    EXPECT_TRUE(fs::exists(base.Main() / "pak0.pak")) << "the sample game is not built";
    PlaceGameLibrary(base);
    if (!fs::exists(base.root / "playrules.so")) return run;
    // The level's commands sit on keys the key script presses once the
    // renderer's log shows what each step waits for: the status bar drawn,
    // then the frames without it.
    base.Write("main/play.cfg", "bind F9 \"sky hud_off;scr_hud 0\"\nbind F10 \"sky hud_on;scr_hud 2\"\n"
                                "bind F11 quit\nmap sample\n");
    base.Write("keys.txt", "until ref.log /pics/hud_1.tga 0.75\nframes 20\npress F9\n"
                           "until ref.log SetSkyName hud_off\nframes 20\npress F10\n"
                           "until ref.log SetSkyName hud_on\nframes 20\npress F11\n");
    const fs::path log = base.root / "ref.log";
    setenv("REF_NULL_LOG", log.c_str(), 1);
    setenv("WIN_KEY_SCRIPT", (base.root / "keys.txt").c_str(), 1);
    run.result = RunProgram(base.root,
                            {"+set", "vid_ref", "null", "+set", "null_width", std::to_string(width), "+set",
                             "null_height", std::to_string(height), "+exec", "play.cfg"},
                            100);
    unsetenv("REF_NULL_LOG");
    unsetenv("WIN_KEY_SCRIPT");
    run.log = ReadFile(log);
    return run;
}

TEST(HudProgram, TheSampleLevelDrawsTheStatusBarAndScrHudZeroHidesIt) {
    struct Case {
        int width, height;
        const char* health;         // the first digit of 100 health
        const char* patch_health;   // the same with the patch library's status bar
    };
    for (const Case& c : {Case{640, 480, "DrawPicScaled 80 448 /pics/hud_1.tga 0.75",
                               "DrawPicScaled 90 420 /pics/hud_1.tga 0.75"},
                          Case{1280, 960, "DrawPicScaled 160 896 /pics/hud_1.tga 0.75",
                               "DrawPicScaled 90 720 /pics/hud_1.tga 0.75"}}) {
        SCOPED_TRACE(c.width);
        const HudRun run = PlaySample(c.width, c.height);
        const std::string health_line = PatchEverywhere() ? c.patch_health : c.health;
        const std::string& out = run.result.output;
        ASSERT_TRUE(Has(out, "Loading ref_null.so")) << out;
        EXPECT_EQ(run.result.status, 0) << out;
        EXPECT_FALSE(Has(out, "ERROR")) << out;
        // Health and the armour figure every frame before the HUD is turned off.
        const int frames = CountBetween(run.log, "BeginDisplayFrame", "", "SetSkyName hud_off");
        const int health = CountBetween(run.log, health_line, "", "SetSkyName hud_off");
        // Once up, the status bar is drawn in every frame until the HUD is
        // turned off (how many frames a busy machine draws varies).
        const int after_first = CountBetween(run.log, "BeginDisplayFrame", health_line, "SetSkyName hud_off");
        EXPECT_GT(health, 5) << "frames " << frames;
        EXPECT_GE(health, after_first) << "frames " << frames;
        EXPECT_GT(CountBetween(run.log, "DrawPicScaled", "", "SetSkyName hud_off"), health);
        EXPECT_TRUE(Has(run.log, "/pics/armor.tga 0.75"));
        // Hidden with scr_hud 0, back with scr_hud 2.
        EXPECT_EQ(CountBetween(run.log, health_line, "SetSkyName hud_off", "SetSkyName hud_on"), 0);
        EXPECT_GT(CountBetween(run.log, "BeginDisplayFrame", "SetSkyName hud_off", "SetSkyName hud_on"), 5);
        EXPECT_GT(CountBetween(run.log, health_line, "SetSkyName hud_on", ""), 0);
    }
}

// The deathmatch scoreboard's leader portrait on a 1280 x 720 screen: the
// engine's view is the left two thirds of the screen, full height, 40 degrees
// across; the patch library's is half the width plus 40 plus 0.16 of the
// height across, full height, 45 degrees high (its figure drawn half
// transparent). Both stand at the screen's top left corner.
TEST(HudProgram, TheScoreboardPortraitTakesTheRectangleOfItsLayout) {
    const struct {
        PatchMode mode;
        const char* view;   // the start of the portrait's scene line
        const char* fov_y;  // ... and its vertical field of view
        const char* flags;  // the figure's render flags (32: translucent)
    } cases[] = {
        {PatchMode::Without, "RenderScene 0 0 853 720 fov 40 ", "", " flags 0 "},
        {PatchMode::With, "RenderScene 0 0 795 720 fov ", " 45 ents ", " flags 32 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        ScratchBase base;
        PlaceProgram(base.root, c.mode);
        base.Write("main/score.cfg", "bind F9 score\nbind F10 quit\nmap sample\n");
        const std::string keys = std::string("until ref.log RenderScene \nframes 20\npress F9\n") + "until ref.log " +
                                 c.view + "\nframes 5\npress F10\n";
        const KeyRun r = RunWithKeys(base, keys, {"+set", "deathmatch", "1", "+exec", "score.cfg"});
        EXPECT_EQ(r.result.status, 0) << r.result.output;
        const size_t at = r.log.find(c.view);
        ASSERT_NE(at, std::string::npos) << "no portrait of that size";
        const std::string line = r.log.substr(at, r.log.find('\n', at) - at);
        EXPECT_NE(line.find(c.fov_y), std::string::npos) << line;
        // The figure is in the portrait's own scene (before the next one).
        const size_t next = r.log.find("RenderScene ", at + 1);
        const size_t body = r.log.find("players/male_thug/body.mdx frame ", at);
        ASSERT_TRUE(body != std::string::npos && body < next) << r.log.substr(at, 400);
        const std::string body_line = r.log.substr(body, r.log.find('\n', body) - body);
        EXPECT_NE(body_line.find(c.flags), std::string::npos) << body_line;
    }
}

}  // namespace
