// The library's drawing over the engine's menus.
#include <cstdint>
#include <cstring>

#include "patch/patch_setup.h"
#include "patch/pt_menu.h"

namespace {

// The leading spaces of the second and third rows line them up behind "Nota: ".
constexpr const char* NOTE[3] = {
    "Nota: Los cambios hechos ahora se perder{n",
    "      al reiniciar Bramvel. Para conservarlos,",
    "      hazlos sin estar jugando un mod.",
};

// Menu texts are upper-cased; the version keeps its own letters.
void Text(const PatchMenuSlots& m, int x, int y, const char* text, bool as_written) {
    // The cast keeps bytes above 127 from reaching the glyph lookup as negative numbers.
    for (; *text; ++text, x += 8) m.draw_char(x, y, Pt_MenuGlyph(uint8_t(*text), as_written));
}

}  // namespace

void Pt_MenuOverlay(int width, int height) {
    const PatchRecord* r = Patch_Engine();
    if (!r || !r->menu.draw_char || width <= 0 || height <= 0) return;
    const PatchMenuSlots& m = r->menu;
    const int version_y = height - 13;
    Text(m, 1, version_y, PT_MENU_VERSION, true);
    // The service may be absent, so it is tested before it is called. At height 480 the version is
    // drawn at 467 and the note's rows at 427, 438 and 449, which leaves the version line clear.
    if (Patch_UnsavedConfig() && m.settings_menu_shown && m.settings_menu_shown())
        for (int i = 0; i < 3; ++i) Text(m, 1, version_y - 40 + i * 11, NOTE[i], false);
}

void Patch_AddMenuEntries(std::vector<PatchEntry>* list) {
    list->push_back({PATCH_SLOT_MENU_DRAW_OVERLAY, PATCH_KIND_HOOK, reinterpret_cast<uintptr_t>(&Pt_MenuOverlay)});
    list->push_back({PATCH_SLOT_MENU_FORCED_CLOSE_ESC, PATCH_KIND_FLAG, 1});
}
