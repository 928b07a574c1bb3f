// Virtual file system: the search list, path links, finding and reading
// files, and the game-folder switch.
#include "engine/foundation/engine_patch_record.h"
#include "engine/foundation/files.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/cmd.h"
#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/patchlist.h"
#include "engine/foundation/foundation_testing.h"
#include "engine/foundation/zone.h"
#include "platform/sys.h"
#include "shared/names.h"

namespace {

SearchPath* fs_searchpaths;        // head = highest priority
// Points into the same list as fs_searchpaths and owns nothing. Entries ahead of it belong to the
// current game folder and are the ones FS_ChangeGameDir removes.
SearchPath* fs_base_searchpaths;   // head after the base folders were added
FileLink* fs_links;                // newest first
// Each successful FS_AddSearchDir overwrites this, so the folder added last is the one written to.
char fs_gamedir[MAX_OSPATH];
// Per thread: the patch library's loaders read files on their own threads.
thread_local char fs_last_name[MAX_LAST_NAME];
// Every look-up on this thread resets it, so it must be read before the next file is opened.
thread_local bool fs_from_pack;
// Null before FS_Init and after FS_Shutdown; BaseDir then asks for the variable by name.
ConsoleVariable* fs_basedir;
ConsoleVariable* fs_cddir;
FsStopAudioFn fs_stop_audio;

constexpr int READ_PIECE = 65536;

struct FileCloser {
    void operator()(FILE* f) const { if (f) fclose(f); }
};

// Formats a path into a fixed buffer. A path that does not fit is refused
// rather than cut: a cut path names some other file.
bool FormatPath(char* out, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
bool FormatPath(char* out, size_t size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(out, size, fmt, args);
    va_end(args);
    // vsnprintf returns the length the whole text needs without its terminator, so n equal to size
    // is already too long: a 64-byte buffer takes 63 characters.
    if (n < 0 || size_t(n) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool HasControl(const char* text) {
    for (; *text; ++text) {
        // Plain char may be signed; without the cast, bytes from 128 up would be negative and
        // count as control characters.
        unsigned char c = static_cast<unsigned char>(*text);
        if (c < 32 || c == 127) return true;
    }
    return false;
}

// A copy of outside text that is safe to print: control characters become
// "?" and the text is cut to the buffer.
const char* Printable(const char* text) {
    // One buffer per thread: the result lasts until the next call on the same thread, so two
    // results cannot be used in one print.
    thread_local char out[MAX_LAST_NAME];
    size_t i = 0;
    for (; text[i] && i + 1 < sizeof out; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        out[i] = (c < 32 || c == 127) ? '?' : char(c);
    }
    out[i] = '\0';
    return out;
}

// Opens a regular file for reading; folders and devices count as missing
// (a folder opens on some systems but every read of it fails).
FILE* OpenRegular(const char* path, int* length) {
    FILE* f = fopen(path, "rb");
    if (!f) return nullptr;
    struct stat st;
    // The check is made on the open handle, so it describes the very file that will be read.
    // Lengths are int throughout, hence the INT_MAX limit.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT_MAX) {
        fclose(f);
        return nullptr;
    }
    *length = int(st.st_size);
    return f;
}

SearchPath* NewSearchPath() {
    auto* sp = static_cast<SearchPath*>(Z_Malloc(sizeof(SearchPath), ZONE_TAG_ENGINE));
    // Zeroing matters: a null pack is what marks an entry as a folder.
    std::memset(sp, 0, sizeof *sp);
    return sp;
}

const char* BaseDir() { return fs_basedir ? fs_basedir->text : Cvar_String("basedir"); }

bool IsFolder(const char* path) {
    struct stat st {};
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Started where there is no game data (for example beside the repository
// instead of beside the program): say where the data was looked for and how
// to point the program at it.
void ReportMissingGameData(const char* looked_in) {
    char here[PATH_MAX];
    const char* absolute = looked_in;
    char joined[PATH_MAX * 2];
    if (looked_in[0] != '/' && getcwd(here, sizeof here)) {
        // Dropping "./" keeps the printed path readable: "./main" started from /opt/game is shown
        // as "/opt/game/main". If getcwd fails, the path is printed as it was given.
        const char* relative = strncmp(looked_in, "./", 2) == 0 ? looked_in + 2 : looked_in;
        snprintf(joined, sizeof joined, "%s/%s", here, relative);
        absolute = joined;
    }
    Com_Print("No game data: the folder \"%s\" does not exist.\n", absolute);
    char beside[PATH_MAX];
    if (FormatPath(beside, sizeof beside, "%s/main", Sys_ProgramDir()) && IsFolder(beside))
        Com_Print("The game data is beside the program: start it from %s, or add +set basedir %s\n",
                  Sys_ProgramDir(), Sys_ProgramDir());
    else
        Com_Print("Start the program from the folder that holds main/, or add +set basedir <that folder>\n");
}

}  // namespace

bool FS_GamePathSafe(const char* path) { return Name_IsGamePath(path); }

namespace {

// True when the file's real path (every symbolic link followed) lies inside
// the real path of the folder it was found through.
bool RealPathInside(const char* file, const char* folder) {
    char real_file[PATH_MAX];
    char real_folder[PATH_MAX];
    // A path that cannot be resolved counts as outside.
    if (!realpath(file, real_file) || !realpath(folder, real_folder)) return false;
    const size_t n = std::strlen(real_folder);
    // The root folder is the one real path that ends in a slash, so the separator test below would
    // fail for it.
    if (n == 1 && real_folder[0] == '/') return true;
    // The separator after the prefix is required, or a file in /game/main2 would count as inside
    // /game/main.
    return std::strncmp(real_file, real_folder, n) == 0 && real_file[n] == '/';
}

// Shared body of FindFile and FS_OpenInsideFolder: checks the name, tries the links, then walks
// the search list from its head and stops at the first entry that holds the file. The handle is
// null whenever the result is -1.
int Find(const char* path, FILE** handle, int report, bool inside_only) {
    *handle = nullptr;
    // Stored even for names that are then refused. FS_Read quotes it in its error text, so with
    // several files open it names the last one looked up, not necessarily the one being read.
    std::snprintf(fs_last_name, sizeof fs_last_name, "%s", path);
    fs_from_pack = false;

    if (!FS_GamePathSafe(path)) {
        Com_DevPrint("FindFile: refused path %s\n", Printable(path));
        return -1;
    }

    // The first link whose prefix matches decides; the search list is not
    // consulted.
    // With the patch library lookups start with the search paths.
    const FileLink* links = engine_patch_record.flags.files_skip_links ? nullptr : fs_links;
    for (const FileLink* link = links; link; link = link->next) {
        if (std::strncmp(path, link->from, size_t(link->from_length)) != 0) continue;
        char netpath[MAX_OSPATH];
        int length;
        // The rest of the path is pasted straight onto the target with no separator added: a link
        // from "maps/" to "/data/maps/" turns "maps/a.bsp" into "/data/maps/a.bsp", so the target
        // needs its own closing slash.
        if (!FormatPath(netpath, sizeof netpath, "%s%s", link->to, path + link->from_length)) return -1;
        FILE* f = OpenRegular(netpath, &length);
        if (!f) return -1;
        Com_DevPrint("link file: %s\n", netpath);
        *handle = f;
        return length;
    }

    for (const SearchPath* sp = fs_searchpaths; sp; sp = sp->next) {
        if (sp->pack) {
            const PackedFile* pf = FS_FindInPack(sp->pack, path);
            if (!pf) continue;
            fs_from_pack = true;
            Com_DevPrint("PackFile: %s : %s\n", sp->pack->path, path);
            // Every file found in a pack gets its own handle.
            FILE* f = fopen(sp->pack->path, "rb");
            if (!f) Com_RaiseError(ERROR_FATAL, "Couldn't reopen %s", sp->pack->path);
            // The handle covers the whole pack, so nothing stops a read at the end of the entry
            // except the returned length.
            if (fseek(f, pf->position, SEEK_SET) != 0) {
                fclose(f);
                Com_RaiseError(ERROR_FATAL, "Couldn't reopen %s", sp->pack->path);
            }
            *handle = f;
            return pf->length;
        }
        char netpath[MAX_OSPATH];
        int length;
        // A path too long for this folder only skips the folder; a shorter one further down the
        // list may still hold the file.
        if (!FormatPath(netpath, sizeof netpath, "%s/%s", sp->dir, path)) continue;
        FILE* f = OpenRegular(netpath, &length);
        if (!f) continue;
        // The search ends here instead of going on: a later entry of the same name would be a
        // different file from the one the game itself loads.
        if (inside_only && !RealPathInside(netpath, sp->dir)) {
            fclose(f);
            Com_DevPrint("FindFile: refused path %s (outside %s)\n", Printable(path), sp->dir);
            return -1;
        }
        Com_DevPrint("FindFile: %s\n", netpath);
        *handle = f;
        return length;
    }

    if (report) Com_DevPrint("FindFile: can't find %s\n", path);
    return -1;
}

}  // namespace

int FindFile(const char* path, FILE** handle, int report) { return Find(path, handle, report, false); }

int FS_FileSearchRank(const char* path) {
    if (!path || !FS_GamePathSafe(path)) return 0;
    bool base = false;
    for (const SearchPath* sp = fs_searchpaths; sp; sp = sp->next) {
        // Set before the entry is tested, so the mark itself already counts as base. With no other
        // game folder active the mark is the head of the list, and every hit gives 3.
        if (sp == fs_base_searchpaths) base = true;
        bool held = false;
        if (sp->pack) {
            held = FS_FindInPack(sp->pack, path) != nullptr;
        } else {
            char netpath[MAX_OSPATH];
            struct stat st;
            held = FormatPath(netpath, sizeof netpath, "%s/%s", sp->dir, path) && stat(netpath, &st) == 0 &&
                   S_ISREG(st.st_mode);
        }
        if (held) return base ? 3 : 2;
    }
    return 0;
}

int FS_OpenInsideFolder(const char* path, FILE** handle) { return Find(path, handle, 1, true); }

// Seeks afresh on each call, so ranges may be read in any order. In a pack the caller must keep
// offset + length within the entry, since the bytes after it belong to the pack and would be read
// without complaint.
bool FS_ReadRange(FILE* handle, long start, int offset, void* buffer, int length) {
    if (!handle || offset < 0 || length < 0) return false;
    if (fseek(handle, start + offset, SEEK_SET) != 0) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        const size_t got = fread(out, 1, size_t(length), handle);
        // A short read only continues the loop; no bytes at all means the end of the file or an
        // error, and part of the buffer may already be filled.
        if (got == 0) return false;
        out += got;
        length -= int(got);
    }
    return true;
}

void FS_Read(void* buffer, int length, FILE* handle) {
    auto* out = static_cast<uint8_t*>(buffer);
    int remaining = length;
    bool retried = false;
    while (remaining > 0) {
        // Large reads go in pieces: 100000 bytes are asked for as 65536 and then 34464.
        const size_t piece = size_t(remaining < READ_PIECE ? remaining : READ_PIECE);
        const size_t got = fread(out, 1, piece, handle);
        if (got == 0) {
            // A device error is fatal at once; only an end of file without an error gets the
            // second try, and that once per call, not once per piece.
            if (ferror(handle)) Com_RaiseError(ERROR_FATAL, "FS_Read: -1 bytes read");
            if (!retried) {
                // The CD audio can hold the drive; stop it and try once more.
                retried = true;
                if (fs_stop_audio) fs_stop_audio();
                // The end-of-file flag stays set on the handle, and a retry could fail on it
                // without touching the drive.
                clearerr(handle);
                continue;
            }
            if (fs_last_name[0])
                Com_RaiseError(ERROR_FATAL, "FS_Read: 0 bytes read ('%s', remaining: %i)", fs_last_name,
                               remaining);
            Com_RaiseError(ERROR_FATAL, "FS_Read: 0 bytes read");
        }
        out += got;
        remaining -= int(got);
    }
}

void FS_CloseFile(FILE* handle) {
    if (handle) fclose(handle);
}

int FS_ReadWhole(const char* path, void** buffer) {
    FILE* f;
    const int length = FindFile(path, &f, 1);
    if (length < 0) {
        if (buffer) *buffer = nullptr;
        return -1;
    }
    // From here the handle is closed on every way out, including the length-only return and an
    // error thrown by FS_Read.
    std::unique_ptr<FILE, FileCloser> file(f);
    if (!buffer) return length;

    void* block = Z_Malloc(length, ZONE_TAG_ENGINE);
    try {
        FS_Read(block, length, f);
    } catch (...) {
        // The caller has not been given the block yet, so it must be freed here before the error
        // goes on.
        Z_Free(block);
        throw;
    }
    *buffer = block;
    return length;
}

void FS_Release(void* buffer) { Z_Free(buffer); }

void FS_MakePath(char* path) {
    if (!path[0]) return;
    // Starts at the second character so that a leading "/" is not cut to an empty name. Parents
    // come before children: "a/b/c.txt" makes "a", then "a/b", and leaves the last part alone. The
    // text must be writable.
    for (char* p = path + 1; *p; ++p) {
        if (*p != '/') continue;
        *p = '\0';
        Sys_MakeDirectory(path);
        *p = '/';
    }
}

const char* FS_GameDir() { return fs_gamedir; }

const char* FS_NextSearchDir(const char* previous) {
    if (!previous) return fs_gamedir;
    // Identity, not equality: the game folder's own list entry holds the
    // same text as fs_gamedir and must still be visited.
    const char* last = fs_gamedir;
    // `last` trails one folder behind the walk; when it is the pointer handed in, the current
    // entry is the next answer. The list must not change between calls, because a pointer that
    // matches nothing ends the iteration.
    for (const SearchPath* sp = fs_searchpaths; sp; sp = sp->next) {
        if (sp->pack) continue;
        if (last == previous) return sp->dir;
        last = sp->dir;
    }
    return nullptr;
}

char** FS_FindAllNames(const char* pattern, int* count, unsigned required, unsigned forbidden, bool lower) {
    std::vector<std::string> names;
    for (const char* s = Sys_BeginFind(pattern, required, forbidden); s;
         s = Sys_FindNextMatch(required, forbidden)) {
        const size_t n = std::strlen(s);
        if (n && s[n - 1] == '.') continue;   // "." and ".."
        names.emplace_back(s);
    }
    Sys_EndFind();

    if (names.empty()) {
        *count = 0;
        return nullptr;
    }
    // One slot more than the names, left null by calloc, ends the list.
    auto** list = static_cast<char**>(std::calloc(names.size() + 1, sizeof(char*)));
    if (!list) Com_RaiseError(ERROR_FATAL, "FS_FindAll: out of memory");
    for (size_t i = 0; i < names.size(); ++i) {
        list[i] = strdup(names[i].c_str());
        if (!list[i]) Com_RaiseError(ERROR_FATAL, "FS_FindAll: out of memory");
        // Lowers A to Z only, and over the whole path, folders included.
        if (lower)
            for (char* p = list[i]; *p; ++p)
                if (*p >= 'A' && *p <= 'Z') *p = char(*p - 'A' + 'a');
    }
    *count = int(names.size()) + 1;
    return list;
}

char** FS_FindAll(const char* pattern, int* count, unsigned required, unsigned forbidden) {
    return FS_FindAllNames(pattern, count, required, forbidden, true);
}

bool FS_FindLooseIgnoringCase(const char* path, char* found, size_t size) {
    if (!FS_GamePathSafe(path) || std::strpbrk(path, "*?[]\\")) return false;
    const char* slash = std::strrchr(path, '/');
    // The folder keeps its slash: "maps/SAMPLE.bsp" splits into "maps/" and "SAMPLE.bsp", and a
    // path without a slash gives an empty folder.
    const std::string folder(path, slash ? size_t(slash - path + 1) : 0);
    const char* name = slash ? slash + 1 : path;
    if (!name[0]) return false;
    for (const char* dir = FS_NextSearchDir(nullptr); dir; dir = FS_NextSearchDir(dir)) {
        const std::string pattern = std::string(dir) + "/" + folder + name;   // the search ignores case
        int count = 0;
        char** list = FS_FindAllNames(pattern.c_str(), &count, 0, FIND_DIRECTORY, false);
        const char* best = nullptr;
        // The count includes the closing null, which i + 1 < count leaves out; with no matches the
        // list is null and the loop does not run.
        for (int i = 0; i + 1 < count; ++i) {
            const char* base = std::strrchr(list[i], '/');
            base = base ? base + 1 : list[i];
            // Taking the lowest name makes the answer independent of the order the disk lists
            // files in. Capitals sort first, so "Sample.bsp" wins over "sample.bsp".
            if (strcasecmp(base, name) == 0 && (!best || std::strcmp(base, best) < 0)) best = base;
        }
        const bool fits = best && folder.size() + std::strlen(best) < size;
        // `best` points into the list, so it has to be copied out before the list is freed. A name
        // too long for the buffer is passed over and the next folder is tried.
        if (fits) std::snprintf(found, size, "%s%s", folder.c_str(), best);
        FS_FreeList(list, count);
        if (fits) return true;
    }
    return false;
}

void FS_FreeList(char** list, int count) {
    if (!list) return;
    // The count from FS_FindAll covers the closing null as well, and free accepts that.
    for (int i = 0; i < count; ++i) std::free(list[i]);
    std::free(list);
}

void FS_AddSearchDir(const char* dir) {
    // Checked before anything is changed, so a refused folder leaves both the game folder and the
    // list as they were.
    if (std::strlen(dir) >= MAX_OSPATH) {
        Com_Print("Search path too long: %s\n", dir);
        return;
    }
    std::snprintf(fs_gamedir, sizeof fs_gamedir, "%s", dir);

    SearchPath* sp = NewSearchPath();
    std::snprintf(sp->dir, sizeof sp->dir, "%s", dir);
    // The folder goes in before its packs, which therefore end up ahead of it: a file in a pack
    // hides a loose file of the same name.
    sp->next = fs_searchpaths;
    fs_searchpaths = sp;

    // pak0 first, each at the head, so the highest number is searched first.
    for (int i = 0; i < 10; ++i) {
        char pakfile[MAX_OSPATH];
        if (!FormatPath(pakfile, sizeof pakfile, "%s/pak%i.pak", dir, i)) continue;
        PackFile* pack = FS_OpenPack(pakfile, true);
        // A missing number does not end the loop: a folder with only pak0 and pak5 gets both.
        if (!pack) continue;
        SearchPath* psp = NewSearchPath();
        psp->pack = pack;
        psp->next = fs_searchpaths;
        fs_searchpaths = psp;
    }
}

// Switches the game folder: checks the name, drops the entries of the old folder, adds the new
// ones above the base mark, then has video and sound reload. Every refusal comes before the first
// change, so a bad name leaves the current game running as it was.
void FS_ChangeGameDir(const char* name) {
    // Work on a copy: the name may be the text of `game`, which is replaced
    // below.
    char dir[MAX_OSPATH];
    if (!FormatPath(dir, sizeof dir, "%s", name)) {
        Com_Print("Gamedir path too long: %s\n", Printable(name));
        return;
    }
    if (std::strstr(dir, "..") || std::strchr(dir, '/') || std::strchr(dir, '\\') || std::strchr(dir, ':') ||
        HasControl(dir)) {
        Com_Print("Gamedir should be a single filename, not a path\n");
        return;
    }
    // "main" and the empty name both mean the base game, whose entries are already in the list and
    // must not be added a second time.
    const bool base = !dir[0] || std::strcmp(dir, "main") == 0;
    char gamedir[MAX_OSPATH];
    // An empty name is the base game: writing goes to its folder.
    if (!FormatPath(gamedir, sizeof gamedir, "%s/%s", BaseDir(), base ? "main" : dir)) {
        Com_Print("Gamedir path too long: %s/%s\n", BaseDir(), dir);
        return;
    }

    // The patch library writes the configuration of the folder being left.
    if (const auto leaving = engine_patch_record.client.game_dir_leaving) leaving();

    // Stops at the mark, so the base entries stay open. Folder pointers from FS_NextSearchDir and
    // entries from FS_FindInPack that belong to the removed part are dead after this.
    while (fs_searchpaths && fs_searchpaths != fs_base_searchpaths) {
        SearchPath* sp = fs_searchpaths;
        fs_searchpaths = sp->next;
        FS_ClosePack(sp->pack);
        Z_Free(sp);
    }

    // Needed for the base game, where no FS_AddSearchDir call follows to set the folder.
    std::snprintf(fs_gamedir, sizeof fs_gamedir, "%s", gamedir);

    if (base) {
        Cvar_SetWithFlags("gamedir", "", CVAR_SERVERINFO | CVAR_WRITE_PROTECTED);
        // Typing "main" also ends with an empty value here, so the base game has a single spelling
        // in both variables.
        Cvar_SetWithFlags("game", "", CVAR_LATCHED | CVAR_SERVERINFO);
    } else {
        Cvar_SetWithFlags("gamedir", dir, CVAR_SERVERINFO | CVAR_WRITE_PROTECTED);
        const char* cddir = fs_cddir ? fs_cddir->text : Cvar_String("cddir");
        char path[MAX_OSPATH];
        // The CD's copy of the game folder is optional and goes in first, so the installed files
        // take priority over it.
        if (cddir[0] && FormatPath(path, sizeof path, "%s/%s", cddir, dir)) FS_AddSearchDir(path);
        // Added last, so searched first and left as the current game folder.
        FS_AddSearchDir(gamedir);
    }

    // The renderer and sound reload their data from the new paths (with the
    // patch library the renderer's images are reloaded in place instead).
    if (const ConsoleVariable* ded = Cvar_Find("dedicated"); ded && ded->value == 0) {
        const auto reloaded = engine_patch_record.video.game_dir_changed;
        // Only a hook that exists and returns true replaces the video restart; otherwise both
        // restarts are queued. The hook runs even when game_dir_quiet then holds the commands
        // back.
        const bool in_place = reloaded && reloaded();
        if (!engine_patch_record.client.game_dir_quiet)
            Cbuf_AddText(in_place ? "snd_restart\n" : "vid_restart\nsnd_restart\n");
    }
}

void FS_RunAutoexec() {
    const char* gamedir = Cvar_String("gamedir");
    // The fixed part of the path takes 14 characters and the terminator one, which leaves 49 for
    // the base and game folder names together.
    char name[64];
    if (!FormatPath(name, sizeof name, "%s/%s/autoexec.cfg", BaseDir(), gamedir[0] ? gamedir : "main")) {
        Com_Print("Autoexec path too long\n");
        return;
    }
    // Only a loose file in the current game folder triggers this, and a folder of that name does
    // not count. The command is queued, not run here.
    if (Sys_BeginFind(name, 0, FIND_DIRECTORY | FIND_HIDDEN | FIND_SYSTEM)) Cbuf_AddText("exec autoexec.cfg\n");
    // Ends the search whether or not it found anything, since only one result was wanted.
    Sys_EndFind();
}

bool FS_LastFromPack() { return fs_from_pack; }
const SearchPath* FS_SearchPaths() { return fs_searchpaths; }
const SearchPath* FS_BaseMark() { return fs_base_searchpaths; }
const FileLink* FS_Links() { return fs_links; }
void FS_SetStopAudio(FsStopAudioFn fn) { fs_stop_audio = fn; }

void FS_Shutdown() {
    // Takes down the whole list, base entries included, unlike FS_ChangeGameDir, which stops at
    // the mark.
    while (SearchPath* sp = fs_searchpaths) {
        fs_searchpaths = sp->next;
        FS_ClosePack(sp->pack);
        Z_Free(sp);
    }
    // It pointed into the list just freed.
    fs_base_searchpaths = nullptr;
    while (FileLink* link = fs_links) {
        fs_links = link->next;
        Z_Free(link->from);
        Z_Free(link->to);
        Z_Free(link);
    }
    fs_gamedir[0] = 0;
    fs_last_name[0] = 0;
    fs_from_pack = false;
    // The variables are not freed here; only the pointers are dropped, so a later FS_Init can
    // fetch them again.
    fs_basedir = nullptr;
    fs_cddir = nullptr;
    fs_stop_audio = nullptr;
}

void FS_SetLink(const char* from, const char* to) {
    // Walking the address of each next pointer lets the head of the list be unlinked in the same
    // way as any other entry.
    for (FileLink** prev = &fs_links; *prev; prev = &(*prev)->next) {
        FileLink* link = *prev;
        if (std::strcmp(link->from, from) != 0) continue;
        // The old target goes before `to` is read, so `to` must not be this link's own text.
        Z_Free(link->to);
        if (!to[0]) {
            *prev = link->next;
            Z_Free(link->from);
            Z_Free(link);
            return;
        }
        link->to = Z_CopyString(to);
        return;
    }
    auto* link = static_cast<FileLink*>(Z_Malloc(sizeof(FileLink), ZONE_TAG_ENGINE));
    link->from = Z_CopyString(from);
    link->from_length = int(std::strlen(from));
    link->to = Z_CopyString(to);
    // New links go to the front and Find takes the first match, so of two overlapping prefixes the
    // one added later decides. Changing the target of an existing link keeps its place.
    link->next = fs_links;
    fs_links = link;
}

void FS_LinkCommand() {
    // The count includes the command's own name, so three means exactly two arguments; an empty
    // second one removes an existing link.
    if (Cmd_ArgCount() != 3) {
        Com_Print("USAGE: link <from> <to>\n");
        return;
    }
    FS_SetLink(Cmd_Arg(1), Cmd_Arg(2));
}

// Builds the list from the lowest priority up: CD base folder, installed base folder, then the
// game folder named by `game`. The two path variables must exist before the first folder is added.
void FS_Init() {
    Cmd_AddCommand("path", FS_PathCommand);
    Cmd_AddCommand("link", FS_LinkCommand);
    Cmd_AddCommand("dir", FS_DirCommand);

    fs_basedir = Cvar_FindOrCreate("basedir", ".", CVAR_WRITE_PROTECTED);
    fs_cddir = Cvar_FindOrCreate("cddir", "", CVAR_WRITE_PROTECTED);

    char path[MAX_OSPATH];
    if (fs_cddir->text[0]) {
        if (FormatPath(path, sizeof path, "%s/main", fs_cddir->text)) FS_AddSearchDir(path);
        else Com_Print("cddir too long: %s\n", fs_cddir->text);
    }
    if (FormatPath(path, sizeof path, "%s/main", fs_basedir->text)) {
        FS_AddSearchDir(path);
        char cd_path[MAX_OSPATH];
        const bool on_cd = fs_cddir->text[0] && FormatPath(cd_path, sizeof cd_path, "%s/main", fs_cddir->text) &&
                           IsFolder(cd_path);
        // The complaint appears only when neither the CD nor the installation has a main folder;
        // one of them is enough to play from.
        if (!on_cd && !IsFolder(path)) ReportMissingGameData(path);
    } else {
        Com_Print("basedir too long: %s\n", fs_basedir->text);
    }
    // Must be set before the game folder is switched: with a null mark, FS_ChangeGameDir would
    // remove the base entries too.
    fs_base_searchpaths = fs_searchpaths;

    const ConsoleVariable* game = Cvar_FindOrCreate("game", "", CVAR_LATCHED | CVAR_SERVERINFO);
    if (game->text[0]) FS_ChangeGameDir(game->text);

    Cmd_AddCommand("patch_snapshot", FS_SnapshotCommand);
    Cvar_FindOrCreate("patch_snapshotfile", PATCH_SNAPSHOT_DEFAULT, 0);
    Cmd_AddCommand("patch_create", FS_PatchCommand);
}
