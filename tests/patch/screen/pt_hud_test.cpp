// The HUD of a bound engine: the layout tokens the library reads (coloured
// player entries, the vertical step, picture alpha, status pictures) with
// their bad input, the scaled screen around the status bar and layouts, the
// moved places, and the net graph over its larger ring.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>
#include <string>

#include "engine/client/screen/scr.h"
#include "engine/client/screen/scr_hud.h"
#include "engine/client/screen/scr_inventory.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/foundation/seams.h"
#include "patch/screen/pt_crosshair.h"
#include "patch/screen/pt_hud.h"
#include "patch/screen/screen_testing.h"
#include "patch/screen/pt_hud_screen.h"
#include "pt_screen_fixture.h"

namespace {

using screen_fixture::ScreenTest;

TEST(HudText, PlayerNamesAndEntryLines) {
    struct Case {
        const char* row;
        int player;
        const char* name;
    };
    const Case cases[] = {
        {"Bob\\male/thug", 3, "Bob"},
        {"Averyveryverylongname\\m/x", 3, "Averyveryvery"},   // at most 13
        {"Bob\\male/thug", 256, "(unknown)"},
        {"Bob\\male/thug", -1, "(unknown)"},
        {"NoBackslash", 3, "(unknown)"},
        {"", 3, "(unknown)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        char name[PT_HUD_NAME + 1];
        Patch_HudPlayerName(c.row, 64, c.player, name, sizeof name);
        EXPECT_STREQ(name, c.name);
    }
    // A row with no terminator is read only within its size.
    const char unterminated[8] = {'A', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    char name[PT_HUD_NAME + 1];
    Patch_HudPlayerName(unterminated, sizeof unterminated, 1, name, sizeof name);
    EXPECT_STREQ(name, "(unknown)");

    char line[PT_HUD_NAME + PT_HUD_TEXT + 1];
    Patch_HudEntryLine("Bob", "ready", line, sizeof line);
    EXPECT_STREQ(line, "Bob          ready");
    const std::string long_text(1000, 'x');
    Patch_HudEntryLine("Bob", long_text.c_str(), line, sizeof line);
    EXPECT_EQ(std::string(line).size(), size_t(PT_HUD_NAME + PT_HUD_TEXT - 1));

    float rgb[3] = {};
    EXPECT_TRUE(Patch_HudDigitColour("909", rgb));
    EXPECT_FLOAT_EQ(rgb[0], 0.9f);
    EXPECT_FLOAT_EQ(rgb[1], 0);
    EXPECT_FLOAT_EQ(rgb[2], 0.9f);
    for (const char* bad : {"90", "9090", "9a9", ""}) EXPECT_FALSE(Patch_HudDigitColour(bad, rgb)) << bad;
}

TEST(HudGraph, IndexAndBarHeight) {
    EXPECT_EQ(Patch_GraphIndex(0, 10, 1920, 4096), (10 - 1920 + 4096) % 4096);
    EXPECT_EQ(Patch_GraphIndex(1919, 10, 1920, 4096), 9);
    EXPECT_EQ(Patch_GraphIndex(0, 0, 9000, 4096), (9000 / 4096 + 1) * 4096 - 9000);   // never negative
    EXPECT_EQ(Patch_GraphIndex(5, 5, 5, 0), 0);
    EXPECT_EQ(Patch_GraphBarHeight(1000, 1, 0, 32), 32);   // a dropped packet fills the graph
    EXPECT_EQ(Patch_GraphBarHeight(10, 0.5f, 2, 32), 7);
    EXPECT_EQ(Patch_GraphBarHeight(-50, 1, 0, 32), 0);
    EXPECT_EQ(Patch_GraphBarHeight(std::numeric_limits<float>::quiet_NaN(), 1, 0, 32), 0);
    EXPECT_EQ(Patch_GraphBarHeight(5, 1, 0, 0), 0);
}

TEST(HudScreenText, CentrePrintLinesAreCentredFromAThirdOfTheHeight) {
    struct Case {
        const char* what;
        std::string text;
        int width, height;
        std::vector<PtCenterLine> lines;   // start, length, x, y
    };
    const Case cases[] = {
        {"two lines", "Hi\nthere", 1493, 840, {{0, 2, 736, 244}, {3, 5, 721, 262}}},
        {"an empty text is one empty line", "", 640, 480, {{0, 0, 320, 142}}},
        {"a line past 40 characters is cut there", std::string(50, 'x') + "\nok", 1024, 768,
         {{0, 40, 312, 220}, {51, 2, 502, 238}}},
        {"many lines start at the top", std::string(30, '\n'), 640, 480,
         {{0, 0, 320, 0}, {1, 0, 320, 18}}},   // (the first two of 31)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtCenterLine out[PT_CENTER_LINES];
        const int n = Patch_CenterLines(c.text.c_str(), c.text.size() + 1, c.width, c.height, out, PT_CENTER_LINES);
        ASSERT_GE(n, int(c.lines.size()));
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(out[i].start, c.lines[i].start) << i;
            EXPECT_EQ(out[i].length, c.lines[i].length) << i;
            EXPECT_EQ(out[i].x, c.lines[i].x) << i;
            EXPECT_EQ(out[i].y, c.lines[i].y) << i;
        }
    }
    // A text without a terminator is read only within its size; lines past
    // the table are dropped.
    const char unterminated[6] = {'a', 'b', '\n', 'c', 'd', 'e'};
    PtCenterLine out[PT_CENTER_LINES];
    ASSERT_EQ(Patch_CenterLines(unterminated, sizeof unterminated, 640, 480, out, PT_CENTER_LINES), 2);
    EXPECT_EQ(out[1].length, 3);
    const std::string flood(1000, '\n');
    EXPECT_EQ(Patch_CenterLines(flood.c_str(), flood.size() + 1, 640, 480, out, PT_CENTER_LINES), PT_CENTER_LINES);
}

TEST(HudScreenText, InventoryScaleViewRectsAndTheSpeedsLine) {
    struct Scale {
        int width, height;
        float scale;
    };
    for (const Scale& c : {Scale{1024, 768, 600.0f / 768}, Scale{800, 600, 0}, Scale{640, 480, 0},
                           Scale{1920, 601, 600.0f / 601}, Scale{601, 2000, 600.0f / 601}, Scale{0, 0, 0}})
        EXPECT_FLOAT_EQ(Patch_InventoryScale(c.width, c.height), c.scale) << c.width << "x" << c.height;
    EXPECT_EQ(Patch_InventoryRow(76), 74);
    EXPECT_EQ(Patch_InventoryRow(0), -40);

    // The portrait: half the width, 40 and 0.16 of the height across, the
    // full height, 45 degrees high.
    const PtViewRect p = Patch_PortraitRect(3, 4, 1024, 768);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
    EXPECT_EQ(p.width, 674);
    EXPECT_EQ(p.height, 768);
    EXPECT_FLOAT_EQ(p.fov_y, 45);
    EXPECT_NEAR(p.fov_x, 39.954f, 0.001f);
    EXPECT_EQ(Patch_PortraitRect(0, 0, 0, 768).width, 0);   // no screen, no view
    // Back to real pixels: 1400 of a 0.7778 screen is 1800, to the nearest.
    const PtViewRect real = Patch_RealRect(PtViewRect{1400, 28, 32, 32, 40, 40}, 840.0f / 1080);
    EXPECT_EQ(real.x, 1800);
    EXPECT_EQ(real.y, 36);
    EXPECT_EQ(real.width, 41);
    EXPECT_EQ(Patch_RealRect(PtViewRect{5, 6, 7, 8, 1, 2}, 0).x, 5);

    char line[128];
    struct Speeds {
        int all;
        const char* text;
    };
    for (const Speeds& c : {Speeds{10, "all: 10 sv:  2 gm:  3 cl:  4 rf:  1\n"}, Speeds{0, ""}, Speeds{-1, ""}}) {
        Patch_HostSpeedsLine(c.all, 2, 3, 4, 1, line, sizeof line);
        EXPECT_STREQ(line, c.text) << c.all;
    }
}

// The renderer-speeds line: the renderer's counts of the scene it drew
// when it wrote any, else the view's own with no effects; particles count
// both lists; bad counts never print below 0 for the frame's entities.
TEST(HudScreenText, TheRendererSpeedsLine) {
    RefDefinition view{};
    view.entity_count = 3;
    view.light_count = 2;
    view.particle_count = 40;
    view.weather_count = 60;
    RefPatchRecord drawn{};
    drawn.counters = RefPatchCounters{1, 5, 4, 120, 17};
    RefPatchRecord none{};
    struct Case {
        const RefPatchRecord* renderer;
        int frame_entities;
        const char* line;
    };
    const Case cases[] = {
        {&drawn, 9, "ent:5  lt:4  part:120  sprt:17  fent:9\n"},
        {&none, 9, "ent:3  lt:2  part:100  sprt:0  fent:9\n"},   // no scene drawn yet
        {nullptr, 0, "ent:3  lt:2  part:100  sprt:0  fent:0\n"},
        {nullptr, -4, "ent:3  lt:2  part:100  sprt:0  fent:0\n"},
    };
    for (const Case& c : cases) {
        char line[128];
        Patch_RenderSpeedsLine(Patch_RenderCounts(view, c.renderer, c.frame_entities), line, sizeof line);
        EXPECT_STREQ(line, c.line);
    }
    char tiny[8];
    Patch_RenderSpeedsLine(PtRenderCounts{1, 2, 3, 4, 5}, tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "ent:1  ");
}

class HudBound : public ScreenTest {
protected:
    // Runs one token with the rest of the program as its arguments.
    int Token(const char* token, const char* args, int* x, int* y) {
        const char* text = args;
        return engine_patch_record.screen.layout_token(token, &text, x, y);
    }
};

TEST_F(HudBound, LayoutTokensAndTheirBadInput) {
    Bind(1024, 768);
    Str_Copy(cl.config_strings[CONFIG_PLAYERSKINS + 3], "Bob\\male/thug", CONFIGSTRING_SIZE);
    int x = 20, y = 40;
    engine_patch_record.screen.layout_begin();
    ASSERT_TRUE(Token("yi", " 12", &x, &y));
    ASSERT_TRUE(Token("dt", " 909 3 ready", &x, &y));
    std::string drawn = Take();
    EXPECT_EQ(drawn.substr(0, drawn.find('\n')), "char 20 40 B 0.90 0.00 0.90");
    EXPECT_NE(drawn.find("char 150 40 r 0.90 0.00 0.90"), std::string::npos) << drawn;   // after 13 places
    EXPECT_EQ(y, 52);
    ASSERT_TRUE(Token("dt", " 999 400 \"gone away\"", &x, &y));
    drawn = Take();
    EXPECT_EQ(drawn.substr(0, drawn.find('\n')), "char 20 52 ( 0.90 0.90 0.90");
    EXPECT_NE(drawn.find("char 150 52 g"), std::string::npos) << drawn;
    ASSERT_TRUE(Token("dt", " 999 -7 x", &x, &y));
    EXPECT_NE(Take().find("char 30 64 u"), std::string::npos);

    // Picture alpha and status pictures.
    cl.frame.player_state.stats[10] = 5;
    Str_Copy(cl.config_strings[CONFIG_IMAGES + 5], "ch2", CONFIGSTRING_SIZE);
    ASSERT_TRUE(Token("pica", " 50", &x, &y));
    ASSERT_TRUE(Token("pic", " 10", &x, &y));
    EXPECT_EQ(Take(), "pica 20 76 16 16 ch2 0.50\n");
    struct Bad {
        const char* what;
        const char* token;
        const char* args;
        int stat_value;
    };
    const Bad bad[] = {
        {"status number below 8", "pic", " 7", 5},
        {"status number past 31", "pic", " 32", 5},
        {"a negative picture", "pic", " 10", -1},
        {"a picture past the table", "pic", " 10", 256},
        {"an empty name", "pic", " 10", 6},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        cl.frame.player_state.stats[10] = int16_t(b.stat_value);
        EXPECT_TRUE(Token(b.token, b.args, &x, &y));
        EXPECT_EQ(Take(), "");
    }
    // Alphas are held to 0..1; a new program starts opaque.
    cl.frame.player_state.stats[10] = 5;
    for (const auto& c : {std::pair{"250", 1.0f}, std::pair{"-40", 0.0f}, std::pair{"abc", 0.0f}}) {
        EXPECT_TRUE(Token("pica", c.first, &x, &y));
        EXPECT_FLOAT_EQ(Patch_Hud_Layout().alpha, c.second) << c.first;
    }
    engine_patch_record.screen.layout_begin();
    EXPECT_FLOAT_EQ(Patch_Hud_Layout().alpha, 1);
    EXPECT_EQ(Patch_Hud_Layout().step, 0);
    // The engine's own tokens are left to it.
    EXPECT_FALSE(Token("xv", " 10", &x, &y));
}

TEST_F(HudBound, StatusBarAndLayoutsAreDrawnInTheirScale) {
    Bind(1920, 1080);
    PatchScreenSlots& s = engine_patch_record.screen;
    ASSERT_TRUE(s.scaled_begin(PATCH_SCALED_STATUS_BAR, nullptr));
    EXPECT_EQ(video.width, 1493);
    EXPECT_EQ(video.height, 840);
    s.scaled_end();
    EXPECT_EQ(video.width, 1920);
    EXPECT_EQ(video.height, 1080);
    EXPECT_EQ(Take(), "2d 1493 840\n2d 0 0\n");
    // A layout beginning "hud " takes the HUD scale, others the 2-D scale
    // (equal here), and the centre print the 2-D scale.
    for (int kind : {PATCH_SCALED_LAYOUT, PATCH_SCALED_CENTER}) {
        ASSERT_TRUE(s.scaled_begin(kind, "xv 0 yv 0"));
        EXPECT_EQ(video.width, 1493);
        s.scaled_end();
    }
    // On a screen up to 1280 across only the HUD is scaled.
    video.width = 1024;
    video.height = 768;
    s.update_screen();
    Take();
    EXPECT_FALSE(s.scaled_begin(PATCH_SCALED_CENTER, nullptr));
    EXPECT_FALSE(s.scaled_begin(PATCH_SCALED_LAYOUT, "xv 0"));
    ASSERT_TRUE(s.scaled_begin(PATCH_SCALED_LAYOUT, "hud xv 0"));
    EXPECT_EQ(video.height, 684);
    s.scaled_end();
    EXPECT_EQ(Take(), "2d 912 684\n2d 0 0\n");
    // The end without a begin changes nothing.
    s.scaled_end();
    EXPECT_EQ(video.width, 1024);
    EXPECT_EQ(Take(), "");
}

TEST_F(HudBound, TheStatusDisplaysPlacesMoveWithTheScreen) {
    Cvar_SetString("hudsize", "0");
    Bind(1024, 768);
    PatchScreenSlots& s = engine_patch_record.screen;
    EXPECT_FLOAT_EQ(s.hud_place(PATCH_HUD_RIGHT_NUMBER_X, 570) * 1024 / 640, 940);
    EXPECT_FLOAT_EQ(s.hud_place(PATCH_HUD_BOTTOM_Y1, 448) * 768 / 480, 708);
    EXPECT_FLOAT_EQ(s.hud_place(PATCH_HUD_TEAM_SCORE_INSET, 117), 120);
    EXPECT_FLOAT_EQ(s.hud_place(99, 448), 448);   // not a place: the engine's value
    EXPECT_FLOAT_EQ(s.hud_place(-1, 6), 6);
    // The money picture beside a 2-digit counter.
    EXPECT_FLOAT_EQ(s.hud_column(42, 48), (3 * 16 - 48) * 640.0f / 1024 + 587.5f);
}

TEST_F(HudBound, TheNetGraphFillsItsHeightForDroppedPacketsOverTheLargerRing) {
    Bind(1024, 768);
    EXPECT_EQ(engine_patch_record.screen.graph_samples, 4096);
    const uint32_t before = scr_graph.counter;
    cls.channel.dropped = 2;
    cl.suppress_count = 1;
    ASSERT_TRUE(engine_patch_record.screen.feed_net_graph());
    ASSERT_EQ(scr_graph.counter, before + 4);
    EXPECT_EQ(scr_graph.samples[before % 4096].value, 1000);
    EXPECT_EQ(scr_graph.samples[(before + 2) % 4096].value, 1000);
    EXPECT_EQ(scr_graph.samples[(before + 3) % 4096].colour, 208);
    // An absurd drop count costs no more than the ring.
    cls.channel.dropped = 1 << 30;
    cl.suppress_count = 0;
    engine_patch_record.screen.feed_net_graph();
    EXPECT_EQ(scr_graph.counter, before + 4 + 4096 + 1);

    Cvar_SetString("graphheight", "32");
    Cvar_SetString("graphalpha", "0.5");
    video.width = 4;
    ASSERT_TRUE(engine_patch_record.screen.draw_graph());
    const std::string drawn = Take();
    EXPECT_EQ(drawn.substr(0, drawn.find('\n')), "rgba 0 736 4 32 0.500");
    EXPECT_NE(drawn.find("fill 0 736 1 32 64"), std::string::npos) << drawn;   // dropped: full height
}

long DemoPlaying(long*) { return 0; }

// Through the engine's feed: the ping sample while the local server plays a
// demo is 0 (latency otherwise, here 300 ms / 15); with debuggraph the
// frame's time x 300 in colour 231 takes the network's samples' place.
TEST_F(HudBound, TheNetGraphShowsNoPingDuringADemoAndTheFrameTimeWithDebuggraph) {
    Bind(1024, 768);
    const auto initialized = scr_state.initialized;
    scr_state.initialized = true;
    cls.channel.dropped = 0;
    cl.suppress_count = 0;
    Cvar_SetString("net_noidle", "1");
    cls.real_time = 1000;
    cl.cmd_time[cls.channel.incoming_acknowledged & CMD_MASK] = 700;
    struct Case {
        const char* what;
        bool demo;
        const char* debuggraph;
        float value;
        int colour;
    };
    const Case cases[] = {
        {"playing", false, "0", 20, 208},
        {"demo", true, "0", 0, 208},
        {"debuggraph", false, "1", 15, 231},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_patch_record.services.SV_DemoTell = c.demo ? DemoPlaying : nullptr;
        Cvar_SetString("debuggraph", c.debuggraph);
        cls.frame_time = 0.05f;
        const uint32_t before = scr_graph.counter;
        Scr_FeedNetGraph();
        ASSERT_EQ(scr_graph.counter, before + 1);
        EXPECT_FLOAT_EQ(scr_graph.samples[before % 4096].value, c.value);
        EXPECT_EQ(scr_graph.samples[before % 4096].colour, c.colour);
    }
    engine_patch_record.services.SV_DemoTell = nullptr;
    Cvar_SetString("debuggraph", "0");
    scr_state.initialized = initialized;
}

// The team scores through the engine's interpreter: 120 pixels from the
// right edge with the library (the engine's 117 otherwise).
TEST_F(HudBound, TeamScoresStandFurtherFromTheRightEdge) {
    const RefExports saved_ref = ref;
    ref = calls_.ref;
    const CONNECTION_STATE saved_state = cls.state;
    cls.state = CONN_ACTIVE;
    cl.refresh_prepared = true;
    for (auto& v : cl.frame.player_state.stats) v = 0;
    cl.frame.player_state.stats[26] = 5;
    cl.frame.player_state.stats[27] = 7;
    Cvar_SetString("hudsize", "0");
    struct Case {
        bool bind;
        int x;   // of the one-digit score: 68 right of the field's start with 16-pixel digits
    };
    for (const Case c : {Case{false, 1024 - 117 + 68}, Case{true, 1024 - 120 + 68}}) {
        SCOPED_TRACE(c.bind ? "library" : "engine");
        if (c.bind) Bind(1024, 768);
        video.width = 1024;
        video.height = 768;
        Take();
        Scr_RunLayoutProgram("teams", 2);
        const std::string drawn = Take();
        EXPECT_NE(drawn.find("scaled " + std::to_string(c.x) + " "), std::string::npos) << drawn;
    }
    cls.state = saved_state;
    ref = saved_ref;
}

// The layout's string tokens go through the engine's three string drawers:
// the engine draws 8-pixel console characters (the second kind with the
// high bit flipped) and coloured ones at scale 1; with the library the first
// two take its scaled font in their two colours, upper-case, and the
// coloured one its quads of 22 pixels.
void PlainChar(int x, int y, int c) { screen_fixture::Add("plain %d %d %d", x, y, c); }
void SizedChar(int x, int y, int c, const float* rgb, float w, float) {
    screen_fixture::Add("char %d %d %d %.2f %.2f %.2f %.3f", x, y, c, double(rgb[0]), double(rgb[1]), double(rgb[2]),
                        double(w));
}

TEST_F(HudBound, TheEnginesStringDrawersTakeTheLibrarysTextDrawer) {
    const RefExports saved_ref = ref;
    calls_.ref.DrawChar = PlainChar;
    calls_.ref.DrawCharScaled = SizedChar;
    ref = calls_.ref;
    const CONNECTION_STATE saved_state = cls.state;
    cls.state = CONN_ACTIVE;
    cl.refresh_prepared = true;
    Cvar_SetString("hudsize", "0");
    struct Case {
        bool bind;
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        {false,
         {"plain 10 20 97\nplain 18 20 125\n", "plain 10 40 200\nplain 18 40 233\n",
          "char 10 60 111 0.10 0.10 0.10 1.000\nchar 20 60 107 0.10 0.10 0.10 1.000\n"}},
        {true,
         // Upper-cased: the e with an acute accent ('}') at its capital's cell.
         {"char 10 20 65 0.77 0.70 0.62 1.625\nchar 18 20 15 0.77 0.70 0.62 1.625\n",
          "char 10 40 72 0.90 0.90 0.90 1.625\nchar 18 40 73 0.90 0.90 0.90 1.625\n",
          "char 10 60 111 0.10 0.10 0.10 1.250\nchar 20 60 107 0.10 0.10 0.10 1.250\n"}},   // as wide as the 10-pixel step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bind ? "library" : "engine");
        if (c.bind) Bind(1024, 768);
        video.width = 1024;
        video.height = 768;
        Take();
        Scr_RunLayoutProgram("xl 10 yt 20 string a}", 2);
        EXPECT_EQ(Take(), c.drawn[0]);
        Scr_RunLayoutProgram("xl 10 yt 40 string2 Hi", 2);
        EXPECT_EQ(Take(), c.drawn[1]);
        Scr_RunLayoutProgram("xl 10 yt 60 dmstr 222 ok", 2);
        EXPECT_EQ(Take(), c.drawn[2]);
    }
    cls.state = saved_state;
    ref = saved_ref;
}

// The pickup picture of "stat_string" with the cash beside it: the engine
// puts both at fixed places of its 640 x 480 layout; the library centres the
// picture (20 pixels further right beside cash), keeps it on the screen and
// draws the cash 52 pixels left of it, centred on its height, as faded as
// the picture. Digits and picture are 100 x 50 pictures here.
TEST_F(HudBound, ThePickupPictureIsCentredWithItsCashBeside) {
    const RefExports saved_ref = ref;
    ref = calls_.ref;
    const CONNECTION_STATE saved_state = cls.state;
    cls.state = CONN_ACTIVE;
    cl.refresh_prepared = true;
    Cvar_SetString("hudsize", "0");
    for (auto& v : cl.frame.player_state.stats) v = 0;
    cl.frame.player_state.stats[6] = 3;
    Str_Copy(cl.config_strings[CONFIG_IMAGES + 3], "/pics/w_pipe.tga", CONFIGSTRING_SIZE);
    struct Case {
        const char* what;
        bool bind;
        int cash;
        int pic_height;
        std::string picture;   // the picture's line
        int digit_y;           // of the cash digits (none without cash)
    };
    const Case cases[] = {
        {"engine", false, 25, 50, "pica 483 640 80 40 /pics/w_pipe.tga 0.50", 716},
        {"library with cash", true, 25, 50, "pica 492 640 80 40 /pics/w_pipe.tga 0.50", 641},
        {"library without cash", true, 0, 50, "pica 472 640 80 40 /pics/w_pipe.tga 0.50", 0},
        {"library, a picture taller than the screen", true, 25, 2000, "pica 513 0 38 768 /pics/w_pipe.tga 0.50",
         -366},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bind) Bind(1024, 768);
        video.width = 1024;
        video.height = 768;
        cl.frame.player_state.stats[0] = int16_t(c.cash);
        cl.frame.player_state.stats[17] = 128;
        calls_.pic_width = 100;
        calls_.pic_height = c.pic_height;
        Take();
        Scr_RunLayoutProgram("stat_string 5 6", 2);
        const std::string drawn = Take();
        EXPECT_EQ(drawn.substr(0, drawn.find('\n')), c.picture) << drawn;
        if (c.cash == 0) {
            EXPECT_EQ(drawn.find("scaled"), std::string::npos) << drawn;
            continue;
        }
        EXPECT_NE(drawn.find(" " + std::to_string(c.digit_y) + " /pics/"), std::string::npos) << drawn;
        EXPECT_EQ(drawn.find("tint 1.000 1.000 1.000 0.502") != std::string::npos, c.bind) << drawn;
    }
    cls.state = saved_state;
    ref = saved_ref;
}

TEST_F(HudBound, CentrePrintInventoryModelViewsAndMenuVeil) {
    Cvar_SetString("hudsize", "5");
    Bind(1920, 1080);
    PatchScreenSlots& s = engine_patch_record.screen;
    // The centre print stays off the console and is drawn in the 2-D scale
    // with 10 pixels a letter.
    EXPECT_TRUE(s.center_set("Hi\nthere"));
    Str_Copy(scr_state.center_text, "Hi\nthere", sizeof scr_state.center_text);
    ASSERT_TRUE(s.scaled_begin(PATCH_SCALED_CENTER, nullptr));
    Scr_DrawCenterText();
    s.scaled_end();
    EXPECT_EQ(Take(), "2d 1493 840\nchar 736 244 H\nchar 746 244 i\nchar 721 262 t\nchar 731 262 h\n"
                      "char 741 262 e\nchar 751 262 r\nchar 761 262 e\n2d 0 0\n");

    // A HUD model view inside the scaled status bar: placed in real pixels
    // with the projection stepped aside, drawn see-through.
    RefEntity ent{};
    ent.flags = 0x10410;
    RefDefinition icon{};
    icon.x = 1400;
    icon.y = 28;
    icon.width = icon.height = 32;
    icon.fov_x = icon.fov_y = 40;
    icon.entity_count = 1;
    icon.entities = &ent;
    ASSERT_TRUE(s.scaled_begin(PATCH_SCALED_STATUS_BAR, nullptr));
    EXPECT_TRUE(s.model_view(&icon, PATCH_MODEL_VIEW_ICON));
    s.scaled_end();
    EXPECT_EQ(Take(), "2d 1493 840\n2d 0 0\nscene 1800 36 41 41 fov 40.00 40.00 ents 1 alpha 0.50 flags 0x10030\n"
                      "2d 1493 840\n2d 0 0\n");
    EXPECT_EQ(ent.flags, 0x10410) << "the engine's entity is left as it was";
    // The portrait takes its own size; unscaled, nothing steps aside.
    RefDefinition portrait = icon;
    portrait.x = portrait.y = 0;
    EXPECT_TRUE(s.model_view(&portrait, PATCH_MODEL_VIEW_PORTRAIT));
    EXPECT_EQ(Take(), "scene 0 0 1172 1080 fov 48.41 45.00 ents 1 alpha 0.50 flags 0x10030\n");

    s.menu_backdrop();
    EXPECT_EQ(Take(), "rgba 0 0 1920 1080 0.750\n");

    // The inventory on a 1024 x 768 screen: 800 x 600, narrow lines half as
    // far apart again, a line's high bit in the other colour.
    video.width = 1024;
    video.height = 768;
    ASSERT_TRUE(s.scaled_begin(PATCH_SCALED_INVENTORY, nullptr));
    EXPECT_TRUE(s.inventory_line(100, 76, "a\xE2 c"));
    s.scaled_end();
    EXPECT_EQ(Take(), "2d 800 600\nchar 100 74 a 0.90 0.90 0.90\nchar 108 74 b 0.77 0.70 0.62\n"
                      "char 124 74 c 0.90 0.90 0.90\n2d 0 0\n");
    video.width = 800;
    video.height = 600;
    EXPECT_FALSE(s.scaled_begin(PATCH_SCALED_INVENTORY, nullptr)) << "600 high: not scaled";
}

std::string g_console;
void RecordConsole(const char* text) { g_console += text; }
void MenuChar(int x, int y, int c) { screen_fixture::Add("menu %d %d %c", x, y, c & 0x7F); }

// Through the engine's own routines: a centre print is echoed to the console
// only without the library, and the inventory's lines are drawn narrow, in
// its scaled screen, half as far apart again.
TEST_F(HudBound, TheEnginesCentrePrintAndInventoryTakeTheLibrarysDrawing) {
    const RefExports saved_ref = ref;
    ref = calls_.ref;
    ref.DrawCharMenu = MenuChar;
    const auto saved_console = Com_Seams().con_add_text;
    Com_Seams().con_add_text = RecordConsole;
    const bool saved_initialized = scr_state.initialized;
    ConsoleVariable* const saved_centertime = scr_vars.centertime;
    scr_state.initialized = true;
    scr_vars.centertime = Cvar_FindOrCreate("scr_centertime", "2.5", 0);
    Cvar_SetString("hudsize", "5");
    for (auto& v : cl.frame.player_state.stats) v = 0;
    for (auto& n : cl.inventory) n = 0;
    cl.inventory[3] = 7;
    cl.frame.player_state.stats[12] = 3;   // the selected item
    Str_Copy(cl.config_strings[CONFIG_ITEMS + 3], "Pipe", CONFIGSTRING_SIZE);
    struct Case {
        bool bind;
        bool echoed;
    };
    const Case cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bind ? "library" : "engine");
        if (c.bind) Bind(1024, 768);
        video.width = 1024;
        video.height = 768;
        g_console.clear();
        Scr_SetCenterText("Watch out");
        EXPECT_EQ(g_console.find("Watch out") != std::string::npos, c.echoed) << g_console;

        Take();
        const PatchScreenSlots& patch = engine_patch_record.screen;
        const bool scaled = patch.scaled_begin && patch.scaled_begin(PATCH_SCALED_INVENTORY, nullptr);
        EXPECT_EQ(scaled, c.bind);
        Scr_DrawInventoryScreen();
        if (scaled) patch.scaled_end();
        const std::string drawn = Take();
        // The list starts at ((width - 256) / 2) x 2, the first line 16 below
        // (height - 240) / 4; the count stands 9 characters in. Engine: 1024 x
        // 768 in 8-pixel menu letters; library: 800 x 600, rows at y x 1.5 - 40.
        EXPECT_NE(drawn.find(c.bind ? "pic 0 0 800 600 /pics/backround.tga" : "pic 0 0 1024 768 /pics/backround.tga"),
                  std::string::npos)
            << drawn;
        if (c.bind) {
            EXPECT_NE(drawn.find("char 616 119 7 0.90 0.90 0.90\nchar 632 119 P 0.90 0.90 0.90"), std::string::npos)
                << drawn;
            // The two header lines are rows of the same list: narrow, 12
            // pixels apart above the first line, the columns over theirs.
            EXPECT_NE(drawn.find("char 544 95 t 0.90 0.90 0.90\nchar 552 95 e 0.90 0.90 0.90"), std::string::npos)
                << drawn;
            EXPECT_NE(drawn.find("char 600 95 # 0.90 0.90 0.90"), std::string::npos) << drawn;
            EXPECT_NE(drawn.find("char 544 107 - 0.90 0.90 0.90"), std::string::npos) << drawn;
            EXPECT_EQ(drawn.find("menu "), std::string::npos) << "nothing left in the menu letters:\n" << drawn;
        } else {
            EXPECT_NE(drawn.find("menu 840 148 7\nmenu 848 148  \nmenu 856 148 P"), std::string::npos) << drawn;
            EXPECT_NE(drawn.find("menu 768 132 t\nmenu 776 132 e"), std::string::npos) << drawn;
            EXPECT_NE(drawn.find("menu 768 140 -"), std::string::npos) << drawn;
        }
    }
    scr_vars.centertime = saved_centertime;
    scr_state.initialized = saved_initialized;
    Com_Seams().con_add_text = saved_console;
    ref = saved_ref;
}

// A renderer that writes down what it drew, as the real ones do: the
// entities, lights, both particle lists and six live effects of its own.
void CountingScene(const RefDefinition* v) {
    RefPatchCounters& n = screen_fixture::g_calls->record.counters;
    ++n.scenes;
    n.entities = v->entity_count;
    n.lights = v->light_count;
    n.particles = v->particle_count + v->weather_count;
    n.effects = 6;
}

// cl_stats after each rendered view: the engine's three counts alone, or
// with the library the renderer's own counts, its live effects and the
// entities of the latest frame.
TEST_F(HudBound, TheRendererSpeedsLineAfterEachView) {
    const RefExports saved_ref = ref;
    const auto saved_console = Com_Seams().con_add_text;
    Com_Seams().con_add_text = RecordConsole;
    const CONNECTION_STATE saved_state = cls.state;
    View_Init();
    Cvar_SetString("crosshair", "0");
    Cvar_SetString("cl_stats", "1");
    calls_.ref.RenderScene = CountingScene;
    RefEntity entities[3] = {};
    SceneLight lights[2] = {};
    SceneParticle particles[5] = {}, weather[4] = {};
    struct Case {
        bool bind;
        const char* line;
    };
    for (const Case& c : {Case{false, "ent:3  lt:2  part:5\n"}, Case{true, "ent:3  lt:2  part:9  sprt:6  fent:7\n"}}) {
        SCOPED_TRACE(c.bind ? "library" : "engine");
        if (c.bind) Bind(1024, 768);
        ref = calls_.ref;
        cls.state = CONN_ACTIVE;
        cl.refresh_prepared = 1;
        cl.frame.valid = 0;   // the scene below is drawn as it stands
        cl.frame.entity_count = 7;
        RefDefinition& d = cl_view.def;
        d = RefDefinition{};
        d.width = 640;
        d.height = 480;
        d.entity_count = 3;
        d.entities = entities;
        d.light_count = 2;
        d.lights = lights;
        d.particle_count = 5;
        d.particles = particles;
        d.weather_count = 4;
        d.weather = weather;
        g_console.clear();
        View_RenderFrame(0);
        EXPECT_EQ(g_console, c.line);
        // Off: no line at all.
        Cvar_SetString("cl_stats", "0");
        g_console.clear();
        View_RenderFrame(0);
        EXPECT_EQ(g_console, "");
        Cvar_SetString("cl_stats", "1");
    }
    Cvar_SetString("cl_stats", "0");
    cl_view.def = RefDefinition{};
    cls.state = saved_state;
    Com_Seams().con_add_text = saved_console;
    ref = saved_ref;
}

// The view rectangle keeps its exact size with the library; the engine
// snaps it to 8 pixels across and 2 down.
TEST_F(HudBound, TheViewRectangleIsNotSnappedWithTheLibrary) {
    ConsoleVariable* const saved_viewsize = scr_vars.viewsize;
    scr_vars.viewsize = Cvar_FindOrCreate("viewsize", "100", 0);
    Cvar_SetString("viewsize", "90");
    struct Case {
        bool bind;
        int x, y, width, height;
    };
    for (const Case c : {Case{false, 52, 39, 920, 690}, Case{true, 51, 38, 921, 691}}) {
        SCOPED_TRACE(c.bind ? "library" : "engine");
        if (c.bind) Bind(1024, 768);
        video.width = 1024;
        video.height = 768;
        Scr_ComputeViewRect();
        const ScreenRect& v = scr_state.view_rect;
        EXPECT_EQ(v.x, c.x);
        EXPECT_EQ(v.y, c.y);
        EXPECT_EQ(v.width, c.width);
        EXPECT_EQ(v.height, c.height);
    }
    Cvar_SetString("viewsize", "100");
    scr_vars.viewsize = saved_viewsize;
}

}  // namespace
