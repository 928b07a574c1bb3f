/*
 * Finds text files in packs and folders, converts their characters to font bytes and compares
 * texts regardless of case and accents. A load tries the configured game folder before "main", and
 * in each the packs before the loose file; the caller must free the returned block. The character
 * map is shared state, read at the first conversion or comparison. Conversion rewrites a text in
 * place, so it belongs before pointers into that text are taken.
 */
#include "game/text/text_files.h"
#include "game/text/text_testing.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/base/game.h"
#include "shared/shared.h"

namespace {

constexpr int PACK_HEADER_SIZE = 12;
// A directory entry is a 56-byte name followed by a 4-byte offset and a 4-byte length.
constexpr int PACK_ENTRY_SIZE = 64;
constexpr int PACK_NAME_SIZE = 56;
constexpr int MISSING_REPORTS = 5;

struct CharmapEntry {
    uint32_t code_point;
    uint8_t font_byte;
};

// `loaded` means that loading was tried, not that a map was found; without a map `count` is 0.
struct Charmap {
    std::array<CharmapEntry, CHARMAP_MAX_ENTRIES> entries;
    int count;
    bool loaded;
};
Charmap charmap;

// Latin-1 letters 192..255 without their accents.
constexpr char FOLD_TABLE[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
// 64 letters and the terminator, so code points 192..255 map to indexes 0..63.
static_assert(sizeof(FOLD_TABLE) == 65);

// Windows-1252 characters of the bytes 0x80-0x9F; 0 where it defines none.
constexpr uint16_t CP1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Closes the file on every return path. `f` is null if opening failed, and copying is barred
// because two owners would close it twice.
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

// Size of an open regular file; -1 for anything else (a folder, a pipe).
int64_t RegularFileSize(std::FILE* f) {
    struct stat st {};
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        return -1;
    }
    return static_cast<int64_t>(st.st_size);
}

// Builds the value byte by byte, so it does not depend on the machine's byte order: 10 02 00 00 in
// hex gives 0x210.
uint32_t LittleLong(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// A short read counts as failure, so `out` is complete whenever this returns true.
bool ReadAt(std::FILE* f, int64_t offset, void* out, size_t length) {
    return std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(out, 1, length, f) == length;
}

// Reads `length` bytes at `offset` into a new zero-terminated block.
char* ReadBlock(std::FILE* f, int64_t offset, int64_t length) {
    // The extra byte is for the terminator; `length` must not be negative. The caller frees the
    // block.
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (!text) {
        return nullptr;
    }
    if (!ReadAt(f, offset, text, static_cast<size_t>(length))) {
        std::free(text);
        return nullptr;
    }
    text[length] = 0;
    return text;
}

// Returns false for a path that was cut short, so that a truncated name is never opened.
__attribute__((format(printf, 3, 4)))
bool MakePath(char* out, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(out, size, format, args);
    va_end(args);
    return n >= 0 && n <= TEXT_MAX_PATH && static_cast<size_t>(n) < size;
}

// A game folder the loader may search: one plain folder name.
bool PlainFolder(const char* name) {
    // Two dots in a row are refused anywhere in the name, even in "a..b".
    if (!name[0] || std::strstr(name, "..")) {
        return false;
    }
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':') {
            return false;
        }
    }
    return true;
}

// Higher pack numbers win: pak9 is tried first, pak0 last, then the loose file. `path` is
// overwritten on each try, so after a hit it names the source.
char* LoadFromFolder(const char* base, const char* folder, const char* name, const TextSearchRules& rules,
                     char* path, size_t path_size) {
    for (int n = 9; n >= 0; --n) {
        if (MakePath(path, path_size, "%s/%s/pak%i.pak", base, folder, n)) {
            if (char* text = Text_ReadFromPack(name, path, rules)) {
                return text;
            }
        }
    }
    if (MakePath(path, path_size, "%s/%s/%s", base, folder, name)) {
        return Text_ReadLoose(path, rules);
    }
    return nullptr;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

const char* SkipByteOrderMark(const char* text) {
    return std::strncmp(text, "\xEF\xBB\xBF", 3) == 0 ? text + 3 : text;
}

// The first entry for a character wins when the map lists it twice.
int FontByteOf(uint32_t code_point) {
    for (int i = 0; i < charmap.count; ++i) {
        if (charmap.entries[i].code_point == code_point) {
            return charmap.entries[i].font_byte;
        }
    }
    return -1;
}

bool IsTextControl(uint8_t byte) {
    return byte <= 2 || byte == '\t' || byte == '\n' || byte == '\r';
}

// Takes lines such as "é = 130": the character decodes to U+00E9, and the number after '=' becomes
// its font byte. The caller must make sure that the table has room.
void ParseCharmapLine(char* line) {
    line = Text_Trim(line);
    if (!line[0] || line[0] == '#') {
        return;
    }
    int length = 0;
    const uint32_t code_point = Text_DecodeUtf8(line, &length);
    const char* rest = Text_Trim(line + length);
    // Characters up to 127 are refused because Text_ConvertCharset copies them without consulting
    // the map.
    if (code_point <= 127 || rest[0] != '=') {
        return;
    }
    // Base 0 also accepts hexadecimal, as in 0x82. Only the low byte is kept, so 258 becomes 2 and
    // is refused below.
    const long number = std::strtol(rest + 1, nullptr, 0);
    const uint8_t font_byte = static_cast<uint8_t>(number & 0xff);
    // The bytes the texts use as controls are refused: 0 would end the
    // text, 1 is the translation wildcard, 1 and 2 begin a highlighted
    // console line, and tab, line feed and return are trimmed or split
    // lines. The console font draws letters in the other cells below 32.
    if (IsTextControl(font_byte)) {
        g_engine_raw.debug_print("%s: font byte %i for U+%04X refused\n", CHARMAP_FILE, font_byte,
                                 static_cast<unsigned>(code_point));
        return;
    }
    charmap.entries[charmap.count++] = {code_point, font_byte};
}

char LowerAscii(unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

}  // namespace

// The first entry with a matching name decides: if its size or position is unacceptable, the
// search of this pack ends with null.
char* Text_ReadFromPack(const char* name, const char* pack_path, const TextSearchRules& rules) {
    File file(pack_path);
    if (!file.f) {
        return nullptr;
    }
    const int64_t file_size = RegularFileSize(file.f);
    uint8_t header[PACK_HEADER_SIZE];
    if (file_size < PACK_HEADER_SIZE || !ReadAt(file.f, 0, header, sizeof(header)) ||
        std::memcmp(header, "PACK", 4) != 0) {
        return nullptr;
    }
    // Positions and lengths are read as signed 32-bit words and checked in
    // 64 bits against the file before anything is sought or allocated.
    const int64_t dir_offset = static_cast<int32_t>(LittleLong(header + 4));
    const int64_t dir_length = static_cast<int32_t>(LittleLong(header + 8));
    if (dir_offset < 0 || dir_length < 0 || dir_offset + dir_length > file_size) {
        return nullptr;
    }
    // Bytes after the last full entry are ignored: a directory of 130 bytes has 2 entries.
    const int64_t count = dir_length / PACK_ENTRY_SIZE;
    for (int64_t i = 0; i < count; ++i) {
        uint8_t entry[PACK_ENTRY_SIZE];
        if (!ReadAt(file.f, dir_offset + i * PACK_ENTRY_SIZE, entry, sizeof(entry))) {
            return nullptr;
        }
        const char* entry_name = reinterpret_cast<const char*>(entry);
        // The name must end within its 56 bytes, or the comparison would run on into the offset
        // and length.
        if (!std::memchr(entry_name, 0, PACK_NAME_SIZE) ||
            (rules.exact_name ? std::strcmp(entry_name, name) : Str_ICompare(entry_name, name)) != 0) {
            continue;
        }
        const int64_t offset = static_cast<int32_t>(LittleLong(entry + 56));
        const int64_t length = static_cast<int32_t>(LittleLong(entry + 60));
        // An entry above max_length is refused here, whereas Text_ReadLoose cuts a long file to
        // that length.
        if (length < 0 || (length == 0 && !rules.keep_empty) || length > rules.max_length || offset < 0 ||
            offset + length > file_size) {
            return nullptr;
        }
        return ReadBlock(file.f, offset, length);
    }
    return nullptr;
}

char* Text_ReadLoose(const char* path, const TextSearchRules& rules) {
    File file(path);
    if (!file.f) {
        return nullptr;
    }
    const int64_t length = RegularFileSize(file.f);
    // Unless the rules keep empty files, one counts as not found and the search can go on.
    if (length < 0 || (length == 0 && !rules.keep_empty)) {
        return nullptr;
    }
    return ReadBlock(file.f, 0, std::min(length, rules.max_length));
}

char* Text_LoadFile(const char* name, char* path_out, size_t path_size) {
    return Text_LoadFileWith(name, TextSearchRules{}, path_out, path_size);
}

// `path_out` receives the last path tried, even when nothing was found; with an empty name it is
// left untouched.
char* Text_LoadFileWith(const char* name, const TextSearchRules& rules, char* path_out, size_t path_size) {
    if (!name || !name[0]) {
        return nullptr;
    }
    const ConsoleVariable* basedir = g_engine.cvar_get("basedir", ".", CVAR_WRITE_PROTECTED);
    const ConsoleVariable* gamedir = g_engine.cvar_get("game", "", CVAR_SERVERINFO | CVAR_LATCHED);
    const char* base = basedir && basedir->text ? basedir->text : ".";
    const char* folder = gamedir && gamedir->text ? gamedir->text : "";

    const char* folders[2] = {nullptr, "main"};
    // A game folder called "main" is left out here, as it would be searched twice.
    if (folder[0] && Str_ICompare(folder, "main") != 0 && PlainFolder(folder)) {
        folders[0] = folder;
    }
    char path[TEXT_MAX_PATH + 1] = "";
    char* text = nullptr;
    for (const char* f : folders) {
        if (f && (text = LoadFromFolder(base, f, name, rules, path, sizeof(path)))) {
            break;
        }
    }
    if (path_out && path_size > 0) {
        Str_Copy(path_out, path, path_size);
    }
    return text;
}

// Writes a terminator into the buffer and returns a pointer inside it, so the result must not be
// freed. Trailing carriage returns go too, which copes with lines that ended in CR LF.
char* Text_Trim(char* text) {
    while (IsBlank(*text)) {
        ++text;
    }
    char* end = text + std::strlen(text);
    while (end > text && (IsBlank(end[-1]) || end[-1] == '\r')) {
        --end;
    }
    *end = 0;
    return text;
}

// Accepts UTF-8 and Windows-1252 mixed: bytes that form no valid sequence of two or three are read
// singly. C3 B1 gives U+00F1 with length 2, and a lone F1 gives the same with length 1. The checks
// stop at the terminator, so nothing past it is read.
uint32_t Text_DecodeUtf8(const char* bytes, int* length) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    auto continuation = [](unsigned char c) { return c >= 0x80 && c <= 0xBF; };
    *length = 1;
    if (s[0] < 0x80) {
        return s[0];
    }
    if (s[0] >= 0xC2 && s[0] <= 0xDF && continuation(s[1])) {
        *length = 2;
        return (s[0] & 0x1Fu) << 6 | (s[1] & 0x3Fu);
    }
    if (s[0] >= 0xE0 && s[0] <= 0xEF && continuation(s[1]) && continuation(s[2])) {
        const uint32_t cp = (s[0] & 0x0Fu) << 12 | (s[1] & 0x3Fu) << 6 | (s[2] & 0x3Fu);
        // A smaller value would be an overlong form; its first byte is then read on its own.
        if (cp >= 0x800) {
            *length = 3;
            return cp;
        }
    }
    // The first byte is at least 0x80 here, so the index lies in 0..31.
    if (s[0] <= 0x9F && CP1252[s[0] - 0x80]) {
        return CP1252[s[0] - 0x80];
    }
    return s[0];
}

void Text_LoadCharmap() {
    // Set before the search, so that a missing map is not looked for at every call.
    charmap.loaded = true;
    charmap.count = 0;
    char* text = Text_LoadFile(CHARMAP_FILE, nullptr, 0);
    if (!text) {
        return;
    }
    char* line = const_cast<char*>(SkipByteOrderMark(text));
    while (line && charmap.count < CHARMAP_MAX_ENTRIES) {
        char* next = std::strchr(line, '\n');
        if (next) {
            *next++ = 0;
        }
        ParseCharmapLine(line);
        line = next;
    }
    std::free(text);
}

int Text_CharmapCount() {
    return charmap.count;
}

// Each character of one to three bytes becomes a single byte, so `out` never overtakes `in`.
// Convert a text only once: font bytes from 0x80 up would be decoded again as characters. With an
// empty map the text stays as it is.
void Text_ConvertCharset(char* text, const char* label) {
    if (!charmap.loaded) {
        Text_LoadCharmap();
    }
    if (charmap.count == 0 || !text) {
        return;
    }
    const char* in = SkipByteOrderMark(text);
    char* out = text;
    int line = 1;
    int missing = 0;
    while (*in) {
        const unsigned char c = static_cast<unsigned char>(*in);
        if (c < 0x80) {
            line += c == '\n';
            *out++ = *in++;
            continue;
        }
        int length = 0;
        const uint32_t code_point = Text_DecodeUtf8(in, &length);
        in += length;
        const int font_byte = FontByteOf(code_point);
        if (font_byte >= 0) {
            *out++ = static_cast<char>(font_byte);
            continue;
        }
        *out++ = '?';
        // With 7 unmapped characters, the first 5 are reported with their lines and the total of 7
        // follows at the end.
        if (++missing <= MISSING_REPORTS) {
            g_engine_raw.debug_print("%s line %i: character U+%04X is not in %s\n", label ? label : "", line,
                                     static_cast<unsigned>(code_point), CHARMAP_FILE);
        }
    }
    *out = 0;
    if (missing > MISSING_REPORTS) {
        g_engine_raw.debug_print("%s: %i characters not in %s\n", label ? label : "", missing, CHARMAP_FILE);
    }
}

// Gives a comparison key in 0..255 and sets `length` to the bytes used. U+00C9 and U+00E9 index
// 'E' and 'e' in the table, and both end as 'e'.
int Text_FoldChar(const char* bytes, int* length) {
    uint32_t code_point = Text_DecodeUtf8(bytes, length);
    if (code_point < 128) {
        // A low byte may be a font byte put there by the conversion, so it is first turned back
        // into its character.
        for (int i = 0; i < charmap.count; ++i) {
            if (charmap.entries[i].font_byte == code_point) {
                code_point = charmap.entries[i].code_point;
                break;
            }
        }
    }
    if (code_point >= 192 && code_point <= 255) {
        code_point = static_cast<unsigned char>(FOLD_TABLE[code_point - 192]);
    }
    return static_cast<unsigned char>(LowerAscii(static_cast<unsigned char>(code_point & 0xff)));
}

// Null counts as empty. Text_FoldChar does not load the map itself, so that is done here.
int Text_CompareFolded(const char* a, const char* b) {
    if (!charmap.loaded) {
        Text_LoadCharmap();
    }
    a = a ? a : "";
    b = b ? b : "";
    while (*a || *b) {
        int la = 0;
        int lb = 0;
        // A text that has ended gives key 0, so the shorter of two texts with the same beginning
        // sorts first.
        const int ka = *a ? Text_FoldChar(a, &la) : 0;
        const int kb = *b ? Text_FoldChar(b, &lb) : 0;
        if (ka != kb) {
            return ka < kb ? -1 : 1;
        }
        a += la;
        b += lb;
    }
    return 0;
}
