// The menu rules of the library: the scale for screen sizes, the accent
// glyphs and upper-casing, the cursor, and each new item's choice read from
// and written to its variable (label -> variable -> shown again).
#include <gtest/gtest.h>

#include <string>

#include "patch/screen/pt_menu.h"

namespace {

TEST(PtMenu, ScaleFollowsTheSmallerSide) {
    struct Case {
        int w, h;
        float s;
    };
    const Case cases[] = {{1920, 1080, 600.0f / 1080}, {1080, 1920, 600.0f / 1080}, {800, 600, 1},
                          {640, 480, 1},               {3840, 2160, 600.0f / 2160}, {601, 1000, 600.0f / 601}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Patch_MenuScale(c.w, c.h), c.s) << c.w << "x" << c.h;
}

TEST(PtMenu, GlyphsAndCursor) {
    struct Case {
        int ch;
        bool field;
        int glyph;
    };
    const Case cases[] = {
        // The accented vowels are the marks' own cells of the font (128..131
        // are the download bar's pieces); the n with a tilde is 133. Outside
        // a field they are upper-cased to their capitals' cells.
        {'{', true, '{'}, {'}', true, '}'}, {'~', true, '~'}, {'^', true, '^'}, {'`', true, '`'},
        {'&', true, 133}, {'a', false, 'A'}, {'z', false, 'Z'}, {'a', true, 'a'},
        {'{', false, 14}, {'}', false, 15}, {'~', false, 16}, {'^', false, 17}, {'`', false, 21},
        {'&', false, 22}, {'{' | 0x80, false, 14 | 0x80}, {'{' | 0x80, true, '{' | 0x80},
        {'a' | 0x80, false, 'A' | 0x80},       {'5', false, '5'}, {'Q', false, 'Q'},
    };
    for (const Case& c : cases) EXPECT_EQ(Patch_MenuGlyph(c.ch, c.field), c.glyph) << c.ch << " " << c.field;
    EXPECT_EQ(Patch_MenuCursorGlyph(true, 0), 189);
    EXPECT_EQ(Patch_MenuCursorGlyph(true, 300), 189);
    EXPECT_EQ(Patch_MenuCursorGlyph(false, 0), 12);
    EXPECT_EQ(Patch_MenuCursorGlyph(false, 260), 13);
    EXPECT_EQ(Patch_MenuCursorGlyph(false, 510), 12);
}

// The library's letters: what each character draws as, how big, how high
// and in which grey.
TEST(PtMenu, LettersUpperCaseScaleAndGrey) {
    const float letter = 0.59f / 0.545f, mark = 1;
    struct Case {
        int ch;
        bool field;
        PT_MENU_LETTER_KIND kind;
        int glyph;
        int lift;
        float scale;
        float grey;
    };
    const Case cases[] = {
        {'a', false, PT_LETTER_GLYPH, 'A', 2, letter, 0.65f},
        {'a', true, PT_LETTER_GLYPH, 'a', 2, letter, 0.65f},          // a field keeps its case
        {'a' | 0x80, false, PT_LETTER_GLYPH, 'A', 2, letter, 0.95f},  // highlight: brighter, same cell
        {'Q', false, PT_LETTER_GLYPH, 'Q', 2, letter, 0.65f},
        {'A', false, PT_LETTER_GLYPH, 'A', 2, letter, 0.65f},         // 65, the first letter size
        {'@', false, PT_LETTER_GLYPH, '@', 1, mark, 0.65f},           // 64, a mark
        {'5', false, PT_LETTER_GLYPH, '5', 1, mark, 0.65f},
        {'!', false, PT_LETTER_GLYPH, '!', 1, mark, 0.65f},           // 33, the first drawn
        {'~', true, PT_LETTER_GLYPH, '~', 2, letter, 0.65f},          // the accented i
        {'~', false, PT_LETTER_GLYPH, 16, 2, letter, 0.65f},          // ... upper-cased, a letter's size
        {'&', true, PT_LETTER_GLYPH, 133, 2, letter, 0.65f},          // the n with a tilde
        {'&' | 0x80, false, PT_LETTER_GLYPH, 22, 2, letter, 0.95f},
        {0x85, false, PT_LETTER_GLYPH, 133, 2, letter, 0.65f},        // the n with a tilde by its code
        {char(0x85), false, PT_LETTER_GLYPH, 133, 2, letter, 0.65f},  // ... from a signed text
        {0x80, true, PT_LETTER_GLYPH, 128, 2, letter, 0.65f},
        {0x86, false, PT_LETTER_NONE, 6, 0, 1, 0.95f},                // past them: a highlighted control code
        {189, false, PT_LETTER_GLYPH, '=', 1, mark, 0.95f},           // the key screen's waiting cursor
        {11, false, PT_LETTER_BOX, 11, 0, 1, 0.65f},                  // the field's cursor
        {12, false, PT_LETTER_BOX, 12, 0, 1, 0.65f},                  // the menu cursor, lit
        {13, false, PT_LETTER_NONE, 13, 0, 1, 0.65f},                 // ... and dark
        {' ', false, PT_LETTER_NONE, ' ', 0, 1, 0.65f},
        {' ' | 0x80, false, PT_LETTER_NONE, ' ', 0, 1, 0.95f},
        {18, false, PT_LETTER_NONE, 18, 0, 1, 0.65f},                 // the field frame's pieces
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ch) + (c.field ? " in a field" : ""));
        const PtMenuLetter l = Patch_MenuLetter(c.ch, c.field);
        EXPECT_EQ(l.kind, c.kind);
        EXPECT_FLOAT_EQ(l.grey, c.grey);
        if (c.kind != PT_LETTER_GLYPH) continue;
        EXPECT_EQ(l.glyph, c.glyph);
        EXPECT_EQ(l.lift, c.lift);
        EXPECT_FLOAT_EQ(l.scale, c.scale);
    }
    // The two sizes end on one line within half a unit (8.7 units up 2, 8 up 1),
    // and a letter fits a menu row of 10 units.
    EXPECT_NEAR(8 * letter - 2, 8 * mark - 1, 0.5);
    EXPECT_LE(8 * letter, 9);
}

// After a key: a list's choice stays within its choices; a text field's
// cursor goes to its end and the shown part follows it.
TEST(PtMenu, ListAndFieldClamps) {
    struct Case {
        int kind;
        int count, shown;
        int cursor, first;
        int want_cursor, want_first;
    };
    const Case cases[] = {
        {PATCH_MENU_ITEM_LIST, 3, 0, 1, -1, 1, -1},
        {PATCH_MENU_ITEM_LIST, 3, 0, 3, -1, 2, -1},     // one past the end
        {PATCH_MENU_ITEM_LIST, 3, 0, 40, -1, 2, -1},
        {PATCH_MENU_ITEM_LIST, 3, 0, -2, -1, 0, -1},
        {PATCH_MENU_ITEM_LIST, 0, 0, 5, -1, 0, -1},     // an empty list keeps 0
        {PATCH_MENU_ITEM_FIELD, 5, 20, 2, 0, 5, 0},      // cursor to the end
        {PATCH_MENU_ITEM_FIELD, 5, 3, 5, 0, 5, 2},       // the end in view
        {PATCH_MENU_ITEM_FIELD, 5, 3, 5, 4, 5, 2},       // not scrolled past it
        {PATCH_MENU_ITEM_FIELD, 3, 3, 3, 1, 3, 0},       // all of it fits
        {PATCH_MENU_ITEM_FIELD, 0, 7, 4, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.count) + " " + std::to_string(c.cursor));
        int cursor = c.cursor, first = c.first;
        Patch_MenuClampItem(c.kind, c.count, c.shown, &cursor, c.kind == PATCH_MENU_ITEM_FIELD ? &first : nullptr);
        EXPECT_EQ(cursor, c.want_cursor);
        EXPECT_EQ(first, c.want_first);
    }
    // The player set-up's skin lists: past the end shows the first.
    const int lists[][3] = {{0, 4, 0}, {3, 4, 3}, {4, 4, 0}, {9, 4, 0}, {-1, 4, 0}, {0, 0, 0}};
    for (const auto& l : lists) EXPECT_EQ(Patch_MenuClampList(l[0], l[1]), l[2]) << l[0] << " of " << l[1];
}

// The set-up screen's view: right of the items, 250 x 400 units, kept on
// screens too small for it, 55 degrees high.
TEST(PtMenu, PlayerViewStandsRightOfTheItems) {
    struct Case {
        int mx, my, w, h;
        PatchMenuView want;
    };
    const Case cases[] = {
        {463, 87, 1066, 600, {676, 107, 250, 400, 65}},   // 1920 x 1080 at the menu scale
        {250, 50, 640, 480, {378, 70, 250, 400, 65}},
        {250, 10, 640, 400, {378, 0, 250, 400, 65}},      // moved up to fit
        {500, 50, 640, 480, {390, 70, 250, 400, 65}},     // moved left to fit
        {100, 20, 200, 300, {0, 0, 200, 300, 65}},        // cut to a small screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        PatchMenuView v{};
        ASSERT_EQ(Patch_MenuPlayerView(c.mx, c.my, c.w, c.h, &v), 1);
        EXPECT_EQ(v.x, c.want.x);
        EXPECT_EQ(v.y, c.want.y);
        EXPECT_EQ(v.width, c.want.width);
        EXPECT_EQ(v.height, c.want.height);
        EXPECT_FLOAT_EQ(v.fov_y, 65);
    }
    PatchMenuView v{};
    EXPECT_EQ(Patch_MenuPlayerView(0, 0, 0, 480, &v), 0);
    EXPECT_EQ(Patch_MenuPlayerView(0, 0, 640, 480, nullptr), 0);
}

// Every option: a choice writes its value, and that value shows the same
// choice again; values typed by hand show as the menus say.
TEST(PtMenu, ChoicesWriteAndShowTheirVariables) {
    struct Case {
        PT_MENU_OPTION option;
        int choice;
        const char* current;   // the variable before the choice
        const char* written;
    };
    const Case cases[] = {
        {PT_OPT_REVERB, 0, "2", "0"},           {PT_OPT_REVERB, 2, "0", "2"},
        {PT_OPT_MIXAHEAD, 0, "0.12", "0.06"},   {PT_OPT_MIXAHEAD, 3, "0.12", "0.12"},
        {PT_OPT_MIXAHEAD, 7, "0.12", "0.2"},    {PT_OPT_RAW_MOUSE, 1, "1", "2"},
        {PT_OPT_RAW_MOUSE, 0, "2", "1"},        {PT_OPT_CROSSHAIR_SIZE, 2, "1", "3"},
        {PT_OPT_CROSSHAIR_COLOR, 0, "900", ""}, {PT_OPT_CROSSHAIR_COLOR, 8, "", "090-900"},
        {PT_OPT_CROSSHAIR_COLOR, 10, "123", "123"},   // "custom" keeps what was typed
        {PT_OPT_CON_SCALE, 0, "1.5", "0"},      {PT_OPT_CON_SCALE, 5, "0", "1.5"},
        {PT_OPT_CON_SCALE, 9, "0", "2"},        {PT_OPT_SHOT_QUALITY, 5, "95", "0"},
        {PT_OPT_SHOT_QUALITY, 1, "0", "85"},    {PT_OPT_SHOT_QUALITY, 4, "0", "100"},
        {PT_OPT_SHOT_QUALITY, 0, "80", "80"},   // "jpeg" keeps a hand-set quality
        {PT_OPT_ANISOTROPY, 4, "1", "16"},      {PT_OPT_ANISOTROPY, 0, "16", "1"},
        {PT_OPT_MULTISAMPLE, 2, "1", "4"},      {PT_OPT_SWAPINTERVAL, 2, "0", "-1"},
        {PT_OPT_SWAPINTERVAL, 1, "0", "1"},     {PT_OPT_DYNAMIC, 0, "1", "0"},
        {PT_OPT_DYNAMIC, 1, "0", "2"},          {PT_OPT_DYNAMIC, 2, "0", "1"},
    };
    for (const Case& c : cases) {
        const PtMenuOption& o = Patch_MenuOption(c.option);
        SCOPED_TRACE(std::string(o.label) + " choice " + std::to_string(c.choice));
        char out[32];
        Patch_MenuValue(c.option, c.choice, c.current, out, int(sizeof out));
        EXPECT_STREQ(out, c.written) << o.variable;
        EXPECT_EQ(Patch_MenuShown(c.option, out), c.choice);
    }
    // Values set by hand.
    struct Shown {
        PT_MENU_OPTION option;
        const char* text;
        int choice;
    };
    const Shown shown[] = {
        {PT_OPT_SHOT_QUALITY, "80", 0},  {PT_OPT_SHOT_QUALITY, "-3", 5},  {PT_OPT_SHOT_QUALITY, "0", 5},
        {PT_OPT_CROSSHAIR_COLOR, "123", 10}, {PT_OPT_REVERB, "7", 2},     {PT_OPT_ANISOTROPY, "5", 2},
        {PT_OPT_SWAPINTERVAL, "-4", 2},  {PT_OPT_SWAPINTERVAL, "3", 1},   {PT_OPT_MIXAHEAD, "5", 7},
        {PT_OPT_MIXAHEAD, "nan", 0},     {PT_OPT_CROSSHAIR_SIZE, "9", 2}, {PT_OPT_RAW_MOUSE, "1", 0},
    };
    for (const Shown& s : shown)
        EXPECT_EQ(Patch_MenuShown(s.option, s.text), s.choice) << Patch_MenuOption(s.option).variable << " " << s.text;
}

TEST(PtMenu, F12AndCrosshairChoices) {
    EXPECT_EQ(Patch_MenuF12Shown("quit"), 1);
    EXPECT_EQ(Patch_MenuF12Shown("menu_quit"), 2);
    EXPECT_EQ(Patch_MenuF12Shown("screenshot"), 0);
    EXPECT_EQ(Patch_MenuF12Shown(nullptr), 0);
    EXPECT_STREQ(Patch_MenuF12Binding(2), "menu_quit");   // "ask"
    EXPECT_STREQ(Patch_MenuF12Binding(1), "quit");
    EXPECT_EQ(Patch_MenuF12Binding(0), nullptr);
    // Pictures 1..40 exist: 30 are offered; a gap ends the list.
    EXPECT_EQ(Patch_MenuCrosshairCount([](int n) { return n <= 40; }), 30);
    EXPECT_EQ(Patch_MenuCrosshairCount([](int n) { return n != 8; }), 7);
    EXPECT_EQ(Patch_MenuCrosshairCount([](int) { return false; }), 0);
}

}  // namespace
