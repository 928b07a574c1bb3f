// Display names of items: "items.txt" pairs a pickup name with the name the
// players see ("Shotgun = Escopeta"). The file is read straight from the game
// folder's packs (pak9 down to pak0) or as a loose file, converted to the
// font's character set, and kept for the level.
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "shared/config_strings.h"
#include "game/base/game.h"
#include "game/items/items.h"
#include "game/text/text_files.h"
#include "shared/bytes.h"

namespace {

constexpr const char* NAMES_FILE = "items.txt";
constexpr int MAX_PATH_CHARS = 128;
constexpr int PACK_HEADER_SIZE = 12;
constexpr int PACK_ENTRY_SIZE = 64;
constexpr int PACK_NAME_SIZE = 56;
constexpr int CONFIG_TEXT_CHARS = 63;   // one configstring row

struct NamePair {
    const char* pickup;
    const char* display;
};

char names_text[ITEM_NAMES_BUFFER];
NamePair name_pairs[ITEM_NAMES_MAX_PAIRS];
int name_pair_count;

struct File {
    std::FILE* f;
    explicit File(const char* path) : f(std::fopen(path, "rb")) {}
    ~File() {
        if (f) {
            std::fclose(f);
        }
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
};

int64_t FileSize(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) {
        return -1;
    }
    const long size = std::ftell(f);
    return size < 0 ? -1 : static_cast<int64_t>(size);
}


bool ReadAt(std::FILE* f, int64_t offset, void* out, size_t length) {
    return std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(out, 1, length, f) == length;
}

// Reads the pack's "items.txt" into names_text; false when the pack is
// missing, malformed or has no such entry that fits.
bool ReadFromPack(const char* path) {
    File file(path);
    if (!file.f) {
        return false;
    }
    const int64_t file_size = FileSize(file.f);
    uint8_t header[PACK_HEADER_SIZE];
    if (file_size < PACK_HEADER_SIZE || !ReadAt(file.f, 0, header, sizeof(header)) ||
        std::memcmp(header, "PACK", 4) != 0) {
        return false;
    }
    const int64_t dir_offset = Le_I32(header + 4);
    const int64_t dir_length = Le_I32(header + 8);
    if (dir_offset < 0 || dir_length < 0 || dir_length % PACK_ENTRY_SIZE != 0 ||
        dir_offset + dir_length > file_size) {
        return false;
    }
    for (int64_t at = dir_offset; at < dir_offset + dir_length; at += PACK_ENTRY_SIZE) {
        uint8_t entry[PACK_ENTRY_SIZE];
        if (!ReadAt(file.f, at, entry, sizeof(entry))) {
            return false;
        }
        const char* name = reinterpret_cast<const char*>(entry);
        if (!std::memchr(name, '\0', PACK_NAME_SIZE) || std::strcmp(name, NAMES_FILE) != 0) {
            continue;
        }
        const int64_t offset = Le_I32(entry + 56);
        const int64_t length = Le_I32(entry + 60);
        if (offset < 0 || length < 0 || length > ITEM_NAMES_BUFFER - 1 || offset + length > file_size) {
            return false;
        }
        if (!ReadAt(file.f, offset, names_text, static_cast<size_t>(length))) {
            return false;
        }
        names_text[length] = '\0';
        return true;
    }
    return false;
}

bool ReadLoose(const char* path) {
    File file(path);
    if (!file.f) {
        return false;
    }
    const size_t got = std::fread(names_text, 1, ITEM_NAMES_BUFFER - 1, file.f);
    if (got == 0 && std::ferror(file.f)) {
        return false;
    }
    names_text[got] = '\0';
    return true;
}

// Builds a path; false (nothing tried) when it would not fit.
__attribute__((format(printf, 2, 3)))
bool MakePath(char (&out)[MAX_PATH_CHARS + 1], const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(out, sizeof(out), format, args);
    va_end(args);
    return n >= 0 && n <= MAX_PATH_CHARS;
}

bool ReadFromFolder(const char* base, const char* folder) {
    char path[MAX_PATH_CHARS + 1];
    for (int n = 9; n >= 0; --n) {
        if (MakePath(path, "%s/%s/pak%i.pak", base, folder, n) && ReadFromPack(path)) {
            return true;
        }
    }
    return MakePath(path, "%s/%s/%s", base, folder, NAMES_FILE) && ReadLoose(path);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Trims blanks and tabs at the front, blanks, tabs and returns at the end.
char* Trim(char* text) {
    while (IsBlank(*text)) {
        ++text;
    }
    char* end = text + std::strlen(text);
    while (end > text && (IsBlank(end[-1]) || end[-1] == '\r')) {
        --end;
    }
    *end = '\0';
    return text;
}

void ParsePairs() {
    char* line = names_text;
    while (line && *line && name_pair_count < ITEM_NAMES_MAX_PAIRS) {
        char* next = std::strchr(line, '\n');
        if (next) {
            *next++ = '\0';
        }
        line = Trim(line);
        char* equals = std::strchr(line, '=');
        if (line[0] != '#' && equals) {
            *equals = '\0';
            const char* pickup = Trim(line);
            const char* display = Trim(equals + 1);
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
    const ConsoleVariable* basedir = g_engine.cvar_get("basedir", ".", CVAR_WRITE_PROTECTED);
    const ConsoleVariable* gamedir = g_engine.cvar_get("game", "", CVAR_SERVERINFO | CVAR_LATCHED);
    const char* base = basedir && basedir->text ? basedir->text : ".";
    const char* folder = gamedir && gamedir->text ? gamedir->text : "";

    bool found = false;
    if (folder[0] && Str_ICompare(folder, "main") != 0) {
        found = ReadFromFolder(base, folder);
    }
    if (!found) {
        found = ReadFromFolder(base, "main");
    }
    if (!found) {
        names_text[0] = '\0';
        return;
    }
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
