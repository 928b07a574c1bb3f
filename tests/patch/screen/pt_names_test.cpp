// The name of the player under the crosshair: the search rules (distance,
// cone, box middle, team letter, the cash program's rewrite, where and how
// the name is drawn) and the search bound to the engine's record, with a
// stand-in world: a name only after the trace confirms the player, the fade
// within 100 ms once he leaves the crosshair and within 500 ms without a
// new hit, a team-mate's colour and cash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "patch/client/pt_demo_control.h"
#include "patch/screen/pt_names.h"
#include "patch/screen/screen_testing.h"
#include "patch/screen/pt_view.h"
#include "pt_screen_fixture.h"
#include "engine/client/entities/cl_predict.h"

namespace {

// ---- Rules ----

TEST(PtNameRules, SearchDistanceComesFromTheServerNumber) {
    struct Case {
        const char* text;
        float want;
    };
    const Case cases[] = {{"", 2048}, {"0.005", 1048}, {"0.01", 512}, {"1", 512}, {"junk", 2048}, {"nan", 2048}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Patch_NameSearchDistance(c.text), c.want) << c.text;
    // A row of 64 characters without its terminator is read only that far.
    char row[CONFIGSTRING_SIZE];
    std::memset(row, '0', sizeof row);
    EXPECT_FLOAT_EQ(Patch_NameSearchDistance(row), 2048);
}

TEST(PtNameRules, NearestPlayerInsideTheConeIsPicked) {
    const Vector3 eye{0, 0, 0}, forward{1, 0, 0};
    struct Case {
        const char* what;
        PtNameCandidate list[3];
        int count, remembered;
        int want_mode, want_target;
        bool want_keep;
    };
    // At 320 units (d 300) the cone's cosine is 1 - 4/300: about 9.4 degrees.
    const Case cases[] = {
        {"straight ahead", {{2, {320, 0, 0}}}, 1, 0, PT_NAME_TARGET, 2, false},
        {"the nearer of two", {{2, {620, 0, 0}}, {3, {320, 10, 0}}}, 2, 0, PT_NAME_TARGET, 3, false},
        {"off the cone", {{2, {320, 80, 0}}}, 1, 0, PT_NAME_NONE, 0, false},
        {"off the cone, remembered", {{2, {320, 80, 0}}}, 1, 2, PT_NAME_KEEP, 0, true},
        {"beyond the distance", {{2, {1200, 0, 0}}}, 1, 0, PT_NAME_NONE, 0, false},
        {"inside the 20 units", {{2, {10, 0, 0}}}, 1, 0, PT_NAME_NONE, 0, false},
        {"behind", {{2, {-320, 0, 0}}}, 1, 2, PT_NAME_NONE, 0, false},
    };
    for (const Case& c : cases) {
        const PtNamePick pick = Patch_NamePick(eye, forward, 1000, c.list, c.count, c.remembered);
        EXPECT_EQ(pick.mode, c.want_mode) << c.what;
        EXPECT_EQ(pick.target, c.want_target) << c.what;
        EXPECT_EQ(pick.keep, c.want_keep) << c.what;
    }
}

TEST(PtNameRules, BoxMiddleAndTeamLetter) {
    // 16 across, 24 down, 32 up: the middle is 4 above the origin.
    EXPECT_FLOAT_EQ(Patch_NameBoxMiddle(2 | (3 << 5) | (8 << 10)), 4);
    EXPECT_FLOAT_EQ(Patch_NameBoxMiddle(0), 0);

    struct Case {
        const char* a;
        const char* b;
        bool want;
    };
    const Case cases[] = {
        {"ann\\thug/001_002_3R4", "bob\\thug/001_002_3R9", true},   // 10 after the "/": R and R
        {"ann\\thug/001_002_3R4", "bob\\thug/001_002_3B4", false},
        {"ann\\thug/001", "bob\\thug/001", false},                   // too short: no letter
        {"ann\\thug", "bob\\thug", false},                           // no "/"
    };
    for (const Case& c : cases)
        EXPECT_EQ(Patch_NameSameTeam(c.a, CONFIGSTRING_SIZE, c.b, CONFIGSTRING_SIZE), c.want) << c.a << " " << c.b;
    // The letter would lie past the row's bounded text.
    char a[] = {'x', '/', '0', '1', '2', '3', '4', '5', '6', '7', '8', 'R'};
    EXPECT_FALSE(Patch_NameSameTeam(a, 10, a, 10));
}

TEST(PtNameRules, CashProgramTurnsMinusToPlusUpToEndif) {
    struct Case {
        const char* program;
        bool want_cash;
        const char* want;
    };
    const Case cases[] = {
        {"xv -24 if 23 xr -60 string \"CA$H\" yb -8 endif xv -5", true,
         "xv -24 if 23 xr +60 string \"CA$H\" yb +8 endif xv -5"},
        {"xv -24 if 23 xr -60 string \"CA$H\"", true, "xv -24 if 23 xr +60 string \"CA$H\""},   // no endif: to the end
        {"if 23 xr -60 string CA$H endif", false, "if 23 xr -60 string CA$H endif"},             // not quoted
        {"if 22 xr -60 string \"CA$H\" endif", false, "if 22 xr -60 string \"CA$H\" endif"},
    };
    for (const Case& c : cases) {
        char program[128];
        std::snprintf(program, sizeof program, "%s", c.program);
        EXPECT_EQ(Patch_NameCashRewrite(program, sizeof program), c.want_cash) << c.program;
        EXPECT_STREQ(program, c.want);
    }
    // A program filling its buffer without a terminator stops at its end.
    char full[24];
    std::memcpy(full, "if 23 \"CA$H\" ----------", sizeof full);
    EXPECT_TRUE(Patch_NameCashRewrite(full, sizeof full));
    EXPECT_EQ(std::string(full, sizeof full), std::string("if 23 \"CA$H\" ++++++++++", sizeof full));
}

TEST(PtNameRules, PlaceColourAndFade) {
    struct Case {
        int setting, remaining;
        bool team;
        float want_y, want_cash_y, want_alpha, want_red, want_green;
    };
    const Case cases[] = {
        {1, 500, false, 880, 860, 1, 1, 0.5f},
        {2, 50, true, 560, 580, 0.5f, 0.5f, 1},
        {3, 0, false, 421, 401, 0, 1, 0.5f},
    };
    for (const Case& c : cases) {
        const PtNameLook look = Patch_NameLook(c.setting, 1000, c.remaining, c.team);
        EXPECT_FLOAT_EQ(look.y, c.want_y) << c.setting;
        EXPECT_FLOAT_EQ(look.cash_y, c.want_cash_y) << c.setting;
        EXPECT_FLOAT_EQ(look.alpha, c.want_alpha) << c.setting;
        EXPECT_FLOAT_EQ(look.rgb[0], c.want_red) << c.setting;
        EXPECT_FLOAT_EQ(look.rgb[1], c.want_green) << c.setting;
        EXPECT_FLOAT_EQ(look.rgb[2], 0.5f);
    }
}

// ---- Bound to the engine ----

// Players are spheres of 16 units; the world is a wall across x at wall_x.
float g_wall_x = 5000;

TraceResult WorldTrace(const Vector3* start, const Vector3* end, const Vector3*, const Vector3*, int) {
    TraceResult tr{};
    tr.fraction = 1;
    tr.end = *end;
    const float dx = (*end)[0] - (*start)[0];
    if (dx > 0 && (*start)[0] < g_wall_x && (*end)[0] > g_wall_x) tr.fraction = (g_wall_x - (*start)[0]) / dx;
    return tr;
}

void ClipEntities(const Vector3* start, const Vector3*, const Vector3*, const Vector3* end, TraceResult* tr) {
    Vector3 dir{(*end)[0] - (*start)[0], (*end)[1] - (*start)[1], (*end)[2] - (*start)[2]};
    const float length = Vec_Normalize(dir);
    for (int i = 0; i < cl.frame.entity_count; ++i) {
        const EntityState& s = cl.parse_ring[(cl.frame.first_entity + i) & (MAX_PARSE_ENTITIES - 1)];
        if (!s.solid || s.number == cl.player_number + 1) continue;
        const Vector3 to{s.origin[0] - (*start)[0], s.origin[1] - (*start)[1], s.origin[2] - (*start)[2]};
        const float along = Vec_Dot(to, dir);
        const Vector3 off{to[0] - dir[0] * along, to[1] - dir[1] * along, to[2] - dir[2] * along};
        if (std::sqrt(Vec_Dot(off, off)) > 16 || along <= 0) continue;
        const float f = (along - 16) / length;
        if (f >= tr->fraction) continue;
        tr->fraction = f;
        tr->entity = CL_TraceMarker(s.number);
    }
}

constexpr int kSolid = 2 | (3 << 5) | (7 << 10);   // the middle is at the origin

class PtNamesBound : public screen_fixture::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        Bind(1000, 500);
        cl = ClientLevelState{};
        PatchViewServices& s = engine_patch_record.view.services;
        s.trace_world = WorldTrace;
        s.clip_to_entities = ClipEntities;
        s.view->view_origin = {0, 0, 0};
        s.view->view_angles = {0, 0, 0};
        g_wall_x = 5000;
        Patch_Demo().free_look = false;
        Patch_Demo().speed = 1;
        Patch_Demo().silent = false;
        cl.player_number = 0;
        std::snprintf(cl.config_strings[CONFIG_MAX_CLIENTS], CONFIGSTRING_SIZE, "4");
        std::snprintf(cl.config_strings[CONFIG_PLAYERSKINS + 0], CONFIGSTRING_SIZE, "me\\thug/001_002_3R4");
        std::snprintf(cl.config_strings[CONFIG_PLAYERSKINS + 1], CONFIGSTRING_SIZE, "alice\\thug/001_002_3R4");
        std::snprintf(cl.config_strings[CONFIG_PLAYERSKINS + 2], CONFIGSTRING_SIZE, "bob\\thug/001_002_3B4");
        cl.frame.player_state.weapon_model = 1;
        Cvar_SetString("crosshairnames", "2");
        Patch_Names_Reset();
    }
    void TearDown() override {
        Patch_Names_Reset();
        ScreenTest::TearDown();
    }
    static void Place(int number, float x, float y) {
        for (int i = 0; i < cl.frame.entity_count; ++i)
            if (cl.parse_ring[i].number == number) {
                cl.parse_ring[i].origin = {x, y, 0};
                return;
            }
        EntityState& s = cl.parse_ring[cl.frame.entity_count++];
        s = EntityState{};
        s.number = number;
        s.origin = {x, y, 0};
        s.solid = kSolid;
    }
    // One parsed frame at client time t, then one status-bar draw.
    std::string FrameAndDraw(int t) {
        cls.real_time = t;
        engine_patch_record.screen.frame_parsed();
        Take();
        engine_patch_record.screen.status_bar_drawn();
        return Take();
    }
};

TEST_F(PtNamesBound, NameIsShownAfterTheTraceAndFadesAfterwards) {
    Place(2, 320, 0);
    std::string drawn = FrameAndDraw(1000);
    // "alice" centred (5 x 10 pixels) at 0.56 of the height, full strength.
    EXPECT_NE(drawn.find("tint 1.000 0.500 0.500 1.000"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("char 475 280 a 1.00 0.50 0.50"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("char 515 280 e"), std::string::npos) << drawn;
    EXPECT_EQ(Patch_Names_State().until, 1500);

    // He steps off the crosshair: 100 ms more, fading.
    Place(2, 320, 200);
    drawn = FrameAndDraw(1100);
    EXPECT_EQ(Patch_Names_State().until, 1200);
    cls.real_time = 1150;
    engine_patch_record.screen.status_bar_drawn();
    EXPECT_NE(Take().find("tint 1.000 0.500 0.500 0.500"), std::string::npos);
    EXPECT_EQ(FrameAndDraw(1250), "");
    EXPECT_EQ(Patch_Names_State().player, 0);

    // Still on the crosshair but a wall now hides him: no new hit, so shown
    // up to the 500 ms only.
    Place(2, 320, 0);
    FrameAndDraw(2000);
    g_wall_x = 200;
    EXPECT_NE(FrameAndDraw(2400), "");
    EXPECT_EQ(Patch_Names_State().until, 2500);
    EXPECT_EQ(FrameAndDraw(2500), "");
    g_wall_x = 5000;

    // Behind a wall nothing is confirmed; bob beyond the client count neither.
    Patch_Names_Reset();
    g_wall_x = 200;
    Place(2, 320, 0);
    EXPECT_EQ(FrameAndDraw(3000), "");
    g_wall_x = 5000;
    cl.frame.entity_count = 0;
    Place(7, 320, 0);
    EXPECT_EQ(FrameAndDraw(3100), "");
}

TEST_F(PtNamesBound, NothingWithoutWeaponOrSettingOrWhenTheServerHidesIt) {
    Place(2, 320, 0);
    struct Case {
        const char* what;
        const char* setting;
        int weapon, hide;
    };
    const Case cases[] = {
        {"setting 0", "0", 1, 0},
        {"no view weapon", "2", 0, 0},
        {"status value 31", "2", 1, 1},
    };
    for (const Case& c : cases) {
        Patch_Names_Reset();
        Cvar_SetString("crosshairnames", c.setting);
        cl.frame.player_state.weapon_model = c.weapon;
        cl.frame.player_state.stats[STAT_NOTICE] = int16_t(c.hide);
        EXPECT_EQ(FrameAndDraw(1000), "") << c.what;
    }
}

TEST_F(PtNamesBound, TeamMateGetsItsColourAndCash) {
    std::snprintf(cl.config_strings[CONFIG_STATUS_BAR], CONFIGSTRING_SIZE, "teams if 23 xr -60 string \"CA$H\" endif");
    cl.frame.player_state.stats[STAT_TALK_ALPHA] = 250;
    Place(2, 320, 0);
    const std::string drawn = FrameAndDraw(1000);
    EXPECT_TRUE(Patch_Names_State().team_mate);
    EXPECT_NE(drawn.find("tint 0.500 1.000 0.500 1.000"), std::string::npos) << drawn;
    // "$250" 20 pixels below the name for setting 2.
    EXPECT_NE(drawn.find("char 480 300 $ 0.50 1.00 0.50"), std::string::npos) << drawn;
    EXPECT_STREQ(cl.config_strings[CONFIG_STATUS_BAR], "teams if 23 xr +60 string \"CA$H\" endif");

    // Bob wears the other team's letter: red, no cash.
    cl.frame.entity_count = 0;
    Patch_Names_Reset();
    Place(3, 320, 0);
    const std::string other = FrameAndDraw(2000);
    EXPECT_FALSE(Patch_Names_State().team_mate);
    EXPECT_EQ(other.find("$"), std::string::npos) << other;
}

}  // namespace
