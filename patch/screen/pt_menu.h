// Menu drawing and the options the library adds to the menus: the menu
// scale, the accent glyphs, the blinking cursor, and the mapping between
// each new menu item's choice and the variable it sets.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/patch_record.h"

constexpr const char* PT_MENU_VERSION = "v1.21p12";
constexpr int PT_MENU_CROSSHAIRS = 30;   // crosshair pictures offered at most
constexpr int PT_MENU_SLIDER_WIDTH = 82;   // the slider's bar
constexpr int PT_MENU_SLIDER_TRAVEL = 74;  // the knob's way along it

// The accented capitals of the menu texts: the mark that spells the small
// letter and the font cell that holds the capital (free control-code cells
// of the console font, drawn by no other text).
struct PtMenuCapital {
    int mark;
    int glyph;
};
constexpr PtMenuCapital PT_MENU_CAPITALS[] = {
    {'{', 14}, {'}', 15}, {'~', 16}, {'^', 17}, {'`', 21}, {'&', 22},
};
bool Patch_MenuIsCapitalGlyph(int glyph);

// s: 1 when the smaller screen side is 600 pixels or less, else 600 / side.
float Patch_MenuScale(int width, int height);
// The font glyph a menu text character draws with: the accent marks keep
// their cells (the font's accented vowels), '&' is the n with a tilde
// (133); a..z and the accented letters are upper-cased outside text fields
// (the accented ones to PT_MENU_CAPITALS); bit 7 stays.
int Patch_MenuGlyph(int ch, bool in_field);
// The key-binding cursor: 189 while waiting for a key, else 12 and 13 by turns every 250 ms.
int Patch_MenuCursorGlyph(bool waiting, int ms);

// The library's menu letters: a..z upper-cased (outside text fields), in
// grey 0.65, or 0.95 for a highlighted character (bit 7). Letters (65 and
// up) are drawn 0.59 / 0.545 the size of other characters and two units up,
// the others at the font's own 8 x 8 cell and one unit up, so both end on
// one line; 11 and 12 (the cursors) are a 6 x 8 box; the rest below 33 draws
// nothing. (The drawer's 0.59 and 0.545 are of a 22-unit cell whose glyph
// is about as tall as this font's whole cell: at 22 x 0.59 of this font the
// letters would be 13 units high on menu rows 10 apart.)
constexpr float PT_MENU_LETTER_SCALE = 0.59f / 0.545f;   // x the font's 8 x 8 cell
constexpr float PT_MENU_MARK_SCALE = 1.0f;
constexpr float PT_MENU_GREY = 0.65f;
constexpr float PT_MENU_GREY_HIGHLIGHT = 0.95f;
enum PT_MENU_LETTER_KIND : int { PT_LETTER_NONE, PT_LETTER_GLYPH, PT_LETTER_BOX };
struct PtMenuLetter {
    PT_MENU_LETTER_KIND kind;
    int glyph;      // the font cell (no highlight bit)
    int lift;       // units above the text row
    float scale;    // of the font's 8 x 8 cell
    float grey;
};
PtMenuLetter Patch_MenuLetter(int ch, bool in_field);
// Draws one menu character through the renderer's scaled character drawer.
void Patch_MenuDrawChar(int x, int y, int ch, int as_written);

// After a key: a list's choice within 0 .. count - 1 (0 for an empty list);
// a text field's cursor at the end of its text (count characters) and its
// first shown character at count - shown, not below 0.
void Patch_MenuClampItem(int kind, int count, int shown, int* cursor, int* first_shown);
// The player set-up screen's lists: a choice past the list's end shows the first.
int Patch_MenuClampList(int current, int count);
// The player set-up screen's 3-D view (menu units): right of the menu's
// items, 250 x 400, kept on the screen, 65 degrees high.
constexpr int PT_MENU_VIEW_WIDTH = 250;
constexpr int PT_MENU_VIEW_HEIGHT = 400;
constexpr float PT_MENU_VIEW_FOV_Y = 65;
int Patch_MenuPlayerView(int menu_x, int menu_y, int menu_width, int menu_height, PatchMenuView* out);

// One list item of the options or video menus and the variable it sets.
enum PT_MENU_OPTION : int {
    PT_OPT_REVERB,            // s_reverb: off, original, new
    PT_OPT_MIXAHEAD,          // s_mixahead slider 0..7
    PT_OPT_RAW_MOUSE,         // in_mouse: index + 1
    PT_OPT_CROSSHAIR_SIZE,    // crosshairsize: index + 1
    PT_OPT_CROSSHAIR_COLOR,   // crosshaircolor texts ("custom" when none matches)
    PT_OPT_CON_SCALE,         // con_scale: auto, 100% .. 200%
    PT_OPT_SHOT_QUALITY,      // screenshot_quality: jpeg, 85, 90, 95, 100, targa
    PT_OPT_ANISOTROPY,        // gl_anisotropy: 1 << index
    PT_OPT_MULTISAMPLE,       // gl_multisample: 1 << index
    PT_OPT_SWAPINTERVAL,      // gl_swapinterval: off, on, adaptive (-1)
    PT_OPT_DYNAMIC,           // gl_dynamic: none 0, partial 2, full 1
    PT_OPT_COUNT
};

struct PtMenuOption {
    const char* label;
    const char* variable;
    const char* const* choices;   // null-ended
};
const PtMenuOption& Patch_MenuOption(PT_MENU_OPTION which);

// The choice shown for a variable's current text.
int Patch_MenuShown(PT_MENU_OPTION which, const char* text);
// The text a choice writes; `current` is the variable's text now (a choice
// that keeps the value returns it). Written into out.
void Patch_MenuValue(PT_MENU_OPTION which, int choice, const char* current, char* out, int size);

// F12's choice from its binding ("quit" 1, "menu_quit" 2, else 0) and the
// binding a choice makes (null: unbound).
int Patch_MenuF12Shown(const char* binding);
const char* Patch_MenuF12Binding(int choice);

// The crosshair list: "ninguno" then 1, 2, ... while pictures exist, at most 30.
// Returns the number of pictures offered.
int Patch_MenuCrosshairCount(bool (*exists)(int number));

// After the current menu drew: the version text in the bottom-left corner
// and, while the configuration cannot be saved and a settings screen shows,
// the three-line warning above it.
void Patch_MenuOverlay(int width, int height);
// The engine's menu draw: the current menu drawn at the menu scale (a screen
// whose smaller side is 600 units), then the overlay.
void Patch_MenuDrawMain(void (*draw_menu)());
// A slider: a dark bar and a grey knob at the fraction (0..1) along it.
void Patch_MenuDrawSlider(int x, int y, float fraction);
int Patch_MenuCursorHook(int waiting, int ms);
// The options screen's crosshair item: its picture right of the value.
void Patch_MenuCrosshairPreview(int screen, int index, int x, int y);
// The items added to the settings screens (the engine's menu slots).
int Patch_MenuItemInfo(int screen, int index, PatchMenuItem* out);
int Patch_MenuItemRead(int screen, int index, char* text, int size);
void Patch_MenuItemWrite(int screen, int index, int value, const char* text);
int Patch_MenuKeyAction(int index, const char** label, const char** command);

void Patch_AddMenuEntries(std::vector<PatchEntry>* list);
