/*
 * Wildcard search of one directory with attribute filters, plus path helpers. One search is open
 * at a time, held in g_find: Sys_BeginFind splits the pattern, opens the directory and gives the
 * first match, Sys_FindNextMatch reads on from there, and Sys_EndFind closes it. Each match
 * overwrites the same result buffer, so a caller must copy a path it wants to keep.
 */
#include "platform/sys.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FindState {
    DIR* dir = nullptr;
    std::string directory;   // directory part of the pattern
    std::string name_pattern;
    char result[SYS_FIND_PATH];
};

FindState g_find;

// stat follows symbolic links, so a link to a directory counts as a directory. An entry that stat
// cannot examine gets 0, which passes a forbidden mask but fails a required bit.
unsigned AttributesOf(const std::string& full, const char* name) {
    struct stat st {};
    if (stat(full.c_str(), &st) != 0) return 0;
    unsigned attrs = 0;
    if (S_ISDIR(st.st_mode)) attrs |= FIND_DIRECTORY;
    else attrs |= FIND_ARCHIVE;
    if (name[0] == '.') attrs |= FIND_HIDDEN;
    if (access(full.c_str(), W_OK) != 0) attrs |= FIND_READ_ONLY;
    return attrs;
}

const char* NextMatch(unsigned required, unsigned forbidden) {
    if (!g_find.dir) return nullptr;
    while (dirent* entry = readdir(g_find.dir)) {
        const char* name = entry->d_name;
        // Case is ignored. Without FNM_PERIOD a leading "*" also matches dot names, "." and ".."
        // included; leaving them out is up to the forbidden mask.
        if (fnmatch(g_find.name_pattern.c_str(), name, FNM_CASEFOLD) != 0) continue;
        const std::string full = g_find.directory.empty() ? std::string(name) : g_find.directory + "/" + name;
        if (!Sys_FindAttributesMatch(AttributesOf(full, name), required, forbidden)) continue;
        // A path that would not fit the result buffer is skipped, never cut.
        if (full.size() + 1 > sizeof(g_find.result)) continue;
        memcpy(g_find.result, full.c_str(), full.size() + 1);
        return g_find.result;
    }
    return nullptr;
}

}  // namespace

void Sys_MakeDirectory(const char* path) { mkdir(path, 0777); }

// Copies what precedes the last slash, cut to size - 1 characters and terminated: "maps/a.txt"
// gives "maps", a name without a slash gives an empty string.
void Path_Directory(const char* in, char* out, size_t size) {
    if (!out || size == 0) return;
    const char* slash = strrchr(in, '/');
    const size_t length = slash ? static_cast<size_t>(slash - in) : 0;
    const size_t copied = length < size ? length : size - 1;
    memcpy(out, in, copied);
    out[copied] = 0;
}

// Each required bit must be present and no forbidden one: a hidden directory fails when
// FIND_HIDDEN is forbidden, even if FIND_DIRECTORY is required and found. Two zero masks accept
// everything.
int Sys_FindAttributesMatch(unsigned found, unsigned required, unsigned forbidden) {
    constexpr unsigned bits[] = {FIND_READ_ONLY, FIND_HIDDEN, FIND_SYSTEM, FIND_DIRECTORY, FIND_ARCHIVE};
    for (unsigned b : bits)
        if ((forbidden & b) && (found & b)) return 0;
    for (unsigned b : bits)
        if ((required & b) && !(found & b)) return 0;
    return 1;
}

const char* Sys_BeginFind(const char* pattern, unsigned required, unsigned forbidden) {
    if (g_find.dir) Sys_Fatal("Sys_BeginFind without close");
    char directory[SYS_FIND_PATH];
    Path_Directory(pattern, directory, sizeof(directory));
    const size_t directory_length = strlen(directory);
    const char* slash = strrchr(pattern, '/');
    // A directory that does not fit could only give results too long to
    // return: nothing is found, and a cut directory is never searched.
    if (slash && static_cast<size_t>(slash - pattern) != directory_length) return nullptr;
    g_find.directory = directory;
    g_find.name_pattern = slash ? slash + 1 : pattern;
    // "*.*" means every entry, as on the platform this layer stands in for.
    if (g_find.name_pattern == "*.*") g_find.name_pattern = "*";
    g_find.dir = opendir(g_find.directory.empty() ? "." : g_find.directory.c_str());
    if (!g_find.dir) return nullptr;
    // When nothing matches this returns null with the directory still open, so Sys_EndFind is
    // needed before the next Sys_BeginFind even then.
    return NextMatch(required, forbidden);
}

const char* Sys_FindNextMatch(unsigned required, unsigned forbidden) { return NextMatch(required, forbidden); }

void Sys_EndFind() {
    if (g_find.dir) closedir(g_find.dir);
    g_find.dir = nullptr;
}
