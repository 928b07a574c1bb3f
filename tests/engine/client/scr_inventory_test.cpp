// The inventory screen as the renderer sees it: the background, the header,
// one line per owned item in a 40-line window around the selection, the key
// bound to using the item, and the alternate colours for unselected lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cl_test_env.h"
#include "engine/client/scr_inventory.h"

namespace {

// The two draw hooks below replace the renderer's and gather their calls here, so tests compare
// whole rows of text and the background's placement instead of single characters. SetUp installs
// the hooks and empties this record before each drawing.
struct Drawn {
    std::string picture;
    std::vector<std::pair<int, std::string>> lines;   // y and text in draw order
};
Drawn drawn;
// Position of the last character drawn; DrawChar needs it to tell whether the next one continues
// the same line.
int last_x = -1;
int last_y = -1;

void DrawChar(int x, int y, int c) {
    // Characters are 8 pixels apart, so one at any other x, or on another y, begins a new line. A
    // skipped column would therefore split a row in two.
    if (drawn.lines.empty() || y != last_y || x != last_x + 8) {
        drawn.lines.emplace_back(y, "");
    }
    // The high bit is kept, as it marks the alternate colour.
    drawn.lines.back().second += static_cast<char>(c);
    last_x = x;
    last_y = y;
}

void DrawStretched(int x, int y, int w, int h, const char* name) {
    char text[128];
    std::snprintf(text, sizeof(text), "%d %d %d %d %s", x, y, w, h, name);
    drawn.picture = text;
}

class InventoryScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        clenv::Start();
        clenv::ResetClient();
        ref.DrawCharMenu = DrawChar;
        ref.DrawPicStretched = DrawStretched;
        video.width = 1920;
        video.height = 1080;
        drawn = Drawn{};
        last_x = last_y = -1;
    }

    // An item needs both parts: the count in the inventory and the name in the config string at
    // the same offset.
    void Own(int item, int count, const char* name) {
        cl.inventory[item] = count;
        std::snprintf(cl.config_strings[CONFIG_ITEMS + item], CONFIGSTRING_SIZE, "%s", name);
    }

    static std::string Plain(const std::string& text) {
        std::string out;
        for (char c : text) {
            // Clearing bit 7 turns an alternate-colour character back into ASCII: 0xF0 becomes
            // 0x70, "p".
            out += static_cast<char>(c & 0x7f);
        }
        return out;
    }
};

TEST_F(InventoryScreenTest, EmptyInventoryDrawsTheBackgroundAndTheHeader) {
    Scr_DrawInventoryScreen();
    EXPECT_EQ(drawn.picture, "0 0 1920 1080 /pics/backround.tga");
    ASSERT_EQ(drawn.lines.size(), 2u);
    EXPECT_EQ(drawn.lines[0], (std::pair<int, std::string>{210, "tecla  ### item"}));
    EXPECT_EQ(drawn.lines[1], (std::pair<int, std::string>{218, "------ --- ----"}));
}

TEST_F(InventoryScreenTest, LinesShowTheBoundKeyTheCountAndTheName) {
    Own(9, 1, "Pistol");
    Own(19, 30, "Bullets");
    Key_SetBinding('p', "USE pistol");   // letter case aside
    Key_SetBinding('q', "use Pistol");
    // Stat 12 holds the selected item's number, here the Bullets.
    cl.frame.player_state.stats[12] = 19;
    Scr_DrawInventoryScreen();
    ASSERT_EQ(drawn.lines.size(), 4u);
    const std::string pistol = drawn.lines[2].second;
    // The key is right-aligned in six columns and the count in three, with a space after each.
    // Both p and q are bound to the item, and p is the one shown.
    EXPECT_EQ(Plain(pistol), "     p   1 Pistol");
    EXPECT_TRUE(static_cast<unsigned char>(pistol[5]) & 0x80);   // not selected
    EXPECT_EQ(drawn.lines[3].second, "        30 Bullets");     // selected, unbound
    // Rows are 8 pixels apart: two header rows at 210 and 218, Pistol at 226, Bullets at 234.
    EXPECT_EQ(drawn.lines[3].first, 210 + 24);
}

TEST_F(InventoryScreenTest, TheWindowHoldsFortyLinesAroundTheSelection) {
    // The window starts 20 above the selection, held within the list: 50 gives 30, 4 would give
    // -16 and becomes 0, and 89 would give 69 but stops at 100 - 40 = 60.
    const std::pair<int, int> cases[] = {{89, 60}, {4, 0}, {50, 30}};   // selected position, first shown
    for (const auto& [position, first] : cases) {
        // Run again for each case, or the lines drawn for the previous one would still be counted.
        SetUp();
        for (int i = 0; i < 100; ++i) {
            char name[16];
            std::snprintf(name, sizeof(name), "item%d", i);
            Own(i + 1, 1, name);
        }
        // Items are numbered from 1, so position 50 is item 51, named "item50".
        cl.frame.player_state.stats[12] = static_cast<int16_t>(position + 1);
        Scr_DrawInventoryScreen();
        // Two header rows and the forty item lines.
        ASSERT_EQ(drawn.lines.size(), 42u);
        EXPECT_EQ(Plain(drawn.lines[2].second), "         1 item" + std::to_string(first)) << position;
        EXPECT_EQ(Plain(drawn.lines[41].second), "         1 item" + std::to_string(first + 39)) << position;
    }
}

}  // namespace
