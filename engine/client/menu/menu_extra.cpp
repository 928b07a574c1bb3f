// Items the patch library adds to the settings screens: built from the
// library's descriptions into fixed pools, shown from their variables when
// the screen opens, and written back through the library when they change.
#include <cstdio>
#include <cstring>

#include "engine/client/menu/menu.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/patch_record.h"

namespace {

struct ExtraItem {
    MENU_ITEM_KIND kind;
    MenuSlider slider;
    MenuSpinControl spin;
    MenuField field;
};

struct ExtraScreen {
    ExtraItem items[MENU_EXTRA_ITEMS];
    int count = 0;
};

ExtraScreen g_screens[PATCH_MENU_SCREENS];

bool ValidScreen(int screen) { return screen >= 0 && screen < PATCH_MENU_SCREENS; }

MenuItemCommon* Common(ExtraItem& item) {
    switch (item.kind) {
        case MENUITEM_SLIDER: return &item.slider.generic;
        case MENUITEM_FIELD: return &item.field.generic;
        default: return &item.spin.generic;
    }
}

// The value an item holds now: a list's choice, a slider's step.
int ItemValue(const ExtraItem& item) {
    if (item.kind == MENUITEM_SLIDER) return int(item.slider.current_value);
    return item.spin.current;
}

// Writes pool item `slot` through the library (local_data[2] holds the
// library's index of it).
void Write(int screen, int slot) {
    const auto write = engine_patch_record.menu.item_write;
    if (!write || !ValidScreen(screen) || slot < 0 || slot >= g_screens[screen].count) return;
    ExtraItem& item = g_screens[screen].items[slot];
    write(screen, Common(item)->local_data[2], ItemValue(item), item.kind == MENUITEM_FIELD ? item.field.buffer : "");
}

// Lists and sliders of the options screen write at once; the video
// screen's wait for its apply.
void Changed(MenuItemCommon* common) {
    const int screen = common->local_data[0];
    if (screen == PATCH_MENU_OPTIONS) Write(screen, common->local_data[1]);
}

// The library's drawing beside an item (the crosshair's picture).
void Preview(MenuItemCommon* common) {
    const auto preview = engine_patch_record.menu.item_preview;
    if (!preview || !common->parent) return;
    const int x = common->parent->x + common->x + video.width / 5 + 16 + 8 * 8;
    preview(common->local_data[0], common->local_data[2], x, common->parent->y + common->y);
}

// Enter on a field writes it.
void FieldEntered(MenuItemCommon* common) { Write(common->local_data[0], common->local_data[1]); }

}  // namespace

int Menu_AppendExtraItems(MenuFramework* menu, int screen, int first_y) {
    if (!menu || !ValidScreen(screen)) return first_y;
    ExtraScreen& extra = g_screens[screen];
    extra.count = 0;
    const auto info = engine_patch_record.menu.item_info;
    const auto read = engine_patch_record.menu.item_read;
    if (!info || !read) return first_y;
    int y = first_y;
    for (int index = 0; index < MENU_EXTRA_ITEMS && menu->item_count < MENU_MAX_ITEMS; ++index) {
        PatchMenuItem desc{};
        if (!info(screen, index, &desc)) break;
        if (desc.hidden) continue;
        ExtraItem& item = extra.items[extra.count];
        item = {};
        char text[MENU_FIELD_SIZE] = {};
        const int value = read(screen, index, text, int(sizeof text));
        text[sizeof text - 1] = 0;
        switch (desc.kind) {
            case PATCH_MENU_ITEM_SLIDER:
                item.kind = MENUITEM_SLIDER;
                item.slider.min_value = float(desc.min);
                item.slider.max_value = float(desc.max > desc.min ? desc.max : desc.min);
                item.slider.current_value =
                    float(value < desc.min ? desc.min : value > desc.max ? item.slider.max_value : value);
                break;
            case PATCH_MENU_ITEM_FIELD: {
                item.kind = MENUITEM_FIELD;
                const int width = desc.width < 1 ? 1 : desc.width > MENU_FIELD_SIZE - 1 ? MENU_FIELD_SIZE - 1 : desc.width;
                item.field.length = width;
                item.field.shown_chars = width;
                snprintf(item.field.buffer, size_t(width) + 1, "%s", text);
                item.field.cursor = int(strlen(item.field.buffer));
                item.field.generic.flags = MENU_FLAG_NUMBERS_ONLY;
                break;
            }
            default: {
                item.kind = MENUITEM_SPINCONTROL;
                item.spin.entries = const_cast<const char**>(desc.choices);
                const int count = Menu_CountEntries(desc.choices, 256);
                // A list without choices is left out.
                if (count < 1) continue;
                item.spin.current = value < 0 ? 0 : value >= count ? count - 1 : value;
                break;
            }
        }
        MenuItemCommon* common = Common(item);
        common->kind = item.kind;
        common->name = desc.label;
        common->y = y;
        common->local_data[0] = screen;
        common->local_data[1] = extra.count;
        common->local_data[2] = index;
        common->callback = item.kind == MENUITEM_FIELD ? FieldEntered : Changed;
        if (desc.preview) common->owner_draw = Preview;
        Menu_AppendItem(menu, common);
        ++extra.count;
        y += item.kind == MENUITEM_FIELD ? 12 : 10;
    }
    return y;
}

void Menu_ApplyExtraItems(int screen, bool fields_only) {
    if (!ValidScreen(screen)) return;
    for (int i = 0; i < g_screens[screen].count; ++i)
        if (!fields_only || g_screens[screen].items[i].kind == MENUITEM_FIELD) Write(screen, i);
}
