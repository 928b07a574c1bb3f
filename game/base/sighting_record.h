// One character's memory of another entity, from the level's pool of 4096
// records (cell observer x 64 + observed of the sighting matrix).
#pragma once

#include <cstdint>

#include "shared/shared.h"
#include "game/base/callback_types.h"
#include "game/base/limits.h"

constexpr int SIGHTING_POOL_SIZE = MAX_CHARACTERS * MAX_CHARACTERS;

enum SIGHT_RELATION : int32_t {
    SIGHT_FRIEND = 0,
    SIGHT_NEUTRAL = 1,
    SIGHT_ENEMY = 2,
};

// The bits of a record's flags.
constexpr uint32_t SIGHT_FLAG_NOT_SHARED = 0x1;
constexpr uint32_t SIGHT_FLAG_HOSTILE = 0x4;
constexpr uint32_t SIGHT_FLAG_TALKED = 0x8;
constexpr uint32_t SIGHT_FLAG_STORY = 0x20;   // the episodes' mark on a story character's record
constexpr uint32_t SIGHT_FLAG_BOUNDARY = 0x80;
constexpr uint32_t SIGHT_FLAG_WARNED = 0x100;
constexpr uint32_t SIGHT_FLAG_HIRE_ASKED = 0x200;
constexpr uint32_t SIGHT_FLAG_HIRE_OFFERED = 0x400;
constexpr uint32_t SIGHT_FLAG_HIRED = 0x800;
constexpr uint32_t SIGHT_FLAG_NO_TALK = 0x1000;
constexpr uint32_t SIGHT_FLAG_ATTACKED = 0x2000;

struct SightingRecord {
    int32_t entity_number;        // the observed entity; non-zero while the record is in use
    Vector3 last_seen_origin;
    uint32_t flags;               // SIGHT_FLAG bits
    int32_t relation;             // SIGHT_RELATION
    float last_seen_time;         // -1: never seen
    float distance;
    float warning_deadline;
    float ignore_until;
    uint8_t talk_count;
    PairIntFn response;           // (player, character, answer: 0 yes, 1 no)
    int16_t nav_node;
    SightingRecord* next;
    SightingRecord* prev;
};
