// File snapshot and patch-list tool.
//
// Both commands walk ./main relative to the working folder. Recorded paths
// are lower case with "/" separators and begin with "main/". Files are read
// straight from the walked path (not through the search list): the search
// list only takes paths inside a game folder, and a walked file is already
// named exactly. Files are checksummed piece by piece, so any size works.
// The walk never enters a symbolic link to a folder (a link back up the tree
// would never end). Each output file is written beside its name and renamed
// over it only when every write and the close succeeded.
#include "engine/foundation/patchlist.h"

#include <sys/stat.h>

#include <cerrno>
#include <array>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/common.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/files.h"
#include "engine/foundation/md4.h"

namespace {

PatchScreenUpdateFn patch_update_screen;

void UpdateScreen() {
    if (patch_update_screen) patch_update_screen();
}

struct FileCloser {
    void operator()(FILE* f) const { if (f) fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// An output file written to "<name>.tmp" and renamed over name when complete.
class OutputFile {
public:
    explicit OutputFile(std::string name) : name_(std::move(name)), temp_(name_ + ".tmp") {
        file_.reset(fopen(temp_.c_str(), "w"));
    }
    ~OutputFile() {
        if (file_) {
            file_.reset();
            std::remove(temp_.c_str());
        }
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    bool Opened() const { return file_ != nullptr; }
    FILE* get() const { return file_.get(); }
    // Closes and renames; false (the old file kept) when anything failed.
    bool Finish() {
        FILE* f = file_.release();
        const bool written = !ferror(f) && fflush(f) == 0;
        const bool closed = fclose(f) == 0;
        if (written && closed && std::rename(temp_.c_str(), name_.c_str()) == 0) return true;
        std::remove(temp_.c_str());
        return false;
    }

private:
    std::string name_;
    std::string temp_;
    FilePtr file_;
};

struct ListGuard {
    char** list;
    int count;
    ~ListGuard() { FS_FreeList(list, count); }
};

struct SnapshotRecord {
    std::string path;
    long time;
    int64_t size;
    int32_t checksum;
    bool kept;
};

// A name without a three-letter extension is taken for a folder.
bool IsFileEntry(const char* path) {
    const size_t n = std::strlen(path);
    return n >= 4 && path[n - 4] == '.';
}

// Shared walk of FS_SnapshotTree and FS_PatchTree: folders first,
// recursively, then the files of this folder.
void WalkTree(const std::string& dir, const std::function<void(const char*)>& visit_file, bool progress = true) {
    int count;
    char** list = FS_FindAllNames((dir + "/*.*").c_str(), &count, 0, 0, false);
    if (!list) return;
    ListGuard guard{list, count};
    for (int i = 0; list[i]; ++i) {
        if (IsFileEntry(list[i])) continue;
        struct stat st;
        if (lstat(list[i], &st) == 0 && S_ISLNK(st.st_mode)) continue;
        const char* slash = std::strrchr(list[i], '/');
        WalkTree(dir + "/" + (slash ? slash + 1 : list[i]), visit_file, progress);
        if (progress) {
            Com_Print(".");
            UpdateScreen();
        }
    }
    for (int i = 0; list[i]; ++i)
        if (IsFileEntry(list[i])) visit_file(list[i]);
}

// "./main/Maps/X.bsp" -> "main/maps/x.bsp". False for names the text files
// cannot carry (quotes, control characters).
bool RecordPath(const char* walked, std::string* out) {
    const char* p = walked;
    if (p[0] == '.' && p[1] == '/') p += 2;
    out->clear();
    for (; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || c == 127 || c == '"') return false;
        out->push_back((c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c));
    }
    return !out->empty() && out->size() < size_t(MAX_PATCH_PATH);
}

// A recorded path read back from the snapshot must name a file of the tree.
bool RecordPathSafe(const std::string& path) {
    if (path.size() >= size_t(MAX_PATCH_PATH) || path.compare(0, 5, "main/") != 0) return false;
    if (path.find("..") != std::string::npos || path.find_first_of(":\\\"") != std::string::npos) return false;
    for (char ch : path) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127) return false;
    }
    return true;
}

// A name the delete script may carry: letters, digits and ._-/+ only (any
// other character could end the command or start another).
bool DeletableName(const std::string& path) {
    for (char ch : path) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-' || c == '/' || c == '+';
        if (!plain) return false;
    }
    return true;
}

// Checksum of a file's contents, read a piece at a time; false when it
// cannot be read.
bool FileChecksum(const char* path, int32_t* checksum) {
    FilePtr f(fopen(path, "rb"));
    if (!f) return false;
    struct stat st;
    if (fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    static std::array<uint8_t, 1 << 16> piece;
    Md4Context ctx;
    Md4_Init(&ctx);
    size_t n;
    while ((n = fread(piece.data(), 1, piece.size(), f.get())) > 0) Md4_Update(&ctx, piece.data(), unsigned(n));
    const bool complete = !ferror(f.get());
    *checksum = int32_t(Md4_FinalChecksum(&ctx));
    return complete;
}

void FS_SnapshotTree(const char* root, FILE* out) {
    WalkTree(root, [out](const char* walked) {
        std::string path;
        if (!RecordPath(walked, &path)) return;
        struct stat st;
        if (stat(walked, &st) != 0) return;
        int32_t checksum = 0;   // a file that cannot be read is recorded with 0
        if (!FileChecksum(walked, &checksum)) checksum = 0;
        std::fputs(FS_SnapshotLine(path, long(st.st_mtime), int64_t(st.st_size), checksum).c_str(), out);
    });
}

void FS_PatchTree(const char* root, const std::function<void(const char*, const std::string&)>& visit) {
    WalkTree(root, [&visit](const char* walked) {
        std::string path;
        if (RecordPath(walked, &path)) visit(walked, path);
    });
}

bool ParseNumber(const char** cursor, long long* out) {
    const char* p = *cursor;
    if (*p != ' ') return false;
    ++p;
    char* end;
    errno = 0;
    *out = std::strtoll(p, &end, 10);
    if (end == p || errno == ERANGE) return false;
    *cursor = end;
    return true;
}

// Reads every line of the snapshot into the table. False (with a message)
// when the snapshot is beyond the table.
bool ReadSnapshot(FILE* f, std::vector<SnapshotRecord>* records) {
    std::unordered_map<std::string, size_t> seen;
    char line[MAX_PATCH_PATH + 96];
    int number = 0;
    while (std::fgets(line, sizeof line, f)) {
        ++number;
        const size_t n = std::strlen(line);
        if (n == sizeof line - 1 && line[n - 1] != '\n') {
            // Longer than any valid record: skip the rest of it.
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {}
            Com_Print("\nSkipping bad snapshot line %i", number);
            continue;
        }
        SnapshotRecord record;
        record.kept = true;
        if (!FS_ReadSnapshotLine(line, &record.path, &record.time, &record.size, &record.checksum)) {
            if (line[0] != '\n') Com_Print("\nSkipping bad snapshot line %i", number);
            continue;
        }
        if (seen.count(record.path)) continue;   // a repeated path would be reported deleted
        if (records->size() >= size_t(MAX_PATCH_RECORDS)) {
            Com_Print("\nThe snapshot holds more than %i files\n", MAX_PATCH_RECORDS);
            return false;
        }
        seen.emplace(record.path, records->size());
        records->push_back(std::move(record));
    }
    return true;
}

}  // namespace

std::string FS_SnapshotLine(const std::string& path, long time, int64_t size, int32_t checksum) {
    char numbers[80];
    std::snprintf(numbers, sizeof numbers, " %ld %lld %i\n", time, static_cast<long long>(size), int(checksum));
    return "\"" + path + "\"" + numbers;
}

// The numbers are read from after the path's closing quote.
bool FS_ReadSnapshotLine(const char* line, std::string* path, long* time, int64_t* size, int32_t* checksum) {
    if (line[0] != '"') return false;
    const char* close = std::strchr(line + 1, '"');
    if (!close) return false;
    path->assign(line + 1, size_t(close - line - 1));
    const char* p = close + 1;
    long long t, n, sum;
    if (!ParseNumber(&p, &t) || !ParseNumber(&p, &n) || !ParseNumber(&p, &sum)) return false;
    if (*p != '\0' && *p != '\n' && !(p[0] == '\r' && p[1] == '\n')) return false;
    if (n < 0 || sum < INT32_MIN || sum > INT32_MAX || t < LONG_MIN || t > LONG_MAX) return false;
    *time = long(t);
    *size = n;
    *checksum = int32_t(sum);
    return RecordPathSafe(*path);
}

void FS_SetPatchScreenUpdate(PatchScreenUpdateFn fn) { patch_update_screen = fn; }

void FS_SnapshotCommand() {
    const std::string name = Cvar_String("patch_snapshotfile");
    OutputFile out(name);
    if (!out.Opened()) {
        Com_Print("Unable to open %s for writing\n", name.c_str());
        return;
    }
    Com_Print("Taking snapshot of current files to: %s\n\nThis may take a few minutes.\n\n", name.c_str());
    FS_SnapshotTree(PATCH_TREE_ROOT, out.get());
    if (!out.Finish()) {
        Com_Print("\nCouldn't write %s: the old snapshot is kept\n", name.c_str());
        return;
    }
    Com_Print("\ndone.\n");
}

void FS_PatchCommand() {
    const std::string name = Cvar_String("patch_snapshotfile");
    FilePtr snapshot(fopen(name.c_str(), "r"));
    if (!snapshot) {
        Com_Print("Unable to open %s for reading\n", name.c_str());
        return;
    }
    Com_Print("Creating patch file listing..\n");
    Com_Print("Reading snapshot..");

    std::vector<SnapshotRecord> records;
    if (!ReadSnapshot(snapshot.get(), &records)) return;

    // Recorded paths are lower case; on a file system that keeps case the
    // file is reached by the name the walk finds.
    std::unordered_map<std::string, std::string> on_disk;
    WalkTree(PATCH_TREE_ROOT, [&on_disk](const char* walked) {
        std::string path;
        if (RecordPath(walked, &path)) on_disk.emplace(path, walked);
    }, false);

    // Keep the records of files that are gone or unchanged; report and drop
    // the changed ones (the tree walk lists them as new).
    int kept = 0;
    for (SnapshotRecord& r : records) {
        struct stat st;
        const auto found = on_disk.find(r.path);
        if (found != on_disk.end() && stat(found->second.c_str(), &st) == 0) {
            int32_t checksum;
            if (st.st_size != r.size ||
                (FileChecksum(found->second.c_str(), &checksum) && checksum != r.checksum)) {
                Com_Print("\n%s", r.path.c_str());
                r.kept = false;
                continue;
            }
        }
        if (++kept % 100 == 0) {
            Com_Print(".");
            UpdateScreen();
        }
    }
    Com_Print("\n\ndone.\n\n");
    snapshot.reset();

    OutputFile list(PATCH_LIST_FILE);
    if (!list.Opened()) {
        Com_Print("Unable to open %s for writing\n", PATCH_LIST_FILE);
        return;
    }
    std::fprintf(list.get(), "leave_this_line\n");
    Com_Print("Looking for new/changed files..");

    std::unordered_map<std::string, size_t> index;
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].kept) index.emplace(records[i].path, i);

    FS_PatchTree(PATCH_TREE_ROOT, [&](const char*, const std::string& path) {
        if (auto it = index.find(path); it != index.end()) {
            records[it->second].kept = false;   // exists and is unchanged
            index.erase(it);
            return;
        }
        std::fprintf(list.get(), "%s\n", path.c_str());
        Com_Print("\nAdding %s.", path.c_str());
        UpdateScreen();
    });
    if (!list.Finish()) {
        Com_Print("\nCouldn't write %s\n", PATCH_LIST_FILE);
        return;
    }
    Com_Print("\n\ndone.\n\n");

    Com_Print("Recording deleted files..");
    OutputFile deleted(PATCH_DELETE_FILE);
    if (!deleted.Opened()) {
        Com_Print("Unable to open %s for writing\n", PATCH_DELETE_FILE);
        return;
    }
    for (const SnapshotRecord& r : records) {
        if (!r.kept) continue;
        if (DeletableName(r.path)) {
            std::fprintf(deleted.get(), "del %s\n", r.path.c_str());
        } else {
            Com_Print("\nNot listed for deletion (a name of letters, digits and ._-/+ only): %s", r.path.c_str());
        }
    }
    if (!deleted.Finish()) {
        Com_Print("\nCouldn't write %s\n", PATCH_DELETE_FILE);
        return;
    }
    Com_Print(" done.\n");
    Com_Print("\nPatch complete.\n\n");
}
