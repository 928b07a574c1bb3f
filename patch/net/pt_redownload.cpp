// The map-version error and `redownload`. A client whose copy of a level's map
// differs from the server's says so plainly and disconnects; `redownload`
// then leaves the game folder (closing its packs) and deletes that map, or
// the server's packs it did not fetch this time after the server reported an
// error, but only files this client fetched itself (a map or pack the player
// put there is never touched), and reconnects so that the server's copies
// are fetched. With `cl_redownload` set that happens by itself once per map;
// a second error for the same map only explains.
#include <cstdio>
#include <cstring>

#include "patch/client/pt_console.h"
#include "patch/client/pt_console_bind.h"
#include "patch/net/pt_net.h"
#include "patch/net/pt_net_local.h"

namespace {

constexpr int kMarkServerError = 0x10000;
constexpr int kMarkMapVersion = 0x20000;
constexpr int kMapNameSize = 64;
constexpr int kFetchedLimit = 100;
constexpr int kFetchedNameSize = 128;
constexpr int kPathSize = 1024;

struct RedownloadState {
    int marks;
    char map[kMapNameSize];   // the map of the last version error
    char fetched[kFetchedLimit][kFetchedNameSize];
    int fetched_count;
    int fetched_packs;
};
RedownloadState g_re{};

bool Fetched(const char* name) {
    for (int i = 0; i < g_re.fetched_count; ++i)
        if (strcmp(g_re.fetched[i], name) == 0) return true;
    return false;
}

// "maps/<name>.bsp" that a download may write.
bool MapFileName(const char* name) {
    const size_t n = strlen(name);
    return n > 9 && strncmp(name, "maps/", 5) == 0 && strcmp(name + n - 4, ".bsp") == 0 &&
           Pt_DownloadNameAllowed(name) == 1;
}

bool RemoveFile(const char* folder, const char* name) {
    char path[kPathSize];
    const int n = snprintf(path, sizeof path, "%s/%s", folder, name);
    return n > 0 && n < int(sizeof path) && remove(path) == 0;
}

// The base folder "main" beside the game folder.
bool BaseFolder(const char* game_dir, char* out, size_t size) {
    const char* slash = strrchr(game_dir, '/');
    const int parent = slash ? int(slash - game_dir) : 0;
    const int n = slash ? snprintf(out, size, "%.*s/main", parent, game_dir) : snprintf(out, size, "main");
    return n > 0 && n < int(size);
}

void PrintAlert(const char* text) {
    Pt_NextPrintKind(CON_KIND_ALERT);
    Pt_Printf("%s", text);
}

}  // namespace

void Pt_RedownloadReset() { g_re = RedownloadState{}; }

void Pt_ServerData() {
    g_re.marks = 0;
    Pt_ForgetMissing();
    Pt_PrecacheReset();
}

int& Pt_DownloadMarks() { return g_re.marks; }
int& Pt_FetchedPacks() { return g_re.fetched_packs; }

namespace {

void Remember(const char* name) {
    if (!name || strlen(name) >= kFetchedNameSize || Fetched(name)) return;
    if (g_re.fetched_count < kFetchedLimit) {
        memcpy(g_re.fetched[g_re.fetched_count++], name, strlen(name) + 1);
        return;
    }
    // Full: the oldest name gives way.
    memmove(g_re.fetched[0], g_re.fetched[1], sizeof g_re.fetched - sizeof g_re.fetched[0]);
    memcpy(g_re.fetched[kFetchedLimit - 1], name, strlen(name) + 1);
}

// A server's pack is remembered with its game folder: the same name in
// another folder is not ours. (A path too long to remember is never deleted.)
bool PackPath(const char* folder, int number, char* out, size_t size) {
    const int n = snprintf(out, size, "%s/pak%i.pak", folder, number);
    return n > 0 && n < int(size);
}

}  // namespace

void Pt_DownloadFinished(const char* name) {
    const int number = name && !strchr(name, '/') ? Pt_PackNumber(name) : -1;
    if (number < 0) {
        Remember(name);
        return;
    }
    const PatchNetServices& e = Pt_Engine();
    char path[kPathSize];
    if (e.game_dir && PackPath(e.game_dir(), number, path, sizeof path)) Remember(path);
}

int Pt_MapVersionError(const char* map_name, int local_checksum, const char* server_checksum) {
    const char* map = map_name ? map_name : "";
    Pt_Printf("\nERROR: Local version of map (%s) differs from server: %d != %s\n\n", map, local_checksum,
              server_checksum ? server_checksum : "");
    g_re.marks = kMarkMapVersion;
    const bool first = strcmp(g_re.map, map) != 0;
    // A name too long to remember is remembered as none: it is never deleted.
    if (strlen(map) < sizeof g_re.map)
        memcpy(g_re.map, map, strlen(map) + 1);
    else
        g_re.map[0] = 0;
    if (first && Pt_Cvar("cl_redownload") != 0 && Pt_Engine().add_command_text)
        Pt_Engine().add_command_text("redownload\n");
    else
        PrintAlert("Escribe \"redownload\" para reconectar y volver a descargar el mapa del servidor.\n");
    return 1;
}

namespace {

// The remembered map in the game folder, else in the base folder.
bool DeleteMap(const char* game_dir, const char* name) {
    bool deleted = RemoveFile(game_dir, name);
    char base[kPathSize];
    if (!deleted && BaseFolder(game_dir, base, sizeof base) && strcmp(base, game_dir) != 0)
        deleted = RemoveFile(base, name);
    Pt_NextPrintKind(CON_KIND_ALERT);
    Pt_Printf(deleted ? "Borrando %s\n" : "Borrando %s - ERROR\n", name);
    return deleted;
}

// Every pack 1-9 the marks name, in the folder that was the game folder.
bool DeletePacks(const char* game_dir, int packs) {
    bool all = true;
    for (int number = 1; number <= 9; ++number) {
        if (!(packs & (1 << number))) continue;
        char path[kPathSize];
        if (!PackPath(game_dir, number, path, sizeof path)) {
            all = false;
            continue;
        }
        if (!Fetched(path)) {
            Pt_Printf("redownload: %s was not fetched by this client; it is left alone.\n", path);
            all = false;
            continue;
        }
        const bool deleted = remove(path) == 0;
        Pt_NextPrintKind(CON_KIND_ALERT);
        Pt_Printf(deleted ? "Borrando %s\n" : "Borrando %s - ERROR\n", path);
        all = all && deleted;
    }
    return all;
}

}  // namespace

void Pt_Redownload() {
    const PatchNetServices& e = Pt_Engine();
    if (!e.disconnected || !e.disconnected()) {
        Pt_Printf("redownload: disconnect first.\n");
        return;
    }
    if (g_re.marks <= kMarkServerError) {
        Pt_Printf("redownload: the last server reported no outdated file.\n");
        return;
    }
    const int outdated = g_re.marks & ~g_re.fetched_packs;
    const bool map = outdated == kMarkMapVersion;
    if (map && (!MapFileName(g_re.map) || !Fetched(g_re.map))) {
        Pt_Printf("redownload: %s was not fetched by this client; it is left alone.\n",
                  g_re.map[0] ? g_re.map : "the map");
        return;
    }
    // The game folder's packs are closed before anything in it is deleted.
    char game_dir[kPathSize];
    const int n = snprintf(game_dir, sizeof game_dir, "%s", e.game_dir ? e.game_dir() : "main");
    if (n <= 0 || n >= int(sizeof game_dir)) return;
    if (e.leave_game_dir) e.leave_game_dir();
    const bool deleted = map ? DeleteMap(game_dir, g_re.map) : DeletePacks(game_dir, outdated);
    if (!deleted) return;
    g_re.marks = 0;
    if (e.reconnect) e.reconnect();
}
