// Display names of items: "items.txt" pairs a pickup name with the name the
// players see ("Shotgun = Escopeta"). The file is read straight from the game
// folder's packs (pak9 down to pak0) or as a loose file, converted to the
// font's character set, and kept for the level.
#include <cstdlib>
#include <cstring>

#include "shared/config_strings.h"
#include "game/base/game.h"
#include "game/items/items.h"
#include "game/text/text_files.h"

namespace {

constexpr const char* NAMES_FILE = "items.txt";
constexpr int CONFIG_TEXT_CHARS = 63;   // one configstring row

struct NamePair {
    const char* pickup;
    const char* display;
};

char names_text[ITEM_NAMES_BUFFER];
NamePair name_pairs[ITEM_NAMES_MAX_PAIRS];
int name_pair_count;

void ParsePairs() {
    char* line = names_text;
    while (line && *line && name_pair_count < ITEM_NAMES_MAX_PAIRS) {
        char* next = std::strchr(line, '\n');
        if (next) {
            *next++ = '\0';
        }
        line = Text_Trim(line);
        char* equals = std::strchr(line, '=');
        if (line[0] != '#' && equals) {
            *equals = '\0';
            const char* pickup = Text_Trim(line);
            const char* display = Text_Trim(equals + 1);
            if (pickup[0] && display[0]) {
                name_pairs[name_pair_count++] = {pickup, display};
            }
        }
        line = next;
    }
}

}  // namespace

void Item_LoadDisplayNames() {
    name_pair_count = 0;
    names_text[0] = '\0';
    TextSearchRules rules;
    rules.exact_name = true;
    rules.max_length = ITEM_NAMES_BUFFER - 1;
    rules.keep_empty = true;
    char* text = Text_LoadFileWith(NAMES_FILE, rules, nullptr, 0);
    if (!text) {
        return;
    }
    Str_Copy(names_text, text, sizeof(names_text));
    std::free(text);
    Text_ConvertCharset(names_text, NAMES_FILE);
    ParsePairs();
}

const char* Item_TranslateName(const char* text) {
    if (!text) {
        return nullptr;
    }
    for (int i = 0; i < name_pair_count; ++i) {
        if (Str_ICompare(name_pairs[i].pickup, text) == 0) {
            return name_pairs[i].display;
        }
    }
    return nullptr;
}

const char* Item_DisplayName(const ItemDef* item) {
    if (!item || !item->pickup_name) {
        return nullptr;
    }
    const char* display = Item_TranslateName(item->pickup_name);
    return display ? display : item->pickup_name;
}

ItemDef* Item_FindByDisplayName(const char* text) {
    if (!text) {
        return nullptr;
    }
    for (int i = 0; i < name_pair_count; ++i) {
        if (Text_CompareFolded(name_pairs[i].display, text) == 0) {
            return Item_FindByName(name_pairs[i].pickup);
        }
    }
    return nullptr;
}

void Item_RegisterNames() {
    Item_LoadDisplayNames();
    for (int i = 0; i < game.num_items && i < GAME_ITEM_COUNT; ++i) {
        const char* name = Item_DisplayName(&g_items[i]);
        // One configstring row holds 63 characters; a longer name is cut
        // rather than run on into the rows after it.
        char text[CONFIG_TEXT_CHARS + 1];
        Str_Copy(text, name ? name : "", sizeof(text));
        g_engine.set_config_string(CONFIG_ITEMS + i, text);
    }
}
