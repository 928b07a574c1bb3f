// The widget framework: items placed on a menu, drawn over the main-menu
// backdrop, a cursor that skips separators, sliders and spin controls that
// step, and text fields that edit their buffer.
#include <cstdio>
#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/client/input/keys.h"
#include "engine/client/menu/menu.h"
#include "engine/client/video/vid.h"
#include "engine/foundation/engine_patch_record.h"
#include "platform/sdl_window.h"
#include "platform/sys.h"

namespace {

// Set while a text field's own text draws: the patch library's letters keep its case.
bool g_field_text = false;

// The casts work because each item record begins with its MenuItemCommon, so a pointer to the head
// is also a pointer to the whole record. Check `kind` first; nothing here does. A new item type
// must keep `generic` as its first member.
MenuSlider* AsSlider(MenuItemCommon* item) { return reinterpret_cast<MenuSlider*>(item); }
MenuList* AsList(MenuItemCommon* item) { return reinterpret_cast<MenuList*>(item); }
MenuSpinControl* AsSpin(MenuItemCommon* item) { return reinterpret_cast<MenuSpinControl*>(item); }
MenuField* AsField(MenuItemCommon* item) { return reinterpret_cast<MenuField*>(item); }

// The entry at `index`, or none when the index lies outside the list (lists
// may have shrunk since the index was remembered).
const char* EntryAt(const char* const* entries, int index) {
    // The walk starts at the first entry instead of indexing directly, so a remembered index
    // beyond the closing null is never read.
    if (!entries || index < 0) return nullptr;
    for (int i = 0; entries[i]; ++i)
        if (i == index) return entries[i];
    return nullptr;
}

// Copies at most MENU_ENTRY_MAX characters.
void CutEntry(char* out, const char* text) { snprintf(out, MENU_ENTRY_MAX + 1, "%s", text ? text : ""); }

// The label ends at x - 16 and the bar starts at x + 16. Every x here leaves out the fifth of the
// screen that Menu_DrawChar adds.
void DrawSlider(MenuSlider* s) {
    const MenuFramework* m = s->generic.parent;
    const int x = m->x + s->generic.x;
    const int y = m->y + s->generic.y;
    Menu_DrawTextRightHighlighted(x - 16, y, s->generic.name ? s->generic.name : "");
    const float range = s->max_value - s->min_value;
    // A slider whose minimum equals its maximum sits at the left end instead of dividing by zero.
    // The clamps below cover a current value outside the range, which would put the knob off the
    // bar.
    float fraction = range != 0 ? (s->current_value - s->min_value) / range : 0.0f;
    if (fraction < 0) fraction = 0;
    if (fraction > 1) fraction = 1;
    s->fraction = fraction;
    if (const auto draw = engine_patch_record.menu.draw_slider) {
        // This call bypasses Menu_DrawChar, so the fifth of the screen has to be added here.
        draw(x + 16 + video.width / 5, y, fraction);
        return;
    }
    Menu_DrawChar(x + 16, y, 128);
    for (int i = 0; i < 10; ++i) Menu_DrawChar(x + 24 + 8 * i, y, 129);
    Menu_DrawChar(x + 104, y, 130);
    // The knob travels 72 units, nine of the ten cells, so at fraction 1 it covers the last cell
    // at x + 96 and not the end cap at x + 104. A value of 5 in a range of 0 to 10 puts it at x +
    // 60.
    Menu_DrawChar(x + 24 + int(fraction * 72), y, 131);
}

void DrawList(MenuList* l) {
    const MenuFramework* m = l->generic.parent;
    const int x = m->x + l->generic.x;
    const int y = m->y + l->generic.y;
    if (l->generic.name) Menu_DrawTextRightHighlighted(x - 16, y, l->generic.name);
    // The bar behind the chosen entry is filled before the texts, so they draw over it. Entries
    // start one row below the label: with `current` 2 the bar is at y + 30, the same row as entry
    // 2.
    ref.FillRect(x - 112, y + 10 * l->current + 10, 128, 10, 16);
    char entry[MENU_ENTRY_MAX + 1];
    for (int k = 0; l->entries && l->entries[k]; ++k) {
        CutEntry(entry, l->entries[k]);
        Menu_DrawTextRightHighlighted(x - 16, y + 10 + 10 * k, entry);
    }
}

// Left-justified names start at x - 16 and run right; the others have their last character at x -
// 16 and run left.
void DrawAction(MenuItemCommon* a) {
    const MenuFramework* m = a->parent;
    const int x = m->x + a->x - 16;
    const int y = m->y + a->y;
    const char* name = a->name ? a->name : "";
    const bool highlight = (a->flags & MENU_FLAG_HIGHLIGHT) != 0;
    if (a->flags & MENU_FLAG_LEFT_JUSTIFY) {
        if (highlight) Menu_DrawTextHighlighted(x, y, name);
        else Menu_DrawText(x, y, name);
    } else if (highlight) {
        Menu_DrawTextRightHighlighted(x, y, name);
    } else {
        Menu_DrawTextRight(x, y, name);
    }
    if (a->owner_draw) a->owner_draw(a);
}

void DrawSpin(MenuSpinControl* s) {
    const MenuFramework* m = s->generic.parent;
    const int x = m->x + s->generic.x;
    const int y = m->y + s->generic.y;
    if (s->generic.name) Menu_DrawTextRightHighlighted(x - 16, y, s->generic.name);
    char entry[MENU_ENTRY_MAX + 1];
    CutEntry(entry, EntryAt(s->entries, s->current));
    // The newline is replaced in the local copy, so the entry in the list keeps both lines for the
    // next draw. "Long name\nSHORT" takes two rows, the second 10 units lower, so the item below
    // needs that much room.
    if (char* newline = strchr(entry, '\n')) {
        *newline = 0;
        // An entry with an empty first line (a map listed without its long
        // name) shows its second line on the item's own row, beside the label.
        if (entry[0]) {
            Menu_DrawText(x + 16, y, entry);
            Menu_DrawText(x + 16, y + 10, newline + 1);
        } else {
            Menu_DrawText(x + 16, y, newline + 1);
        }
    } else {
        Menu_DrawText(x + 16, y, entry);
    }
    if (s->generic.owner_draw) s->generic.owner_draw(&s->generic);
}

void DrawSeparator(MenuItemCommon* s) {
    if (s->name) Menu_DrawTextRightHighlighted(s->parent->x + s->x, s->parent->y + s->y, s->name);
}

// Keeps the field's cursor and first shown character inside its text.
void ClampField(MenuField* f) {
    // The length is bounded by the buffer, so a buffer without a terminator still gives at most
    // 79.
    const int len = int(strnlen(f->buffer, sizeof f->buffer - 1));
    if (f->cursor > len) f->cursor = len;
    if (f->cursor < 0) f->cursor = 0;
    if (f->first_shown > len) f->first_shown = len;
    if (f->first_shown < 0) f->first_shown = 0;
    if (f->shown_chars < 0) f->shown_chars = 0;
    // 79 is also the most that DrawField's local 80-byte copy can hold beside its terminator.
    if (f->shown_chars > MENU_FIELD_SIZE - 1) f->shown_chars = MENU_FIELD_SIZE - 1;
    if (f->length > MENU_FIELD_SIZE - 1) f->length = MENU_FIELD_SIZE - 1;
}

// Clamping comes first because a screen may have changed the buffer since the last key; the
// offsets below are used without further checks. The frame is built from characters half a row
// above and below the text, one cell wider than it on each side.
void DrawField(MenuField* f) {
    ClampField(f);
    const MenuFramework* m = f->generic.parent;
    const int x = m->x + f->generic.x;
    const int y = m->y + f->generic.y;
    if (f->generic.name) Menu_DrawTextRightHighlighted(x - 16, y, f->generic.name);
    Menu_DrawChar(x + 16, y - 4, 18);
    Menu_DrawChar(x + 16, y + 4, 24);
    Menu_DrawChar(x + 24 + 8 * f->shown_chars, y - 4, 20);
    Menu_DrawChar(x + 24 + 8 * f->shown_chars, y + 4, 26);
    for (int k = 0; k < f->shown_chars; ++k) {
        Menu_DrawChar(x + 24 + 8 * k, y - 4, 19);
        Menu_DrawChar(x + 24 + 8 * k, y + 4, 25);
    }
    char shown[MENU_FIELD_SIZE];
    snprintf(shown, size_t(f->shown_chars) + 1, "%s", f->buffer + f->first_shown);
    // Menu_DrawChar passes this flag on to the library's drawing. It must be cleared right after
    // the text, or labels and frames drawn later would count as field text too.
    g_field_text = true;
    Menu_DrawText(x + 24, y, shown);
    g_field_text = false;
    if (Menu_CurrentItem(f->generic.parent) == &f->generic) {
        // Once the text has scrolled, the cursor stands just past the last shown cell. With 10
        // shown characters and 11 typed, `first_shown` is 1 and the cursor is at column 10. It
        // shows and hides for 250 ms each.
        const int at = f->first_shown ? f->shown_chars : f->cursor;
        Menu_DrawChar(x + 24 + 8 * at, y, (Sys_ElapsedMs() / 250) & 1 ? ' ' : 11);
    }
}

// The item's own cursor wins over the menu's, and the menu's over the standard one. Fields get no
// standard cursor because DrawField draws theirs inside the box.
void DrawCursor(MenuFramework* menu, MenuItemCommon* item) {
    if (item && item->cursor_draw) {
        item->cursor_draw(item);
        return;
    }
    if (menu->cursor_draw) {
        menu->cursor_draw(menu);
        return;
    }
    if (!item || item->kind == MENUITEM_FIELD) return;
    const auto glyph = engine_patch_record.menu.cursor_glyph;
    // Without the library's glyph, characters 12 and 13 alternate every 250 ms.
    Menu_DrawCursorChar(menu, item, glyph ? glyph(0, Sys_ElapsedMs()) : 12 + (Sys_ElapsedMs() / 250) % 2);
}

// The current item's callback comes first, then its text, then the menu's text. When all are null,
// nothing is drawn.
void DrawStatus(MenuFramework* menu, MenuItemCommon* item) {
    if (item && item->status_bar_callback) item->status_bar_callback(item);
    else if (item && item->status_bar) Menu_DrawStatusText(item->status_bar);
    else Menu_DrawStatusText(menu->status_bar);
}


}  // namespace

// A left-justified item carries the cursor along with its own x: with `cursor_x` 0 it lands 8
// units left of the first letter, which is at x - 16. For other items the item's x is left out, so
// their cursors line up in one column.
void Menu_DrawCursorChar(const MenuFramework* menu, const MenuItemCommon* item, int ch) {
    if (item->flags & MENU_FLAG_LEFT_JUSTIFY)
        Menu_DrawChar(menu->x + item->x + item->cursor_x - 24, menu->y + item->y, ch);
    else
        Menu_DrawChar(menu->x + item->cursor_x, menu->y + item->y, ch);
}

// The fifth of the screen is added here for all menu text, so callers pass x without it. Code that
// draws by another route must add it itself.
void Menu_DrawChar(int x, int y, int ch) {
    if (const auto draw = engine_patch_record.menu.draw_menu_char) {
        draw(x + video.width / 5, y, ch, g_field_text ? 1 : 0);
        return;
    }
    ref.DrawCharMenu(x + video.width / 5, y, ch);
}

void Menu_ClampItem(MenuItemCommon* item) {
    const auto clamp = engine_patch_record.menu.clamp_item;
    if (!clamp || !item) return;
    if (item->kind == MENUITEM_SPINCONTROL) {
        MenuSpinControl* s = AsSpin(item);
        clamp(PATCH_MENU_ITEM_LIST, Menu_CountEntries(s->entries), 0, &s->current, nullptr);
    } else if (item->kind == MENUITEM_FIELD) {
        MenuField* f = AsField(item);
        // The field is clamped before the call so the library gets valid positions, and again
        // after it because the library may write any value through the two pointers.
        ClampField(f);
        clamp(PATCH_MENU_ITEM_FIELD, int(strnlen(f->buffer, sizeof f->buffer - 1)), f->shown_chars, &f->cursor,
              &f->first_shown);
        ClampField(f);
    }
}

void Menu_DrawText(int x, int y, const char* text) {
    // The cast to uint8_t keeps characters above 127 from becoming negative codes where char is
    // signed.
    for (; *text; ++text, x += 8) Menu_DrawChar(x, y, uint8_t(*text));
}

void Menu_DrawTextHighlighted(int x, int y, const char* text) {
    // Setting bit 7 picks the character's counterpart in the upper half of the font: 'A' (65) is
    // drawn as 193.
    for (; *text; ++text, x += 8) Menu_DrawChar(x, y, uint8_t(*text) | 128);
}

// `x` is the cell of the last character, not the right edge: "abc" at 100 puts c at 100, b at 92
// and a at 84.
void Menu_DrawTextRight(int x, int y, const char* text) {
    const int len = int(strlen(text));
    for (int i = len - 1; i >= 0; --i, x -= 8) Menu_DrawChar(x, y, uint8_t(text[i]));
}

void Menu_DrawTextRightHighlighted(int x, int y, const char* text) {
    const int len = int(strlen(text));
    for (int i = len - 1; i >= 0; --i, x -= 8) Menu_DrawChar(x, y, uint8_t(text[i]) | 128);
}

// A null list counts as empty. The limit is tested before the entry is read, so a list with no
// closing null is not read past `limit`.
int Menu_CountEntries(const char* const* entries, int limit) {
    int n = 0;
    while (entries && n < limit && entries[n]) ++n;
    return n;
}

void Menu_ClampSpin(MenuSpinControl* spin) {
    const int count = Menu_CountEntries(spin->entries);
    // With 3 entries a choice of 7 becomes 2; with none it becomes 0, which is then no valid
    // index, so readers must still allow for an empty list.
    if (spin->current >= count) spin->current = count > 0 ? count - 1 : 0;
    if (spin->current < 0) spin->current = 0;
}

// The whole record is cleared first, so x, flags, status text and drawing callbacks must be set
// after this call. The name and entries are kept as pointers and must outlive the item.
void Menu_Spin(MenuSpinControl* spin, const char* name, int y, const char* const* entries, int current,
               MenuItemFn callback) {
    *spin = {};
    spin->generic.kind = MENUITEM_SPINCONTROL;
    spin->generic.name = name;
    spin->generic.y = y;
    spin->generic.callback = callback;
    spin->entries = const_cast<const char**>(entries);
    spin->current = current;
    // Clamping against a null list would reset the choice to 0 and lose it. The screen clamps once
    // it has filled the list.
    if (entries) Menu_ClampSpin(spin);
}

int Menu_CountSlots(MenuFramework* menu) {
    int total = 0;
    for (int i = 0; i < menu->item_count; ++i) {
        MenuItemCommon* item = menu->items[i];
        // A list takes one slot per entry and other items one each: two actions and a list of four
        // make 6.
        total += item->kind == MENUITEM_LIST ? Menu_CountEntries(AsList(item)->entries) : 1;
    }
    return total;
}

// The menu keeps only the pointer, so the item must live as long as the menu is used. An item
// beyond MENU_MAX_ITEMS is dropped silently and gets no parent, which the draw functions need.
void Menu_AppendItem(MenuFramework* menu, void* item) {
    if (menu->item_count == 0) menu->slot_count = 0;
    if (menu->item_count < MENU_MAX_ITEMS) {
        auto* common = static_cast<MenuItemCommon*>(item);
        menu->items[menu->item_count] = common;
        common->parent = menu;
        ++menu->item_count;
    }
    // The count is taken afresh at each append, so a list that changes its entries afterwards
    // leaves `slot_count` as it was.
    menu->slot_count = Menu_CountSlots(menu);
}

void Menu_PlaceVertically(MenuFramework* menu) {
    // An empty menu is placed as if its last row were at 0.
    const int last_y = menu->item_count > 0 ? menu->items[menu->item_count - 1]->y : 0;
    const int h = last_y + 10;
    const int spare = Menu_Height() - h;
    // The menu gets 5/16 of the spare height above it, a little higher than the middle. With a
    // height of 480 and the last item at y 130, the spare is 340 and y becomes 21 + 85 = 106, plus
    // the offset.
    menu->y = spare / 16 + spare / 4 + menu->y_offset;
    // `y` is assigned but `x` is added to, so a second call moves the menu sideways again by
    // `x_offset`.
    menu->x += menu->x_offset;
}

// How far an item's text reaches left and right of its own x, in menu units.
void ItemReach(MenuItemCommon* item, int* left, int* right) {
    const int label = item->name ? int(strlen(item->name)) : 0;
    // Only the characters before the last reach further left, since the last one stands at the
    // anchor. A five-letter label reaches 32 units left of it. These figures mirror the draw
    // functions and must change with them.
    const int label_left = -8 * (label > 0 ? label - 1 : 0);
    *left = item->x - 16 + label_left;
    *right = item->x;
    switch (item->kind) {
        case MENUITEM_SEPARATOR: *left = item->x + label_left; break;
        case MENUITEM_ACTION:
            if (item->flags & MENU_FLAG_LEFT_JUSTIFY) {
                *left = item->x - 16;
                *right = item->x - 16 + 8 * label;
            }
            break;
        // The right cap is drawn at x + 104 and is 8 units wide.
        case MENUITEM_SLIDER: *right = item->x + 112; break;
        case MENUITEM_FIELD: *right = item->x + 32 + 8 * AsField(item)->shown_chars; break;
        case MENUITEM_SPINCONTROL: {
            int widest = 0;
            const char** entries = AsSpin(item)->entries;
            for (int k = 0; entries && entries[k]; ++k) {
                for (const char* line = entries[k]; *line;) {
                    const size_t n = strcspn(line, "\n");
                    widest = std::max(widest, int(n));
                    line += n;
                    if (*line) ++line;
                }
            }
            *right = item->x + 16 + 8 * widest;
            break;
        }
        default: break;
    }
    // An item without a name has no label at x - 16, so its reach starts at its own x.
    if (!item->name && item->kind != MENUITEM_ACTION) *left = std::min(*left + 16, *right);
}

void Menu_KeepRightOfBackdrop(MenuFramework* menu) {
    // The backdrop's panel picture is stretched over its share of a 640-unit
    // screen (as the backdrop draws it); menu text is drawn a fifth of the
    // screen in from the menu's x.
    int pic_w = 0, pic_h = 0;
    ref.GetPicSize(&pic_w, &pic_h, "/pics/main.tga");
    const int width = Menu_Width();
    // The size starts at 0, so a picture whose size is not filled in leaves the menu where it is.
    if (pic_w <= 0 || menu->item_count <= 0) return;
    const int edge = int(float(pic_w) * float(width) / 640.0f);
    int left = INT_MAX, right = INT_MIN;
    for (int i = 0; i < menu->item_count; ++i) {
        int l = 0, r = 0;
        ItemReach(menu->items[i], &l, &r);
        left = std::min(left, l);
        right = std::max(right, r);
    }
    const int origin = menu->x + width / 5;
    // The leftmost text should start 8 units right of the panel. With the edge at 256, origin 228
    // and `left` -48, the text starts at 180 and the menu must move 84.
    const int wanted = edge + 8 - (origin + left);
    // Never so far that the widest row leaves the screen.
    const int room = width - 8 - (origin + right + 8);
    const int shift = std::min(wanted, room);
    // Only moves to the right are made. Once the text is clear of the panel `wanted` is 0 or less,
    // so a repeated call changes nothing.
    if (shift > 0) menu->x += shift;
}

// Null covers an empty menu and a cursor just moved past either end; callers must check for it.
MenuItemCommon* Menu_CurrentItem(MenuFramework* menu) {
    if (menu->cursor < 0 || menu->cursor >= menu->item_count) return nullptr;
    return menu->items[menu->cursor];
}

void Menu_SkipSeparators(MenuFramework* menu, int direction) {
    const MenuItemCommon* item = Menu_CurrentItem(menu);
    // The caller moves the cursor first and then calls this, so a cursor already on a usable item
    // stays there.
    if (item && item->kind != MENUITEM_SEPARATOR) return;
    if (menu->item_count <= 0) {
        menu->cursor = 0;
        return;
    }
    // One pass over the list at most: a menu of separators only leaves the
    // cursor where the pass ends.
    for (int step = 0; step <= menu->item_count; ++step) {
        item = Menu_CurrentItem(menu);
        if (item && item->kind != MENUITEM_SEPARATOR) return;
        if (direction == 1) {
            // A cursor past the end also comes back here: with 5 items, stepping down from the
            // last gives 5, which goes to 6 and wraps to 0.
            ++menu->cursor;
            if (menu->cursor >= menu->item_count) menu->cursor = 0;
        } else {
            // Moving up from the top item gives -1, which goes to -2 and wraps to the last item.
            menu->cursor += direction;
            if (menu->cursor < 0) menu->cursor = menu->item_count - 1;
            if (menu->cursor >= menu->item_count) menu->cursor = 0;
        }
    }
}

void Menu_DrawItems(MenuFramework* menu) {
    // With the patch library's added items a screen may be taller than the
    // screen: it scrolls so that the current item stays in view. Its rows
    // may then reach the backdrop's logo, which is left out under them.
    bool logo = true;
    if (engine_patch_record.menu.item_info) {
        // A list that fits between the top margin and the status line is
        // kept off the screen's top edge: it stands in the middle of that
        // room rather than at the place the centring gave a taller list.
        constexpr int kTopRoom = 24;
        int first = 0, last = 0;
        for (int i = 0; i < menu->item_count; ++i) {
            // The top and bottom rows are searched for, since items need not be stored in order of
            // height.
            first = i == 0 ? menu->items[i]->y : std::min(first, menu->items[i]->y);
            last = i == 0 ? menu->items[i]->y : std::max(last, menu->items[i]->y);
        }
        const int room = Menu_Height() - 24 - kTopRoom;
        if (!menu->owner_placed && menu->item_count > 0 && last - first + 10 <= room && menu->y + first < kTopRoom)
            menu->y = kTopRoom + (room - (last - first + 10)) / 2 - first;
        // A screen that places itself keeps its place unless its current
        // item would leave the screen.
        const int top_room = menu->owner_placed ? 0 : 8;
        if (const MenuItemCommon* item = Menu_CurrentItem(menu)) {
            const int top = menu->y + item->y;
            const int bottom_room = Menu_Height() - 24;   // above the status line
            // The change stays in `menu->y`, so the scroll position carries over to the next draw
            // unless the screen places the menu again.
            if (top < top_room) menu->y += top_room - top;
            else if (top > bottom_room) menu->y -= top - bottom_room;
        }
        for (int i = 0; i < menu->item_count && logo; ++i) {
            const int row = menu->y + menu->items[i]->y;
            // The logo stays only while each row either starts above the screen's top edge or ends
            // at or above the logo's top; the first row that does neither ends the loop.
            logo = row < 0 || row + 10 <= Menu_LogoTop();
        }
    }
    // Order matters from here: the backdrop, the library's layer over it, the items, then the
    // cursor and status line on top.
    Menu_DrawBackdrop(logo);
    if (engine_patch_record.screen.menu_backdrop) engine_patch_record.screen.menu_backdrop();
    for (int i = 0; i < menu->item_count; ++i) {
        MenuItemCommon* item = menu->items[i];
        switch (item->kind) {
            case MENUITEM_SLIDER: DrawSlider(AsSlider(item)); break;
            case MENUITEM_LIST: DrawList(AsList(item)); break;
            case MENUITEM_ACTION: DrawAction(item); break;
            case MENUITEM_SPINCONTROL: DrawSpin(AsSpin(item)); break;
            case MENUITEM_SEPARATOR: DrawSeparator(item); break;
            case MENUITEM_FIELD: DrawField(AsField(item)); break;
        }
    }
    MenuItemCommon* current = Menu_CurrentItem(menu);
    DrawCursor(menu, current);
    DrawStatus(menu, current);
}

// The result tells the caller whether the key was used. An action uses it even without a callback,
// a field only with one; sliders, lists and spin controls do not.
bool Menu_Activate(MenuFramework* menu) {
    MenuItemCommon* item = Menu_CurrentItem(menu);
    if (!item) return false;
    switch (item->kind) {
        case MENUITEM_ACTION:
            if (item->callback) item->callback(item);
            return true;
        case MENUITEM_FIELD:
            if (!item->callback) return false;
            item->callback(item);
            return true;
        default: return false;
    }
}

void Menu_Step(MenuFramework* menu, int direction) {
    MenuItemCommon* item = Menu_CurrentItem(menu);
    if (!item) return;
    if (item->kind == MENUITEM_SLIDER) {
        MenuSlider* s = AsSlider(item);
        // A slider moves in whole units of its own range, so a range of 0 to 1 has only its two
        // ends.
        s->current_value += float(direction);
        if (s->current_value > s->max_value) s->current_value = s->max_value;
        if (s->current_value < s->min_value) s->current_value = s->min_value;
        // The callback runs even when the value was already at its end and did not change; it must
        // tolerate repeated calls with the same value.
        if (item->callback) item->callback(item);
    } else if (item->kind == MENUITEM_SPINCONTROL) {
        MenuSpinControl* s = AsSpin(item);
        const int count = Menu_CountEntries(s->entries);
        s->current += direction;
        if (s->current < 0) s->current = 0;
        if (s->current >= count) s->current = count > 0 ? count - 1 : 0;
        if (item->callback) item->callback(item);
    }
}

// Only the pointer is stored, so the text must stay valid until it is replaced.
void Menu_SetStatusText(MenuFramework* menu, const char* text) { menu->status_bar = text; }

void Menu_DrawStatusText(const char* text) {
    // Returning before the fill leaves the bottom row without a bar when there is no text.
    if (!text) return;
    const int len = int(strlen(text));
    ref.FillRect(0, video.height - 8, video.width, 8, 2);
    Menu_DrawText(8 * (video.width / 16 - len / 2), video.height - 8, text);
}

bool Menu_FieldKey(MenuField* field, int key) {
    // The screen may have refilled the buffer since the last key, so the cursor is brought inside
    // the text before it is used as an index.
    ClampField(field);
    key = Key_KeypadCharacter(key);
    // Codes above 127 are not characters; false hands them back to the caller.
    if (key > 127) return false;

    if ((key == 'v' || key == 'V') && keys.down[K_CTRL]) {
        char clip[MENU_FIELD_SIZE] = {};
        if (SdlWin_ClipboardText(clip, int(sizeof clip))) {
            // The pasted text ends at its first line break or backspace, so only one line is
            // taken.
            clip[strcspn(clip, "\n\r\b")] = 0;
            // A paste replaces the whole text and keeps one character less than `length`: with 16,
            // at most 15.
            const int keep = field->length > 0 ? field->length - 1 : 0;
            snprintf(field->buffer, size_t(keep) + 1, "%s", clip);
            field->cursor = int(strlen(field->buffer));
            // The end of the pasted text is scrolled into view: 15 characters in a box of 10 start
            // at character 5.
            field->first_shown = field->cursor - field->shown_chars;
            if (field->first_shown < 0) field->first_shown = 0;
        }
        return true;
    }

    switch (key) {
        case K_TAB:
        case K_ENTER:
        case K_ESCAPE: return false;
        case K_BACKSPACE:
            if (field->cursor > 0) {
                // The moved length includes the terminator. With "abcd" and the cursor at 2, the
                // result is "acd" and the cursor is at 1.
                memmove(field->buffer + field->cursor - 1, field->buffer + field->cursor,
                        strlen(field->buffer + field->cursor) + 1);
                --field->cursor;
                // Scrolling back together with the cursor keeps it at the same column of the box
                // until the text starts at its first character again.
                if (field->first_shown) --field->first_shown;
            }
            return true;
        default: break;
    }

    if ((field->generic.flags & MENU_FLAG_NUMBERS_ONLY) && (key < '0' || key > '9')) return false;
    // ClampField holds `length` to 79, so the character goes to index 78 at most and the
    // terminator to 79, the buffer's last byte. A full field still uses up the key.
    if (field->cursor < field->length) {
        field->buffer[field->cursor++] = char(key);
        // The terminator goes right after the new character, so the text always ends at the cursor
        // after typing.
        field->buffer[field->cursor] = 0;
        if (field->cursor > field->shown_chars) ++field->first_shown;
    }
    return true;
}
