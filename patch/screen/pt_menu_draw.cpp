// The library's drawing over the engine's menus.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "patch/core/patch_entry.h"
#include "patch/core/patch_engine.h"
#include "patch/screen/pt_hud.h"
#include "patch/screen/pt_menu.h"

namespace {

// The '{' is the accent mark for an accented a, which Patch_MenuGlyph turns into its capital. The
// six leading spaces line the later rows up with the text after "Nota: ".
constexpr const char* NOTE[3] = {
    "Nota: Los cambios hechos ahora se perder{n",
    "      al reiniciar Bramvel. Para conservarlos,",
    "      hazlos sin estar jugando un mod.",
};

// Fetched anew on each call and null while there is no engine record or no renderer table, so
// callers test it before drawing.
const RefExports* Ref() {
    const PatchRecord* r = Patch_Engine();
    return r ? r->state.ref : nullptr;
}

// Menu texts are upper-cased; the version keeps its own letters.
void Text(int x, int y, const char* text, bool as_written) {
    // The cast keeps codes from 0x80 up positive where char is signed. Each character takes 8
    // units, whatever its drawn size.
    for (; *text; ++text, x += 8) Patch_MenuDrawChar(x, y, uint8_t(*text), as_written);
}

}  // namespace

// as_written is passed on as the in_field flag, which is what keeps small letters small.
// Characters of kind PT_LETTER_NONE match neither branch and draw nothing.
void Patch_MenuDrawChar(int x, int y, int ch, int as_written) {
    const RefExports* ref = Ref();
    if (!ref) return;
    const PtMenuLetter l = Patch_MenuLetter(ch, as_written != 0);
    if (l.kind == PT_LETTER_BOX && ref->FillRectColor) {
        ref->FillRectColor(x, y, 6, 8, l.grey, l.grey, l.grey, 1);
    } else if (l.kind == PT_LETTER_GLYPH && ref->DrawCharScaled) {
        const float grey[3] = {l.grey, l.grey, l.grey};
        ref->DrawCharScaled(x, y - l.lift, l.glyph, grey, l.scale, l.scale);
    }
}

void Patch_MenuOverlay(int width, int height) {
    const PatchRecord* r = Patch_Engine();
    if (!r || !Ref() || width <= 0 || height <= 0) return;
    const int version_y = height - 13;
    Text(1, version_y, PT_MENU_VERSION, true);
    // The callback is tested before it is called. At a height of 480 the version stands at 467 and
    // the warning rows at 427, 438 and 449, so they end above it.
    if (Patch_UnsavedConfig() && r->menu.settings_menu_shown && r->menu.settings_menu_shown())
        for (int i = 0; i < 3; ++i) Text(1, version_y - 40 + i * 11, NOTE[i], false);
}

void Patch_MenuDrawSlider(int x, int y, float fraction) {
    const RefExports* ref = Ref();
    if (!ref || !ref->FillRectColor) return;
    // NaN fails both comparisons and ends at 0, which matters because converting NaN to int is
    // undefined.
    const float f = fraction >= 0 && fraction <= 1 ? fraction : fraction > 1 ? 1.0f : 0.0f;   // NaN: 0
    ref->FillRectColor(x, y + 2, PT_MENU_SLIDER_WIDTH, 4, 0.25f, 0.25f, 0.25f, 1);
    // The fraction moves the knob's left edge: 0.5 puts it at x + 37. At 1 the 6-unit knob ends at
    // x + 80, inside the 82-unit bar.
    ref->FillRectColor(x + int(float(PT_MENU_SLIDER_TRAVEL) * f), y, 6, 8, 0.65f, 0.65f, 0.65f, 1);
}

// Adapts the hook's int flag to the bool that Patch_MenuCursorGlyph takes; any nonzero value
// counts as waiting.
int Patch_MenuCursorHook(int waiting, int ms) { return Patch_MenuCursorGlyph(waiting != 0, ms); }

void Patch_MenuCrosshairPreview(int screen, int index, int x, int y) {
    (void)index;
    const PatchRecord* r = Patch_Engine();
    const RefExports* ref = Ref();
    if (screen != PATCH_MENU_OPTIONS || !r || !ref || !ref->DrawPic || !r->services.Cvar_Find) return;
    const ConsoleVariable* v = r->services.Cvar_Find("crosshair");
    const int number = v ? int(v->value) : 0;
    // 0 stands for no crosshair. The upper limit is wider than the list's 30, so a higher number
    // set by hand can still show its picture.
    if (number < 1 || number > 99) return;
    // The picture is looked up again only when the number changed.
    static int shown = -1;
    // Holds the result between draws. An empty name records that neither file was found, so a
    // missing picture is not searched for again on every draw.
    static char name[32];
    if (number != shown) {
        shown = number;
        // Cleared before the search, or a number without a picture would go on showing the
        // previous one.
        name[0] = 0;
        char path[32];
        snprintf(path, sizeof path, "pics/ch%i.pcx", number);
        // The .pcx file wins over the .tga, the same order CrosshairExists uses. The search path
        // has no leading slash, while the name given to DrawPic has one.
        if (r->services.FS_FileSearchRank && r->services.FS_FileSearchRank(path) > 0) {
            snprintf(name, sizeof name, "/pics/ch%i.pcx", number);
        } else {
            snprintf(path, sizeof path, "pics/ch%i.tga", number);
            if (r->services.FS_FileSearchRank && r->services.FS_FileSearchRank(path) > 0)
                snprintf(name, sizeof name, "/pics/ch%i.tga", number);
        }
    }
    if (name[0]) ref->DrawPic(x, y - 4, name);
}

void Patch_MenuDrawMain(void (*draw_menu)()) {
    const PatchRecord* r = Patch_Engine();
    const int* w = r ? r->screen.video_width : nullptr;
    const int* h = r ? r->screen.video_height : nullptr;
    // Without a usable window size the menu is still drawn, but unscaled and without the overlay.
    if (!w || !h || *w < 1 || *h < 1) {
        if (draw_menu) draw_menu();
        return;
    }
    // The menu draws on a screen whose smaller side is 600 units, stretched
    // over the whole window; the screen size reads as the scaled one inside.
    const float s = Patch_MenuScale(*w, *h);
    if (s < 1) Patch_Scr_BeginScaled(s);
    if (draw_menu) draw_menu();
    // The sizes are read through the pointers again here, inside the scaled section, so the
    // overlay is placed in the same units as the menu.
    Patch_MenuOverlay(*w, *h);
    // s is constant, so this test matches the one before the menu draw and each begin gets its
    // end.
    if (s < 1) Patch_Scr_EndScaled();
}

// Appends to the caller's list, which must not be null. Patch_Hook entries put a function in a
// slot, and Patch_Value entries a plain number.
void Patch_AddMenuEntries(std::vector<PatchEntry>* list) {
    list->push_back(Patch_Hook<PATCH_SLOT_MENU_SCALE>(&Patch_MenuScale));
    list->push_back(Patch_Hook<PATCH_SLOT_MENU_DRAW_MAIN>(&Patch_MenuDrawMain));
    list->push_back(Patch_Value<PATCH_SLOT_MENU_CLOSE_AS_QUIT>(1));
    list->push_back(Patch_Value<PATCH_SLOT_MENU_ARROW_GATE>(1));
    list->push_back(Patch_Hook<PATCH_SLOT_MENU_ITEM_INFO>(&Patch_MenuItemInfo));
    list->push_back(Patch_Hook<PATCH_SLOT_MENU_ITEM_READ>(&Patch_MenuItemRead));
    list->push_back(Patch_Hook<PATCH_SLOT_MENU_ITEM_WRITE>(&Patch_MenuItemWrite));
    list->push_back(Patch_Hook<PATCH_SLOT_MENU_KEY_ACTION>(&Patch_MenuKeyAction));
    list->push_back(Patch_Hook<PATCH_SLOT_MENU_ITEM_PREVIEW>(&Patch_MenuCrosshairPreview));
    list->push_back(Patch_Hook<PATCH_SLOT_MENU_DRAW_SLIDER>(&Patch_MenuDrawSlider));
    list->push_back(Patch_Hook<PATCH_SLOT_MENU_CURSOR_GLYPH>(&Patch_MenuCursorHook));
    // The overlay has a slot of its own besides the direct call in Patch_MenuDrawMain, so a change
    // to its parameters affects both.
    list->push_back(Patch_Hook<PATCH_SLOT_MENU_DRAW_OVERLAY>(&Patch_MenuOverlay));
    list->push_back(Patch_Value<PATCH_SLOT_MENU_FORCED_CLOSE_ESC>(1));
    list->push_back(Patch_Hook<PATCH_SLOT_MENU_DRAW_MENU_CHAR>(&Patch_MenuDrawChar));
    list->push_back(Patch_Hook<PATCH_SLOT_MENU_CLAMP_ITEM>(&Patch_MenuClampItem));
    list->push_back(Patch_Hook<PATCH_SLOT_MENU_CLAMP_LIST>(&Patch_MenuClampList));
    list->push_back(Patch_Hook<PATCH_SLOT_MENU_PLAYER_VIEW>(&Patch_MenuPlayerView));
}
