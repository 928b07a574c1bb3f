// Pack files: opening and checking a pack's directory, and the
// case-insensitive name index used for look-ups.
//
// A pack comes from outside (downloaded games, user folders), so every field
// of its header and directory is checked before use. A pack of the search
// list that is no pack or holds too many entries ends the program (its game
// cannot be played); other damage leaves it out with a console message, and
// a fetched pack being checked is only refused.
#include "engine/foundation/files.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/foundation/common.h"
#include "engine/foundation/zone.h"
#include "shared/bytes.h"

namespace {

constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// FNV-1a over the lower-cased bytes; also reports the text length.
uint32_t NameHash(const char* name, int* length) {
    uint32_t h = 2166136261u;
    int n = 0;
    for (; name[n]; ++n) {
        h ^= uint8_t(LowerAscii(name[n]));
        h *= 16777619u;
    }
    *length = n;
    return h;
}

bool NamesEqual(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (LowerAscii(*a) != LowerAscii(*b)) return false;
        if (*a == '\0') return true;
    }
}


struct FileCloser {
    void operator()(FILE* f) const { if (f) fclose(f); }
};

void BuildIndex(PackFile* pack) {
    uint32_t slots = 16;
    while (slots < uint32_t(pack->count) * 2) slots <<= 1;
    pack->index_mask = slots - 1;
    pack->index = static_cast<uint16_t*>(Z_Malloc(int(slots * sizeof(uint16_t)), ZONE_TAG_ENGINE));
    std::memset(pack->index, 0, slots * sizeof(uint16_t));
    for (int i = 0; i < pack->count; ++i) {
        int length;
        uint32_t slot = NameHash(pack->files[i].name, &length) & pack->index_mask;
        bool duplicate = false;
        while (pack->index[slot]) {
            if (NamesEqual(pack->files[pack->index[slot] - 1].name, pack->files[i].name)) {
                duplicate = true;   // the earlier entry wins, as a directory-order scan would
                break;
            }
            slot = (slot + 1) & pack->index_mask;
        }
        if (!duplicate) pack->index[slot] = uint16_t(i + 1);
    }
}

// A pack that is not one or holds too many entries: fatal for the search
// list, else refused with a console line. Null.
PackFile* Damaged(bool fatal, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
PackFile* Damaged(bool fatal, const char* fmt, ...) {
    char text[MAX_OSPATH + 64];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (fatal) Com_RaiseError(ERROR_FATAL, "%s", text);
    Com_Print("%s\n", text);
    return nullptr;
}

}  // namespace

PackFile* FS_OpenPack(const char* path, bool damaged_is_fatal) {
    std::unique_ptr<FILE, FileCloser> file(fopen(path, "rb"));
    if (!file) return nullptr;

    struct stat st;
    if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode))
        return Damaged(damaged_is_fatal, "%s is not a packfile", path);
    const int64_t file_size = st.st_size;

    uint8_t header[PACK_HEADER_SIZE];
    if (fread(header, 1, sizeof header, file.get()) != sizeof header ||
        uint32_t(Le_I32(header)) != PACK_MAGIC)
        return Damaged(damaged_is_fatal, "%s is not a packfile", path);
    const int64_t dir_offset = Le_I32(header + 4);
    const int64_t dir_length = Le_I32(header + 8);
    if (dir_length < 0) {
        Com_Print("%s has a bad directory length (%lld)\n", path, static_cast<long long>(dir_length));
        return nullptr;
    }
    const int64_t count = dir_length / PACK_ENTRY_SIZE;
    if (count > MAX_PACK_FILES) return Damaged(damaged_is_fatal, "%s has %i files", path, int(count));
    const int64_t dir_bytes = count * PACK_ENTRY_SIZE;
    if (dir_offset < PACK_HEADER_SIZE || dir_offset + dir_bytes > file_size) {
        Com_Print("%s has its directory outside the file\n", path);
        return nullptr;
    }

    std::vector<uint8_t> dir(size_t(dir_bytes) + 1);   // +1: never a zero-size buffer
    if (fseek(file.get(), long(dir_offset), SEEK_SET) != 0 ||
        fread(dir.data(), 1, size_t(dir_bytes), file.get()) != size_t(dir_bytes)) {
        Com_Print("%s: couldn't read the directory\n", path);
        return nullptr;
    }

    // Check every entry before anything is allocated.
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t* e = dir.data() + i * PACK_ENTRY_SIZE;
        if (!std::memchr(e, 0, PACK_ENTRY_NAME)) {
            Com_Print("%s: entry %i has an unterminated name\n", path, int(i));
            return nullptr;
        }
        const int64_t position = Le_I32(e + PACK_ENTRY_NAME);
        const int64_t length = Le_I32(e + PACK_ENTRY_NAME + 4);
        if (position < 0 || length < 0 || position + length > file_size) {
            Com_Print("%s: entry %i (%s) lies outside the file\n", path, int(i),
                      reinterpret_cast<const char*>(e));
            return nullptr;
        }
    }

    auto* pack = static_cast<PackFile*>(Z_Malloc(sizeof(PackFile), ZONE_TAG_ENGINE));
    std::memset(pack, 0, sizeof *pack);
    std::snprintf(pack->path, sizeof pack->path, "%s", path);
    pack->count = int(count);
    pack->files = static_cast<PackedFile*>(Z_Malloc(int(sizeof(PackedFile) * (count ? count : 1)),
                                                    ZONE_TAG_ENGINE));
    for (int i = 0; i < pack->count; ++i) {
        const uint8_t* e = dir.data() + i * PACK_ENTRY_SIZE;
        PackedFile& pf = pack->files[i];
        std::memset(pf.name, 0, sizeof pf.name);
        std::memcpy(pf.name, e, PACK_ENTRY_NAME);   // terminated: checked above
        pf.position = Le_I32(e + PACK_ENTRY_NAME);
        pf.length = Le_I32(e + PACK_ENTRY_NAME + 4);
    }
    BuildIndex(pack);
    pack->handle = file.release();
    Com_Print("Added packfile %s (%i files)\n", pack->path, pack->count);
    return pack;
}

void FS_ClosePack(PackFile* pack) {
    if (!pack) return;
    if (pack->handle) fclose(pack->handle);
    Z_Free(pack->index);
    Z_Free(pack->files);
    Z_Free(pack);
}

const PackedFile* FS_FindInPack(const PackFile* pack, const char* name) {
    int length;
    uint32_t slot = NameHash(name, &length) & pack->index_mask;
    if (length >= PACK_ENTRY_NAME) return nullptr;   // no stored name is this long
    while (uint16_t n = pack->index[slot]) {
        const PackedFile* pf = &pack->files[n - 1];
        if (NamesEqual(pf->name, name)) return pf;
        slot = (slot + 1) & pack->index_mask;
    }
    return nullptr;
}
