// The layout language token by token through the null renderer's call log,
// its gating, the HUD numbers and text blocks, and layouts a hostile server
// could send.
#include "engine/foundation/common.h"
#include "tests/engine/client/screen/scr_hud_test_env.h"
#include "engine/client/net/cl_parse.h"

namespace {

using hudtest::Layout;
using scrtest::Lines;

// Stores a player's info string under a client number. Layouts print the part before the backslash
// as the name, so "Bob\male_thug/001 001 001" shows as Bob.
void SetPlayer(int client, const char* info) { CL_StoreConfigString(CONFIG_PLAYERSKINS + client, info); }

TEST_F(Layout, EveryTokenDrawsAtItsPlace) {
    SetPlayer(1, "Bob\\male_thug/001 001 001");
    CL_StoreConfigString(CONFIG_IMAGES + 3, "/pics/h_shots.tga");
    // Makes client 0 the local player. The "ctf" line for client 0 is expected in high characters
    // and the one for client 1 in plain ones.
    cl.player_number = 0;
    struct Case {
        const char* program;
        // Pairs of status index and value. Many arguments in the programs are such indices: "num 3
        // 1" prints status 1 in a field three digits wide.
        std::initializer_list<std::pair<int, int>> stats;
        int server_frame;
        Lines draws;
    };
    // The screen is 640 x 480. xr and yb count from the right and bottom edges (640 - 100 = 540,
    // 480 - 30 = 450), xv and yv from a 320 x 240 box in the middle (160 + 10 = 170, 120 + 20 =
    // 140), xm and ym from the centre (320 + 5 = 325, 240 - 5 = 235). Numbers stand at the right
    // of their field with 16 pixels a digit: 42 in a field of three from x 10 starts at 26.
    const Case cases[] = {
        {"xl 10 yt 20 num 3 1", {{1, 42}}, 0,
         {"DrawPicScaled 26 20 /pics/hud_4.tga 0.75", "DrawPicScaled 42 20 /pics/hud_2.tga 0.75"}},
        {"xr -100 yb -30 num 1 1", {{1, 7}}, 0, {"DrawPicScaled 540 450 /pics/hud_7.tga 0.75"}},
        {"xv 10 yv 20 num 1 1", {{1, 7}}, 0, {"DrawPicScaled 170 140 /pics/hud_7.tga 0.75"}},
        {"xm 5 ym -5 num 1 1", {{1, 7}}, 0, {"DrawPicScaled 325 235 /pics/hud_7.tga 0.75"}},
        {"pic 0", {}, 0, {}},
        {"foo 12 \"quoted words\" string x", {}, 0, {"DrawChar 0 0 'x'"}},
        // Scoreboard lines: "ds" colour digits are tenths, "dmstr" counts from '1'.
        {"ds 999 999 10 20 30", {}, 0, {"DrawCharScaled 0 0 '  10   20    30' 0.9 0.9 0.9"}},
        {"ds 900 1 1 2 3", {}, 0, {"DrawCharScaled 0 0 'Bob             1    2     3' 0.9 0 0"}},
        {"ds 000 2 1 2 3", {}, 0, {"DrawCharScaled 0 0 '(unknown)       1    2     3' 0 0 0"}},
        {"dmstr 999 hi", {}, 0, {"DrawCharScaled 0 0 'hi' 0.8 0.8 0.8"}},
        {"dmstr 773 hi", {}, 0, {"DrawCharScaled 0 0 'hi' 0.6 0.6 0.2"}},
        {"xl 4 yt 6 teampic 1 teampic 2", {}, 0,
         {"DrawPicStretchedAlpha 4 26 256 512 /pics/team1_icon.tga 0.2",
          "DrawPicStretchedAlpha 4 26 256 256 /pics/team2_icon.tga 0.2"}},
        {"teams", {{26, 5}, {28, 0}, {27, 7}, {29, 2}}, 0,
         {"DrawPicScaled 603 260 /pics/team1_icon.tga 0.75", "DrawPicScaled 587 296 /pics/ghud_5.tga 0.75",
          "DrawPicScaled 603 328 /pics/team2_icon.tga 0.75", "DrawPicScaled 587 340 /pics/rhud_7.tga 0.75"}},
        // State 1 shows the number only in the second blink phase.
        {"teams", {{26, 5}, {28, 1}, {27, 7}, {29, 3}}, 0,
         {"DrawPicScaled 603 260 /pics/team1_icon.tga 0.75", "DrawPicScaled 603 328 /pics/team2_icon.tga 0.75",
          "DrawPicScaled 587 340 /pics/rrhud_7.tga 0.75"}},
        {"tscore 1", {{28, 0}, {26, 12}}, 0,
         {"DrawPicScaled 48 0 /pics/ghud_1.tga 0.75", "DrawPicScaled 64 0 /pics/ghud_2.tga 0.75"}},
        {"tscore 2", {{29, 3}, {27, 4}}, 0, {"DrawPicScaled 64 0 /pics/rrhud_4.tga 0.75"}},
        {"bagcash", {{21, 50}}, 0,
         {"DrawPicScaled 602 32 /pics/ghud_5.tga 0.75", "DrawPicScaled 618 32 /pics/ghud_0.tga 0.75",
          "RenderScene 570 32 32 32 ents 1"}},
        {"bagcash", {{21, 5}}, 0, {"DrawPicScaled 618 32 /pics/ghud_5.tga 0.75", "RenderScene 585 32 32 32 ents 1"}},
        {"client 0 0 1 5 30 12", {}, 0,
         {"DrawCharHigh 192 120 'Bob'", "DrawChar 192 128 'Score: '", "DrawCharHigh 248 128 '5'",
          "DrawChar 192 136 'Ping:  30'", "DrawChar 192 144 'Time:  12'"}},
        {"ctf 0 8 1 5 1200", {}, 0, {"DrawChar 160 128 '  5 999 Bob         '"}},
        {"ctf 0 8 0 5 12", {}, 0, {"DrawCharHigh 160 128 '  5  12             '"}},
        {"xl 3 yt 4 picn /pics/x.tga", {}, 0, {"DrawPicScaled 3 4 /pics/x.tga 0.75"}},
        {"picnote Title \"Body\nline2\" string x", {}, 0,
         {"DrawPicScaled 205 140 /pics/note.tga 0.5", "DrawCharLargeHigh 221 167 'Title'",
          "DrawCharLargeHigh 221 215 'Body'", "DrawCharLargeHigh 221 227 'line2'", "DrawChar 205 140 'x'"}},
        {"frags", {{16, -3}}, 0,
         {"DrawPicScaled 602 6 /pics/rhud_-.tga 0.75", "DrawPicScaled 618 9 /pics/rhud_3.tga 0.75"}},
        {"frags", {{16, 7}}, 0, {"DrawPicScaled 618 6 /pics/ghud_7.tga 0.75"}},
        {"cnum string x", {{16, 50}, {20, 0b101}}, 0,
         {"DrawPicScaled 602 6 /pics/ghud_5.tga 0.75", "DrawPicScaled 618 9 /pics/ghud_0.tga 0.75",
          "DrawPicScaled 564 6 /pics/h_money.tga 0.25", "DrawPicStretchedAlpha 600 45 24 24 /pics/h_bat.tga 0.75",
          "DrawPicStretchedAlpha 600 80 24 24 /pics/h_watch.tga 0.75", "DrawChar 600 80 'x'"}},
        {"cnum", {{11, 400}, {16, 0}}, 0,
         {"DrawPicScaled 568 368 /pics/h_notepad3.tga 1", "DrawPicScaled 618 6 /pics/ghud_0.tga 0.75",
          "DrawPicScaled 579 6 /pics/h_money.tga 0.25"}},
        {"hire string x", {{26, 95}, {28, 2}, {27, 5}, {29, 3}}, 2,
         {"DrawPicScaled 482 414 /pics/h_man90.tga 0.8", "DrawPicScaled 482 414 /pics/h_man_hold.tga 0.8",
          "DrawPicScaled 514 414 /pics/h_man00.tga 0.8", "DrawPicScaled 514 414 /pics/h_man_at.tga 0.8",
          "DrawChar 514 417 'x'"}},
        {"hire", {{26, 100}, {28, 3}, {27, 57}, {29, 1}}, 4,
         {"DrawPicScaled 482 414 /pics/h_man100.tga 0.8", "DrawPicScaled 514 414 /pics/h_man50.tga 0.8",
          "DrawPicScaled 514 414 /pics/h_man_at.tga 0.8"}},
        {"talk", {{21, 3}, {23, 255}, {22, 7}, {24, 255}}, 6,
         {"DrawPicScaled 168 438 /pics/head_neg3.tga 0.6", "DrawPicScaled 118 436 /pics/neg.tga 1",
          "DrawPicScaled 118 438 /pics/head.tga 0.5"}},
        {"talk", {{21, 1}, {23, 255}, {22, 9}, {24, 255}}, 1,
         {"DrawPicScaled 168 438 /pics/head_pos.tga 0.6", "DrawPicScaled 118 438 /pics/head.tga 0.5"}},
        {"talk", {{21, 4}, {23, 255}, {22, 2}, {24, 255}}, 10,
         {"DrawPicScaled 168 438 /pics/head_posq1.tga 0.6"}},
        {"anum 10", {{3, 4}, {10, 3}}, 0,
         {"DrawPicScaled 588 448 /pics/rhud_4.tga 0.75", "DrawPicStretchedAlpha 606 438 24 24 /pics/h_shots.tga 0.75"}},
        // Negative ammunition: no argument is read, so "10" is skipped as an unknown token.
        {"anum 10 string x", {{3, -1}, {10, 3}}, 0, {"DrawChar 0 0 'x'"}},
        {"wanum", {{18, 12}}, 0,
         {"DrawPicScaled 598 408 /pics/hud_1.tga 0.75", "DrawPicScaled 614 405 /pics/hud_2.tga 0.75"}},
        {"wanum", {{18, 1}}, 0, {"DrawPicScaled 614 408 /pics/rhud_1.tga 0.75"}},
        {"wanum", {{18, -1}}, 0, {}},
        {"stat_string 8 7", {{7, 3}, {17, 255}, {0, 2}}, 0,
         {"DrawPicStretchedAlpha 302 400 25 25 /pics/h_shots.tga 1", "DrawPicScaled 392 448 /pics/ghud_2.tga 0.75"}},
        {"cstring \"ab\nc\"", {}, 0, {"DrawChar 152 0 'ab'", "DrawChar 156 8 'c'"}},
        {"cstring2 ab", {}, 0, {"DrawCharHigh 152 0 'ab'"}},
        {"string hi string2 yo", {}, 0, {"DrawChar 0 0 'hi'", "DrawCharHigh 0 0 'yo'"}},
        // Conditions do not nest: the first "endif" ends the skip.
        {"if 2 string a if 3 string b endif string c", {{3, 1}}, 0, {"DrawChar 0 0 'c'"}},
        {"if 2 string a if 3 string b endif string c", {{2, 1}, {3, 1}}, 0,
         {"DrawChar 0 0 'a'", "DrawChar 0 0 'b'", "DrawChar 0 0 'c'"}},
        {"endif string a if 5 string b", {}, 0, {"DrawChar 0 0 'a'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        SetStats(c.stats);
        cl.frame.server_frame = c.server_frame;
        // The whole list is compared in order, so an extra call fails like a missing one. The
        // "string x" at the end of several rows shows where a token left the cursor, as at (600,
        // 80) after "cnum".
        EXPECT_EQ(Run(c.program), c.draws);
    }
}

TEST_F(Layout, HealthSitsAtItsPlaceWhateverTheCursorAndScalesWithTheScreen) {
    SetStats({{1, 100}});
    // This cursor would put the number at (160, 456), but hnum starts at (80, 448) and sets each
    // digit 16 pixels to the right and 3 lower. With no armour each of the three parts shows a
    // single 0, at rows 424, 408 and 392.
    Lines draws = Run("xv 0 yb -24 hnum");
    const Lines at640 = {"DrawPicScaled 80 448 /pics/hud_1.tga 0.75", "DrawPicScaled 96 451 /pics/hud_0.tga 0.75",
                         "DrawPicScaled 112 454 /pics/hud_0.tga 0.75", "DrawPicScaled 8 390 /pics/armor.tga 0.75",
                         "DrawPicStretchedAlpha 57 424 11 16 /pics/hud_0.tga 0.75",
                         "DrawPicStretchedAlpha 57 408 11 16 /pics/hud_0.tga 0.75",
                         "DrawPicStretchedAlpha 57 392 11 16 /pics/hud_0.tga 0.75"};
    EXPECT_EQ(draws, at640);

    video.width = 1280;
    video.height = 960;
    draws = Run("xv 0 yb -24 hnum");
    ASSERT_GE(draws.size(), 3u);
    // Doubling the screen doubles the starting place, 80 to 160 and 448 to 896, but the step
    // between digits stays at 16 and 3, so the second digit is at (176, 899).
    EXPECT_EQ(draws[0], "DrawPicScaled 160 896 /pics/hud_1.tga 0.75");
    EXPECT_EQ(draws[1], "DrawPicScaled 176 899 /pics/hud_0.tga 0.75");
    EXPECT_EQ(draws[3], "DrawPicScaled 16 780 /pics/armor.tga 0.75");

    // Low health blinks between the two reds.
    video.width = 640;
    video.height = 480;
    SetStats({{1, 25}});
    // A number of two digits starts one digit further in, at 80 + 16 = 96. The blink follows
    // cl.time, so the fixed times 0 and 255 pick the rhud and the rrhud pictures.
    cl.time = 0;
    EXPECT_EQ(Run("hnum")[0], "DrawPicScaled 96 448 /pics/rhud_2.tga 0.75");
    cl.time = 255;
    EXPECT_EQ(Run("hnum")[0], "DrawPicScaled 96 448 /pics/rrhud_2.tga 0.75");
}

TEST_F(Layout, ArmourFigurePicturesByPartAndAmount) {
    // Legs heavy with 80 left, body light at 30, head light at 10 (blinking).
    SetStats({{6, 1024 + 80}, {5, 30}, {4, 10}});
    // All the pictures share one place and lie over each other, so their order is part of the
    // check: the base figure, then two pictures each for legs, body and head.
    const Lines expected = {
        "DrawPicScaled 8 390 /pics/armor.tga 0.75",      "DrawPicScaled 8 390 /pics/armor_hv_l.tga 0.75",
        "DrawPicScaled 8 390 /pics/armor_lg.tga 1",      "DrawPicScaled 8 390 /pics/armor_lt_b.tga 1",
        "DrawPicScaled 8 390 /pics/armor_br.tga 1",      "DrawPicScaled 8 390 /pics/armor_lt_h.tga 1",
        "DrawPicScaled 8 390 /pics/armor_hr.tga 1",
    };
    cl.time = 0;
    EXPECT_EQ(Layout::Only(Run("hnum"), {"DrawPicScaled 8 390"}), expected);
    cl.time = 255;
    EXPECT_EQ(Layout::Only(Run("hnum"), {"DrawPicScaled 8 390"}).back(), "DrawPicScaled 8 390 /pics/armor_hr2.tga 1");
    // The numbers show what is left after the heavy bit.
    const Lines numbers = Layout::Only(Run("hnum"), {"DrawPicStretchedAlpha"});
    // Three parts with two digits each: 80, 30 and 10. The heavy bit 1024 is taken off before
    // printing, so the legs' 1104 shows as 80.
    ASSERT_EQ(numbers.size(), 6u);
    EXPECT_EQ(numbers[0], "DrawPicStretchedAlpha 46 424 11 16 /pics/hud_8.tga 0.75");
    EXPECT_EQ(numbers[1], "DrawPicStretchedAlpha 57 424 11 16 /pics/hud_0.tga 0.75");
    // Yellow at 50..74; legs' light picture is at 0.75 too.
    SetStats({{6, 60}});
    EXPECT_EQ(Layout::Only(Run("hnum"), {"DrawPicScaled 8 390"}),
              (Lines{"DrawPicScaled 8 390 /pics/armor.tga 0.75", "DrawPicScaled 8 390 /pics/armor_lt_l.tga 0.75",
                     "DrawPicScaled 8 390 /pics/armor_ly.tga 1"}));
}

TEST_F(Layout, EndFadeEndsTheProgramAndTheHideCounterHoldsEightRuns) {
    // While status 9 is nonzero the fade picture covers the screen and the program stops, so
    // neither the health nor the x is drawn. The alpha is 0 at 100 and has risen to 0.5 at 5.
    SetStats({{9, 100}, {1, 50}});
    EXPECT_EQ(Run("hnum string x"), (Lines{"DrawPicStretchedAlpha 0 0 640 480 /pics/end.tga 0"}));
    SetStats({{9, 5}});
    EXPECT_EQ(Run("hnum string x"), (Lines{"DrawPicStretchedAlpha 0 0 640 480 /pics/end.tga 0.5"}));
    // Stat 30 hides nothing while the end fade runs.
    SetStats({{9, 5}, {30, 1}});
    EXPECT_EQ(Run("string x").size(), 1u);

    SetStats({{30, 1}});
    EXPECT_TRUE(Run("string x").empty());
    SetStats({});
    // Status 30 is clear again, yet the one run that had it set hides these eight as well. Each
    // run uses up one of them, and the ninth draws.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(Run("string x").empty()) << "run " << i;
    EXPECT_EQ(Run("string x"), (Lines{"DrawChar 0 0 'x'"}));
}

TEST_F(Layout, CashAboveTheCounterShowsTheLargeMoneyAndFire) {
    SetStats({{16, 12000}});
    const Lines draws = Run("cnum");
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0], "DrawPicScaled 534 6 /pics/h_money.tga 1");
    // The places of the two flames are not fixed, so only their ranges are checked: eight columns
    // from 538 and sixteen rows from 6.
    for (int i = 1; i < 3; ++i) {
        int x = 0, y = 0;
        char name[64] = {};
        ASSERT_EQ(sscanf(draws[size_t(i)].c_str(), "DrawPicScaled %d %d %63s 0.5", &x, &y, name), 3) << draws[size_t(i)];
        EXPECT_STREQ(name, "/sprites/fire.tga");
        EXPECT_TRUE(x >= 538 && x <= 545) << x;
        EXPECT_TRUE(y >= 6 && y <= 21) << y;
    }
    // Below HUD level 2 nothing; status value 25 raises the level.
    EXPECT_TRUE(Run("cnum", 1).empty());
    SetStats({{16, 12000}, {25, 1}});
    EXPECT_EQ(Run("cnum", 1).size(), 3u);
}

TEST_F(Layout, FollowersAndTalkFollowTheirVariablesAndTheLocalServer) {
    SetStats({{26, 50}, {21, 1}, {23, 255}});
    Cvar_SetString("hudguys", "0");
    EXPECT_TRUE(Run("hire").empty());
    Cvar_SetString("hudguys", "1");
    EXPECT_EQ(Run("hire").size(), 1u);

    Cvar_SetString("hudtalk", "0");
    EXPECT_TRUE(Run("talk").empty());
    Cvar_SetString("hudtalk", "1");
    // With a local server, only a single-player one shows the moods.
    Com_WriteServerState(2);
    Cvar_SetString("maxclients", "4");
    EXPECT_TRUE(Run("talk").empty());
    Cvar_SetString("maxclients", "1");
    EXPECT_EQ(Run("talk"), (Lines{"DrawPicScaled 168 438 /pics/head_pos.tga 0.6"}));
    // With the server state back at 0 maxclients no longer matters: the same 4 that hid the moods
    // under a local server now leaves them shown.
    Com_WriteServerState(0);
    Cvar_SetString("maxclients", "4");
    EXPECT_EQ(Run("talk").size(), 1u);
}

TEST_F(Layout, HudNumbersCutAndClampTheirField) {
    struct Case {
        int row, width, value;
        Lines draws;
    };
    // A narrow field keeps the leading digits, so 123456 in three shows 123. A field is at most
    // five digits wide: asked for nine, 12345 starts at 0 and not at (9 - 5) x 16 = 64. The minus
    // sign takes a place of its own, so -7 fills a field of two. A width below 1, or a digit row
    // outside 0 to 3, draws nothing.
    const Case cases[] = {
        {0, 3, 123456, {"DrawPicScaled 0 0 /pics/hud_1.tga 0.75", "DrawPicScaled 16 0 /pics/hud_2.tga 0.75",
                        "DrawPicScaled 32 0 /pics/hud_3.tga 0.75"}},
        {1, 9, 12345, {"DrawPicScaled 0 0 /pics/ghud_1.tga 0.75", "DrawPicScaled 16 0 /pics/ghud_2.tga 0.75",
                       "DrawPicScaled 32 0 /pics/ghud_3.tga 0.75", "DrawPicScaled 48 0 /pics/ghud_4.tga 0.75",
                       "DrawPicScaled 64 0 /pics/ghud_5.tga 0.75"}},
        {3, 2, -7, {"DrawPicScaled 0 0 /pics/rrhud_-.tga 0.75", "DrawPicScaled 16 0 /pics/rrhud_7.tga 0.75"}},
        {0, 0, 5, {}},
        {0, -3, 5, {}},
        {4, 3, 5, {}},
        {-1, 3, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TakeLog();
        Scr_DrawHudNumber(0, 0, c.row, c.width, c.value, nullptr);
        EXPECT_EQ(Draws(TakeLog()), c.draws);
    }
    // The dirty area follows the field (with offsets a margin around it).
    scr_state.dirty = SCR_DIRTY_EMPTY;
    Scr_DrawHudNumber(100, 50, 0, 3, 7, nullptr);
    // The whole field is marked, not just the one digit in it: 3 x 16 + 2 = 50 across from 100,
    // and 23 down from 50.
    EXPECT_EQ(scr_state.dirty.x1, 100);
    EXPECT_EQ(scr_state.dirty.x2, 150);
    EXPECT_EQ(scr_state.dirty.y2, 73);
    scr_state.dirty = SCR_DIRTY_EMPTY;
    // The offsets are all zero, but passing a table at all widens the area by 10 on each side: 100
    // - 10 = 90, 150 + 10 = 160, 50 - 10 = 40.
    const HudDigitOffset offsets[3] = {};
    Scr_DrawHudNumber(100, 50, 0, 3, 7, offsets);
    EXPECT_EQ(scr_state.dirty.x1, 90);
    EXPECT_EQ(scr_state.dirty.x2, 160);
    EXPECT_EQ(scr_state.dirty.y1, 40);
}

TEST_F(Layout, TextBlocksCentreAndCutLongLines) {
    TakeLog();
    Scr_DrawTextBlock("abcd\n\nx", 10, 20, 100, 0);
    // Characters are 8 wide, so abcd takes 32 and starts at 10 + (100 - 32) / 2 = 44, and x at 10
    // + (100 - 8) / 2 = 56. The empty line takes its 8 rows as well, which puts x at 20 + 16 = 36.
    EXPECT_EQ(Draws(TakeLog()), (Lines{"DrawChar 44 20 'abcd'", "DrawChar 56 36 'x'"}));
    Scr_DrawTextBlockLarge("ab\ncd", 10, 20, 0, 0x80);
    // A width of 0 means no centring, so both lines start at x 10. Large lines are 12 apart, and
    // 0x80 moves the text to the high characters.
    EXPECT_EQ(Draws(TakeLog()), (Lines{"DrawCharLargeHigh 10 20 'ab'", "DrawCharLargeHigh 10 32 'cd'"}));
    const std::string longer(1100, 'a');
    Scr_DrawTextBlock(longer.c_str(), 0, 0, 0, 0);
    EXPECT_EQ(Count(TakeLog(), "DrawChar "), 1023);
}

TEST_F(Layout, DsNamesAreCutOrPaddedToThirteen) {
    SetPlayer(4, "ABCDEFGHIJKLMNOPQRST\\male_thug/001 001 001");
    SetPlayer(5, "Joe\\male_thug/001 001 001");
    // Of the twenty letters thirteen are kept, while Joe gets ten spaces after it, so the figures
    // start in the same column for both.
    EXPECT_EQ(Run("ds 999 4 1 2 3"), (Lines{"DrawCharScaled 0 0 'ABCDEFGHIJKLM   1    2     3' 0.9 0.9 0.9"}));
    EXPECT_EQ(Run("ds 999 5 1 2 3"), (Lines{"DrawCharScaled 0 0 'Joe             1    2     3' 0.9 0.9 0.9"}));
}

TEST_F(Layout, LeaderDrawsThePortraitTitleAndName) {
    SetPlayer(1, "Bob\\male_thug/001 001 001");
    EXPECT_EQ(Run("leader 1"),
              (Lines{"RenderScene 0 0 426 480 ents 0", "DrawCharScaled 90 30 'Current Bramvel' 0.4 0.4 0.2",
                     "DrawCharScaled 150 400 'Bob' 1 1 1"}));

    // A player whose first model part is not loaded is drawn from the base record.
    static HudClientInfo base{};
    snprintf(base.name, sizeof(base.name), "Base");
    // The two parts and the weapon only have to be non-null to count as loaded, which gives the
    // three entities expected below. The addresses are not those of real models, so nothing may
    // read through them.
    base.parts[0] = reinterpret_cast<RefModel*>(&base);
    base.parts[1] = reinterpret_cast<RefModel*>(&base);
    base.weapon = reinterpret_cast<RefModel*>(&base);
    // base is static because this lambda captures nothing, and because the pointer it hands out
    // must stay valid for as long as the hook is set, which may be longer than this test.
    Scr_HudHooks().base_client_info = [] { return static_cast<const HudClientInfo*>(&base); };
    const Lines draws = Run("leader 1 client 0 0 1 0 0 0");
    EXPECT_EQ(draws[0], "RenderScene 0 0 426 480 ents 3");
    EXPECT_EQ(draws[2], "DrawCharScaled 140 400 'Base' 1 1 1");
    EXPECT_EQ(draws[3], "DrawCharHigh 192 120 'Base'");
}

TEST_F(Layout, GatingAndTheTwoPrograms) {
    // Inactive client, level not prepared, empty text: nothing.
    cls.state = CONN_CONNECTED;
    EXPECT_TRUE(Run("string x").empty());
    MakeActive();
    cl.refresh_prepared = 0;
    EXPECT_TRUE(Run("string x").empty());
    MakeActive();
    EXPECT_TRUE(Run("").empty());

    // The status bar runs on over the rows after configstring 7.
    std::string program = "xl 0 yt 0";
    while (program.size() < 150) program += " pic";
    // The text is longer than one configstring row, so this last token is reached only by reading
    // on into the next rows. The pic tokens before it draw nothing.
    program += " string end";
    CL_StoreConfigString(CONFIG_STATUS_BAR, program.c_str());
    TakeLog();
    Scr_DrawStatusBarLayout();
    EXPECT_EQ(Draws(TakeLog()), (Lines{"DrawChar 0 0 'end'"}));
    Cvar_SetString("scr_hud", "0");
    Scr_DrawStatusBarLayout();
    EXPECT_TRUE(Draws(TakeLog()).empty());
    Cvar_SetString("scr_hud", "2");

    // The server's layout runs while status value 13 is set; an unterminated
    // buffer is read only to its end.
    memset(cl.layout, 'x', sizeof(cl.layout));
    // Eleven bytes are the text without its terminator. The last space ends the word lay, and the
    // x bytes after it fill the buffer to its end as one unknown token.
    memcpy(cl.layout, "string lay ", 11);
    SetStats({});
    Scr_DrawServerLayout();
    EXPECT_TRUE(Draws(TakeLog()).empty());
    SetStats({{13, 1}});
    Scr_DrawServerLayout();
    EXPECT_EQ(Draws(TakeLog()), (Lines{"DrawChar 0 0 'lay'"}));
}

// Layouts come from any server: status indices outside 0..31 do nothing,
// client and picture numbers out of range either way are errors, arguments
// are clamped, short colour tokens are read only to their end.
TEST_F(Layout, HostileLayouts) {
    // Client 0 has an empty info string. The bare "ds" row below, whose missing arguments read as
    // 0, therefore prints "(unknown)".
    SetPlayer(0, "");
    struct Ignored {
        const char* program;
        std::initializer_list<std::pair<int, int>> stats;
        Lines draws;
    };
    // Positions are clamped to 1048576 either way before the edge is added: 640 + 1048576 =
    // 1049216, 640 - 1048576 = -1047936 and 480 - 1048576 = -1048096. In "ds 9" the missing colour
    // digits count as 0, and dmstr levels are kept between 0 and 1. An "if" on a status index out
    // of range does not skip, so the a is drawn.
    const Ignored ignored[] = {
        {"num 3 32", {}, {}},
        {"num 3 -1", {}, {}},
        {"if 40 string a endif", {}, {"DrawChar 0 0 'a'"}},
        {"if -1 string a endif", {}, {"DrawChar 0 0 'a'"}},
        {"anum 99", {{3, 1}}, {}},
        {"anum -4", {{3, 1}}, {}},
        {"tscore 5", {}, {}},
        {"tscore -26", {}, {}},
        {"stat_string 40 7", {{7, 3}}, {}},
        {"stat_string 8 32", {}, {}},
        {"tscore 1", {{28, 9}, {26, 4}}, {}},
        {"ds 999 300 1 2 3", {}, {"DrawCharScaled 0 0 '   1    2     3' 0.9 0.9 0.9"}},
        {"ds 999 -1 1 2 3", {}, {"DrawCharScaled 0 0 '   1    2     3' 0.9 0.9 0.9"}},
        {"ds 9 999 1 2 3", {}, {"DrawCharScaled 0 0 '   1    2     3' 0.9 0 0"}},
        {"ds", {}, {"DrawCharScaled 0 0 '(unknown)       0    0     0' 0 0 0"}},
        {"dmstr zz~ t", {}, {"DrawCharScaled 0 0 't' 1 1 1"}},
        {"dmstr !!! t", {}, {"DrawCharScaled 0 0 't' 0 0 0"}},
        {"xr 2147483647 yt 0 string x", {}, {"DrawChar 1049216 0 'x'"}},
        {"xr -99999999999 yb -99999999999 string x", {}, {"DrawChar -1047936 -1048096 'x'"}},
        // A missing argument reads as 0.
        {"num 3", {{0, 6}}, {"DrawPicScaled 32 0 /pics/hud_6.tga 0.75"}},
        {"num 3 1 extra", {{1, 4}}, {"DrawPicScaled 32 0 /pics/hud_4.tga 0.75"}},
    };
    for (const Ignored& c : ignored) {
        SCOPED_TRACE(c.program);
        SetStats(c.stats);
        EXPECT_EQ(Run(c.program), c.draws);
    }

    struct Refused {
        const char* program;
        std::initializer_list<std::pair<int, int>> stats;
        const char* error;
    };
    // Client and picture numbers may be 0 to 255 and configstring indices 0 to 3103. The first
    // argument of stat_string meets two limits: 40 is no status index and was ignored above, while
    // 3104 and -1 are refused as configstring indices. With 8 it is the value held in status 8
    // that has to be in range.
    const Refused refused[] = {
        {"leader -1", {}, "client >= MAX_CLIENTS"},
        {"leader 256", {}, "client >= MAX_CLIENTS"},
        {"client 0 0 256 1 2 3", {}, "client >= MAX_CLIENTS"},
        {"client 0 0 -1 1 2 3", {}, "client >= MAX_CLIENTS"},
        {"ctf 0 0 -7 1 2", {}, "client >= MAX_CLIENTS"},
        {"anum 7", {{7, 256}}, "Pic >= MAX_IMAGES"},
        {"anum 7", {{7, -1}}, "Pic >= MAX_IMAGES"},
        {"stat_string 8 7", {{7, 300}}, "Pic >= MAX_IMAGES"},
        {"stat_string 8 7", {{7, -2}}, "Pic >= MAX_IMAGES"},
        {"stat_string 3104 7", {}, "Bad stat_string index"},
        {"stat_string -1 7", {}, "Bad stat_string index"},
        {"stat_string 8 7", {{8, -5}}, "Bad stat_string index"},
        {"stat_string 8 7", {{8, 3104}}, "Bad stat_string index"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.program);
        SetStats(c.stats);
        try {
            Scr_RunLayoutProgram(c.program, 2);
            // Reached only when nothing was thrown; without it a program that is no longer refused
            // would pass in silence.
            ADD_FAILURE() << "no error";
        } catch (const ComError& e) {
            EXPECT_EQ(e.level, ERROR_ABORT_GAME);
            EXPECT_EQ(e.text, c.error);
        }
    }
}

}  // namespace
