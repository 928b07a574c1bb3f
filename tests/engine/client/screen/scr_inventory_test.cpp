// The inventory screen in the null renderer's call log: the background, the
// header, one line per owned item in a 40-line window around the selection,
// the key bound to using the item, and the alternate colours for unselected
// lines.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/client/screen/scr_inventory.h"
#include "tests/engine/client/screen/scr_test_env.h"

namespace {

// At 640 x 480: x = (640 - 256) / 2 * 2, y = (480 - 240) / 4.
constexpr int X = 384;
constexpr int Y = 60;

class InventoryScreenTest : public scrtest::ClientScreen {
protected:
    struct Drawn {
        std::vector<std::string> pictures;    // DrawPicStretched arguments
        std::vector<std::string> lines;       // menu text, top to bottom
        std::vector<int> heights;
        bool all_at_x = true;
    };

    // Draws the screen once and reads it back from the log.
    Drawn Draw() {
        TakeLog();
        Scr_DrawInventoryScreen();
        Drawn d;
        std::map<int, std::string> rows;
        for (const std::string& line : TakeLog()) {
            int x = 0, y = 0, c = 0;
            if (line.rfind("DrawPicStretched ", 0) == 0) {
                d.pictures.push_back(line.substr(17));
            } else if (std::sscanf(line.c_str(), "DrawCharMenu %d %d %d", &x, &y, &c) == 3) {
                if (rows[y].empty() && x != X) d.all_at_x = false;
                rows[y] += static_cast<char>(c);
            }
        }
        for (const auto& [y, text] : rows) {
            d.heights.push_back(y);
            d.lines.push_back(text);
        }
        return d;
    }

    void Own(int item, int count, const char* name) {
        cl.inventory[item] = count;
        std::snprintf(cl.config_strings[CONFIG_ITEMS + item], CONFIGSTRING_SIZE, "%s", name);
    }

    static std::string Plain(const std::string& text) {
        std::string out;
        for (char c : text) out += static_cast<char>(c & 0x7f);
        return out;
    }
};

TEST_F(InventoryScreenTest, EmptyInventoryDrawsTheBackgroundAndTheHeader) {
    const Drawn d = Draw();
    EXPECT_EQ(d.pictures, std::vector<std::string>{"0 0 640 480 /pics/backround.tga"});
    EXPECT_EQ(d.lines, (std::vector<std::string>{"tecla  ### item", "------ --- ----"}));
    EXPECT_EQ(d.heights, (std::vector<int>{Y, Y + 8}));
    EXPECT_TRUE(d.all_at_x);
}

TEST_F(InventoryScreenTest, LinesShowTheBoundKeyTheCountAndTheName) {
    Own(9, 1, "Pistol");
    Own(19, 30, "Bullets");
    Key_SetBinding('p', "USE pistol");   // letter case aside
    Key_SetBinding('q', "use Pistol");
    cl.frame.player_state.stats[12] = 19;
    const Drawn d = Draw();
    ASSERT_EQ(d.lines.size(), 4u);
    const std::string pistol = d.lines[2];
    EXPECT_EQ(Plain(pistol), "     p   1 Pistol");
    EXPECT_TRUE(static_cast<unsigned char>(pistol[5]) & 0x80);   // not selected
    EXPECT_EQ(d.lines[3], "        30 Bullets");                // selected, unbound
    EXPECT_EQ(d.heights[3], Y + 24);
}

TEST_F(InventoryScreenTest, TheWindowHoldsFortyLinesAroundTheSelection) {
    const std::pair<int, int> cases[] = {{89, 60}, {4, 0}, {50, 30}};   // selected position, first shown
    for (int i = 0; i < 100; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "item%d", i);
        Own(i + 1, 1, name);
    }
    for (const auto& [position, first] : cases) {
        SCOPED_TRACE(position);
        cl.frame.player_state.stats[12] = static_cast<int16_t>(position + 1);
        const Drawn d = Draw();
        ASSERT_EQ(d.lines.size(), 42u);
        EXPECT_EQ(Plain(d.lines[2]), "         1 item" + std::to_string(first));
        EXPECT_EQ(Plain(d.lines[41]), "         1 item" + std::to_string(first + 39));
        EXPECT_EQ(d.heights[41], Y + 16 + 8 * 39);
        EXPECT_EQ(d.lines[2 + position - first], Plain(d.lines[2 + position - first])) << "the selection";
    }
}

}  // namespace
