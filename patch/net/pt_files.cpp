// Download file rules: which names a download may write, which count as
// present without asking the server, where a download is stored, when a
// partial file may be resumed, and what a fetched pack may hold before it is
// loaded. Names come from the server and are checked as untrusted text.
#include <cctype>
#include <cstring>
#include <strings.h>

#include "patch/core/patch_entry.h"
#include "patch/net/pt_net.h"
#include "patch/net/pt_net_local.h"

namespace {

constexpr int kMissingLimit = 100;
constexpr int kMissingNameSize = 128;

struct MissingNames {
    char names[kMissingLimit][kMissingNameSize];
    int count;
};
MissingNames g_missing{};

bool EndsWithNoCase(const char* name, const char* tail) {
    const size_t n = strlen(name);
    const size_t t = strlen(tail);
    if (t > n) return false;
    for (size_t i = 0; i < t; ++i)
        if (tolower(static_cast<unsigned char>(name[n - t + i])) != tail[i]) return false;
    return true;
}

bool StartsWith(const char* name, const char* head) { return strncmp(name, head, strlen(head)) == 0; }

// One folder tree below the game folder: no "..", no absolute path, no
// drive, no control characters, no empty part.
bool SafePath(const char* name) {
    if (!name || !name[0] || strlen(name) >= kMissingNameSize) return false;
    if (name[0] == '/' || name[0] == '\\') return false;
    if (strstr(name, "..") || strstr(name, "//")) return false;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || c == 127 || c == ':' || c == '\\') return false;
    }
    return name[strlen(name) - 1] != '/';
}

// Programs, libraries and configuration never come from a server.
bool ForbiddenKind(const char* name) {
    constexpr const char* kForbidden[] = {".so", ".dll", ".exe", ".cfg"};
    for (const char* tail : kForbidden)
        if (EndsWithNoCase(name, tail)) return true;
    return strstr(name, ".so.") != nullptr;
}

bool Remembered(const char* name) {
    for (int i = 0; i < g_missing.count; ++i)
        if (strcmp(g_missing.names[i], name) == 0) return true;
    return false;
}

}  // namespace

void Patch_FilesReset() { g_missing.count = 0; }

bool Patch_PathSafe(const char* name) { return SafePath(name); }

void Patch_ForgetMissing() { g_missing.count = 0; }

int Patch_PackNumber(const char* name) {
    if (!name) return -1;
    const char* base = strrchr(name, '/');
    base = base ? base + 1 : name;
    if (strlen(base) != 8 || strncmp(base, "pak", 3) != 0 || strcmp(base + 4, ".pak") != 0) return -1;
    return isdigit(static_cast<unsigned char>(base[3])) ? base[3] - '0' : -1;
}

int Patch_DownloadNameAllowed(const char* name) {
    if (!SafePath(name) || ForbiddenKind(name)) return 0;
    // The record of what this client fetched decides what `redownload` may
    // delete: a server never writes it.
    if (strcasecmp(name, PT_FETCHED_RECORD) == 0) return 0;
    // Packs only as "pak<d>.pak" at the top of the game folder; 2 tells the
    // engine that the name is one of ours beside its own list.
    if (EndsWithNoCase(name, ".pak")) return Patch_PackNumber(name) >= 0 && !strchr(name, '/') ? 2 : 0;
    return 1;
}

int Patch_RequireFile(const char* name) {
    if (!name) return 1;
    if (EndsWithNoCase(name, ".dll") || EndsWithNoCase(name, ".exe")) return 1;
    Patch_TransferReset();
    if (StartsWith(name, "hires/") && Patch_Cvar("r_hires") == 0) return 1;
    // A name missing on the server is asked for once, not at every level.
    if (Remembered(name)) return 1;
    if (g_missing.count < kMissingLimit && strlen(name) < kMissingNameSize) {
        strcpy(g_missing.names[g_missing.count], name);
        g_missing.count++;
    }
    return 0;
}

int Patch_ResumeAllowed(long length) {
    if (length < 0) return 0;
    return !Patch_Connection().library_server || length % PT_PIECE == 0;
}

int Patch_PackNamesSafe(const char* const* names, int count, const char* pack_name) {
    if (Patch_PackNumber(pack_name) < 0 || count < 0) return 0;
    for (int i = 0; i < count; ++i)
        if (!SafePath(names[i]) || ForbiddenKind(names[i])) return 0;
    return 1;
}

int Patch_DownloadToBase(const char* name, bool download_main) {
    if (!name) return 0;
    if (StartsWith(name, "hires/")) name += 6;
    if (StartsWith(name, "players/") || StartsWith(name, "models/actors/")) return 1;
    if (!download_main) return 0;
    constexpr const char* kShared[] = {"maps/", "textures/", "env/", "sound/"};
    for (const char* head : kShared)
        if (StartsWith(name, head)) return 1;
    return 0;
}

namespace {

int DownloadToBase(const char* name) { return Patch_DownloadToBase(name, Patch_Cvar("download_main") != 0); }

}  // namespace

void Patch_AddFilesEntries(std::vector<PatchEntry>* list) {
    list->push_back(Patch_Hook<PATCH_SLOT_CLIENT_DOWNLOAD_TO_BASE>(&DownloadToBase));
    list->push_back(Patch_Value<PATCH_SLOT_CLIENT_PRECACHE_PLAYER_SOUNDS>(1));
    list->push_back(Patch_Value<PATCH_SLOT_CLIENT_IMAGES_ROOTED_ONLY>(1));
}
