/*
 * Lists the owned items as text rows of bound key, count and name, scrolled so that the selected
 * item stays in sight. One pass over the inventory gathers the item numbers with a non-zero count
 * and notes where the selection falls among them. From that position a window of at most
 * INVENTORY_LINES rows is chosen, and each row is formatted and drawn by the patch library or,
 * when it declines, with menu letters. Every row but the selected one gets the alternate colours,
 * so the selection stands out by staying plain.
 */
#include "engine/client/screen/scr_inventory.h"

#include <cstdio>
#include <strings.h>

#include "engine/client/client.h"
#include "engine/client/input/keys.h"
#include "engine/client/screen/scr.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/engine_patch_record.h"

namespace {

constexpr int INVENTORY_LINES = 40;

// The first key whose binding is "use <item name>" (letter case aside).
const char* KeyForItem(const char* name) {
    char command[1024];
    std::snprintf(command, sizeof(command), "use %s", name);
    for (int key = 0; key < KEY_COUNT; ++key) {
        const char* binding = keys.bindings[key];
        if (binding && binding[0] && strcasecmp(binding, command) == 0) {
            return Key_KeyNumberToText(key);
        }
    }
    return "";
}

// One text line of the screen: the patch library's drawing when it takes
// it, else the menu letters.
void DrawInventoryText(int x, int y, const char* text) {
    const auto draw = engine_patch_record.screen.inventory_line;
    if (!draw || !draw(x, y, text)) CL_DrawMenuString(x, y, text);
}

}  // namespace

void CL_DrawMenuString(int x, int y, const char* text) {
    for (; *text; ++text, x += 8) {
        ref.DrawCharMenu(x, y, static_cast<unsigned char>(*text));
    }
}

void CL_HighlightString(char* text) {
    for (; *text; ++text) {
        *text = static_cast<char>(static_cast<unsigned char>(*text) | 0x80);
    }
}

void Scr_DrawInventoryScreen() {
    int listed[MAX_INVENTORY];
    int count = 0;
    int selected_position = 0;
    const int selected = cl.frame.player_state.stats[STAT_SELECTED_ITEM];
    for (int item = 0; item < MAX_INVENTORY; ++item) {
        // Taken before the count test, so a selected item that is not owned still marks its place
        // between its neighbours.
        if (item == selected) {
            selected_position = count;
        }
        if (cl.inventory[item] != 0) {
            listed[count++] = item;
        }
    }

    // Centres the selection, then pulls the window back to the list's end. With 60 items and
    // position 50, top is 30, only 30 rows would remain, so it becomes 20. A list of 10 gives -30,
    // which the last test raises to 0.
    int top = selected_position - INVENTORY_LINES / 2;
    if (count - top < INVENTORY_LINES) {
        top = count - INVENTORY_LINES;
    }
    if (top < 0) {
        top = 0;
    }
    const int x = (video.width - 256) / 2 * 2;
    const int y = (video.height - 240) / 4;

    Scr_MarkAllDirty();
    ref.DrawPicStretched(0, 0, video.width, video.height, "/pics/backround.tga");
    DrawInventoryText(x, y, "tecla  ### item");
    DrawInventoryText(x, y + 8, "------ --- ----");

    for (int i = top, row = 0; i < count && row < INVENTORY_LINES; ++i, ++row) {
        const int item = listed[i];
        const char* name = cl.config_strings[CONFIG_ITEMS + item];
        char line[1024];
        std::snprintf(line, sizeof(line), "%6s %3i %s", KeyForItem(name), cl.inventory[item], name);
        if (item != selected) {
            CL_HighlightString(line);
        }
        DrawInventoryText(x, y + 16 + 8 * row, line);
    }
}
