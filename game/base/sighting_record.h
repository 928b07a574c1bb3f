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
