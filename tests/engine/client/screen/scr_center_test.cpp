// The centre print: its placement by line count, the 40-column cut, its
// timing and the console echo between rule lines.
#include "engine/foundation/cvar.h"
#include "tests/engine/client/screen/scr_test_env.h"

namespace {

using scrtest::Lines;

class CenterPrint : public scrtest::ClientScreen {
protected:
    // The y of every row the centre print drew on, and the text of each.
    std::vector<std::pair<int, std::string>> Rows(const Lines& log) {
        std::vector<std::pair<int, std::string>> rows;
        for (const auto& line : log) {
            int x = 0, y = 0, c = 0;
            if (sscanf(line.c_str(), "DrawChar %d %d %d", &x, &y, &c) != 3) continue;
            if (rows.empty() || rows.back().first != y) rows.push_back({y, ""});
            rows.back().second += char(c);
        }
        return rows;
    }
};

TEST_F(CenterPrint, PlacementByLineCountAndColumnCut) {
    struct Case {
        const char* text;
        int first_y;
        int rows;
    };
    const Case cases[] = {
        {"one", 168, 1},            // 0.35 x 480
        {"a\nb\nc\nd", 168, 4},
        {"a\nb\nc\nd\ne", 48, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Scr_SetCenterText(c.text);
        TakeLog();
        Scr_DrawCenterText();
        const auto rows = Rows(TakeLog());
        ASSERT_EQ(int(rows.size()), c.rows);
        EXPECT_EQ(rows.front().first, c.first_y);
        EXPECT_EQ(rows.back().first, c.first_y + 8 * (c.rows - 1));
    }

    // A 50-character line shows its first 40, centred.
    const std::string fifty = std::string(40, 'x') + std::string(10, 'y');
    Scr_SetCenterText(fifty.c_str());
    TakeLog();
    Scr_DrawCenterText();
    const Lines log = TakeLog();
    EXPECT_EQ(RowText(log, 168), std::string(40, 'x'));
    EXPECT_EQ(log.front(), "DrawChar 160 168 120");
}

TEST_F(CenterPrint, ShowsForTheCentreTimeThenStops) {
    Cvar_SetString("scr_centertime", "2.5");
    Scr_SetCenterText("hi");
    cls.frame_time = 1.0f;
    std::string drawn;
    for (int frame = 0; frame < 4; ++frame) {
        TakeLog();
        Scr_CheckCenterText();
        drawn += TakeLog().empty() ? '-' : 'D';
    }
    EXPECT_EQ(drawn, "DD--");

    // A centre time of 0 never shows.
    Cvar_SetString("scr_centertime", "0");
    Scr_SetCenterText("hi");
    cls.frame_time = 0;
    Scr_CheckCenterText();
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(CenterPrint, EchoesToTheConsoleBetweenRulesAndClearsNotifyTimes) {
    cls.real_time = 5000;
    Com_Seams().con_add_text("older line\n");
    Scr_SetCenterText("HELLO\nworld, this line is longer than forty columns");
    const std::string rule = "\n\n\x1d" + std::string(35, '\x1e') + "\x1f\n\n";
    EXPECT_EQ(TakeConsole(), "older line\n" + rule + std::string(17, ' ') + "HELLO\n" +
                                 "world, this line is longer than forty co\n" + rule);
    // No notify lines over the game after a centre print.
    MakeActive();
    TakeLog();
    Con_DrawNotifyLines();
    EXPECT_EQ(Count(TakeLog(), "DrawChar"), 0);

    // The text keeps at most 1023 characters.
    const std::string huge(3000, 'z');
    Scr_SetCenterText(huge.c_str());
    EXPECT_EQ(strlen(scr_state.center_text), size_t(SCR_CENTER_SIZE - 1));
    EXPECT_EQ(scr_state.center_line_count, 1);
}

}  // namespace
