// The patch record's slot table and the checked application of an entry
// list: every entry is checked against its slot before any is written, so a
// bad list changes nothing.
#include <cstring>
#include <utility>

#include "shared/patch_record.h"

namespace {

// Patch_ApplyList picks its copy width from slot.size, and any size but 1 or 4 takes its
// pointer-wide branch. A 2-byte slot would therefore overwrite the fields after it, so such a
// table must not compile.
constexpr bool SlotSizesWritable() {
    for (const PatchSlotInfo& slot : PATCH_SLOTS) {
        if (slot.size != 1 && slot.size != 4 && slot.size != sizeof(uintptr_t)) return false;
    }
    return true;
}
static_assert(SlotSizesWritable(), "slots are bytes, 32-bit numbers or pointers");

// Clearing the lowest set bit leaves zero only when there was just one: 8 & 7 is 0, 12 & 11 is 8.
// The test for v > 0 comes first because zero would pass the mask.
bool PowerOfTwo(int64_t v) {
    return v > 0 && (v & (v - 1)) == 0;
}

}  // namespace

const PatchSlotInfo* Patch_FindSlot(uint16_t id) {
    // Id 1 is element 0 of the table, so PATCH_SLOT_COUNT itself is already out of range.
    if (id == PATCH_SLOT_NONE || id >= PATCH_SLOT_COUNT) return nullptr;
    return &PATCH_SLOTS[id - 1];
}

const char* Patch_CheckEntry(const PatchEntry& entry) {
    const PatchSlotInfo* slot = Patch_FindSlot(entry.slot);
    if (!slot) return "unknown slot";
    if (slot->kind != entry.kind) return "wrong kind for the slot";
    // Limits are compared as signed numbers: with 64-bit pointers, a -1 stored as uintptr_t reads
    // back as -1 here, not as a huge value.
    const auto number = static_cast<int64_t>(entry.value);
    switch (slot->kind) {
    case PATCH_KIND_OPERATION:
        if (entry.value == 0) return "an operation cannot be empty";
        break;
    case PATCH_KIND_FLAG:
    case PATCH_KIND_ARCHIVE:
        if (entry.value > 1) return "a switch is 0 or 1";
        break;
    case PATCH_KIND_LIMIT:
        if (number < slot->min || number > slot->max) return "limit out of range";
        if (entry.slot == PATCH_SLOT_LIMIT_PARSE_RING_SIZE && !PowerOfTwo(number)) return "ring size not a power of two";
        break;
    // Hooks and texts take any value, zero included; only operations insist on a non-zero one.
    case PATCH_KIND_HOOK:
    case PATCH_KIND_TEXT:
        break;
    }
    return nullptr;
}

int Patch_ApplyList(PatchRecord* record, const PatchEntry* entries, int count, int* bad_index, const char** reason) {
    if (bad_index) *bad_index = -1;
    if (reason) *reason = nullptr;
    // A null list is accepted with count 0 and returns 0. On this failure bad_index stays -1,
    // which tells it apart from a rejected entry.
    if (!record || count < 0 || (count > 0 && !entries)) {
        if (reason) *reason = "no record or list";
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        if (const char* why = Patch_CheckEntry(entries[i])) {
            if (bad_index) *bad_index = i;
            if (reason) *reason = why;
            return -1;
        }
    }
    auto* base = reinterpret_cast<unsigned char*>(record);
    for (int i = 0; i < count; ++i) {
        // The first pass refused unknown ids, so the lookup cannot give null here. Entries are
        // written in list order: when two name the same slot, the later one stays.
        const PatchSlotInfo& slot = *Patch_FindSlot(entries[i].slot);
        unsigned char* place = base + slot.offset;
        switch (slot.size) {
        case 1: {
            const auto v = static_cast<uint8_t>(entries[i].value);
            std::memcpy(place, &v, 1);
            break;
        }
        case 4: {
            const auto v = static_cast<int32_t>(entries[i].value);
            std::memcpy(place, &v, 4);
            break;
        }
        default: {
            const uintptr_t v = entries[i].value;
            std::memcpy(place, &v, sizeof v);
            break;
        }
        }
    }
    return count;
}

