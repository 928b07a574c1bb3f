// The game's own text files (messages, captions, item names, the character
// map) read straight from the game folders' packs and loose files, and the
// font's character map: texts are written in UTF-8 and converted in place to
// the 8-bit code page of the game's fonts.
#pragma once

#include <cstddef>
#include <cstdint>

// Longest path the loader builds; a longer one is not tried.
constexpr int TEXT_MAX_PATH = 128;
constexpr int CHARMAP_MAX_ENTRIES = 64;
constexpr const char* CHARMAP_FILE = "charmap.txt";

// Finds `name` in the game folder (when set and not "main"), then "main":
// pak9 .. pak0, then the loose file. Returns a zero-terminated heap text the
// caller frees with std::free, or null. When `path_out` is given, the path
// tried last (the one that succeeded) is copied there.
char* Text_LoadFile(const char* name, char* path_out, size_t path_size);

// How a search matches pack entries and how long a text may be. The default
// matches names in any case and takes any length.
struct TextSearchRules {
    bool exact_name = false;                // pack entry names compared case for case
    int64_t max_length = INT32_MAX;         // longer pack entries are skipped, loose files cut
    bool keep_empty = false;                // an empty entry or file ends the search as ""
};
char* Text_LoadFileWith(const char* name, const TextSearchRules& rules, char* path_out, size_t path_size);
char* Text_ReadFromPack(const char* name, const char* pack_path, const TextSearchRules& rules = {});
char* Text_ReadLoose(const char* path, const TextSearchRules& rules = {});
// Skips leading blanks and tabs; cuts trailing blanks, tabs and returns in place.
char* Text_Trim(char* text);
// Decodes one character (1 to 3 bytes; stray bytes 0x80-0x9F as their
// Windows-1252 characters); `length` gets the bytes used.
uint32_t Text_DecodeUtf8(const char* bytes, int* length);

void Text_LoadCharmap();
// Converts UTF-8 text in place to the font's code page; `label` names the
// text in warnings.
void Text_ConvertCharset(char* text, const char* label);
// Compares two texts character by character ignoring case and accents:
// -1, 0 or 1.
int Text_CompareFolded(const char* a, const char* b);
// The comparison key of one character; `length` gets the bytes used.
int Text_FoldChar(const char* bytes, int* length);
