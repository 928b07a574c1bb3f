// Items the patch library adds to the settings screens: built from the
// library's descriptions into fixed pools, shown from their variables when
// the screen opens, and written back through the library when they change.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/client/menu/menu.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/engine_patch_record.h"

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

namespace {

// An engine item the layout places: its new label and a slider's new range.
void PlaceEngineItem(MenuItemCommon* item, const PatchMenuItem& desc) {
    if (desc.label && desc.label[0]) item->name = desc.label;
    if (item->kind == MENUITEM_SLIDER && desc.max > desc.min) {
        auto* slider = reinterpret_cast<MenuSlider*>(item);
        slider->min_value = float(desc.min);
        slider->max_value = float(desc.max);
        slider->current_value = std::clamp(slider->current_value, slider->min_value, slider->max_value);
    }
}

// The library's own item of a row, from the pool; null when it is left out.
MenuItemCommon* LibraryItem(int screen, int index, const PatchMenuItem& desc) {
    ExtraScreen& extra = g_screens[screen];
    if (extra.count >= MENU_EXTRA_ITEMS) return nullptr;
    ExtraItem& item = extra.items[extra.count];
    item = {};
    char text[MENU_FIELD_SIZE] = {};
    const int value = engine_patch_record.menu.item_read(screen, index, text, int(sizeof text));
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
            if (count < 1) return nullptr;
            item.spin.current = value < 0 ? 0 : value >= count ? count - 1 : value;
            break;
        }
    }
    MenuItemCommon* common = Common(item);
    common->kind = item.kind;
    common->name = desc.label;
    common->local_data[0] = screen;
    common->local_data[1] = extra.count;
    common->local_data[2] = index;
    common->callback = item.kind == MENUITEM_FIELD ? FieldEntered : Changed;
    if (desc.preview) common->owner_draw = Preview;
    ++extra.count;
    return common;
}

}  // namespace

int Menu_AppendLibraryLayout(MenuFramework* menu, int screen, int first_y,
                             MenuItemCommon* const (&engine_items)[PATCH_MENU_ENGINE_ITEMS]) {
    if (!menu || !ValidScreen(screen)) return first_y;
    g_screens[screen].count = 0;
    // Without the library's rows every engine item follows in its own order.
    const auto info = engine_patch_record.menu.item_read ? engine_patch_record.menu.item_info : nullptr;
    bool placed[PATCH_MENU_ENGINE_ITEMS] = {};
    int y = first_y;
    bool first = true;
    auto append = [&](MenuItemCommon* item, int gap) {
        if (menu->item_count >= MENU_MAX_ITEMS) return;
        if (!first) y += 10;
        y += gap > 0 ? gap : 0;
        first = false;
        item->y = y;
        Menu_AppendItem(menu, item);
    };
    for (int index = 0; info && index < MENU_MAX_ITEMS; ++index) {
        PatchMenuItem desc{};
        if (!info(screen, index, &desc)) break;
        if (desc.hidden) continue;
        MenuItemCommon* item = nullptr;
        if (desc.engine_item != PATCH_MENU_OWN_ITEM) {
            const int which = desc.engine_item;
            if (which <= PATCH_MENU_OWN_ITEM || which >= PATCH_MENU_ENGINE_ITEMS || placed[which]) continue;
            item = engine_items[which];
            if (!item) continue;
            placed[which] = true;
            PlaceEngineItem(item, desc);
        } else {
            item = LibraryItem(screen, index, desc);
            if (!item) continue;
        }
        append(item, desc.gap);
    }
    // The engine's items the layout left out stay on the screen below it.
    for (int which = PATCH_MENU_OWN_ITEM + 1; which < PATCH_MENU_ENGINE_ITEMS; ++which)
        if (engine_items[which] && !placed[which]) append(engine_items[which], first ? 0 : 10);
    return first ? first_y : y + 10;
}

void Menu_ApplyExtraItems(int screen, bool fields_only) {
    if (!ValidScreen(screen)) return;
    for (int i = 0; i < g_screens[screen].count; ++i)
        if (!fields_only || g_screens[screen].items[i].kind == MENUITEM_FIELD) Write(screen, i);
}
