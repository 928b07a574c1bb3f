// The byte layout of the saved records: every member of Edict, GameClient,
// GameLocals, LevelLocals and SightingRecord in order, with what the saved
// games make of it. In memory the records have the natural 64-bit layout; in
// the files they keep the 32-bit one (pointers take 4 bytes: a number from a
// field table, or 0), so the files are the same for every build.
#pragma once

#include <cstdint>
#include <span>

#include "game/base/callback_table.h"
#include "game/base/fields.h"

struct CastMove;

// One member (or a run of members without pointers).
struct LayoutPart {
    uint32_t offset;         // in the record's memory layout
    uint32_t native_size;    // of one element
    uint32_t native_align;
    uint32_t count;          // elements (arrays)
    uint32_t align32;        // in the file's layout
    uint32_t size32;         // of one element in the file
    bool pointer;
    const struct RecordLayout* nested;   // a record inside the record
};

struct RecordLayout {
    std::span<const LayoutPart> parts;
    uint32_t native_size;
    uint32_t native_align;
    uint32_t size32;
};

// A pointer slot of a flattened record and how it is converted.
struct PointerSlot {
    uint32_t offset;         // in memory
    uint32_t file_offset;    // in the file
    FIELD_TYPE type;         // FIELD_IGNORE: written 0, read back null
    CALLBACK_KIND kind;      // for FIELD_FUNCTION
};

// Bytes copied unchanged between memory and file.
struct RawSpan {
    uint32_t offset;
    uint32_t file_offset;
    uint32_t length;
};

// A record flattened into copies and pointer slots.
struct RecordPlan {
    std::span<const RawSpan> raw;
    std::span<const PointerSlot> pointers;
    uint32_t size32;
};

const RecordPlan& Layout_Entity();       // FILE_EDICT_SIZE bytes in the file
const RecordPlan& Layout_Client();       // 4816
const RecordPlan& Layout_Game();         // 1564
const RecordPlan& Layout_Level();        // 31916
const RecordPlan& Layout_Sighting();     // 60

constexpr uint32_t FILE_EDICT_SIZE = 2556;   // the 2428-byte record, the character, riding-mover and prop fields after it
constexpr uint32_t FILE_CLIENT_SIZE = 4816;
constexpr uint32_t FILE_GAME_SIZE = 1564;
constexpr uint32_t FILE_LEVEL_SIZE = 31916;
constexpr uint32_t FILE_SIGHTING_SIZE = 60;

// A hash of the callback and move registries (their hash and size, which
// the level's save code passes in) and of the record layouts with their
// conversions: files of another build carry another identity.
uint32_t Save_LayoutIdentity(uint32_t callback_hash, int move_count);
