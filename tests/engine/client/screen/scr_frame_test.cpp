// The screen update through the null renderer's call log: the order of a
// frame, the loading plaque and its time-out, the view rectangle and the
// border tiles, stereo frames, the console layer and the icons.
#include "engine/client/cinematic/cin.h"
#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/server/server.h"
#include "platform/sys.h"
#include "platform/platform_testing.h"
#include "tests/engine/client/screen/scr_test_env.h"
#include "tests/engine/client/sound/snd_watch.h"

namespace {

using scrtest::Lines;

// Read by TestClock, which takes no arguments. Nothing but the tests moves this value, so a
// time-out falls on an exact tick.
uint32_t g_clock = 1000000;
uint32_t TestClock() { return g_clock; }

// The fixture puts the base client screen up first, then installs the test clock and the sound
// watch, and takes the clock out again before the base is torn down. Frame returns the renderer
// calls of one screen update: it drops what the log held before, since calls made while a test
// sets itself up would otherwise look like part of the frame.
class ScreenFrame : public scrtest::ClientScreen {
protected:
    void SetUp() override {
        ClientScreen::SetUp();
        g_clock = 1000000;
        Sys_SetClock(TestClock);
        ASSERT_TRUE(sndwatch::Start());
    }
    void TearDown() override {
        Sys_SetClock(nullptr);
        ClientScreen::TearDown();
    }
    // A sound waiting to play, for the checks that the plaque silences it.
    static void QueueASound() {
        // Emptied first so that the count below can only be the sound queued here. A failing
        // ASSERT leaves just this helper, not the test that called it.
        sndwatch::Clear();
        S_QueueSound(nullptr, 1, 0, S_RegisterSfx("misc/tele1.wav"), 1, 1, 0);
        ASSERT_EQ(sndwatch::Waiting().size(), 1u);
    }
    Lines Frame() {
        TakeLog();
        Scr_UpdateScreen();
        return TakeLog();
    }
};

TEST_F(ScreenFrame, FrameDrawsViewCentrePrintConsoleAndPlaqueInThatOrder) {
    MakeActive();
    cls.frame_time = 0.01f;
    Scr_SetCenterText("HELLO");
    cls.key_dest = KEYDEST_CONSOLE;
    // Half down is where the console comes to rest while it has the keys. The picture is as high
    // as the screen, so it starts at (0.5 - 1) x 480 = -240.
    scr_state.con_current = 0.5f;
    scr_state.plaque_state = PLAQUE_AT_END;

    const Lines log = Frame();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "BeginDisplayFrame 0");
    EXPECT_EQ(log.back(), "EndDisplayFrame");
    const int view = Find(log, "RenderScene");
    const int centre = Find(log, "DrawChar 300 168 72");   // 'H' of the centred HELLO at 0.35 x 480
    const int console = Find(log, "DrawPicStretched 0 -240 640 480 /pics/conback.tga");
    const int plaque = Find(log, "DrawPicStretched 0 0 640 480 /pics/conback.tga");
    const int plaque_pic = Find(log, "DrawPic 288 232 /pics/processing.tga");
    // Find gives -1 for a missing line. With the view at 0 or later and each following position
    // required to be greater than the one before, a missing line breaks the chain too.
    ASSERT_GE(view, 0);
    EXPECT_LT(view, centre);
    EXPECT_LT(centre, console);
    EXPECT_LT(console, plaque);
    EXPECT_LT(plaque, plaque_pic);
    EXPECT_EQ(Count(log, "BeginDisplayFrame"), 1);
    EXPECT_EQ(Count(log, "EndDisplayFrame"), 1);
    // The loading picture is drawn once.
    EXPECT_EQ(scr_state.plaque_state, PLAQUE_NONE);
    EXPECT_EQ(Find(Frame(), "DrawPic 288 232 /pics/processing.tga"), -1);
}

TEST_F(ScreenFrame, ServerPlaqueFlagDrawsOnlyThePlaque) {
    MakeActive();
    com_loading_plaque = 1;
    const Lines log = Frame();
    // RenderScene is in the filter though not in the expected lines: that is what shows the view
    // was left out. The space after "DrawPic" keeps DrawPicStretched from matching that entry.
    EXPECT_EQ(Only(log, {"BeginDisplayFrame", "SetRawPalette", "DrawPicStretched", "DrawPic ", "RenderScene",
                         "EndDisplayFrame"}),
              (Lines{"BeginDisplayFrame 0", "SetRawPalette 0", "DrawPicStretched 0 0 640 480 /pics/conback.tga",
                     "DrawPic 288 232 /pics/processing.tga", "EndDisplayFrame"}));
    EXPECT_EQ(scr_state.plaque_state, PLAQUE_AT_END);

    // Hiding clears the server's flag: the view is back, the picture once more at the end.
    Scr_HideLoadingPlaque();
    EXPECT_EQ(com_loading_plaque, 0);
    const Lines next = Frame();
    EXPECT_LT(Find(next, "RenderScene"), Find(next, "DrawPic 288 232 /pics/processing.tga"));
}

TEST_F(ScreenFrame, LoadingPlaqueStopsUpdatesUntilHiddenOrTimedOut) {
    MakeActive();
    cl.server_count = 7;
    QueueASound();
    TakeLog();
    Scr_ShowLoadingPlaque();
    const Lines shown = TakeLog();
    EXPECT_TRUE(sndwatch::Waiting().empty());
    EXPECT_GE(Find(shown, "DrawPic 288 232 /pics/processing.tga"), 0);
    EXPECT_NE(cls.disable_screen, 0);
    EXPECT_EQ(cls.disable_server_count, 7);

    // Disabled: nothing drawn, not even a display frame.
    g_clock += SCR_PLAQUE_TIMEOUT_MS;
    // With exactly SCR_PLAQUE_TIMEOUT_MS gone by the screen is still held. The limit has to be
    // passed, so the single tick added below is the one that ends it.
    EXPECT_TRUE(Frame().empty());
    TakeConsole();
    g_clock += 1;
    // The update that finds the time-out prints the message and clears disable_screen but draws
    // nothing itself; the next one is the first to draw.
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(TakeConsole(), "Loading plaque timed out.\n");
    EXPECT_EQ(cls.disable_screen, 0);
    EXPECT_FALSE(Frame().empty());

    // Hiding ends it at once.
    Scr_ShowLoadingPlaque();
    ASSERT_NE(cls.disable_screen, 0);
    Scr_HideLoadingPlaque();
    EXPECT_FALSE(Frame().empty());
}

TEST_F(ScreenFrame, LoadingPlaqueIsNotShownInTheseCases) {
    struct Case {
        const char* name;
        const char* developer;
        CONNECTION_STATE state;
        KEY_DEST dest;
        float disabled;
    };
    // Each row sets one field against the plaque and leaves the other three as they are when it
    // may show: developer 0, active, keys in the game, screen not disabled. A failing row
    // therefore names the condition that was lost.
    const Case cases[] = {
        {"developer", "1", CONN_ACTIVE, KEYDEST_GAME, 0},
        {"disconnected", "0", CONN_DISCONNECTED, KEYDEST_GAME, 0},
        {"console has the keys", "0", CONN_ACTIVE, KEYDEST_CONSOLE, 0},
        {"already disabled", "0", CONN_ACTIVE, KEYDEST_GAME, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cvar_SetString("developer", c.developer);
        cls.state = c.state;
        cls.key_dest = c.dest;
        cls.disable_screen = c.disabled;
        QueueASound();
        TakeLog();
        Scr_ShowLoadingPlaque();
        EXPECT_TRUE(TakeLog().empty());
        // In the last row the old value 55 has to survive: a refused call must not start the
        // time-out again.
        EXPECT_EQ(cls.disable_screen, c.disabled);
        EXPECT_EQ(scr_state.plaque_state, PLAQUE_NONE);
        // Sounds stop whatever happens.
        EXPECT_TRUE(sndwatch::Waiting().empty());
    }
}

TEST_F(ScreenFrame, ViewSizeIsKeptWithinFortyToHundred) {
    MakeActive();
    Cvar_SetString("viewsize", "35");
    Scr_ComputeViewRect();
    // The clamped value is written back to the variable, not just used for the rectangle, so a
    // later sizeup or sizedown counts from 40.
    EXPECT_STREQ(Cvar_String("viewsize"), "40");
    EXPECT_EQ(scr_state.view_rect.width, 256);    // 40% of 640, a multiple of 8
    EXPECT_EQ(scr_state.view_rect.height, 192);
    // The rectangle is centred: (640 - 256) / 2 = 192 and (480 - 192) / 2 = 144.
    EXPECT_EQ(scr_state.view_rect.x, 192);
    EXPECT_EQ(scr_state.view_rect.y, 144);

    Cvar_SetString("viewsize", "100");
    Cmd_ExecuteLine("sizeup");
    // The command adds 10 with no limit of its own; 110 stands until the next Scr_ComputeViewRect
    // brings it back to 100.
    EXPECT_STREQ(Cvar_String("viewsize"), "110");
    Scr_ComputeViewRect();
    EXPECT_STREQ(Cvar_String("viewsize"), "100");
    Cmd_ExecuteLine("sizedown");
    EXPECT_STREQ(Cvar_String("viewsize"), "90");

    // 55% of 480 is 264; of 200 rows it is 110 (kept even), of 300 columns 165 -> 160.
    video.width = 300;
    video.height = 200;
    Cvar_SetString("viewsize", "55");
    Scr_ComputeViewRect();
    EXPECT_EQ(scr_state.view_rect.width, 160);
    EXPECT_EQ(scr_state.view_rect.height, 110);
    EXPECT_EQ(scr_state.view_rect.x, 70);
    EXPECT_EQ(scr_state.view_rect.y, 45);
}

TEST_F(ScreenFrame, BorderTilesCoverTheDirtyAreaOutsideTheViewForThreeFrames) {
    Cvar_SetString("viewsize", "40");
    Scr_ComputeViewRect();
    Scr_MarkAllDirty();
    // The view is 256 x 192 at (192, 144), which leaves four strips that do not overlap: 144 rows
    // above it, 144 rows from 144 + 192 = 336 down, and beside it 192 columns from 0 and from 192
    // + 256 = 448.
    const Lines tiles = {"DrawTiles 0 0 640 144 /pics/backtile.tga", "DrawTiles 0 336 640 144 /pics/backtile.tga",
                         "DrawTiles 0 144 192 192 /pics/backtile.tga",
                         "DrawTiles 448 144 192 192 /pics/backtile.tga"};
    // The dirty area of this frame and of the two before it is cleared.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        TakeLog();
        Scr_FillBorderTiles();
        EXPECT_EQ(TakeLog(), tiles);
    }
    Scr_FillBorderTiles();
    EXPECT_TRUE(TakeLog().empty());

    // The dropped console covers the top half.
    scr_state.con_current = 0.5f;
    // At half drop the console hides rows 0 to 239. The strip above the view is gone with them,
    // and the side strips start at 240 with 336 - 240 = 96 rows left.
    Scr_MarkAllDirty();
    Scr_FillBorderTiles();
    EXPECT_EQ(TakeLog(), (Lines{"DrawTiles 0 336 640 144 /pics/backtile.tga",
                                "DrawTiles 0 240 192 96 /pics/backtile.tga",
                                "DrawTiles 448 240 192 96 /pics/backtile.tga"}));

    // A full view, a full console or scr_drawall at full size: nothing.
    scr_state.con_current = 1.0f;
    Scr_MarkAllDirty();
    Scr_FillBorderTiles();
    scr_state.con_current = 0;
    Cvar_SetString("viewsize", "100");
    Cvar_SetString("scr_drawall", "1");
    Scr_FillBorderTiles();
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(ScreenFrame, StereoDrawsTwoFramesWithTheSeparationClamped) {
    MakeActive();
    Cvar_SetString("cl_stereo", "1");
    Cvar_SetString("cl_stereo_separation", "2");
    const Lines log = Frame();
    EXPECT_STREQ(Cvar_String("cl_stereo_separation"), "1");
    // Each eye is moved by half the separation, so the clamped 1 gives -0.5 and 0.5, where the raw
    // 2 would give -1 and 1. Both views share one EndDisplayFrame.
    EXPECT_EQ(Only(log, {"BeginDisplayFrame", "EndDisplayFrame"}),
              (Lines{"BeginDisplayFrame -0.5", "BeginDisplayFrame 0.5", "EndDisplayFrame"}));
    EXPECT_EQ(Count(log, "RenderScene"), 2);

    Cvar_SetString("cl_stereo_separation", "-1");
    Frame();
    EXPECT_STREQ(Cvar_String("cl_stereo_separation"), "0");
}

TEST_F(ScreenFrame, ConsoleLayerFollowsTheConnectionState) {
    struct Case {
        const char* name;
        CONNECTION_STATE state;
        int prepared;
        float drop;
        Lines expected;
    };
    // The picture's top is at (drop - 1) x 480, so a drop of 0.25 gives -360. The drop counts only
    // once the client is active and the level prepared; in the first four rows it is 0 and the
    // console still fills the screen or half of it.
    const Case cases[] = {
        {"disconnected: whole screen", CONN_DISCONNECTED, 0, 0, {"DrawPicStretched 0 0 640 480 /pics/conback.tga"}},
        {"connecting: whole screen", CONN_CONNECTING, 0, 0, {"DrawPicStretched 0 0 640 480 /pics/conback.tga"}},
        {"connected: half and a black lower half",
         CONN_CONNECTED,
         0,
         0,
         {"DrawPicStretched 0 -240 640 480 /pics/conback.tga", "FillRect 0 240 640 240 0"}},
        {"active, level not ready", CONN_ACTIVE, 0, 0,
         {"DrawPicStretched 0 -240 640 480 /pics/conback.tga", "FillRect 0 240 640 240 0"}},
        {"active, console a quarter down", CONN_ACTIVE, 1, 0.25f,
         {"DrawPicStretched 0 -360 640 480 /pics/conback.tga"}},
        {"active, console up", CONN_ACTIVE, 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cls.state = c.state;
        cl.refresh_prepared = c.prepared;
        scr_state.con_current = c.drop;
        TakeLog();
        Scr_DrawConsoleLayer();
        EXPECT_EQ(Only(TakeLog(), {"DrawPicStretched", "FillRect"}), c.expected);
    }
}

// A still picture level waits while the console has the keys: the frame is
// the console alone, the still's time runs out unseen and neither the main
// menu nor the credits open over the console. With the keys in the game
// the still runs (and ends in its menus).
TEST_F(ScreenFrame, AStillWaitsUnderTheConsole) {
    // Static, because the lambdas below capture nothing and can still reach them. The fields of
    // Case with the same names hold the counts each row expects.
    static int main_menus, credits;
    const CinematicUpcalls saved = cin_upcalls;
    cin_upcalls.open_main_menu = [] { ++main_menus; };
    cin_upcalls.open_credits = [] { ++credits; };
    struct Case {
        const char* still;
        int left_ms;   // of the still's nine seconds
        KEY_DEST keys;
        int main_menus, credits;
        bool picture;
    };
    // The last three rows repeat the stills and times of the first three with the keys in the
    // game, which shows that the same stills do open their menus or draw their picture when
    // nothing holds them.
    const Case cases[] = {
        {"/pics/credits.tga", 8000, KEYDEST_CONSOLE, 0, 0, false},
        {"/pics/end.tga", -1, KEYDEST_CONSOLE, 0, 0, false},
        {"/pics/end.tga", 4000, KEYDEST_CONSOLE, 0, 0, false},
        {"/pics/credits.tga", 8000, KEYDEST_GAME, 1, 1, false},
        {"/pics/end.tga", -1, KEYDEST_GAME, 1, 0, false},
        {"/pics/end.tga", 4000, KEYDEST_GAME, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.still) + " left " + std::to_string(c.left_ms) +
                     (c.keys == KEYDEST_CONSOLE ? " under the console" : " in the game"));
        main_menus = credits = 0;
        cls.state = CONN_CONNECTED;
        cls.key_dest = c.keys;
        cls.real_time = 500000;
        // This is the moment the still ends: with real_time at 500000, 4000 left gives 504000, and
        // -1 gives 499999, which is already past.
        cl.cinematic_time = cls.real_time + c.left_ms;
        if (cl.cinematic_time <= 0) cl.cinematic_time = 1;
        cin.is_video = 0;
        cin.frame = -1;
        snprintf(cin.still_name, sizeof cin.still_name, "%s", c.still);
        // Half down in every row, so with the keys in the game the console is missing because of
        // the keys and not because it is up.
        scr_state.con_current = 0.5f;
        const Lines log = Frame();
        EXPECT_EQ(main_menus, c.main_menus);
        EXPECT_EQ(credits, c.credits);
        EXPECT_EQ(Find(log, std::string("DrawPicStretched 0 0 640 480 ") + c.still) >= 0, c.picture);
        // The console is drawn exactly when it has the keys.
        EXPECT_EQ(Find(log, "DrawPicStretched 0 -240 640 480 /pics/conback.tga") >= 0, c.keys == KEYDEST_CONSOLE);
    }
    cin_upcalls = saved;
    cl.cinematic_time = 0;
    cin.still_name[0] = 0;
}

TEST_F(ScreenFrame, ConsoleSlidesAtItsSpeedAndStopsAtItsTarget) {
    cls.frame_time = 0.1f;
    cls.key_dest = KEYDEST_CONSOLE;
    // A step of 0.1 seconds moves the console by 0.3 of the screen. The second step would reach
    // 0.6 and is stopped at the target 0.5; on the way up 0.5 - 0.3 leaves 0.2, and the last step
    // is stopped at 0 instead of -0.1.
    Scr_RunConsoleSlide();
    EXPECT_FLOAT_EQ(scr_state.con_current, 0.3f);
    Scr_RunConsoleSlide();
    EXPECT_FLOAT_EQ(scr_state.con_current, 0.5f);
    cls.key_dest = KEYDEST_GAME;
    Scr_RunConsoleSlide();
    EXPECT_FLOAT_EQ(scr_state.con_current, 0.2f);
    Scr_RunConsoleSlide();
    EXPECT_FLOAT_EQ(scr_state.con_current, 0.0f);
    EXPECT_FLOAT_EQ(scr_state.con_target, 0.0f);
}

TEST_F(ScreenFrame, LagAndPausedIcons) {
    MakeActive();
    Cvar_SetString("viewsize", "50");
    Scr_ComputeViewRect();   // 320 x 240 at (160, 120)
    cls.channel.outgoing_sequence = 100;
    cls.channel.incoming_acknowledged = 38;   // 62 behind
    Scr_DrawLagIcon();
    EXPECT_TRUE(TakeLog().empty());
    // Now 100 - 37 = 63 behind, the first gap that shows the icon. Its place is counted from the
    // view's corner, not the screen's: 160 + 64 = 224 across and 120 down.
    cls.channel.incoming_acknowledged = 37;
    Scr_DrawLagIcon();
    EXPECT_EQ(TakeLog(), (Lines{"DrawPic 224 120 /pics/net.tga"}));

    Scr_DrawPausedIcon();
    EXPECT_TRUE(TakeLog().empty());
    Cvar_FindOrCreate("paused", "0", 0);
    Cvar_SetString("paused", "1");
    Scr_DrawPausedIcon();
    EXPECT_EQ(Only(TakeLog(), {"DrawPic "}), (Lines{"DrawPic 304 248 /pics/pause.tga"}));
    Cvar_SetString("scr_showpause", "0");
    Scr_DrawPausedIcon();
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(ScreenFrame, TimeRefreshRendersTheViewTurningAFullCircle) {
    Cmd_ExecuteLine("timerefresh");
    EXPECT_TRUE(TakeLog().empty());   // only while active
    MakeActive();
    Cmd_ExecuteLine("timerefresh");
    Lines log = TakeLog();
    EXPECT_EQ(Count(log, "RenderScene"), SCR_TIMEREFRESH_RENDERS);
    EXPECT_EQ(Count(log, "BeginDisplayFrame"), SCR_TIMEREFRESH_RENDERS);
    // 128 steps of 2.8125 degrees make 360. The first render is at 0, so the last is at 127 steps,
    // 357.1875 degrees.
    EXPECT_FLOAT_EQ(cl_view.def.view_angles[1], 127 * 2.8125f);
    // With an argument all the renders go into one display frame; without one each render had its
    // own.
    Cmd_ExecuteLine("timerefresh one");
    log = TakeLog();
    EXPECT_EQ(Count(log, "RenderScene"), SCR_TIMEREFRESH_RENDERS);
    EXPECT_EQ(Count(log, "BeginDisplayFrame"), 1);
    EXPECT_EQ(Count(log, "EndDisplayFrame"), 1);
    EXPECT_NE(TakeConsole().find(" seconds ("), std::string::npos);
}

TEST_F(ScreenFrame, SkyAndHudCommands) {
    TakeConsole();
    Cmd_ExecuteLine("sky");
    EXPECT_EQ(TakeConsole(), "Usage: sky <basename>\n");
    Cmd_ExecuteLine("sky night");
    // The log was not emptied after the bare "sky", so this also shows that the usage message came
    // without a call to the renderer.
    EXPECT_EQ(TakeLog(), (Lines{"SetSkyName night"}));

    // svc_hud cycles the HUD level 2, 0, 1, 2.
    std::string seen;
    for (int i = 0; i < 3; ++i) {
        Scr_StepHud();
        seen += Cvar_String("scr_hud");
    }
    EXPECT_EQ(seen, "012");
}

}  // namespace
