// The crosshair and the 2-D scale: the scale table for screen sizes and
// `hudsize`, the status display's moved places, the right-aligned counter
// columns, the crosshair colour at health 100, 50 and 0, and the drawing
// through a bound engine (size, tint, the picture reload when a colour is
// set, "scale" in the user info).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "patch/screen/pt_crosshair.h"
#include "pt_screen_fixture.h"

namespace {

using screen_fixture::ScreenTest;

TEST(CrosshairScale, ScreenSizesAndHudsizeGiveTheVirtualScreen) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int w, h;
        float hudsize;
        int vw, vh;
        float hud, two_d;
    };
    const Case cases[] = {
        {1920, 1080, 5, 1493, 840, 0.7778f, 0.7778f},
        {3840, 2160, 10, 1066, 600, 0.2778f, 0.3333f},   // the 2-D scale keeps 1280 pixels across
        {1024, 768, 5, 912, 684, 0.8906f, 0},            // no 2-D scale up to 1280 across
        {1920, 1080, 0, 1920, 1080, 0, 0},               // hudsize 0: nothing scaled
        {800, 600, 10, 800, 600, 0, 0},                  // 600 high or less: nothing scaled
        {3840, 2160, 25, 1066, 600, 0.2778f, 0.3333f},   // held to 10
        {1920, 1080, -3, 1920, 1080, 0, 0},
        {1920, 1080, nan, 1920, 1080, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " hudsize " << c.hudsize);
        const PtScreenScale s = Patch_ComputeScale(c.w, c.h, c.hudsize);
        EXPECT_EQ(s.width, c.vw);
        EXPECT_EQ(s.height, c.vh);
        EXPECT_NEAR(s.hud_scale, c.hud, 1e-4);
        EXPECT_NEAR(s.scale_2d, c.two_d, 1e-4);
    }
}

// The counters keep their distance from the right and bottom edges: on a
// 1024 x 768 screen the top-right counter stands at 940, where the engine's
// own 570 of 640 puts it at 912.
TEST(CrosshairScale, PlacesKeepTheirDistanceFromTheEdges) {
    const PtHudPlaces p = Patch_HudPlaces(1024, 768);
    const float across = 1024.0f / 640.0f, down = 768.0f / 480.0f;
    EXPECT_FLOAT_EQ(p.at[PATCH_HUD_RIGHT_NUMBER_X] * across, 940);
    EXPECT_FLOAT_EQ(570 * across, 912);
    EXPECT_FLOAT_EQ(p.at[PATCH_HUD_RIGHT_X2] * across, 1024 - 100);
    EXPECT_FLOAT_EQ(p.at[PATCH_HUD_LEFT_X] * across, 90);
    EXPECT_FLOAT_EQ(p.at[PATCH_HUD_ARMOUR_X] * across, 30);
    EXPECT_FLOAT_EQ(p.at[PATCH_HUD_ARMOUR_NUMBER_X] * across, 66);   // 36 right of the pictures
    EXPECT_FLOAT_EQ(p.at[PATCH_HUD_BOTTOM_Y1] * down, 768 - 60);
    EXPECT_FLOAT_EQ(p.at[PATCH_HUD_ARMOUR_Y] * down, 768 - 96);
    EXPECT_FLOAT_EQ(p.at[PATCH_HUD_TOP_Y1] * down, 14);
    // A screen of less than 1 x 1 has no places.
    for (const auto& size : {std::pair{0, 768}, std::pair{1024, 0}, std::pair{-5, -5}}) {
        const PtHudPlaces none = Patch_HudPlaces(size.first, size.second);
        for (float v : none.at) EXPECT_EQ(v, 0);
    }
}

TEST(CrosshairScale, RightAlignedCountersMoveByTheirDigitCount) {
    struct Case {
        int value;
        int column;
        float x;
    };
    // On 640 across, the right number column at 556: 1 digit leaves 4
    // places, 4 digits 1, 5 or more none.
    const Case cases[] = {
        {7, 48, 556 + 64 - 48}, {42, 48, 556 + 48 - 48}, {999, 40, 556 + 32 - 40},
        {1234, 48, 556 + 16 - 48}, {99999, 48, 556 - 48}, {-5, 40, 556 + 48 - 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_FLOAT_EQ(Patch_ColumnOffset(c.value, c.column, 640, 556), c.x);
    }
    EXPECT_FLOAT_EQ(Patch_ColumnOffset(7, 48, 0, 556), 556);   // no screen: the column itself
}

TEST(CrosshairColour, FixedAndHealthBlendedColours) {
    struct Case {
        const char* text;
        int level;
        float alpha;
        bool tinted;
        float r, g, b, a;
    };
    const Case cases[] = {
        {"900-090", 100, 1, true, 1, 0, 0, 1},     // full health: the first colour
        {"900-090", 50, 1, true, 1, 1, 0, 1},      // half: both, each capped at 1
        {"900-090", 0, 1, true, 0, 1, 0, 1},       // none: the second colour
        {"900-090", 250, 1, true, 1, 0, 0, 1},     // levels held to 0..100
        {"999-900", 25, 0.5f, true, 1, 0.5f, 0.5f, 0.5f},
        {"909", 10, 1, true, 1, 0, 1, 1},
        {"", 100, 0.25f, true, 1, 1, 1, 0.25f},    // no colour but an alpha: white
        {"", 100, 1, false, 0, 0, 0, 0},           // the picture's own colours
        {"12a", 100, 1, false, 0, 0, 0, 0},
        {"900-09x", 100, 1, false, 0, 0, 0, 0},
        {"9000090", 100, 1, false, 0, 0, 0, 0},    // no dash
        {"900", 100, std::numeric_limits<float>::infinity(), true, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.level);
        float rgba[4] = {};
        ASSERT_EQ(Patch_CrosshairColour(c.text, c.level, c.alpha, rgba), c.tinted);
        if (!c.tinted) continue;
        EXPECT_NEAR(rgba[0], c.r, 1e-5);
        EXPECT_NEAR(rgba[1], c.g, 1e-5);
        EXPECT_NEAR(rgba[2], c.b, 1e-5);
        EXPECT_NEAR(rgba[3], c.a, 1e-5);
    }
    // In a menu the level runs down over 4 seconds; in play it is the health.
    EXPECT_EQ(Patch_CrosshairLevel(true, 0, 10), 100);
    EXPECT_EQ(Patch_CrosshairLevel(true, 2000, 10), 50);
    EXPECT_EQ(Patch_CrosshairLevel(true, 6000, 10), 50);
    EXPECT_EQ(Patch_CrosshairLevel(true, -1000, 10), 25);
    EXPECT_EQ(Patch_CrosshairLevel(false, 0, 130), 100);
    EXPECT_EQ(Patch_CrosshairLevel(false, 0, -20), 0);
}

class CrosshairDraw : public ScreenTest {};

TEST_F(CrosshairDraw, SizeTintAndTheReloadOfColouredPictures) {
    Bind(1024, 768);
    cls.key_dest = KEYDEST_GAME;
    cl.frame.player_state.weapon_model = 3;
    cl.frame.player_state.stats[1] = 50;

    // Size 2 draws a 16 x 16 picture at 32 x 32 around the same centre.
    Cvar_SetString("crosshairsize", "2");
    engine_patch_record.screen.draw_crosshair(100, 200, "ch1");
    EXPECT_EQ(Take(), "pic 92 192 32 32 ch1\n");

    // A colour set reloads the pictures once, then tints each draw.
    Cvar_SetString("crosshairsize", "1");
    Cvar_SetString("crosshaircolor", "900-090");
    engine_patch_record.screen.draw_crosshair(100, 200, "ch1");
    EXPECT_EQ(Take(), "drop pics/ch\ntint 1.000 1.000 0.000 1.000\npic 100 200 16 16 ch1\ntint none\n");
    Cvar_SetString("crosshaircolor", "009");   // still coloured: no reload
    engine_patch_record.screen.draw_crosshair(100, 200, "ch1");
    EXPECT_EQ(Take(), "tint 0.000 0.000 1.000 1.000\npic 100 200 16 16 ch1\ntint none\n");
    // While coloured the renderer greys the current crosshair's picture
    // (under any of its names) and no other.
    Cvar_SetString("crosshair", "1");
    for (const auto& [name, grey] : std::vector<std::pair<const char*, int>>{
             {"ch1", 1}, {"/pics/ch1.pcx", 1}, {"pics/ch1.tga", 1}, {"ch2", 0}, {"ch10", 0}, {"conback", 0}})
        EXPECT_EQ(Patch_Hud_GreyPicture(name), grey) << name;
    Cvar_SetString("crosshaircolor", "");      // back to the pictures' colours: reload
    engine_patch_record.screen.draw_crosshair(100, 200, "ch1");
    EXPECT_EQ(Take(), "drop pics/ch\npic 100 200 16 16 ch1\n");
    EXPECT_EQ(Patch_Hud_GreyPicture("ch1"), 0);

    // Without a weapon in play nothing is drawn; a menu shows the preview.
    cl.frame.player_state.weapon_model = 0;
    engine_patch_record.screen.draw_crosshair(100, 200, "ch1");
    EXPECT_EQ(Take(), "");
    cls.key_dest = KEYDEST_MENU;
    engine_patch_record.screen.draw_crosshair(100, 200, "ch1");
    EXPECT_EQ(Take(), "pic 100 200 16 16 ch1\n");

    // Sizes that are no number or out of range are held to 0..16.
    cls.key_dest = KEYDEST_GAME;
    cl.frame.player_state.weapon_model = 3;
    Cvar_SetString("crosshairsize", "100");
    engine_patch_record.screen.draw_crosshair(100, 200, "ch1");
    EXPECT_EQ(Take(), "pic -20 80 256 256 ch1\n");
    Cvar_SetString("crosshairsize", "nan");
    engine_patch_record.screen.draw_crosshair(100, 200, "ch1");
    EXPECT_EQ(Take(), "pic 100 200 16 16 ch1\n");
}

// The scale is computed when the renderer starts and again when the screen
// size or `hudsize` changes; "scale" goes into the user info.
TEST_F(CrosshairDraw, TheScaleFollowsTheScreenAndGoesIntoTheUserInfo) {
    Bind(1920, 1080);
    EXPECT_NEAR(Patch_Hud_Scale().hud_scale, 0.7778f, 1e-4);
    const ConsoleVariable* scale = Cvar_Find("scale");
    ASSERT_NE(scale, nullptr);
    EXPECT_STREQ(scale->text, "0.778");
    EXPECT_TRUE(scale->flags & CVAR_USERINFO);
    EXPECT_NE(std::string(Cvar_UserInfo()).find("\\scale\\0.778"), std::string::npos) << Cvar_UserInfo();

    Cvar_SetString("hudsize", "10");
    engine_patch_record.screen.update_screen();
    EXPECT_EQ(Patch_Hud_Scale().height, 600);
    video.width = 1024;
    video.height = 768;
    engine_patch_record.screen.update_screen();
    EXPECT_EQ(Patch_Hud_Scale().height, 600);
    EXPECT_STREQ(Cvar_Find("scale")->text, "");   // no 2-D scale up to 1280 across
    Cvar_SetString("hudsize", "-4");
    engine_patch_record.screen.update_screen();
    EXPECT_STREQ(Cvar_String("hudsize"), "0");
    EXPECT_EQ(Patch_Hud_Scale().hud_scale, 0);
}

// Without the library the engine clamps `crosshair` to its three pictures;
// with it, the thirty the record allows.
TEST_F(CrosshairDraw, TheCrosshairChoiceIsHeldToTheRecordsLimit) {
    EXPECT_EQ(engine_patch_record.screen.crosshair_pictures, 3);
    Bind(1024, 768);
    EXPECT_EQ(engine_patch_record.screen.crosshair_pictures, 30);
}

}  // namespace
