// Which files travel by download.
#include "engine/foundation/download_names.h"

#include <cstring>

#include "engine/foundation/files.h"
#include "shared/shared.h"

namespace {

// The trailing slash makes the prefix match a whole folder name: "mapsold/a.bsp" does not pass for
// "maps/".
constexpr const char* kFolders[] = {"maps/", "models/", "players/", "sound/", "pics/",
                                    "textures/", "env/", "sprites/", "actors/"};
constexpr const char* kExtensions[] = {".bsp", ".md2", ".mdx", ".tga", ".pcx", ".wav", ".wal", ".sp2"};

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

bool EndsWithNoCase(const char* text, const char* ending) {
    const size_t n = strlen(text);
    const size_t m = strlen(ending);
    // The strict n > m keeps the subtraction from wrapping and refuses a name that is nothing but
    // the ending.
    return n > m && Str_ICompare(text + n - m, ending) == 0;
}

}  // namespace

bool Download_NameServable(const char* name) {
    if (!name || !name[0]) return false;
    if (strstr(name, "..") || name[0] == '.' || name[0] == '/') return false;
    const size_t length = strlen(name);
    if (name[length - 1] == '/' || !strchr(name, '/')) return false;
    if (!FS_GamePathSafe(name) || strchr(name, '\\')) return false;
    bool folder = false;
    for (const char* f : kFolders) folder = folder || StartsWith(name, f);
    bool kind = false;
    for (const char* e : kExtensions) kind = kind || EndsWithNoCase(name, e);
    // Both tests must hold, and only the ending ignores letter case: "maps/a.BSP" passes,
    // "Maps/a.bsp" fails on its folder and "maps/a.cfg" on its kind.
    return folder && kind;
}
