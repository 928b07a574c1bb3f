// The menu rules of the library: the scale for screen sizes, the accent
// glyphs and upper-casing, the cursor, and each new item's choice read from
// and written to its variable (label -> variable -> shown again).
#include <gtest/gtest.h>

#include <string>

#include "patch/pt_menu.h"

namespace {

TEST(PtMenu, ScaleFollowsTheSmallerSide) {
    struct Case {
        int w, h;
        float s;
    };
    const Case cases[] = {{1920, 1080, 600.0f / 1080}, {1080, 1920, 600.0f / 1080}, {800, 600, 1},
                          {640, 480, 1},               {3840, 2160, 600.0f / 2160}, {601, 1000, 600.0f / 601}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Pt_MenuScale(c.w, c.h), c.s) << c.w << "x" << c.h;
}

TEST(PtMenu, GlyphsAndCursor) {
    struct Case {
        int ch;
        bool field;
        int glyph;
    };
    const Case cases[] = {
        // The accented vowels are the marks' own cells of the font (128..131
        // are the download bar's pieces); the n with a tilde is 133.
        {'{', false, '{'}, {'}', false, '}'}, {'~', false, '~'}, {'^', false, '^'}, {'`', false, '`'},
        {'&', false, 133}, {'a', false, 'A'}, {'z', false, 'Z'}, {'a', true, 'a'},  {'~', true, '~'},
        {'{' | 0x80, false, '{' | 0x80},
        {'a' | 0x80, false, 'A' | 0x80},       {'5', false, '5'}, {'Q', false, 'Q'},
    };
    for (const Case& c : cases) EXPECT_EQ(Pt_MenuGlyph(c.ch, c.field), c.glyph) << c.ch << " " << c.field;
    EXPECT_EQ(Pt_MenuCursorGlyph(true, 0), 189);
    EXPECT_EQ(Pt_MenuCursorGlyph(true, 300), 189);
    EXPECT_EQ(Pt_MenuCursorGlyph(false, 0), 12);
    EXPECT_EQ(Pt_MenuCursorGlyph(false, 260), 13);
    EXPECT_EQ(Pt_MenuCursorGlyph(false, 510), 12);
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
        const PtMenuOption& o = Pt_MenuOption(c.option);
        SCOPED_TRACE(std::string(o.label) + " choice " + std::to_string(c.choice));
        char out[32];
        Pt_MenuValue(c.option, c.choice, c.current, out, int(sizeof out));
        EXPECT_STREQ(out, c.written) << o.variable;
        EXPECT_EQ(Pt_MenuShown(c.option, out), c.choice);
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
        EXPECT_EQ(Pt_MenuShown(s.option, s.text), s.choice) << Pt_MenuOption(s.option).variable << " " << s.text;
}

TEST(PtMenu, F12AndCrosshairChoices) {
    EXPECT_EQ(Pt_MenuF12Shown("quit"), 1);
    EXPECT_EQ(Pt_MenuF12Shown("menu_quit"), 2);
    EXPECT_EQ(Pt_MenuF12Shown("screenshot"), 0);
    EXPECT_EQ(Pt_MenuF12Shown(nullptr), 0);
    EXPECT_STREQ(Pt_MenuF12Binding(2), "menu_quit");   // "ask"
    EXPECT_STREQ(Pt_MenuF12Binding(1), "quit");
    EXPECT_EQ(Pt_MenuF12Binding(0), nullptr);
    // Pictures 1..40 exist: 30 are offered; a gap ends the list.
    EXPECT_EQ(Pt_MenuCrosshairCount([](int n) { return n <= 40; }), 30);
    EXPECT_EQ(Pt_MenuCrosshairCount([](int n) { return n != 8; }), 7);
    EXPECT_EQ(Pt_MenuCrosshairCount([](int) { return false; }), 0);
}

}  // namespace
