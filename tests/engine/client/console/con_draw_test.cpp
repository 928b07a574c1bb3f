// Drawing the console through the null renderer's call log: the dropped
// panel, the input line (also on screens wider than the key layer's line),
// the download bar, the notify lines, the chat area and the chat prompt.
#include <algorithm>
#include <map>

#include "engine/client/net/cl_download.h"
#include "engine/foundation/cvar.h"
#include "tests/engine/client/screen/scr_test_env.h"

namespace {

using scrtest::Lines;

struct Scaled {
    int x, y, c;
    float xs, ys;
};

std::vector<Scaled> ScaledChars(const Lines& log) {
    std::vector<Scaled> out;
    for (const auto& line : log) {
        Scaled s{};
        float r, g, b;
        if (sscanf(line.c_str(), "DrawCharScaled %d %d %d %f %f %f %f %f", &s.x, &s.y, &s.c, &r, &g, &b, &s.xs,
                   &s.ys) == 8)
            out.push_back(s);
    }
    return out;
}

// Text of the scaled characters on each row, by y.
std::map<int, std::string> ScaledRows(const Lines& log) {
    std::map<int, std::string> rows;
    for (const Scaled& s : ScaledChars(log)) rows[s.y] += char(s.c & 0x7F);
    return rows;
}

class ConsoleDraw : public scrtest::ClientScreen {};

TEST_F(ConsoleDraw, PanelShowsBackdropVersionTextAndInputLine) {
    cls.state = CONN_DISCONNECTED;
    Con_AddText("first line\nsecond line\n");
    strcpy(keys.lines[keys.edit_line], "]map");
    keys.line_pos = 4;
    cls.real_time = 256;   // the cursor's second glyph
    TakeLog();
    Con_DrawPanel(0.5f);
    const Lines log = TakeLog();

    EXPECT_EQ(log.front(), "DrawPicStretched 0 -240 640 480 /pics/conback.tga");
    EXPECT_EQ(con_state.shown_height, 240);
    // "v1.21" in the second colour at the lower right.
    const std::string version = {char('v' | 0x80), char('1' | 0x80), char('.' | 0x80), char('2' | 0x80),
                                 char('1' | 0x80)};
    EXPECT_EQ(RowText(log, 228), version);
    EXPECT_EQ(Find(log, "DrawChar 596 228"), 1);
    // Newest text just above the input line, older lines above it.
    EXPECT_EQ(Trim(RowText(log, 210)), "second line");
    EXPECT_EQ(Trim(RowText(log, 202)), "first line");
    // The input line with the cursor glyph after the text, blanks to the row's end.
    const std::string input = RowText(log, 218);
    ASSERT_EQ(input.size(), size_t(con_state.row_width));
    EXPECT_EQ(input.substr(0, 5), std::string("]map") + char(11));
    EXPECT_EQ(Trim(input.substr(5)), "");
    EXPECT_GE(Find(log, "DrawChar 8 218 93"), 0);
}

TEST_F(ConsoleDraw, ScrolledBackShowsArrowsAndOlderText) {
    for (int i = 0; i < 50; ++i) Con_AddText(("line " + std::to_string(i) + "\n").c_str());
    Con_Scroll(-10);
    TakeLog();
    Con_DrawPanel(0.5f);
    const Lines log = TakeLog();
    std::string arrows = RowText(log, 210);
    EXPECT_EQ(arrows, std::string(size_t((con_state.row_width + 3) / 4), '^'));
    EXPECT_GE(Find(log, "DrawChar 40 210 94"), 0);
    EXPECT_EQ(Trim(RowText(log, 202)), "line 39");
    // Nothing is drawn beyond the screen or below line 0.
    TakeLog();
    Con_DrawPanel(0.0f);
    EXPECT_TRUE(TakeLog().empty());
    Con_DrawPanel(2.0f);
    EXPECT_EQ(TakeLog().front(), "DrawPicStretched 0 0 640 480 /pics/conback.tga");
}

TEST_F(ConsoleDraw, InputLineIsBoundedOnWideAndNarrowScreens) {
    cls.state = CONN_DISCONNECTED;
    // 4000 pixels: 498 columns, wider than the 256-character input line.
    video.width = 4000;
    Con_FitToScreen();
    ASSERT_EQ(con_state.row_width, 498);
    std::string text = "]" + std::string(200, 'k');
    strcpy(keys.lines[keys.edit_line], text.c_str());
    keys.line_pos = 201;
    con_state.shown_height = 240;
    TakeLog();
    Con_DrawInputLine();
    std::string shown = RowText(TakeLog(), 218);
    ASSERT_EQ(shown.size(), 498u);
    EXPECT_EQ(shown.substr(0, 201), text);
    EXPECT_EQ(shown[201], char(10));
    EXPECT_EQ(Trim(shown.substr(202)), "");
    // The key layer's line ends at the cursor afterwards.
    EXPECT_EQ(strlen(keys.lines[keys.edit_line]), 201u);

    // A cursor past a narrow row shows the line's end.
    video.width = 160;   // 18 columns
    Con_FitToScreen();
    strcpy(keys.lines[keys.edit_line], "]abcdefghijklmnopqrstuvwxyz0123");
    keys.line_pos = 30;
    Con_DrawInputLine();
    shown = RowText(TakeLog(), 218);
    EXPECT_EQ(shown, std::string("mnopqrstuvwxyz012") + char(10));

    // A cursor beyond the line's storage is held inside it.
    keys.line_pos = 100000;
    Con_DrawInputLine();
    EXPECT_EQ(RowText(TakeLog(), 218).size(), 18u);
}

TEST_F(ConsoleDraw, InputLineOnlyWhileTheConsoleHasTheKeys) {
    struct Case {
        CONNECTION_STATE state;
        KEY_DEST dest;
        bool drawn;
    };
    const Case cases[] = {
        {CONN_ACTIVE, KEYDEST_CONSOLE, true},  {CONN_ACTIVE, KEYDEST_GAME, false},
        {CONN_DISCONNECTED, KEYDEST_GAME, true}, {CONN_DISCONNECTED, KEYDEST_MENU, false},
    };
    for (const Case& c : cases) {
        cls.state = c.state;
        cls.key_dest = c.dest;
        TakeLog();
        Con_DrawInputLine();
        EXPECT_EQ(!TakeLog().empty(), c.drawn) << c.state << " " << c.dest;
    }
}

TEST_F(ConsoleDraw, DownloadBarShowsTheNameProgressAndSizes) {
    // A chunked download half way through: 12 of 24 chunks in.
    CL_AbandonDownload();
    cl_download.file = tmpfile();
    ASSERT_NE(cl_download.file, nullptr);
    Str_Copy(cl_download.name, "maps/averyveryverylongmapname.bsp", sizeof(cl_download.name));
    cl_download.percent = 50;
    cl_download.chunk_count = 24;
    cl_download.chunks_received = 12;
    cl_download.received.assign(24, 0);
    TakeLog();
    Con_DrawPanel(0.5f);
    // The version text is drawn on the same row first.
    const std::string bar = RowText(TakeLog(), 228).substr(5);
    // 78 columns: the name is cut to a third of them and the cells fill up to 7/40 from the right.
    const int width = con_state.row_width;
    const int x = width - width * 7 / 40;
    const int cells = x - width / 3 - 11;
    std::string expected = std::string("averyveryverylongmapname.bsp").substr(0, size_t(width / 3)) + "...: ";
    expected += char(0x80);
    for (int i = 0; i < cells; ++i) expected += char(i == cells / 2 ? 0x83 : 0x81);
    expected += char(0x82);
    expected += " 12k / 24k";
    EXPECT_EQ(bar, expected);
    CL_AbandonDownload();
}

TEST_F(ConsoleDraw, NotifyLinesShowForTheNotifyTime) {
    MakeActive();
    cls.real_time = 10000;
    for (const char* text : {"one\n", "two\n", "three\n", "four\n", "five"}) Con_AddText(text);
    cls.real_time = 10000 + 7999;
    TakeLog();
    Con_DrawNotifyLines();
    Lines log = TakeLog();
    EXPECT_EQ(Trim(RowText(log, 0)), "two");
    EXPECT_EQ(Trim(RowText(log, 24)), "five");
    EXPECT_GE(Find(log, "DrawChar 2 0 116"), 0);   // x from 2 in 8-pixel steps
    EXPECT_GE(Find(log, "DrawChar 10 0 119"), 0);

    cls.real_time = 10000 + 8001;
    Con_DrawNotifyLines();
    EXPECT_EQ(Count(TakeLog(), "DrawChar"), 0);
}

TEST_F(ConsoleDraw, ChatLinesGoToTheChatAreaAndFade) {
    MakeActive();
    cls.real_time = 20000;
    Con_AddText("plain\n");
    Con_AddText("\x01" "Bob: hello\n");
    Con_AddText("\x01" ">quoted\n");
    TakeLog();
    Con_DrawNotifyLines();
    Lines log = TakeLog();
    // The chat lines are not notify lines...
    EXPECT_EQ(Trim(RowText(log, 0)), "plain");
    EXPECT_EQ(RowText(log, 8), "");
    // ...they sit in the chat area: two display lines ending at 360.
    const auto rows = ScaledRows(log);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.begin()->first, 342);
    EXPECT_EQ(rows.begin()->second, "Bob: hello");
    EXPECT_EQ(rows.rbegin()->second, ">quoted");
    const auto chars = ScaledChars(log);
    // Column 1 in 8-pixel steps (a letter is never below the font's size),
    // each letter the font's whole 8 x 8 cell.
    EXPECT_EQ(chars.front().x, 8);
    EXPECT_GE(Find(log, "DrawCharScaled 8 342 194 1 1 1 1 1"), 0);   // 'B' | 0x80, white
    EXPECT_GE(Find(log, "DrawCharScaled 8 351 190 1 1 0.5 1 1"), 0);   // '>' line: yellowish

    // Half-way through the fade the letters keep their size; after twice
    // the notify time the lines are gone.
    cls.real_time = 20000 + 12000;
    Con_DrawNotifyLines();
    EXPECT_GE(Find(TakeLog(), "DrawCharScaled 8 351 190 1 1 0.5 1 1"), 0);
    cls.real_time = 20000 + 16001;
    Con_DrawNotifyLines();
    EXPECT_TRUE(ScaledChars(TakeLog()).empty());

    // The classic display shows chat lines as notify lines instead.
    Cvar_SetString("cl_oldchat", "1");
    cls.real_time = 20000 + 100;
    Con_DrawNotifyLines();
    log = TakeLog();
    EXPECT_TRUE(ScaledChars(log).empty());
    EXPECT_EQ(Trim(RowText(log, 8)).substr(0, 1), std::string(1, char('B' | 0x80)));
}

TEST_F(ConsoleDraw, ChatLineOfSixtyCharactersWrapsAtMostEveryThirty) {
    MakeActive();
    cls.real_time = 1000;
    std::string words;
    while (words.size() < 60) words += "abcdefg ";
    words.resize(60);
    Con_AddText(("\x01" + words + "\n").c_str());
    TakeLog();
    Con_DrawNotifyLines();
    const auto rows = ScaledRows(TakeLog());
    ASSERT_GE(rows.size(), 2u);
    std::string joined;
    for (const auto& [y, text] : rows) {
        EXPECT_LE(text.size(), 30u) << text;
        joined += text;
    }
    // Every character but the blanks the wraps fell on.
    std::string no_blanks;
    for (char c : words)
        if (c != ' ') no_blanks += c;
    std::string joined_no_blanks;
    for (char c : joined)
        if (c != ' ') joined_no_blanks += c;
    EXPECT_EQ(joined_no_blanks, no_blanks);
    // The area starts so that its last line ends at 360.
    EXPECT_EQ(rows.begin()->first, 360 - 9 * int(rows.size()));
}

// The chat area ends three quarters down the screen whatever its shape: on
// a wide screen its full eight lines stay well above the bottom edge.
TEST_F(ConsoleDraw, ChatAreaEndsThreeQuartersDownAnyScreen) {
    struct Case {
        int width, height;
        int end;   // the row below the area's last line
    } cases[] = {{640, 480, 360}, {1280, 720, 540}, {1280, 960, 720}, {1920, 1080, 810}};
    for (const Case& c : cases) {
        video.width = c.width;
        video.height = c.height;
        Con_FitToScreen();
        MakeActive();
        cls.real_time = 5000;
        for (int i = 0; i < 10; ++i) Con_AddText(("\x01" "Bob: line " + std::to_string(i) + "\n").c_str());
        TakeLog();
        Con_DrawNotifyLines();
        const auto chars = ScaledChars(TakeLog());
        ASSERT_FALSE(chars.empty()) << c.width << "x" << c.height;
        const int step = int(9 * float(c.width) / 640.0f);
        int top = c.height, bottom = 0;
        for (const Scaled& s : chars) {
            top = std::min(top, s.y);
            bottom = std::max(bottom, s.y + int(8 * s.ys));
            // Whole letters: as tall as wide, never below the font's size.
            EXPECT_FLOAT_EQ(s.ys, s.xs);
            EXPECT_GE(s.xs, 1.0f);
        }
        EXPECT_EQ(top, c.end - 8 * step) << c.width << "x" << c.height;   // eight lines at most
        EXPECT_LE(bottom, c.end) << c.width << "x" << c.height;
        EXPECT_LT(bottom, c.height - c.height / 8) << c.width << "x" << c.height;
    }
}

TEST_F(ConsoleDraw, ChatAreaCountsEachLineOnceHoweverLongTheConsoleRan) {
    MakeActive();
    // Enough old lines to go round the ring several times.
    cls.real_time = 1000;
    for (int i = 0; i < 3000; ++i) Con_AddText("old line\n");
    cls.real_time = 100000;
    Con_AddText("\x01" "Bob: hi\n");
    TakeLog();
    Con_DrawNotifyLines();
    const auto rows = ScaledRows(TakeLog());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.begin()->first, 351);
    EXPECT_EQ(rows.begin()->second, "Bob: hi");
}

TEST_F(ConsoleDraw, ChatPromptShowsTheEndOfALongLine) {
    MakeActive();
    cls.key_dest = KEYDEST_MESSAGE;
    strcpy(keys.chat, "hello");
    keys.chat_length = 5;
    TakeLog();
    Con_DrawNotifyLines();
    Lines log = TakeLog();
    // "say:" at (2, 360), the text from x = 54 in 12-pixel steps, then the cursor.
    EXPECT_EQ(ScaledRows(log)[360], "say:hello");
    EXPECT_GE(Find(log, "DrawCharScaled 2 360 115 1 1 1 1 1"), 0);
    EXPECT_GE(Find(log, "DrawCharScaled 54 360 104 1 1 1 1 1"), 0);
    EXPECT_GE(Find(log, "DrawChar 114 360 10"), 0);

    // Team chat on a line longer than the screen: its last 640 / 6 - 9 - 1 = 96 characters.
    keys.chat_team = 1;
    std::string chat(200, 'c');
    chat[199] = 'Z';
    strcpy(keys.chat, chat.c_str());
    keys.chat_length = 200;
    Con_DrawNotifyLines();
    log = TakeLog();
    const std::string row = ScaledRows(log)[360];
    EXPECT_EQ(row.substr(0, 9), "say_team:");
    EXPECT_EQ(row.size(), 9u + 96u);
    EXPECT_EQ(row.back(), 'Z');
    EXPECT_GE(Find(log, "DrawChar " + std::to_string(12 * (9 + 96) - 6) + " 360 10"), 0);

    // A length past the buffer is held inside it.
    keys.chat_length = 100000;
    Con_DrawNotifyLines();
    EXPECT_EQ(ScaledRows(TakeLog())[360].size(), 9u + 96u);
}

}  // namespace
