// Object bounds of segmented models: the per-frame boxes of each object of an
// MDX file, copied into the game's object-bounds table so its hit test can
// tell which part of a body was struck. Each file is read once per level.
//
// MDX header: 23 little-endian 32-bit words; word 9 is the frame count, word 12
// the object count, word 20 the offset of the bounds frames (per object,
// frame-count records of six floats, objects one after another).
#include <cstring>

#include "engine/foundation/common.h"
#include "engine/foundation/files.h"
#include "engine/foundation/zone.h"
#include "engine/server/server.h"
#include "shared/bytes.h"

namespace {

constexpr int kHeaderWords = 23;
constexpr int kFrameCountWord = 9;
constexpr int kObjectCountWord = 12;
constexpr int kBoundsOffsetWord = 20;
constexpr int kBoundsRecordSize = 24;

// A level-tagged copy of the name for the part.
char* LevelCopy(const char* name) {
    const size_t length = strlen(name);
    auto* copy = static_cast<char*>(Z_Malloc(static_cast<int>(length + 1), ZONE_TAG_LEVEL));
    memcpy(copy, name, length + 1);
    return copy;
}

void GiveNumbers(ModelPart* part, const int32_t (&numbers)[MAX_MODEL_PARTS], const char* name) {
    memcpy(part->object_bounds, numbers, sizeof(part->object_bounds));
    part->bounds_file = LevelCopy(name);
}

struct FileBuffer {
    void* data = nullptr;
    ~FileBuffer() {
        if (data) FS_Release(data);
    }
};

}  // namespace

void MDX_ClearObjectBounds() { sv.bounds_cache_count = 0; }

void MDX_GetObjectBounds(const char* file_name, ModelPart* part) {
    if (!file_name || !part) return;
    if (strlen(file_name) >= sizeof(ObjectBoundsCacheEntry::name)) {
        Com_Print("MDX_GetObjectBounds: Unable to find MDX file \"%s\"\nUsing simple collision detection.\n\n",
                  file_name);
        return;
    }

    for (int i = 0; i < sv.bounds_cache_count; ++i) {
        const ObjectBoundsCacheEntry& entry = sv.bounds_cache[i];
        if (strcmp(entry.name, file_name) == 0) {
            GiveNumbers(part, entry.numbers, file_name);
            return;
        }
    }
    if (sv.bounds_cache_count >= MAX_OBJECT_BOUNDS_CACHE) {
        Com_Print("MDX_GetObjectBounds: Reached MAX_MODELS limit, unable to load object-bounds\n\n");
        return;
    }

    FileBuffer file;
    const int length = FS_ReadWhole(file_name, &file.data);
    if (length < 0 || !file.data) {
        Com_Print("MDX_GetObjectBounds: Unable to find MDX file \"%s\"\nUsing simple collision detection.\n\n",
                  file_name);
        return;
    }
    memset(part->object_bounds, 0, sizeof(part->object_bounds));

    // Everything the header claims is checked against the file before use.
    const auto* bytes = static_cast<const uint8_t*>(file.data);
    if (length < kHeaderWords * 4) {
        Com_Print("MDX_GetObjectBounds: \"%s\" is too short\n", file_name);
        return;
    }
    const int64_t frames = static_cast<int32_t>(Le_U32(bytes + kFrameCountWord * 4));
    const int64_t objects = static_cast<int32_t>(Le_U32(bytes + kObjectCountWord * 4));
    const int64_t offset = static_cast<int32_t>(Le_U32(bytes + kBoundsOffsetWord * 4));
    if (frames < 0 || objects < 0 || objects > MAX_MODEL_PARTS || offset < 0 ||
        offset + objects * frames * kBoundsRecordSize > length) {
        Com_Print("MDX_GetObjectBounds: \"%s\" has bad object bounds\n", file_name);
        return;
    }

    int32_t* counter = ge && ge->object_bounds_count ? ge->object_bounds_count() : nullptr;
    ObjectBoundsSet** table = ge && ge->object_bounds_table ? ge->object_bounds_table() : nullptr;
    // All of the file's objects must fit the table, or none is given out.
    if (!counter || !table || *counter < 0 || *counter + objects > MAX_OBJECT_BOUNDS) {
        Com_Print("MDX_GetObjectBounds: Out of ObjectBounds items\n\n");
        return;
    }

    ObjectBoundsCacheEntry& entry = sv.bounds_cache[sv.bounds_cache_count];
    memset(&entry, 0, sizeof(entry));
    Str_Copy(entry.name, file_name, sizeof(entry.name));
    const uint8_t* record = bytes + offset;
    for (int64_t object = 0; object < objects; ++object) {
        const size_t block_size = sizeof(ObjectBoundsSet) + static_cast<size_t>(frames) * sizeof(ObjectBoundsFrame);
        auto* set = static_cast<ObjectBoundsSet*>(Z_Malloc(static_cast<int>(block_size), ZONE_TAG_LEVEL));
        set->frame_count = static_cast<int32_t>(frames);
        auto* out = reinterpret_cast<ObjectBoundsFrame*>(set + 1);
        for (int64_t f = 0; f < frames; ++f, record += kBoundsRecordSize) {
            for (int k = 0; k < 3; ++k) {
                out[f].mins[static_cast<size_t>(k)] = Le_F32(record + 4 * k);
                out[f].maxs[static_cast<size_t>(k)] = Le_F32(record + 12 + 4 * k);
            }
        }
        table[*counter] = set;
        entry.numbers[object] = *counter + 1;
        *counter += 1;
    }
    ++sv.bounds_cache_count;
    GiveNumbers(part, entry.numbers, file_name);
}
