// Field tables: which record fields are map keys (and how their text is
// read) and which are saved with pointers turned into numbers.
#pragma once

#include <cstdint>
#include <span>

enum FIELD_TYPE : int32_t {
    FIELD_INT = 0,
    FIELD_FLOAT = 1,
    FIELD_LEVEL_STRING = 2,
    FIELD_GAME_STRING = 3,     // used by no table
    FIELD_VECTOR = 4,
    FIELD_YAW = 5,             // one number: the yaw of an angle vector
    FIELD_ENTITY = 6,
    FIELD_ITEM = 7,
    FIELD_CLIENT = 8,
    FIELD_FUNCTION = 9,
    FIELD_MOVE = 10,
    FIELD_MEMORY_RECORD = 11,
    FIELD_IGNORE = 12,
    FIELD_VOICE_LINE = 13,     // a voice line: saved as 0, read back as none
};

enum FIELD_FLAG : int32_t {
    FIELD_FLAG_SPAWN_TEMP = 1,   // a map key stored in SpawnTemp, never saved
    FIELD_FLAG_NO_SPAWN = 2,     // saved, not a map key
};

struct FieldDef {
    const char* name;
    int32_t offset;              // into the record, or into SpawnTemp
    FIELD_TYPE type;
    int32_t flags;
};

constexpr int ENTITY_FIELD_COUNT = 210;

std::span<const FieldDef> Fields_Entity();
std::span<const FieldDef> Fields_Level();
std::span<const FieldDef> Fields_Client();
std::span<const FieldDef> Fields_Sighting();

// The entry that a map key names: the first whose name matches ignoring
// case and that is not save-only; null when none.
const FieldDef* Fields_FindKey(const char* key);
