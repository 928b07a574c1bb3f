/*
 * Pure calculations behind the menus: scales, glyphs, positions and clamped cursors, and the
 * translation between a list's choice and the text of the variable it sets. Patch_MenuShown reads
 * a variable's text as a choice index and Patch_MenuValue turns an index back into text, so the
 * two switches, the choice lists and the OPTIONS table have to change together. Patch_MenuLetter
 * builds on Patch_MenuGlyph and Patch_MenuIsCapitalGlyph to settle how one character is drawn.
 * Nothing here keeps state between calls; the tables are constant and results go back by value or
 * through out pointers.
 */
#include "patch/screen/pt_menu.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* REVERB[] = {"off", "original", "new", nullptr};
// Empty because this option is a slider; its steps 0 to 7 are computed in Patch_MenuShown and
// Patch_MenuValue.
constexpr const char* MIXAHEAD[] = {nullptr};
constexpr const char* YESNO[] = {"no", "s~", nullptr};
constexpr const char* SIZES[] = {"1x", "2x", "3x", nullptr};
constexpr const char* COLOURS[] = {"original", "blanco", "red",  "verde", "azul",   "yellow",
                                   "magenta",  "cian",   "salud", "salud2", "custom", nullptr};
// Runs parallel to the first COLOUR_NAMED entries of COLOURS: "verde" at index 3 writes "090". A
// new colour goes into both arrays ahead of "custom", and COLOUR_NAMED grows with them, since it
// is also the index of "custom".
constexpr const char* COLOUR_VALUES[] = {"", "999", "900", "090", "009", "990", "909", "099", "090-900", "999-900"};
constexpr int COLOUR_NAMED = 10;
constexpr const char* CON_SCALES[] = {"auto", "100%", "113%", "125%", "138%", "150%",
                                      "163%", "175%", "188%", "200%", nullptr};
constexpr const char* SHOTS[] = {"jpeg", "jpeg (85% qual)", "jpeg (90% qual)", "jpeg (95% qual)",
                                 "jpeg (calidad 100%)", "targa", nullptr};
// Indexed by the choice in SHOTS: 1 to 4 give 85 to 100. Slot 0 is a filler, as plain jpeg (0) and
// targa (5) are handled apart.
constexpr int SHOT_QUALITIES[] = {0, 85, 90, 95, 100};
constexpr const char* ANISO[] = {"off", "2x", "4x", "8x", "16x", nullptr};
constexpr const char* MULTI[] = {"off", "2x", "4x", "8x", nullptr};
constexpr const char* SYNC[] = {"off", "on", "adaptativo", nullptr};
constexpr const char* DYNAMIC[] = {"ninguno", "parcial", "full", nullptr};

// Rows stand in the order of PT_MENU_OPTION, because Patch_MenuOption indexes the table with the
// enum value.
constexpr PtMenuOption OPTIONS[PT_OPT_COUNT] = {
    {"reverb", "s_reverb", REVERB},
    {"b`fer / retardo", "s_mixahead", MIXAHEAD},
    {"raw mouse input", "in_mouse", YESNO},
    {"crosshair size", "crosshairsize", SIZES},
    {"crosshair color", "crosshaircolor", COLOURS},
    {"console font size", "con_scale", CON_SCALES},
    {"formato captura", "screenshot_quality", SHOTS},
    {"filtro anisotr^pico", "gl_anisotropy", ANISO},
    {"antialiasing", "gl_multisample", MULTI},
    {"vertical sync", "gl_swapinterval", SYNC},
    {"luces din{micas", "gl_dynamic", DYNAMIC},
};

// A variable's text as a number; text that is not one counts 0, NaN too.
float Number(const char* text) {
    if (!text) return 0;
    const float v = strtof(text, nullptr);
    // Only NaN differs from itself, so this test turns it into 0 before a caller converts the
    // number to int.
    return v == v ? v : 0;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// A number as the variable system writes it.
void Put(char* out, int size, double value) { snprintf(out, size_t(size), "%g", value); }

}  // namespace

float Patch_MenuScale(int width, int height) {
    // The smaller side decides: 1920 x 1080 gives 600 / 1080, about 0.56. Zero or negative sizes
    // take the 1.0 branch, so there is no division by zero.
    const int side = width < height ? width : height;
    return side <= 600 ? 1.0f : 600.0f / float(side);
}

int Patch_MenuGlyph(int ch, bool in_field) {
    const int high = ch & 0x80;
    const int c = ch & 0x7f;
    // The font holds the accented vowels at the marks' own cells ('{' a,
    // '}' e, '~' i, '^' o, '`' u); 128..131 are the download bar's pieces,
    // so the marks keep their codes. The n with a tilde is 133. Outside a
    // field they are upper-cased like the other letters, to their capitals'
    // cells.
    if (!in_field) {
        for (const PtMenuCapital& k : PT_MENU_CAPITALS)
            if (c == k.mark) return k.glyph | high;
    }
    // Reached with '&' only inside a field; outside one the capitals table has already returned
    // its own cell, 22.
    if (c == '&') return 133;
    if (!in_field && c >= 'a' && c <= 'z') return (c - 'a' + 'A') | high;
    return c | high;
}

bool Patch_MenuIsCapitalGlyph(int glyph) {
    // The accented capitals sit in cells 14 to 22, below 'A', so Patch_MenuLetter cannot find them
    // with a range test alone.
    for (const PtMenuCapital& k : PT_MENU_CAPITALS)
        if ((glyph & 0x7f) == k.glyph) return true;
    return false;
}

int Patch_MenuCursorGlyph(bool waiting, int ms) {
    if (waiting) return 189;
    return (ms / 250) % 2 ? 13 : 12;
}

const PtMenuOption& Patch_MenuOption(PT_MENU_OPTION which) { return OPTIONS[Clamp(which, 0, PT_OPT_COUNT - 1)]; }

int Patch_MenuShown(PT_MENU_OPTION which, const char* text) {
    const float v = Number(text);
    switch (which) {
        case PT_OPT_REVERB: return v >= 2 ? 2 : v >= 1 ? 1 : 0;
        // Steps of 0.02 from 0.06: "0.14" gives 4. Rounding instead of truncating keeps float
        // error from losing a step.
        case PT_OPT_MIXAHEAD: return Clamp(int(std::lround((v - 0.06f) / 0.02f)), 0, 7);
        case PT_OPT_RAW_MOUSE: return v == 2 ? 1 : 0;
        case PT_OPT_CROSSHAIR_SIZE: return Clamp(int(v) - 1, 0, 2);
        case PT_OPT_CROSSHAIR_COLOR:
            for (int i = 0; i < COLOUR_NAMED; ++i)
                if (strcmp(text ? text : "", COLOUR_VALUES[i]) == 0) return i;
            return COLOUR_NAMED;
        // "1.25" is two eighths above 1, so index 3, "125%". Index 0 is kept for auto, and
        // positive values under 1 show as 100%.
        case PT_OPT_CON_SCALE: return v <= 0 ? 0 : Clamp(int(std::lround((v - 1) * 8)) + 1, 1, 9);
        case PT_OPT_SHOT_QUALITY:
            // 0 or less shows as targa; a quality that is not in the table, such as 80, shows as
            // plain jpeg.
            if (v <= 0) return 5;
            for (int i = 1; i < 5; ++i)
                if (v == float(SHOT_QUALITIES[i])) return i;
            return 0;
        // Values between two steps fall to the lower one: 6 shows as "4x".
        case PT_OPT_ANISOTROPY: return v >= 16 ? 4 : v >= 8 ? 3 : v >= 4 ? 2 : v >= 2 ? 1 : 0;
        case PT_OPT_MULTISAMPLE: return v >= 8 ? 3 : v >= 4 ? 2 : v >= 2 ? 1 : 0;
        case PT_OPT_SWAPINTERVAL: return v < 0 ? 2 : v > 0 ? 1 : 0;
        // The variable runs against the list: 1 is full (index 2) and 2 is partial (index 1).
        // Larger values also show as partial.
        case PT_OPT_DYNAMIC: return v <= 0 ? 0 : Clamp(3 - int(v), 1, 2);
        case PT_OPT_COUNT: break;
    }
    return 0;
}

// The text must read back through the matching case of Patch_MenuShown. Numeric choices are
// clamped, so an index out of range still writes a listed value. current must not overlap out,
// because snprintf copies one into the other.
void Patch_MenuValue(PT_MENU_OPTION which, int choice, const char* current, char* out, int size) {
    if (!out || size <= 0) return;
    switch (which) {
        case PT_OPT_REVERB: Put(out, size, Clamp(choice, 0, 2)); return;
        case PT_OPT_MIXAHEAD: Put(out, size, 0.06 + 0.02 * Clamp(choice, 0, 7)); return;
        case PT_OPT_RAW_MOUSE: Put(out, size, Clamp(choice, 0, 1) + 1); return;
        case PT_OPT_CROSSHAIR_SIZE: Put(out, size, Clamp(choice, 0, 2) + 1); return;
        case PT_OPT_CROSSHAIR_COLOR:
            // "custom" keeps what was typed.
            snprintf(out, size_t(size), "%s",
                     choice >= 0 && choice < COLOUR_NAMED ? COLOUR_VALUES[choice] : (current ? current : ""));
            return;
        case PT_OPT_CON_SCALE:
            // Choice 2 writes 1.125, which the list labels "113%". The 8.0 keeps the division from
            // truncating to whole numbers.
            Put(out, size, choice <= 0 ? 0 : 1 + (Clamp(choice, 1, 9) - 1) / 8.0);
            return;
        case PT_OPT_SHOT_QUALITY:
            if (choice == 0) {
                // "jpeg" keeps a quality typed by hand; from targa it takes the default.
                const float v = Number(current);
                // A number above 0 also proves that current is not null, since Number returns 0
                // for null.
                if (v > 0)
                    snprintf(out, size_t(size), "%s", current);
                else
                    Put(out, size, 95);
            } else {
                Put(out, size, choice >= 5 ? 0 : SHOT_QUALITIES[Clamp(choice, 1, 4)]);
            }
            return;
        // Off writes 1 (1 << 0), not 0; Patch_MenuShown reads everything below 2 as off.
        case PT_OPT_ANISOTROPY: Put(out, size, 1 << Clamp(choice, 0, 4)); return;
        case PT_OPT_MULTISAMPLE: Put(out, size, 1 << Clamp(choice, 0, 3)); return;
        case PT_OPT_SWAPINTERVAL: Put(out, size, choice >= 2 ? -1 : Clamp(choice, 0, 1)); return;
        case PT_OPT_DYNAMIC: Put(out, size, choice <= 0 ? 0 : 3 - Clamp(choice, 1, 2)); return;
        case PT_OPT_COUNT: break;
    }
    out[0] = 0;
}

int Patch_MenuF12Shown(const char* binding) {
    if (!binding) return 0;
    if (strcmp(binding, "quit") == 0) return 1;
    if (strcmp(binding, "menu_quit") == 0) return 2;
    return 0;
}

const char* Patch_MenuF12Binding(int choice) {
    if (choice == 1) return "quit";
    if (choice == 2) return "menu_quit";
    return nullptr;
}

int Patch_MenuCrosshairCount(bool (*exists)(int number)) {
    // Numbers start at 1 and the count stops at the first gap: pictures 1, 2 and 4 give 2. The
    // upper limit also keeps callers within arrays sized by PT_MENU_CROSSHAIRS.
    int count = 0;
    while (count < PT_MENU_CROSSHAIRS && exists && exists(count + 1)) ++count;
    return count;
}

PtMenuLetter Patch_MenuLetter(int ch, bool in_field) {
    const int c = ch & 0x7f;
    const float grey = (ch & 0x80) ? PT_MENU_GREY_HIGHLIGHT : PT_MENU_GREY;
    // Codes 0x80-0x85 in a text are glyphs 128-133 themselves (the n with a
    // tilde is 0x85), not highlighted characters.
    const int code = ch & 0xff;
    if (code >= 0x80 && code <= 0x85) return {PT_LETTER_GLYPH, code, 2, PT_MENU_LETTER_SCALE, PT_MENU_GREY};
    if (c == 11 || c == 12) return {PT_LETTER_BOX, c, 0, 1, grey};
    if (c < 33) return {PT_LETTER_NONE, c, 0, 1, grey};
    const int glyph = Patch_MenuGlyph(c, in_field);
    // '{' outside a field becomes cell 14, which is below 'A' but still needs the letters' size
    // and lift.
    if (glyph >= 'A' || Patch_MenuIsCapitalGlyph(glyph)) return {PT_LETTER_GLYPH, glyph, 2, PT_MENU_LETTER_SCALE, grey};
    return {PT_LETTER_GLYPH, glyph, 1, PT_MENU_MARK_SCALE, grey};
}

void Patch_MenuClampItem(int kind, int count, int shown, int* cursor, int* first_shown) {
    if (!cursor) return;
    if (count < 0) count = 0;
    if (kind == PATCH_MENU_ITEM_FIELD) {
        *cursor = count;
        // With 12 characters and 8 shown the first one shown is 4, so the end of the text stays in
        // view with the cursor.
        if (first_shown) *first_shown = count - shown > 0 ? count - shown : 0;
        return;
    }
    *cursor = count < 1 ? 0 : Clamp(*cursor, 0, count - 1);
}

// Falls back to the first entry, not to the nearest end as Patch_MenuClampItem does.
int Patch_MenuClampList(int current, int count) { return current >= 0 && current < count ? current : 0; }

int Patch_MenuPlayerView(int menu_x, int menu_y, int menu_width, int menu_height, PatchMenuView* out) {
    if (!out || menu_width < 1 || menu_height < 1) return 0;
    // Right of the items: 0.2 of the screen's width right of the menu's
    // column (0.7 of it from a column at the middle) and 20 below its top.
    int x = menu_x + int(0.2f * float(menu_width));
    int y = menu_y + 20;
    int w = PT_MENU_VIEW_WIDTH, h = PT_MENU_VIEW_HEIGHT;
    // Kept on the screen: moved in, then cut to it.
    if (x + w > menu_width) x = menu_width - w;
    // On a screen 480 high with menu_y 100, y starts at 120; 120 + 400 passes 480, so y becomes
    // 80.
    if (y + h > menu_height) y = menu_height - h;
    // On a screen smaller than the view the moves above leave a negative corner, so it is reset
    // before the size is cut. With a width of 200, x goes from -50 to 0 and w becomes 200.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (w > menu_width - x) w = menu_width - x;
    if (h > menu_height - y) h = menu_height - y;
    *out = {x, y, w < 1 ? 1 : w, h < 1 ? 1 : h, PT_MENU_VIEW_FOV_Y};
    return 1;
}
