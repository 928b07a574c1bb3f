// The map-version error and `redownload`. A client whose copy of a level's map
// differs from the server's says so plainly and disconnects; `redownload`
// then leaves the game folder (closing its packs) and deletes that map, or
// the server's packs it did not fetch this time after the server reported an
// error, but only files this client fetched itself (a map or pack the player
// put there is never touched), and reconnects so that the server's copies
// are fetched. With `cl_redownload` set that happens by itself once per map;
// a second error for the same map only explains.
//
// What this client fetched is kept on disk, one record per folder the files
// went to (PT_FETCHED_RECORD in that folder, one game path a line), so a
// file fetched in an earlier run can still be replaced. A record that is
// damaged, or names a file a download could not have written, lets nothing
// be deleted.
#include <cstdio>
#include <cstring>
#include <string>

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
    int fetched_packs;
};
RedownloadState g_re{};

// The names one folder's record holds, oldest first.
struct FetchedRecord {
    char names[kFetchedLimit][kFetchedNameSize];
    int count;
};

bool RecordPath(const char* folder, char* out, size_t size, const char* suffix = "") {
    const int n = snprintf(out, size, "%s/%s%s", folder, PT_FETCHED_RECORD, suffix);
    return n > 0 && n < int(size);
}

// Reads a folder's record; a missing one is empty. False when it is damaged:
// a line too long or without its end, more lines than the record keeps, or
// a name a download may not write (outside the folder, a program, ...).
bool ReadRecord(const char* folder, FetchedRecord* r) {
    r->count = 0;
    char path[kPathSize];
    if (!RecordPath(folder, path, sizeof path)) return false;
    FILE* f = fopen(path, "rb");
    if (!f) return true;
    bool sound = true;
    char line[kFetchedNameSize + 2];
    while (sound && fgets(line, sizeof line, f)) {
        const size_t n = strlen(line);
        if (n == 0 || line[n - 1] != '\n' || r->count >= kFetchedLimit) {
            sound = false;
            break;
        }
        line[n - 1] = 0;
        if (n - 1 >= kFetchedNameSize || strlen(line) != n - 1 || Patch_DownloadNameAllowed(line) == 0) {
            sound = false;
            break;
        }
        memcpy(r->names[r->count++], line, n);
    }
    if (ferror(f)) sound = false;
    fclose(f);
    if (!sound) r->count = 0;
    return sound;
}

// Written whole beside the record and renamed over it.
bool WriteRecord(const char* folder, const FetchedRecord& r) {
    char path[kPathSize], temp[kPathSize];
    if (!RecordPath(folder, path, sizeof path) || !RecordPath(folder, temp, sizeof temp, ".tmp")) return false;
    FILE* f = fopen(temp, "wb");
    if (!f) return false;
    bool ok = true;
    for (int i = 0; i < r.count && ok; ++i) ok = fprintf(f, "%s\n", r.names[i]) > 0;
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(temp, path) != 0) {
        remove(temp);
        return false;
    }
    return true;
}

int IndexOf(const FetchedRecord& r, const char* name) {
    for (int i = 0; i < r.count; ++i)
        if (strcmp(r.names[i], name) == 0) return i;
    return -1;
}

// Whether the folder's sound record holds the name.
bool Fetched(const char* folder, const char* name) {
    FetchedRecord r;
    return ReadRecord(folder, &r) && IndexOf(r, name) >= 0;
}

// Adds a name to a folder's record; a damaged record starts afresh (it lets
// nothing be deleted either way). Full, the oldest name gives way.
void Remember(const char* folder, const char* name) {
    if (!name || strlen(name) >= kFetchedNameSize || Patch_DownloadNameAllowed(name) == 0) return;
    FetchedRecord r;
    ReadRecord(folder, &r);
    if (IndexOf(r, name) >= 0) return;
    if (r.count == kFetchedLimit) {
        memmove(r.names[0], r.names[1], sizeof r.names - sizeof r.names[0]);
        --r.count;
    }
    memcpy(r.names[r.count++], name, strlen(name) + 1);
    WriteRecord(folder, r);
}

// A deleted file is no longer in the folder's record.
void Forget(const char* folder, const char* name) {
    FetchedRecord r;
    if (!ReadRecord(folder, &r)) return;
    const int i = IndexOf(r, name);
    if (i < 0) return;
    memmove(r.names[i], r.names[i + 1], sizeof r.names[0] * size_t(r.count - i - 1));
    --r.count;
    WriteRecord(folder, r);
}

// "maps/<name>.bsp" that a download may write.
bool MapFileName(const char* name) {
    const size_t n = strlen(name);
    return n > 9 && strncmp(name, "maps/", 5) == 0 && strcmp(name + n - 4, ".bsp") == 0 &&
           Patch_DownloadNameAllowed(name) == 1;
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
    Patch_NextPrintKind(CON_KIND_ALERT);
    Patch_Printf("%s", text);
}

std::string GameDir() {
    const PatchNetServices& e = Patch_NetEngine();
    const char* dir = e.game_dir ? e.game_dir() : nullptr;
    return dir ? dir : "main";
}

}  // namespace

void Patch_RedownloadReset() { g_re = RedownloadState{}; }

void Patch_ServerData() {
    g_re.marks = 0;
    Patch_ForgetMissing();
    Patch_PrecacheReset();
}

int& Patch_DownloadMarks() { return g_re.marks; }
int& Patch_FetchedPacks() { return g_re.fetched_packs; }

void Patch_DownloadFinished(const char* name) {
    if (!name) return;
    // Recorded in the folder the download went to.
    const std::string game_dir = GameDir();
    char base[kPathSize];
    const bool to_base = Patch_DownloadToBase(name, Patch_Cvar("download_main") != 0) != 0;
    if (to_base && !BaseFolder(game_dir.c_str(), base, sizeof base)) return;
    Remember(to_base ? base : game_dir.c_str(), name);
}

int Patch_MapVersionError(const char* map_name, int local_checksum, const char* server_checksum) {
    const char* map = map_name ? map_name : "";
    Patch_Printf("\nERROR: Local version of map (%s) differs from server: %d != %s\n\n", map, local_checksum,
              server_checksum ? server_checksum : "");
    g_re.marks = kMarkMapVersion;
    const bool first = strcmp(g_re.map, map) != 0;
    // A name too long to remember is remembered as none: it is never deleted.
    if (strlen(map) < sizeof g_re.map)
        memcpy(g_re.map, map, strlen(map) + 1);
    else
        g_re.map[0] = 0;
    if (first && Patch_Cvar("cl_redownload") != 0 && Patch_NetEngine().add_command_text)
        Patch_NetEngine().add_command_text("redownload\n");
    else
        PrintAlert("Escribe \"redownload\" para reconectar y volver a descargar el mapa del servidor.\n");
    return 1;
}

namespace {

// The folders whose records name the map: the game folder, then the base
// folder when it is another.
int MapFolders(const char* game_dir, const char* name, std::string (&folders)[2]) {
    int count = 0;
    if (Fetched(game_dir, name)) folders[count++] = game_dir;
    char base[kPathSize];
    if (BaseFolder(game_dir, base, sizeof base) && strcmp(base, game_dir) != 0 && Fetched(base, name))
        folders[count++] = base;
    return count;
}

// The remembered map in the game folder, else in the base folder: only
// where this client fetched it.
bool DeleteMap(const std::string (&folders)[2], int count, const char* name) {
    bool deleted = false;
    for (int i = 0; i < count && !deleted; ++i) {
        deleted = RemoveFile(folders[i].c_str(), name);
        if (deleted) Forget(folders[i].c_str(), name);
    }
    Patch_NextPrintKind(CON_KIND_ALERT);
    Patch_Printf(deleted ? "Borrando %s\n" : "Borrando %s - ERROR\n", name);
    return deleted;
}

// Every pack 1-9 the marks name, in the folder that was the game folder.
bool DeletePacks(const char* game_dir, int packs) {
    bool all = true;
    for (int number = 1; number <= 9; ++number) {
        if (!(packs & (1 << number))) continue;
        char name[16], path[kPathSize];
        snprintf(name, sizeof name, "pak%i.pak", number);
        const int n = snprintf(path, sizeof path, "%s/%s", game_dir, name);
        if (n <= 0 || n >= int(sizeof path)) {
            all = false;
            continue;
        }
        if (!Fetched(game_dir, name)) {
            Patch_Printf("redownload: %s was not fetched by this client; it is left alone.\n", path);
            all = false;
            continue;
        }
        const bool deleted = remove(path) == 0;
        if (deleted) Forget(game_dir, name);
        Patch_NextPrintKind(CON_KIND_ALERT);
        Patch_Printf(deleted ? "Borrando %s\n" : "Borrando %s - ERROR\n", path);
        all = all && deleted;
    }
    return all;
}

}  // namespace

void Patch_Redownload() {
    const PatchNetServices& e = Patch_NetEngine();
    if (!e.disconnected || !e.disconnected()) {
        Patch_Printf("redownload: disconnect first.\n");
        return;
    }
    if (g_re.marks <= kMarkServerError) {
        Patch_Printf("redownload: the last server reported no outdated file.\n");
        return;
    }
    const int outdated = g_re.marks & ~g_re.fetched_packs;
    const bool map = outdated == kMarkMapVersion;
    // The game folder's path is kept: leaving it below forgets it.
    const std::string game_dir = GameDir();
    std::string folders[2];
    const int map_folders = map && MapFileName(g_re.map) ? MapFolders(game_dir.c_str(), g_re.map, folders) : 0;
    if (map && map_folders == 0) {
        Patch_Printf("redownload: %s was not fetched by this client; it is left alone.\n",
                  g_re.map[0] ? g_re.map : "the map");
        return;
    }
    // The game folder's packs are closed before anything in it is deleted.
    if (e.leave_game_dir) e.leave_game_dir();
    const bool deleted = map ? DeleteMap(folders, map_folders, g_re.map) : DeletePacks(game_dir.c_str(), outdated);
    if (!deleted) return;
    g_re.marks = 0;
    if (e.reconnect) e.reconnect();
}
