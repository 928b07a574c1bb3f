// Names and numbers that arrive from outside -- peers, files, the command
// line -- checked before they become parts of paths, command text or
// counts. Each check answers false rather than repairing the text.
#pragma once

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace name_detail {

constexpr size_t kLevelNameSize = 64;

constexpr bool Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace name_detail

// One word of letters, digits, '_' and '-', 1..max characters: a file name
// without folder or extension (a renderer, a dump, a game folder, a model).
inline bool Name_IsPlain(std::string_view name, size_t max) {
    if (name.empty() || name.size() > max) return false;
    for (const char c : name)
        if (!name_detail::Letter(c) && c != '_' && c != '-') return false;
    return true;
}

// A plain word that may also hold dots, though not first and never two in a
// row: one file name with an extension, still inside its folder.
inline bool Name_IsPlainFile(std::string_view name, size_t max) {
    if (name.empty() || name.size() > max || name.front() == '.') return false;
    if (name.find("..") != std::string_view::npos) return false;
    for (const char c : name)
        if (!name_detail::Letter(c) && c != '_' && c != '-' && c != '.') return false;
    return true;
}

// A level name as a map command takes it: letters, digits and "_-./", not
// starting with '/', no "..", shorter than 64 characters.
inline bool Name_IsLevel(const char* name) {
    if (!name || !name[0] || name[0] == '/') return false;
    const size_t length = strnlen(name, name_detail::kLevelNameSize);
    if (length >= name_detail::kLevelNameSize) return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i];
        if (!name_detail::Letter(c) && c != '_' && c != '-' && c != '.' && c != '/') return false;
    }
    return strstr(name, "..") == nullptr;
}

// A path inside the game folder: not empty, relative, no "..", no drive
// colon, no control characters.
inline bool Name_IsGamePath(const char* path) {
    if (!path || !path[0]) return false;
    if (path[0] == '/' || path[0] == '\\') return false;
    if (strstr(path, "..") || strchr(path, ':')) return false;
    for (const char* p = path; *p; ++p)
        if (static_cast<unsigned char>(*p) < ' ' || *p == 0x7f) return false;
    return true;
}

// A decimal number from outside text, pinned to lo..hi; text that does not
// start with a number (after blanks and a sign) gives the fallback.
inline int Text_ToInt(const char* text, int lo, int hi, int fallback) {
    if (!text) return fallback;
    char* end = nullptr;
    errno = 0;
    const long long v = strtoll(text, &end, 10);
    if (end == text) return fallback;
    if (v < lo) return lo;
    if (v > hi) return hi;
    return int(v);
}

// The same over the whole int range, 0 for no number: how the protocol reads
// numbers in configstrings and command arguments.
inline int Text_ToInt(const char* text) { return Text_ToInt(text, INT_MIN, INT_MAX, 0); }
