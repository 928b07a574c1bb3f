// The console's text ring: word wrap, carriage returns, highlighted text,
// resizing with the screen, line times by row, scroll-back and clearing.
#include "engine/foundation/cmd.h"
#include "tests/engine/client/screen/scr_test_env.h"

namespace {

class ConsoleText : public scrtest::ClientScreen {
protected:
    // Line `back` lines above the one being written, without trailing blanks.
    static std::string Line(int back = 0) {
        const uint8_t* row = Con_RowText(con_state.write_line - back);
        return Trim(std::string(reinterpret_cast<const char*>(row), size_t(con_state.row_width)));
    }
};

TEST_F(ConsoleText, StartsNarrowThenFitsTheScreen) {
    // The fixture's 640-pixel screen: 640 / 8 - 2 columns.
    EXPECT_EQ(con_state.row_width, 78);
    EXPECT_EQ(con_state.row_count, 420);
    EXPECT_EQ(con_state.write_line, 419);
    EXPECT_EQ(con_state.bottom_line, 419);

    // Without a video the ring is 38 wide.
    video.width = 0;
    Con_FitToScreen();
    EXPECT_EQ(con_state.row_width, CON_NARROW_WIDTH);
    EXPECT_EQ(con_state.row_count, 862);
    EXPECT_EQ(con_state.write_line, 861);
}

TEST_F(ConsoleText, WrapsWordsAndBreaksOverlongOnes) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;   // oldest first, ending with the line written last
    };
    const std::string long_word(100, 'x');
    const std::string seventy(70, 'a');
    const Case cases[] = {
        {"a word longer than a row breaks at the row end", long_word, {std::string(78, 'x'), std::string(22, 'x')}},
        {"even when it starts inside a row", "ab " + long_word, {"ab " + std::string(75, 'x'), std::string(25, 'x')}},
        {"a shorter word that does not fit starts a new line", seventy + " bbbbbbbbbbbb",
         {seventy, "bbbbbbbbbbbb"}},
        {"a word that just fits stays", seventy + " bbbbbbb", {seventy + " bbbbbbb"}},
        {"a carriage return makes the next text replace the line", "abc\rdef\n", {"def"}},
        {"a newline ends a line; the next text starts the next", "one\ntwo\n", {"one", "two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Con_ClearText();
        Con_AddText("\n");
        Con_AddText(c.text.c_str());
        const int n = int(c.lines.size());
        for (int i = 0; i < n; ++i) EXPECT_EQ(Line(n - 1 - i), c.lines[size_t(i)]) << "line " << i;
        EXPECT_EQ(Line(n), "");
    }
}

TEST_F(ConsoleText, HighlightedTextHasBitSevenOnEveryCharacter) {
    Con_AddText("\x01" "chat\n");
    const uint8_t* row = Con_RowText(con_state.write_line);
    EXPECT_EQ(row[0], 'c' | 0x80);
    EXPECT_EQ(row[3], 't' | 0x80);
    EXPECT_EQ(row[4], ' ');   // the blank fill is not highlighted

    Con_AddText("\x02" "x\n");
    EXPECT_EQ(Con_RowText(con_state.write_line)[0], 'x' | 0x80);

    // The server-message parser turns highlighting on for chat prints.
    Con_SetChatHighlight(1);
    Con_AddText("y\n");
    Con_SetChatHighlight(0);
    Con_AddText("z\n");
    EXPECT_EQ(Con_RowText(con_state.write_line - 1)[0], 'y' | 0x80);
    EXPECT_EQ(Con_RowText(con_state.write_line)[0], 'z');
}

TEST_F(ConsoleText, ResizingKeepsTheNewestLinesCutToTheNarrowerWidth) {
    // 78 -> 158 columns: min(420, 207) = 207 lines, each with its first 78 characters.
    for (int i = 0; i < 500; ++i) {
        char line[100];
        snprintf(line, sizeof(line), "%05d%s\n", i, std::string(72, char('a' + i % 26)).c_str());
        Con_AddText(line);
    }
    cls.real_time = 42;
    Con_AddText("last");
    video.width = 1280;
    Con_FitToScreen();
    ASSERT_EQ(con_state.row_width, 158);
    ASSERT_EQ(con_state.row_count, 207);
    EXPECT_EQ(con_state.write_line, 206);
    EXPECT_EQ(con_state.bottom_line, 206);
    EXPECT_EQ(Line(0), "last");
    EXPECT_EQ(Line(1).substr(0, 5), "00499");
    EXPECT_EQ(Line(1).size(), 77u);
    EXPECT_EQ(Line(206).substr(0, 5), "00294");
    // Line times start over.
    for (float t : con_state.row_times) ASSERT_EQ(t, 0.0f);

    // 158 -> 78: 207 lines come back, cut to 78 characters.
    const std::string wide = "\nwide" + std::string(150, 'w');
    Con_AddText(wide.c_str());
    video.width = 640;
    Con_FitToScreen();
    EXPECT_EQ(con_state.row_width, 78);
    EXPECT_EQ(Line(0), "wide" + std::string(74, 'w'));
    EXPECT_EQ(Line(207), "");
}

TEST_F(ConsoleText, FollowsTheRendererSizeBeforeAnyFrameIsDrawn) {
    // Started before the video mode is known, with the screen held off as
    // during a level load: the renderer's size report alone re-wraps the ring.
    video.width = 0;
    Con_FitToScreen();
    ASSERT_EQ(con_state.row_width, CON_NARROW_WIDTH);
    cls.disable_screen = 1;
    Con_AddText("early line\n");

    Vid_WindowResized(1280, 720);
    EXPECT_EQ(con_state.row_width, 158);
    EXPECT_EQ(con_state.row_count, 207);
    const std::string sixty(60, 'q');
    Con_AddText((sixty + " " + sixty + "\n").c_str());
    EXPECT_EQ(Line(0), sixty + " " + sixty);
    EXPECT_EQ(Line(1), "early line");   // text of the narrow ring comes along

    // A nonsense report keeps the size and the rows; a smaller mode narrows them.
    Vid_WindowResized(0, 720);
    EXPECT_EQ(con_state.row_width, 158);
    Vid_WindowResized(800, 600);
    EXPECT_EQ(con_state.row_width, 98);
    EXPECT_EQ(Line(0), sixty + " " + std::string(37, 'q'));

    // A line still being written that reaches the new width goes on in a new
    // row, as a full row does; nothing is written past the row's end.
    const std::string cases[] = {std::string(90, 'p'), std::string(78, 'p')};
    for (const std::string& partial : cases) {
        SCOPED_TRACE(partial.size());
        Vid_WindowResized(800, 600);
        Con_AddText(("\n" + partial).c_str());
        Vid_WindowResized(640, 480);
        ASSERT_EQ(con_state.row_width, 78);
        Con_AddText(" zz\n");
        EXPECT_EQ(Line(0), " zz");
        EXPECT_EQ(Line(1), std::string(78, 'p'));
    }
}

TEST_F(ConsoleText, LineTimesFollowRowsAfterTheRingWraps) {
    // More than 32768 lines through a 420-row ring: the newest rows carry
    // the newest times.
    cls.real_time = 1000;
    for (int i = 0; i < 33000; ++i) Con_AddText("old\n");
    cls.real_time = 50000;
    Con_AddText("new one\nnew two\n");
    EXPECT_EQ(Line(0), "new two");
    EXPECT_EQ(con_state.row_times[size_t(Con_RowOf(con_state.write_line))], 50000.0f);
    EXPECT_EQ(con_state.row_times[size_t(Con_RowOf(con_state.write_line - 1))], 50000.0f);
    EXPECT_EQ(con_state.row_times[size_t(Con_RowOf(con_state.write_line - 2))], 1000.0f);

    // Only the two new lines are young enough to show over the game.
    MakeActive();
    cls.real_time = 50000 + 5000;
    TakeLog();
    Con_DrawNotifyLines();
    const scrtest::Lines log = TakeLog();
    EXPECT_EQ(Trim(RowText(log, 0)), "new one");
    EXPECT_EQ(Trim(RowText(log, 8)), "new two");
    EXPECT_EQ(RowText(log, 16), "");
    EXPECT_EQ(Count(log, "DrawChar"), 2 * con_state.row_width);
}

TEST_F(ConsoleText, ScrollBackStaysWithinTheRing) {
    for (int i = 0; i < 1000; ++i) Con_AddText("line\n");
    const int newest = con_state.write_line;
    Con_Scroll(-2);
    EXPECT_EQ(con_state.bottom_line, newest - 2);
    Con_Scroll(5);
    EXPECT_EQ(con_state.bottom_line, newest);   // not past the newest line
    Con_ScrollHome();
    EXPECT_EQ(con_state.bottom_line, newest - con_state.row_count + 10);
    Con_Scroll(-100);
    EXPECT_EQ(con_state.bottom_line, newest - con_state.row_count + 10);   // not past the oldest held
    Con_ScrollEnd();
    EXPECT_EQ(con_state.bottom_line, newest);

    // Scrolled back, new text does not move the view; at the bottom it follows.
    Con_Scroll(-3);
    Con_AddText("more\n");
    EXPECT_EQ(con_state.bottom_line, newest - 3);
    Con_ScrollEnd();
    Con_AddText("more\n");
    EXPECT_EQ(con_state.bottom_line, con_state.write_line);
}

TEST_F(ConsoleText, ClearBlanksTheRingAndTextBeforeStartUpIsLost) {
    Con_AddText("something\n");
    Cmd_ExecuteLine("clear");
    for (uint8_t c : con_state.text) ASSERT_EQ(c, ' ');

    con_state.initialized = 0;
    Con_AddText("lost\n");
    con_state.initialized = 1;
    for (uint8_t c : con_state.text) ASSERT_EQ(c, ' ');
}

}  // namespace
