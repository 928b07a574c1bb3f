// Level preparation (what a new level's configstrings register with the
// renderer, in which order, and where it stops) and the view's debugging
// commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/client/sound/cd_test_env.h"
#include "support/command_layers.h"
#include "support/ref_handles.h"
#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/screen/scr.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/client/view/view_testing.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/seams.h"
#include "engine/foundation/zone.h"

namespace {

// Runs level preparation, late model registration and the view's console commands against a fake
// renderer that turns its calls into lines of text. The hooks append to g_calls and console prints
// collect in g_console, so a test fills configstrings, makes one call into the view and then
// compares the two logs with what it expects. The fixture wipes the client state and both logs
// after everything has started, so a test sees only what it caused itself.
std::vector<std::string> g_calls;
// A reference to the capture buffer itself, so clearing it here also empties what later prints are
// appended to.
std::string& g_console = CapturedText();

// The handle stands for its name: NameOf turns it back into the string, which lets a test tell
// which model ended up in which slot.
RefModel* Model(const std::string& name) { return FakeModelHandle(name); }
std::string NameOf(const void* m) { return FakeHandleName(m); }

// Notes a step once, however many renderer calls it takes.
void NoteOnce(const char* step) {
    // The search covers the whole log, so a step keeps the place of its first call, and later
    // calls leave no trace even when other steps came in between.
    if (std::find(g_calls.begin(), g_calls.end(), step) == g_calls.end()) g_calls.push_back(step);
}
bool IsHudDigitPic(const char* name) {
    for (const auto& row : scr_hud_digit_pics)
        for (const char* pic : row)
            if (strcmp(pic, name) == 0) return true;
    return false;
}

// The lambdas capture nothing and write to the file's globals, so the hooks stay usable after this
// function returns.
void InstallFakeRenderer() {
    ref.BeginLevelLoad = [](const char* map) { g_calls.push_back(std::string("begin ") + map); };
    // The effects' gib models and the hud's digit pictures each show as one
    // step ("tent models", "hud pics").
    ref.LoadModel = [](const char* name) {
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // test for the prefix.
        if (std::string(name).rfind("models/props/gibs/", 0) == 0)
            NoteOnce("tent models");
        else
            g_calls.push_back(std::string("model ") + name);
        return Model(name);
    };
    ref.LoadPic = [](const char* name) {
        if (IsHudDigitPic(name))
            NoteOnce("hud pics");
        else
            g_calls.push_back(std::string("pic ") + name);
        // An image handle is a model handle under another type. Casting it back lets NameOf read
        // the picture's name, as the test of image_precache does.
        return reinterpret_cast<RefImage*>(Model(name));
    };
    ref.LoadModelSkin = [](RefModel* m, const char* code) {
        g_calls.push_back("skin " + NameOf(m) + " " + code);
    };
    ref.SetSkyName = [](const char* name) { g_calls.push_back(std::string("sky ") + name); };
    ref.SetSkyMotion = [](float r1, const Vector3& a1, float r2, const Vector3& a2) {
        char text[128];
        // With %g whole numbers print without a decimal point, so the expected text can be written
        // as "motion 2.5 0 0 1 -1 1 0 0".
        snprintf(text, sizeof(text), "motion %g %g %g %g %g %g %g %g", double(r1), double(a1[0]), double(a1[1]),
                 double(a1[2]), double(r2), double(a2[0]), double(a2[1]), double(a2[2]));
        g_calls.push_back(text);
    };
    ref.LoadSkin = [](const char* name) {
        g_calls.push_back(std::string("player skin ") + name);
        return reinterpret_cast<RefImage*>(Model(name));
    };
    ref.EndLevelLoad = [] { g_calls.push_back("end"); };
    // Each screen update the level preparation asks for begins a frame.
    // The console's notify times are cleared before the last update.
    ref.BeginDisplayFrame = [](float) {
        // Holds only if every row time is exactly 0. SetUp fills the times with -7, so the note
        // appears only once something has zeroed them all, and it lands just before the "update"
        // of that same frame.
        bool cleared = true;
        for (float t : con_state.row_times) cleared = cleared && t == 0;
        if (cleared) NoteOnce("notify reset");
        g_calls.push_back("update");
    };
}

class ViewLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartCommandLayers();
        View_Init();
        View_ResetHooks();
        InstallFakeRenderer();
        // The screen and the console are up, so screen updates draw.
        Scr_Startup();
        con_state.row_width = -1;
        Con_FitToScreen();
        con_state.initialized = 1;
        con_state.row_times.fill(-7);   // no print writes this time
        cls.disable_screen = 0;
        // Zeroing leaves every configstring empty and refresh_prepared at 0, so the names a test
        // sets are the only ones in the tables.
        memset(&cl, 0, sizeof(cl));
        // The logs are emptied last because the hooks are already live while the screen and
        // console start, and calls made then would lead the log.
        g_calls.clear();
        g_console.clear();
    }
    // Text longer than the slot is cut to fit, which the weapon name test below relies on.
    static void Set(int index, const char* text) { Str_Copy(cl.config_strings[index], text, CONFIGSTRING_SIZE); }
    // The calls that mention one word, in order.
    static std::vector<std::string> Calls(const std::string& prefix) {
        // A line counts only if it starts with the prefix: "skin " leaves out the "player skin
        // ..." lines, and "pic " leaves out "hud pics".
        std::vector<std::string> out;
        for (const std::string& c : g_calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
};

TEST_F(ViewLevelTest, WithoutAWorldModelNothingHappens) {
    // Slot 1, the world's, stays empty. A model in slot 2 is not enough to start the preparation,
    // not even its first screen update.
    Set(CONFIG_MODELS + 2, "models/box/tris.md2");
    View_PrepareLevel();
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(cl.refresh_prepared);
}

TEST_F(ViewLevelTest, RegistersTheLevelInOrderAndMarksItPrepared) {
    Set(CONFIG_CD_TRACK, "7");
    Set(CONFIG_SKY, "space");
    Set(CONFIG_SKY_MOTION, "2.5");
    Set(CONFIG_SKY_AXIS, "0 0 1");
    Set(CONFIG_SKY_MOTION2, "-1");
    // The third word is not a number and reads as 0, so the second axis arrives as 1 0 0.
    Set(CONFIG_SKY_AXIS2, "1 0 junk");
    // The renderer is told the bare map name: "maps/" and ".bsp" are dropped, giving "begin tiny".
    Set(CONFIG_MODELS + 1, "maps/tiny.bsp");
    Set(CONFIG_MODELS + 2, "models/box/tris.md2");
    Set(CONFIG_IMAGES + 1, "pics/a");
    Set(CONFIG_IMAGES + 2, "pics/b");
    // The part before the backslash appears in none of the calls. The part after it gives the
    // directory players/male_thug and the skin codes.
    Set(CONFIG_PLAYERSKINS + 3, "someone\\male_thug/001 001 001");

    // The disc must hold track 7 and the CD layer must be running before the level is prepared,
    // because the music starts within that call.
    cdenv::Disc disc;
    disc.Track(7, cdenv::Wav(22050));
    ASSERT_EQ(CDAudio_Init(), 0);
    View_PrepareLevel();
    const std::vector<std::string> expected = {
        "update",
        "begin tiny",
        "update",
        "hud pics",
        "tent models",
        "model maps/tiny.bsp",
        "model models/box/tris.md2",
        "update",
        "pic pics/a",
        "pic pics/b",
        "update",
        // Client 3, then the base information: both "male_thug/001 001 001".
        "model players/male_thug/head.mdx",
        "model players/male_thug/legs.mdx",
        "model players/male_thug/body.mdx",
        "player skin players/male_thug/head_001.tga",
        "player skin players/male_thug/body_001.tga",
        "player skin players/male_thug/legs_001.tga",
        "model players/male_thug/w_tommygun.mdx",   // the level's view weapon
        "model players/male_thug/head.mdx",
        "model players/male_thug/legs.mdx",
        "model players/male_thug/body.mdx",
        "player skin players/male_thug/head_001.tga",
        "player skin players/male_thug/body_001.tga",
        "player skin players/male_thug/legs_001.tga",
        "model players/male_thug/w_tommygun.mdx",   // the level's view weapon
        "update",
        "sky space",
        "motion 2.5 0 0 1 -1 1 0 0",
        "end",
        "notify reset",
        "update",
    };
    // The whole list is compared, so an extra, missing or reordered renderer call fails the test.
    EXPECT_EQ(g_calls, expected);
    // Last, the level's music starts looping.
    EXPECT_EQ(cdaudio.playing, 1);
    EXPECT_EQ(cdaudio.play_track, 7);
    EXPECT_EQ(cdaudio.play_looping, 1);
    EXPECT_TRUE(cl.refresh_prepared);
    EXPECT_TRUE(cl.force_view);
    EXPECT_EQ(NameOf(cl.model_draw[2]), "models/box/tris.md2");
    EXPECT_EQ(NameOf(reinterpret_cast<RefModel*>(cl.image_precache[2])), "pics/b");
    // Progress lines end in a carriage return instead of a newline, so each one is printed over
    // the one before.
    EXPECT_NE(g_console.find("Map: tiny\r"), std::string::npos);
    EXPECT_NE(g_console.find("models/box/tris.md2\r"), std::string::npos);
    EXPECT_NE(g_console.find("client 3\r"), std::string::npos);
    // A line of 37 blanks wipes the last progress text.
    EXPECT_NE(g_console.find(std::string(37, ' ') + "\r"), std::string::npos);
}

TEST_F(ViewLevelTest, AGapInTheModelOrImageListStopsRegistration) {
    Set(CONFIG_MODELS + 1, "maps/tiny.bsp");
    Set(CONFIG_MODELS + 2, "models/a.md2");
    // Slot 3 is empty, so the walk ends there and slot 4 is never reached.
    Set(CONFIG_MODELS + 4, "models/after_gap.md2");
    // Image slot 1 is empty, so the image list ends before its first entry and no picture is
    // loaded.
    Set(CONFIG_IMAGES + 2, "pics/after_gap");
    View_PrepareLevel();
    // The level's models (the base player information loads after them).
    std::vector<std::string> level_models;
    for (const std::string& c : Calls("model "))
        if (c.rfind("model players/", 0) != 0) level_models.push_back(c);
    EXPECT_EQ(level_models, (std::vector<std::string>{"model maps/tiny.bsp", "model models/a.md2"}));
    EXPECT_TRUE(Calls("pic ").empty());
    EXPECT_EQ(cl.model_draw[4], nullptr);
}

TEST_F(ViewLevelTest, WeaponNamesGoToTheViewWeaponListAndInlineModelsGetCollision) {
    FS_AddSearchDir(BV_FIXTURE_DIR);
    unsigned checksum = 0;
    // The collision map is loaded by the test itself, so that "*1" has an inline model to be
    // matched with.
    CMod_LoadBrushModel("maps/door_rooms.bsp", 1, &checksum);
    ASSERT_GT(CM_InlineModelCount(), 1);

    Set(CONFIG_MODELS + 1, "maps/door_rooms.bsp");
    Set(CONFIG_MODELS + 2, "*1");
    const std::string long_name(70, 'w');
    Set(CONFIG_MODELS + 3, ("#" + long_name).c_str());
    // These take slots 4 to 23, which with the long name makes 21 weapon names, more than the list
    // can hold.
    for (int i = 0; i < 20; ++i) Set(CONFIG_MODELS + 4 + i, ("#w_gun" + std::to_string(i) + ".mdx").c_str());
    View_PrepareLevel();

    EXPECT_EQ(cl.model_clip[2], CM_InlineModel("*1"));
    EXPECT_EQ(NameOf(cl.model_draw[2]), "*1");
    EXPECT_EQ(cl.model_draw[3], nullptr);
    // Inline models are not printed.
    EXPECT_EQ(g_console.find("*1\r"), std::string::npos);
    // "w_tommygun.mdx" first, then the '#' names up to 16, each at most 63 characters.
    EXPECT_EQ(cl_view.weapon_model_count, 16);
    EXPECT_STREQ(cl_view.weapon_models[0], "w_tommygun.mdx");
    // '#' and 70 letters make 71 characters. The configstring slot keeps 63 of them, and without
    // the '#' 62 letters remain.
    EXPECT_EQ(std::string(cl_view.weapon_models[1]), long_name.substr(0, 62));   // the slot cut it first
    EXPECT_STREQ(cl_view.weapon_models[2], "w_gun0.mdx");
    // The default weapon and the long name take entries 0 and 1, so w_gun0 is entry 2 and w_gun13
    // is entry 15. The names w_gun14 to w_gun19 are dropped.
    EXPECT_STREQ(cl_view.weapon_models[15], "w_gun13.mdx");
    EXPECT_EQ(Calls("model #").size(), 0u);
}

TEST_F(ViewLevelTest, SkinListsRegisterEachWholeCodeWithItsVariants) {
    Set(CONFIG_MODELS + 1, "maps/tiny.bsp");
    Set(CONFIG_MODELS + 2, "models/crate.mdx");
    // The list at offset 2 belongs to the model at offset 2. It is read three characters at a
    // time: "001", "002", then "x", which is too short. Two codes with two variants each make six
    // calls.
    Set(CONFIG_STRINGPOOLS + 2, "001002x");   // a trailing partial code is ignored
    View_PrepareLevel();
    EXPECT_EQ(Calls("skin "), (std::vector<std::string>{
                                  "skin models/crate.mdx 001",
                                  "skin models/crate.mdx 001p1",
                                  "skin models/crate.mdx 001p2",
                                  "skin models/crate.mdx 002",
                                  "skin models/crate.mdx 002p1",
                                  "skin models/crate.mdx 002p2",
                              }));
}

TEST_F(ViewLevelTest, ModelsNamedLaterAreRegisteredOnFirstUseWithTheirSkins) {
    Set(CONFIG_MODELS + 5, "models/late.mdx");
    Set(CONFIG_STRINGPOOLS + 5, "010");
    Set(CONFIG_MODELS + 6, "#w_extra.mdx");
    // The level was never prepared here, so the slot is still empty and this call does the
    // loading.
    RefModel* m = View_RegisterModel(5);
    EXPECT_EQ(NameOf(m), "models/late.mdx");
    EXPECT_EQ(View_RegisterModel(5), m);   // once
    // Comparing the full log also shows that the second call above loaded nothing again.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"model models/late.mdx", "skin models/late.mdx 010",
                                                 "skin models/late.mdx 010p1", "skin models/late.mdx 010p2"}));
    // No name, a weapon name, or an index outside the table: no model.
    for (int index : {0, 6, 7, 256, -1, 1 << 30}) EXPECT_EQ(View_RegisterModel(index), nullptr) << index;
}

// ---- Debugging commands ---------------------------------------------------------------

TEST_F(ViewLevelTest, GunCommandsStepTheFrameAndPickAModel) {
    Cmd_ExecuteLine("gun_prev");
    Cmd_ExecuteLine("gun_next");
    Cmd_ExecuteLine("gun_next");
    EXPECT_EQ(cl_view.gun_frame, 2);
    // Each command prints the frame it lands on: the step back gives 0, the two steps forward 1
    // and 2.
    EXPECT_EQ(g_console, "frame 0\nframe 1\nframe 2\n");

    Cmd_ExecuteLine("gun_model v_shotgun");
    // The argument is only the middle of the path; the command adds "models/" before it and
    // "/tris.md2" after it.
    EXPECT_EQ(NameOf(cl_view.gun_model), "models/v_shotgun/tris.md2");
    // An over-long name is cut to the 64-character buffer.
    Cmd_ExecuteLine(("gun_model " + std::string(100, 'x')).c_str());
    EXPECT_EQ(NameOf(cl_view.gun_model).size(), 63u);
    // Anything but a single argument is no model name, and the command then clears the gun model
    // instead of keeping the previous one.
    Cmd_ExecuteLine("gun_model a b");
    EXPECT_EQ(cl_view.gun_model, nullptr);
}

TEST_F(ViewLevelTest, PositionCommandsPrintTheView) {
    // The fractions are cut toward zero: 10.9 prints as 10, where rounding would give 11, and
    // -20.5 prints as -20, where rounding down would give -21.
    cl_view.def.view_origin = {10.9f, -20.5f, 30};
    cl_view.def.view_angles = {5.5f, 90.7f, -1.2f};
    Cmd_ExecuteLine("viewpos");
    Cmd_ExecuteLine("cam_pos");
    // viewpos prints only the second angle, the yaw, after the colon, while cam_pos prints all
    // three.
    EXPECT_EQ(g_console, "(10 -20 30) : 90\npos : (10 -20 30) : ang : (5 90 -1)\n");
}

}  // namespace
